/*
 * Splits SQL text into tokens so that parameters can be found, listed or replaced without touching
 * colons inside strings, quoted identifiers or comments. lexSql() does the scanning, and the
 * listing and positional helpers run on its result. Parameter tokens hold the bare name, so
 * tokenText() has to put the colon, and quotes where needed, back when text is rebuilt.
 */
#include "SqlLexer.h"

namespace db {

static bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
static bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

QList<SqlToken> lexSql(const QString &sql)
{
    QList<SqlToken> out;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const int start = i;
        if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n) {
                if (sql[i] == QLatin1Char('\'')) {
                    // A doubled quote is part of the literal, so 'it''s' stays one token. An
                    // unterminated literal runs to the end of the text.
                    if (i + 1 < n && sql[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.append({SqlToken::String, sql.mid(start, i - start)});
        } else if (c == QLatin1Char('"')) {
            ++i;
            while (i < n && sql[i] != QLatin1Char('"'))
                ++i;
            if (i < n)
                ++i;
            out.append({SqlToken::QuotedIdent, sql.mid(start, i - start)});
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // The newline is left out of the comment and starts the next Space token.
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            out.append({SqlToken::Comment, sql.mid(start, i - start)});
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            out.append({SqlToken::Comment, sql.mid(start, i - start)});
        } else if (c.isSpace()) {
            while (i < n && sql[i].isSpace())
                ++i;
            out.append({SqlToken::Space, sql.mid(start, i - start)});
        } else if (c == QLatin1Char(':') && i + 2 < n && sql[i + 1] == QLatin1Char('"') &&
                   !(i > 0 && sql[i - 1] == QLatin1Char(':')) && sql.indexOf(QLatin1Char('"'), i + 2) > i + 2) {
            // A quoted name (:"Número Carcaça1") binds to a column whose alias is quoted.
            const int close = int(sql.indexOf(QLatin1Char('"'), i + 2));
            // For :"ab" at i = 0, close is 4, so mid(2, 2) yields ab without colon or quotes.
            out.append({SqlToken::Param, sql.mid(i + 2, close - i - 2)});
            i = close + 1;
        } else if (c == QLatin1Char(':') && i + 1 < n && (isWordChar(sql[i + 1])) &&
                   !(i > 0 && sql[i - 1] == QLatin1Char(':'))) {
            ++i;
            while (i < n && isWordChar(sql[i]))
                ++i;
            // The name starts after the colon. A colon preceded by another never gets here, so
            // a::int yields two Symbols and a Word, not a parameter.
            out.append({SqlToken::Param, sql.mid(start + 1, i - start - 1)});
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(sql[i]))
                ++i;
            out.append({SqlToken::Word, sql.mid(start, i - start)});
        } else if (c.isDigit()) {
            // Takes 1.5e3 whole, while 1e-5 becomes three Symbols that still join to the same
            // text.
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == QLatin1Char('.')))
                ++i;
            out.append({SqlToken::Symbol, sql.mid(start, i - start)});
        } else {
            ++i;
            out.append({SqlToken::Symbol, QString(c)});
        }
    }
    return out;
}

QString paramText(const QString &name)
{
    // One character outside the word set is enough to need the quoted form; plain names lose any
    // quotes they were written with.
    for (const QChar c : name)
        if (!isWordChar(c))
            return QStringLiteral(":\"%1\"").arg(name);
    return QLatin1Char(':') + name;
}

QString tokenText(const SqlToken &t)
{
    return t.kind == SqlToken::Param ? paramText(t.text) : t.text;
}

QString joinTokens(const QList<SqlToken> &tokens)
{
    QString s;
    for (const SqlToken &t : tokens)
        s += tokenText(t);
    return s;
}

QStringList parameterNames(const QString &sql)
{
    QStringList names;
    // Names come in text order, and a repeated parameter is listed each time.
    for (const SqlToken &t : lexSql(sql))
        if (t.kind == SqlToken::Param)
            names.append(t.text);
    return names;
}

QString toPositional(const QString &sql, QStringList *orderedNames)
{
    QString s;
    for (const SqlToken &t : lexSql(sql)) {
        if (t.kind == SqlToken::Param) {
            // Each occurrence gets its own mark and name: a = :X OR b = :X gives two marks and X,
            // X. Names are appended to whatever the list already holds.
            s += QLatin1Char('?');
            if (orderedNames)
                orderedNames->append(t.text);
        } else {
            s += t.text;
        }
    }
    return s;
}

} // namespace db
