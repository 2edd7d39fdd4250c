// Reads every statement the module sent during the test run (the statement
// trace, text before adaptation) and fails on syntax only SQLite understands:
// the module must run unchanged against the ERP's Oracle database.
#include "db/SqlLexer.h"
#include "db/SqlTrace.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

class TstSqlDialectCheck : public QObject
{
    Q_OBJECT
private slots:
    void doubleQuotedLiteral_data();
    void doubleQuotedLiteral();
    void noSqliteOnlySyntax();
};

// A double-quoted text where a value is expected (after an operator, a comma,
// an opening parenthesis or a keyword) is a string literal only SQLite takes.
// After an expression it is a column alias ("Número Carcaça1"), which Oracle
// takes; as a parameter (:"Número Carcaça1") it never reaches here.
static bool aliasPosition(const QList<db::SqlToken> &tokens, int i)
{
    int p = i - 1;
    while (p >= 0 && (tokens[p].kind == db::SqlToken::Space || tokens[p].kind == db::SqlToken::Comment))
        --p;
    if (p < 0)
        return false;
    const db::SqlToken &t = tokens[p];
    switch (t.kind) {
    case db::SqlToken::String:
    case db::SqlToken::QuotedIdent:
    case db::SqlToken::Param: return true;
    case db::SqlToken::Symbol: return t.text == QLatin1String(")") || t.text.front().isDigit();
    case db::SqlToken::Word: {
        static const QStringList valueKeywords = {
            "SELECT", "WHERE",    "AND",    "OR",   "ON",   "SET", "THEN",   "ELSE", "WHEN", "NOT",  "IN",     "BY",
            "VALUES", "DISTINCT", "HAVING", "CASE", "LIKE", "IS",  "RETURN", "FROM", "JOIN", "INTO", "BETWEEN"};
        return !valueKeywords.contains(t.text.toUpper());
    }
    default: return false;
    }
}

static QString withoutLiterals(const QString &sql)
{
    QString s;
    const QList<db::SqlToken> tokens = db::lexSql(sql);
    for (int i = 0; i < tokens.size(); ++i) {
        const db::SqlToken &t = tokens[i];
        if (t.kind == db::SqlToken::String)
            s += QStringLiteral("''");
        else if (t.kind == db::SqlToken::Comment)
            s += QLatin1Char(' ');
        else if (t.kind == db::SqlToken::QuotedIdent)
            s += t.text.contains(QLatin1Char(' ')) && !aliasPosition(tokens, i) ? QStringLiteral("\"<literal?>\"")
                                                                                : t.text;
        else
            s += db::tokenText(t);
    }
    return s;
}

void TstSqlDialectCheck::doubleQuotedLiteral_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("literal");
    QTest::newRow("compared") << "select 1 from dual where NOME = \"ECO TRACE\"" << true;
    QTest::newRow("in a call") << "select NVL(X, \"sem nome\") from T" << true;
    QTest::newRow("in a list") << "select A, \"um texto\" from T" << true;
    QTest::newRow("column alias") << "select C.CARCACA1 \"Número Carcaça1\" from T C" << false;
    QTest::newRow("alias after a call") << "select NVL(X, 0) \"Peso Total\" from T" << false;
    QTest::newRow("alias after AS") << "select X AS \"Peso Total\" from T" << false;
    QTest::newRow("alias after CASE END") << "select case when X = 1 then 2 end \"Dois X\" from T" << false;
    QTest::newRow("quoted parameter") << "update T set A = :\"Número Carcaça1\"" << false;
}

void TstSqlDialectCheck::doubleQuotedLiteral()
{
    QFETCH(QString, sql);
    QFETCH(bool, literal);
    QCOMPARE(withoutLiterals(sql).contains(QLatin1String("\"<literal?>\"")), literal);
}

// Every trace of the run: one folder per test program, each with its current
// file and the one a rotation moved aside.
static QStringList traceFiles(const QString &root)
{
    QStringList files;
    QDirIterator it(root, {QStringLiteral("sql-trace.log"), QStringLiteral("sql-trace.log.1")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

void TstSqlDialectCheck::noSqliteOnlySyntax()
{
    // Without statements the guard would check nothing: a run that traced none
    // (the trace turned off, the check run alone) fails.
    const QString root = qEnvironmentVariable("PESAGEM_TEST_LOG_DIR", db::SqlTrace::logFile().section('/', 0, -2));
    const QStringList files = traceFiles(root);
    QStringList statements;
    for (const QString &f : files)
        statements << db::SqlTrace::readStatements(f);
    QVERIFY2(!statements.isEmpty(),
             qPrintable(QStringLiteral("no statement was traced under %1: run the tests before this check").arg(root)));
    const QList<QPair<QString, QRegularExpression>> rules = {
        {"LIMIT", QRegularExpression("\\bLIMIT\\s+\\d", QRegularExpression::CaseInsensitiveOption)},
        {"IFNULL", QRegularExpression("\\bIFNULL\\s*\\(", QRegularExpression::CaseInsensitiveOption)},
        {"INSERT OR", QRegularExpression("\\bINSERT\\s+OR\\b", QRegularExpression::CaseInsensitiveOption)},
        {"strftime", QRegularExpression("\\bSTRFTIME\\s*\\(", QRegularExpression::CaseInsensitiveOption)},
        {"datetime()", QRegularExpression("\\b(DATETIME|JULIANDAY)\\s*\\(", QRegularExpression::CaseInsensitiveOption)},
        {"group_concat", QRegularExpression("\\bGROUP_CONCAT\\s*\\(", QRegularExpression::CaseInsensitiveOption)},
        {"double-quoted literal", QRegularExpression("\"<literal\\?>\"")},
        {"stand-in function", QRegularExpression("\\bHOSTDB_\\w+\\s*\\(", QRegularExpression::CaseInsensitiveOption)},
        {"AUTOINCREMENT", QRegularExpression("\\bAUTOINCREMENT\\b", QRegularExpression::CaseInsensitiveOption)},
        {"pragma", QRegularExpression("^\\s*PRAGMA\\b", QRegularExpression::CaseInsensitiveOption)},
    };
    QStringList offending;
    for (const QString &s : statements) {
        const QString bare = withoutLiterals(s);
        for (const auto &r : rules)
            if (r.second.match(bare).hasMatch())
                offending << QStringLiteral("[%1] %2").arg(r.first, s.simplified().left(200));
    }
    offending.removeDuplicates();
    QVERIFY2(offending.isEmpty(), qPrintable(offending.join('\n')));
    qInfo("%d statements checked in %d trace files", int(statements.size()), int(files.size()));
}

QTEST_MAIN(TstSqlDialectCheck)
#include "tst_sql_dialect_check.moc"
