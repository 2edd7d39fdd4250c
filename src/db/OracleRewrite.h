#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace db {

// The text rewrites that let a host database that is not the ERP's run the
// module's statements, written in the ERP's (Oracle) dialect. The places to
// rewrite are the same on every host; what they become is the host's (Targets):
//
//  1. "BEGIN a; b; END;" blocks are split into their statements; a procedure call
//     becomes "SELECT proc(...)" and "pkg.var := expr" sets a package variable.
//  2. "DELETE table" without FROM becomes "DELETE FROM table".
//  3. "seq.NEXTVAL" / "seq.CURRVAL" take the host's sequence call.
//  4. SYSDATE takes the host's server clock.
//  5. A dotted call "schema.pkg.func(" takes the host's routine name.
//  6. A parameterless package function "schema.pkg_x.func" becomes a call when
//     the host has such a routine, otherwise it is a package variable read.
//  7. "SET ROLE r IDENTIFIED BY p" becomes a call that checks the role's password.
//  8. "a / b" becomes "a * 1.0 / b": Oracle divides in decimal.
//  9. The pseudo-column USER becomes the host's session user.
// 10. A built-in function the host has under another name takes that name.
// 11. "SELECT ... FOR UPDATE [OF ...] [NOWAIT | WAIT n | SKIP LOCKED]" loses its
//     locking clause on a host without row locks (SQLite): the database layer
//     begins the write transaction for the statement (it is not a plain read),
//     which locks every schema file of the host at once.
class OracleRewrite
{
public:
    struct Targets {
        std::function<QString(const QString &which, const QString &sequence)> sequence; // which: NEXTVAL/CURRVAL
        QString sysdate;
        std::function<QString(const QStringList &dottedParts)> routine;
        std::function<QString(const QString &name)> packageVariable;
        std::function<QString(const QString &name, const QString &expression)> setPackageVariable;
        QString setRole;     // a function of (role, password)
        QString sessionUser; // an expression
        // Built-in functions the host has under another name (capitals -> name).
        QHash<QString, QString> builtins = {};
        // The host has no row locks: rewrite 11.
        bool dropRowLock = false;
    };

    // functions: the host's routines, named as registryName() gives them.
    static QStringList adapt(const QString &sql, const QSet<QString> &functions, const Targets &to);
    // The expression-level rewrites (3 to 6, 8, 9) on one statement.
    static QString rewriteExpressions(const QString &sql, const QSet<QString> &functions, const Targets &to);
    // "schema.pkg.func" as "SCHEMA__PKG__FUNC": how both hosts list their routines.
    static QString registryName(const QString &dotted);
};

} // namespace db
