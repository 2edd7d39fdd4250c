#pragma once

#include "HostDialect.h"

namespace db {

// The PostgreSQL stand-in of the host database (with the orafce extension, whose
// schema "oracle" comes first on the search path: DUAL, NVL, DECODE, TRUNC,
// TO_DATE, Oracle's DATE). The rewrites of OracleRewrite, with these targets:
//  - seq.NEXTVAL / seq.CURRVAL: nextval('schema.seq') / currval('schema.seq');
//  - SYSDATE: hostdb.sysdate() (the server clock, moved as the host's clock table says);
//  - a package is a schema "schema__pkg": "schema.pkg.func(" becomes
//    "schema__pkg.func("; "schema.func(" stays;
//  - package variables: hostdb.pkgvar('SCHEMA.PKG_X.NAME') and
//    hostdb.set_pkgvar(name, value), kept per session;
//  - SET ROLE: hostdb.set_role(role, password);
//  - USER: hostdb.session_user();
//  - DECODE, ROUND, MOD: hostdb.decode, hostdb.round, hostdb.mod
//    (hostdb/pgsql/oracle_builtins.sql);
// and inside a transaction a savepoint is kept at the last good state (set anew
// after a write, kept over reads), so a failed statement undoes only itself, as
// on Oracle (on PostgreSQL it would end the whole transaction).
class PgDialect : public HostDialect
{
public:
    static QStringList adaptStatement(const QString &sql, const QSet<QString> &functions);
    // A routine's name on the server: "schema.pkg.func" -> "schema__pkg.func".
    static QString routineName(const QStringList &dottedParts);

    QStringList adapt(const QString &sql, const QSet<QString> &functions) const override
    {
        return adaptStatement(sql, functions);
    }
    QString routineListQuery() const override;
    bool datesAsText() const override { return false; }
    bool capitalColumnNames() const override { return true; }
    bool savepointNeedsTransaction() const override { return true; }
    // A prepare and its release are two round trips to the server each; a kept
    // statement whose table changed fails without running and is prepared anew.
    bool keepsEveryPreparedQuery() const override { return true; }
    QString transactionIdQuery() const override
    {
        return QStringLiteral("SELECT pg_current_xact_id_if_assigned()::text");
    }
    QString transactionStatusQuery() const override { return QStringLiteral("SELECT pg_xact_status('%1'::xid8)"); }
    // A lock waited for longer than [database] lock_timeout_ms is given up (the
    // lot another station holds), and the server asks a silent station's
    // computer after [database] keepalive_idle_s, every keepalive_interval_s,
    // keepalive_count times, before it ends the session and lets its locks go.
    QStringList sessionSettings() const override;
};

} // namespace db
