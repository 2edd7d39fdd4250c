#include "PgDialect.h"

#include "OracleRewrite.h"
#include "base/InstallSettings.h"

namespace db {

namespace {

const OracleRewrite::Targets &pgTargets()
{
    static const OracleRewrite::Targets t{
        [](const QString &which, const QString &seq) {
            return QStringLiteral("%1('%2')").arg(which.toLower(), seq.toLower());
        },
        QStringLiteral("hostdb.sysdate()"),
        [](const QStringList &parts) { return PgDialect::routineName(parts); },
        [](const QString &name) { return QStringLiteral("hostdb.pkgvar('%1')").arg(name); },
        [](const QString &name, const QString &expr) {
            return QStringLiteral("hostdb.set_pkgvar('%1', (%2)::text)").arg(name, expr);
        },
        QStringLiteral("hostdb.set_role"),
        QStringLiteral("hostdb.session_user()"),
        // orafce's DECODE wants the expression and search values of one type; the
        // host's compares a number column with a whole literal, as Oracle does.
        // ROUND and MOD take untyped bind parameters as numbers.
        {{QStringLiteral("DECODE"), QStringLiteral("hostdb.decode")},
         {QStringLiteral("ROUND"), QStringLiteral("hostdb.round")},
         {QStringLiteral("MOD"), QStringLiteral("hostdb.mod")}},
    };
    return t;
}

} // namespace

QString PgDialect::routineName(const QStringList &parts)
{
    if (parts.size() == 3)
        return QStringLiteral("%1__%2.%3").arg(parts[0], parts[1], parts[2]).toLower();
    return parts.join(QLatin1Char('.')).toLower();
}

QStringList PgDialect::adaptStatement(const QString &sql, const QSet<QString> &functions)
{
    return OracleRewrite::adapt(sql, functions, pgTargets());
}

QStringList PgDialect::sessionSettings() const
{
    return {QStringLiteral("SET lock_timeout = %1").arg(InstallSettings::databaseLockTimeoutMs()),
            QStringLiteral("SET tcp_keepalives_idle = %1").arg(InstallSettings::databaseKeepaliveIdleS()),
            QStringLiteral("SET tcp_keepalives_interval = %1").arg(InstallSettings::databaseKeepaliveIntervalS()),
            QStringLiteral("SET tcp_keepalives_count = %1").arg(InstallSettings::databaseKeepaliveCount())};
}

QString PgDialect::routineListQuery() const
{
    // A package's routines live in schema "schema__pkg": listed as SCHEMA__PKG__FUNC.
    return QStringLiteral("select upper(n.nspname || '__' || p.proname) from pg_proc p "
                          "join pg_namespace n on n.oid = p.pronamespace "
                          "where n.nspname like 'oktra%'");
}

} // namespace db
