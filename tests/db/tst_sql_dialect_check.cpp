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
    void noSqliteOnlySyntax();
};

static QString withoutLiterals(const QString &sql)
{
    QString s;
    for (const db::SqlToken &t : db::lexSql(sql)) {
        if (t.kind == db::SqlToken::String)
            s += QStringLiteral("''");
        else if (t.kind == db::SqlToken::Comment)
            s += QLatin1Char(' ');
        else if (t.kind == db::SqlToken::QuotedIdent)
            s += t.text.contains(QLatin1Char(' ')) ? QStringLiteral("\"<literal?>\"") : t.text;
        else
            s += t.kind == db::SqlToken::Param ? QLatin1Char(':') + t.text : t.text;
    }
    return s;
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
