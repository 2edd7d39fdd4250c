/*
 * Ties the shared Oracle rewriting to the SQLite host: the static methods pass their text on to
 * OracleRewrite, the two statement rewrites with one fixed set of targets.
 */
#include "SqliteDialect.h"

#include "OracleRewrite.h"

namespace db {

namespace {

const OracleRewrite::Targets &sqliteTargets()
{
    static const OracleRewrite::Targets t{
        [](const QString &which, const QString &seq) { return QStringLiteral("HOSTDB_%1('%2')").arg(which, seq); },
        QStringLiteral("HOSTDB_SYSDATE()"),
        [](const QStringList &parts) { return SqliteDialect::functionName(parts.join(QLatin1Char('.'))); },
        [](const QString &name) { return QStringLiteral("HOSTDB_PKGVAR('%1')").arg(name); },
        [](const QString &name, const QString &expr) {
            // The two-argument arg() fills both places in one pass, so a "%1" or "%2" inside expr
            // stays as written.
            return QStringLiteral("HOSTDB_SET_PKGVAR('%1', %2)").arg(name, expr);
        },
        QStringLiteral("HOSTDB_SET_ROLE"),
        QStringLiteral("HOSTDB_SESSION_USER()"),
        {},
        true, // no row locks: the write transaction locks the whole host
    };
    return t;
}

} // namespace

QString SqliteDialect::functionName(const QString &dotted)
{
    return OracleRewrite::registryName(dotted);
}

QStringList SqliteDialect::adaptStatement(const QString &sql, const QSet<QString> &functions)
{
    return OracleRewrite::adapt(sql, functions, sqliteTargets());
}

QString SqliteDialect::rewriteExpressions(const QString &sql, const QSet<QString> &functions)
{
    return OracleRewrite::rewriteExpressions(sql, functions, sqliteTargets());
}

QString SqliteDialect::routineListQuery() const
{
    // SQLite lists its built-in functions here too, and a name registered with several argument
    // counts comes back on several rows.
    return QStringLiteral("select name from pragma_function_list");
}

} // namespace db
