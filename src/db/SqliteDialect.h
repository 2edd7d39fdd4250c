#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace db {

// How the SQLite stand-in of the host database runs statements written in the
// ERP's (Oracle) dialect. Besides functions registered on the connection, only
// these text rewrites are made, and only on SQLite connections:
//
//  1. "BEGIN a; b; END;" blocks are split into their statements; a procedure call
//     becomes "SELECT proc(...)" and "pkg.var := expr" becomes
//     "SELECT HOSTDB_SET_PKGVAR('PKG.VAR', expr)".
//  2. "DELETE table" without FROM becomes "DELETE FROM table".
//  3. "seq.NEXTVAL" / "seq.CURRVAL" become HOSTDB_NEXTVAL('SEQ') / HOSTDB_CURRVAL('SEQ').
//  4. SYSDATE becomes HOSTDB_SYSDATE().
//  5. A dotted call "schema.pkg.func(" becomes "SCHEMA__PKG__FUNC(".
//  6. A parameterless package function "schema.pkg_x.func" becomes
//     "SCHEMA__PKG_X__FUNC()" when such a function is registered, otherwise it is a
//     package variable read: HOSTDB_PKGVAR('SCHEMA.PKG_X.NAME').
//  7. "SET ROLE r IDENTIFIED BY p" becomes "SELECT HOSTDB_SET_ROLE('r', 'p')".
//  8. "a / b" becomes "a * 1.0 / b": Oracle divides in decimal.
//  9. The pseudo-column USER becomes HOSTDB_SESSION_USER().
class SqliteDialect
{
public:
    // functions: names registered on the connection, in capitals.
    static QStringList adapt(const QString &sql, const QSet<QString> &functions);
    // The expression-level rewrites (3 to 6) on one statement.
    static QString rewriteExpressions(const QString &sql, const QSet<QString> &functions);
    // A procedure name as registered: dots become double underscores, capitals.
    static QString functionName(const QString &dotted);
};

} // namespace db
