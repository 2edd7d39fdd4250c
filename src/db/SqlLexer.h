#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace db {

// A small lexer for the ERP's SQL texts: enough to find bind parameters and words
// outside string literals, quoted identifiers and comments.
struct SqlToken {
    enum Kind { Word, Param, String, QuotedIdent, Comment, Space, Symbol };
    Kind kind;
    QString text; // for Param: the name without the colon (and without quotes)
};

QList<SqlToken> lexSql(const QString &sql);
QString joinTokens(const QList<SqlToken> &tokens);
// A parameter as written: ":NAME", or ":\"Número Carcaça1\"" when the name is not a plain word.
QString paramText(const QString &name);
// A token as written (parameters with their colon and quotes).
QString tokenText(const SqlToken &t);

// Names of the bind parameters in order of appearance (repeats kept).
QStringList parameterNames(const QString &sql);
// The text with every ":name" replaced by "?", and the names in that order.
QString toPositional(const QString &sql, QStringList *orderedNames);

} // namespace db
