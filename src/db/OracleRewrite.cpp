/*
 * Oracle statements are rewritten here on a token list, so that a keyword or a slash is recognised
 * by the kind of its token. adapt() splits a BEGIN block or takes the text whole and hands each
 * piece to adaptSingle(), which reshapes the statement as a whole: DELETE, the row lock, SET ROLE,
 * procedure calls and assignments. Apart from SET ROLE, the result then goes through
 * rewriteExpressions(), which replaces single names and operators in one pass. What each place
 * turns into comes from the Targets passed in; no state is kept between calls apart from constant
 * tables.
 */
#include "OracleRewrite.h"

#include "SqlLexer.h"

#include <QSet>

#include <QRegularExpression>

namespace db {

namespace {

// The kind is tested as well as the text, so a token of another kind that happens to spell the
// keyword does not match.
bool isWord(const SqlToken &t, const char *w)
{
    return t.kind == SqlToken::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

// An index outside the list gives false, which lets callers probe i - 1 or the position after the
// last token without a check of their own.
bool isSym(const QList<SqlToken> &t, int i, QChar c)
{
    return i >= 0 && i < t.size() && t[i].kind == SqlToken::Symbol && t[i].text == c;
}

// Comments count as space. The result may equal t.size(), so a caller that indexes with it has to
// test the bound first.
int skipSpace(const QList<SqlToken> &t, int i)
{
    while (i < t.size() && (t[i].kind == SqlToken::Space || t[i].kind == SqlToken::Comment))
        ++i;
    return i;
}

// Reads a dotted chain of words starting at i: returns the parts and sets end.
QStringList chainAt(const QList<SqlToken> &t, int i, int *end)
{
    QStringList parts;
    if (i >= t.size() || t[i].kind != SqlToken::Word)
        return parts;
    parts << t[i].text;
    int j = i + 1;
    // A dot is taken only with a word directly after it. For the tokens a . b . c at i = 0 the
    // parts are a, b, c and end is 5. When no word stands at i, end is left untouched, so callers
    // set it beforehand.
    while (isSym(t, j, QLatin1Char('.')) && j + 1 < t.size() && t[j + 1].kind == SqlToken::Word) {
        parts << t[j + 1].text;
        j += 2;
    }
    *end = j;
    return parts;
}

// True when the word at i starts an expression (after a keyword, an operator, a
// comma or an opening parenthesis), not when it is a column alias.
bool atExpressionStart(const QList<SqlToken> &t, int i)
{
    int p = i - 1;
    while (p >= 0 && (t[p].kind == SqlToken::Space || t[p].kind == SqlToken::Comment))
        --p;
    if (p < 0)
        return true;
    // After a closing parenthesis a word is an alias, as in "(a + b) user"; after other symbols an
    // operand is expected.
    if (t[p].kind == SqlToken::Symbol)
        return t[p].text != QLatin1String(")");
    if (t[p].kind == SqlToken::Word) {
        static const QSet<QString> keywords = {
            QStringLiteral("SELECT"), QStringLiteral("WHERE"),    QStringLiteral("AND"),    QStringLiteral("OR"),
            QStringLiteral("ON"),     QStringLiteral("SET"),      QStringLiteral("THEN"),   QStringLiteral("ELSE"),
            QStringLiteral("WHEN"),   QStringLiteral("NOT"),      QStringLiteral("IN"),     QStringLiteral("BY"),
            QStringLiteral("VALUES"), QStringLiteral("DISTINCT"), QStringLiteral("HAVING"), QStringLiteral("CASE"),
            QStringLiteral("LIKE"),   QStringLiteral("IS"),       QStringLiteral("RETURN")};
        // In "SELECT user" the word before is a keyword, so an expression starts; in "SELECT x
        // user" it is x, so the word is taken as an alias.
        return keywords.contains(t[p].text.toUpper());
    }
    return false;
}

QString trimmedStatement(const QString &s)
{
    QString r = s.trimmed();
    while (r.endsWith(QLatin1Char(';')))
        r.chop(1);
    return r.trimmed();
}

// Rewrite 11: the statement without its trailing "FOR UPDATE ..." clause, at
// parenthesis depth 0 of a SELECT (or WITH) statement; unchanged otherwise.
QList<SqlToken> withoutRowLock(const QList<SqlToken> &t)
{
    // Other statements go back as they came, so a FOR UPDATE is looked for only in queries.
    const int first = skipSpace(t, 0);
    if (first >= t.size() || !(isWord(t[first], "SELECT") || isWord(t[first], "WITH")))
        return t;
    // The depth keeps a FOR inside parentheses, such as in a subquery or a function's arguments,
    // from ending the outer statement.
    int depth = 0;
    for (int i = first; i < t.size(); ++i) {
        if (t[i].kind == SqlToken::Symbol && t[i].text == QLatin1String("("))
            ++depth;
        else if (t[i].kind == SqlToken::Symbol && t[i].text == QLatin1String(")"))
            --depth;
        else if (depth == 0 && isWord(t[i], "FOR")) {
            const int j = skipSpace(t, i + 1);
            if (j < t.size() && isWord(t[j], "UPDATE")) {
                // The blanks before FOR go too, and everything from FOR to the end of the list is
                // cut with the clause.
                int end = i;
                while (end > 0 && t[end - 1].kind == SqlToken::Space)
                    --end;
                return t.mid(0, end);
            }
        }
    }
    return t;
}

} // namespace

QString OracleRewrite::registryName(const QString &dotted)
{
    return dotted.toUpper().replace(QLatin1Char('.'), QLatin1String("__"));
}

// The order of the tests matters: a name that fits an early case is replaced there and does not
// reach the later ones. Cases that consume a whole chain set i to end - 1, because the loop then
// adds one.
QString OracleRewrite::rewriteExpressions(const QString &sql, const QSet<QString> &functions, const Targets &to)
{
    const QList<SqlToken> t = lexSql(sql);
    QString out;
    for (int i = 0; i < t.size(); ++i) {
        const SqlToken &tok = t[i];
        // With integers, 7 / 2 would give 3 on such a host; 7 * 1.0 / 2 gives 3.5.
        if (tok.kind == SqlToken::Symbol && tok.text == QLatin1String("/")) {
            out += QStringLiteral("* 1.0 /"); // Oracle divides in decimal, the hosts divide integers
            continue;
        }
        // USER is replaced only as a value: not as a part of a dotted name, not as a function name
        // before a parenthesis and not as an alias.
        if (tok.kind == SqlToken::Word && tok.text.compare(QLatin1String("USER"), Qt::CaseInsensitive) == 0 &&
            !isSym(t, i - 1, QLatin1Char('.')) && !isSym(t, skipSpace(t, i + 1), QLatin1Char('.')) &&
            !isSym(t, skipSpace(t, i + 1), QLatin1Char('(')) && atExpressionStart(t, i)) {
            out += to.sessionUser;
            continue;
        }
        // A word after a dot belongs to a chain already looked at from its first word, so it is
        // copied and not judged again on its own.
        if (tok.kind != SqlToken::Word || isSym(t, i - 1, QLatin1Char('.'))) {
            out += tokenText(tok);
            continue;
        }
        int end = i + 1;
        const QStringList parts = chainAt(t, i, &end);
        const QString last = parts.last().toUpper();
        // For s.seq.nextval the host's function receives NEXTVAL and S.SEQ, both in capitals.
        if (parts.size() >= 2 && (last == QLatin1String("NEXTVAL") || last == QLatin1String("CURRVAL"))) {
            const QString seq = parts.mid(0, parts.size() - 1).join(QLatin1Char('.')).toUpper();
            out += to.sequence(last, seq);
            i = end - 1;
            continue;
        }
        // The parenthesis is required, so a column with the name of a built-in keeps it. Just the
        // name is replaced; the arguments are rewritten by the following rounds.
        if (parts.size() == 1 && to.builtins.contains(last) && isSym(t, skipSpace(t, end), QLatin1Char('('))) {
            out += to.builtins.value(last);
            continue;
        }
        if (parts.size() == 1 && last == QLatin1String("SYSDATE")) {
            out += to.sysdate;
            continue;
        }
        if (parts.size() >= 2) {
            int next = skipSpace(t, end);
            // "INSERT INTO s.t (a, b)" has a dotted name before a parenthesis too, but there it is
            // a table with its column list and must not become a routine.
            int before = i - 1;
            while (before >= 0 && (t[before].kind == SqlToken::Space || t[before].kind == SqlToken::Comment))
                --before;
            const bool tableName = before >= 0 && (isWord(t[before], "INTO") || isWord(t[before], "TABLE"));
            if (isSym(t, next, QLatin1Char('(')) && !tableName) {
                out += to.routine(parts);
                i = end - 1;
                continue;
            }
            if (parts.size() == 3 && parts[1].startsWith(QLatin1String("PKG_"), Qt::CaseInsensitive)) {
                // Calls with parentheses were handled above, so this name has none. The host's
                // routine list decides between a function without arguments and a variable.
                if (functions.contains(registryName(parts.join(QLatin1Char('.')))))
                    out += to.routine(parts) + QStringLiteral("()");
                else
                    out += to.packageVariable(parts.join(QLatin1Char('.')).toUpper());
                i = end - 1;
                continue;
            }
        }
        // One word is copied here, even at the head of a chain; its dots and remaining words
        // follow in later rounds.
        out += tok.text;
    }
    return out;
}

// Takes one statement without its closing semicolon. The steps build on each other: the token
// changes come first, then the text is lexed again for the call and assignment forms, and the
// expressions are rewritten last.
static QString adaptSingle(const QString &stmt, const QSet<QString> &functions, const OracleRewrite::Targets &to)
{
    QList<SqlToken> t = lexSql(stmt);
    int first = skipSpace(t, 0);
    // DELETE table -> DELETE FROM table
    if (first < t.size() && isWord(t[first], "DELETE")) {
        int j = skipSpace(t, first + 1);
        // The blank is part of the inserted token, so "DELETE t" joins to "DELETE FROM t".
        if (j < t.size() && t[j].kind == SqlToken::Word && !isWord(t[j], "FROM"))
            t.insert(j, SqlToken{SqlToken::Word, QStringLiteral("FROM ")});
    }
    if (to.dropRowLock)
        t = withoutRowLock(t);
    QString text = joinTokens(t);
    // SET ROLE r IDENTIFIED BY p: the stand-in checks the role's password.
    if (first < t.size() && isWord(t[first], "SET")) {
        static const QRegularExpression role(
            QStringLiteral("^\\s*SET\\s+ROLE\\s+(\\w+)\\s+IDENTIFIED\\s+BY(?:\\s+(.*))?$"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const auto m = role.match(text);
        if (m.hasMatch()) {
            QString password = m.captured(2).trimmed();
            // Quotes are doubled because the password becomes a string literal.
            password.replace(QLatin1Char('\''), QLatin1String("''"));
            // The three values go through one arg() call, so a password that contains %1 is not
            // taken for a placeholder.
            return QStringLiteral("SELECT %1('%2', '%3')").arg(to.setRole, m.captured(1), password);
        }
    }
    // A bare procedure call (inside a block) or a package variable assignment.
    t = lexSql(text);
    first = skipSpace(t, 0);
    if (first < t.size() && t[first].kind == SqlToken::Word) {
        int end = first + 1;
        const QStringList parts = chainAt(t, first, &end);
        int next = skipSpace(t, end);
        // A statement that starts with one of these words is not a procedure call, even when the
        // word stands alone, as COMMIT does.
        static const QSet<QString> keywords = {
            QStringLiteral("SELECT"),    QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
            QStringLiteral("WITH"),      QStringLiteral("CREATE"), QStringLiteral("DROP"),   QStringLiteral("ALTER"),
            QStringLiteral("PRAGMA"),    QStringLiteral("VALUES"), QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK"),
            QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE")};
        // "s.pkg_x.v := 3 + 1" passes S.PKG_X.V and "3 + 1" to the host's setter, and the SELECT
        // runs it.
        if (parts.size() >= 2 && isSym(t, next, QLatin1Char(':')) && isSym(t, next + 1, QLatin1Char('='))) {
            QString expr;
            for (int k = next + 2; k < t.size(); ++k)
                expr += tokenText(t[k]);
            text = QStringLiteral("SELECT ") +
                   to.setPackageVariable(parts.join(QLatin1Char('.')).toUpper(), expr.trimmed());
        } else if (!keywords.contains(parts.value(0).toUpper()) &&
                   (parts.size() >= 2 || isSym(t, next, QLatin1Char('(')) || next >= t.size())) {
            // The argument list is kept as written; a call without one gets empty parentheses, so
            // "s.p" turns into a SELECT of the routine followed by "()".
            QString rest;
            for (int k = next; k < t.size(); ++k)
                rest += tokenText(t[k]);
            text = QStringLiteral("SELECT ") + to.routine(parts) +
                   (rest.trimmed().isEmpty() ? QStringLiteral("()") : rest);
        }
    }
    // Names already converted above are seen once more here, so a host's routine() has to accept
    // its own result. PostgreSQL's turns s.p.f into s__p.f, and that two-part name then stays as
    // it is.
    return OracleRewrite::rewriteExpressions(text, functions, to);
}

// The list can be empty: a block that holds nothing but NULL statements leaves nothing to run.
QStringList OracleRewrite::adapt(const QString &sql, const QSet<QString> &functions, const Targets &to)
{
    const QList<SqlToken> t = lexSql(sql);
    int first = skipSpace(t, 0);
    // BEGIN with nothing after it, or directly before a semicolon, is not treated as a block.
    const bool block = first < t.size() && isWord(t[first], "BEGIN") && skipSpace(t, first + 1) < t.size() &&
                       !isSym(t, skipSpace(t, first + 1), QLatin1Char(';'));
    if (!block)
        return {adaptSingle(trimmedStatement(sql), functions, to)};

    // Split the block body on ';' outside literals; drop the closing END.
    QStringList statements;
    QString current;
    for (int i = first + 1; i < t.size(); ++i) {
        const SqlToken &tok = t[i];
        if (tok.kind == SqlToken::Symbol && tok.text == QLatin1String(";")) {
            if (!trimmedStatement(current).isEmpty())
                statements << trimmedStatement(current);
            current.clear();
            continue;
        }
        current += tokenText(tok);
    }
    // The last piece may lack its semicolon, as when the text stops at END.
    if (!trimmedStatement(current).isEmpty())
        statements << trimmedStatement(current);
    // "BEGIN a; b; END;" gives the pieces a, b and END, and the last is no statement for the host.
    if (!statements.isEmpty() && statements.last().compare(QLatin1String("END"), Qt::CaseInsensitive) == 0)
        statements.removeLast();
    QStringList out;
    for (const QString &s : statements) {
        // NULL is Oracle's statement that does nothing.
        if (s.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            continue;
        // Comments left between statements (program tags) are not statements.
        bool onlyComments = true;
        for (const SqlToken &k : lexSql(s))
            if (k.kind != SqlToken::Comment && k.kind != SqlToken::Space)
                onlyComments = false;
        if (!onlyComments)
            out << adaptSingle(s, functions, to);
    }
    return out;
}

} // namespace db
