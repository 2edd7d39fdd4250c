#pragma once

#include "HostDialect.h"

namespace db {

// The SQLite stand-in of the host database. Besides functions registered on the
// connection, only the rewrites of OracleRewrite are made, with these targets:
// HOSTDB_NEXTVAL('SEQ') / HOSTDB_CURRVAL('SEQ'), HOSTDB_SYSDATE(), routines as
// "SCHEMA__PKG__FUNC", HOSTDB_PKGVAR('SCHEMA.PKG_X.NAME') / HOSTDB_SET_PKGVAR,
// HOSTDB_SET_ROLE and HOSTDB_SESSION_USER().
class SqliteDialect : public HostDialect
{
public:
    // functions: names registered on the connection, in capitals.
    static QStringList adaptStatement(const QString &sql, const QSet<QString> &functions);
    // The expression-level rewrites on one statement.
    static QString rewriteExpressions(const QString &sql, const QSet<QString> &functions);
    // A procedure name as registered: dots become double underscores, capitals.
    static QString functionName(const QString &dotted);

    QStringList adapt(const QString &sql, const QSet<QString> &functions) const override
    {
        return adaptStatement(sql, functions);
    }
    QString routineListQuery() const override;
    bool datesAsText() const override { return true; }
    bool capitalColumnNames() const override { return false; }
    bool savepointNeedsTransaction() const override { return false; }
    // Only those whose columns are fixed by their text: Qt's SQLite driver sizes
    // a query's row by the columns of its first run, and a "select *" that SQLite
    // prepares anew after its table gained a column would overrun it.
    bool keepsEveryPreparedQuery() const override { return false; }
};

} // namespace db
