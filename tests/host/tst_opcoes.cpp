// The command lines of pesagem-host and pesagem-sql as a person types them:
// each wrong option is refused with its message and exit code 2 before
// anything is opened or created; --help and --version answer and end with 0.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the two programs as child processes, once for each row of a table, and compares the exit
// code and output with what the row expects. The data function builds the rows; the test function
// puts the real folder into them, starts the program and judges the result. A row expecting code 0
// is judged by standard output, the others by standard error. The rows share one temporary folder,
// so a database file created by one refused command would still be there for the rows after it.
class TstOpcoes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void opcoes_data();
    void opcoes();

private:
    QTemporaryDir m_dir;
};

void TstOpcoes::initTestCase()
{
    // Checked once before the rows: when this fails, Qt Test runs none of them, since paths built
    // from a folder that does not exist would prove nothing.
    QVERIFY(m_dir.isValid());
}

void TstOpcoes::opcoes_data()
{
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("mensagem"); // the whole first line of standard error, or the start of standard output

    // Both macros must expand to string literals, because QStringLiteral works on them at compile
    // time.
    const QString host = QStringLiteral(PESAGEM_HOST), sql = QStringLiteral(PESAGEM_SQL);
    // The data function only writes the mark; opcoes() replaces it in the arguments and in the
    // expected message alike. A row therefore cannot use @ as a character of its own.
    const QString db = QStringLiteral("@/planta.db"); // @: the test's folder
    // Driver and database name together, so that a row built on this list is refused for the
    // option it adds and not for a missing --dbname.
    const QStringList pg = {"--driver", "QPSQL", "--dbname", "planta"};

    QTest::newRow("host: help") << host << QStringList{"--help"} << 0 << "Usage: ";
    // Only the start of the output is compared, so a longer version number beginning with 1.0
    // passes too.
    QTest::newRow("host: version") << host << QStringList{"--version"} << 0 << "pesagem-host 1.0";
    QTest::newRow("host: unknown option")
        << host << QStringList{"--db", db, "--sem-isso"} << 2 << "Unknown option 'sem-isso'.";
    QTest::newRow("host: option without its value")
        << host << QStringList{"--db"} << 2 << "Missing value after '--db'.";
    QTest::newRow("host: a word that is no option")
        << host << QStringList{"--db", db, "planta2.db"} << 2 << "unexpected argument 'planta2.db'";
    QTest::newRow("host: port not a number") << host << pg + QStringList{"--port", "cinco"} << 2
                                             << "--port needs a whole number from 1 to 65535, not 'cinco'";
    // 70000 is a well-formed number, so this row needs the range check, where 'cinco' above
    // already fails as a number.
    QTest::newRow("host: port out of range") << host << pg + QStringList{"--port", "70000"} << 2
                                             << "--port needs a whole number from 1 to 65535, not '70000'";
    QTest::newRow("host: company not a number") << host << QStringList{"--db", db, "--company", "um"} << 2
                                                << "--company needs a whole number from 1 to 9999, not 'um'";
    // Zero lies just below the lowest company and is refused like text, not taken as "no company
    // given".
    QTest::newRow("host: company 0") << host << QStringList{"--db", db, "--company", "0"} << 2
                                     << "--company needs a whole number from 1 to 9999, not '0'";
    QTest::newRow("host: language 4") << host << QStringList{"--db", db, "--language", "4"} << 2
                                      << "--language needs a whole number from 1 to 3, not '4'";
    QTest::newRow("host: halves too few") << host << QStringList{"--demo-shift", "--halves", "6"} << 2
                                          << "--halves needs a whole number from 8 to 1798, not '6'";
    QTest::newRow("host: scale rate text") << host << QStringList{"--demo-shift", "--scale-rate", "rapido"} << 2
                                           << "--scale-rate needs a whole number from 1 to 200, not 'rapido'";
    QTest::newRow("host: script without the shift")
        << host << QStringList{"--db", db, "--script", "x.txt"} << 2 << "--script goes with --demo-shift";
    QTest::newRow("host: halves without the shift")
        << host << QStringList{"--db", db, "--halves", "10"} << 2 << "--halves goes with --demo-shift";
    QTest::newRow("host: line folder without a demo") << host << QStringList{"--db", db, "--line-dir", "@/l"} << 2
                                                      << "--line-dir goes with --demo-shift or --demo-line";
    QTest::newRow("host: scale simulator without a demo") << host << QStringList{"--db", db, "--scalesim", "x"} << 2
                                                          << "--scalesim goes with --demo-shift or --demo-line";
    // The port itself is in range; what is refused is its use beside --db.
    QTest::newRow("host: port without a driver")
        << host << QStringList{"--db", db, "--port", "5432"} << 2 << "--port goes with --driver";
    QTest::newRow("host: database and driver")
        << host << QStringList{"--db", db} + pg << 2 << "--db and --driver go apart: one host database";
    QTest::newRow("host: driver without a database name")
        << host << QStringList{"--driver", "QPSQL"} << 2 << "--driver needs --dbname";
    // Language 2 is within 1 to 3, which leaves the missing database as the only fault.
    QTest::newRow("host: no database") << host << QStringList{"--language", "2"} << 2
                                       << "give --db PATH (SQLite host database) or --driver with its connection "
                                          "options";
    QTest::newRow("host: empty without create")
        << host << QStringList{"--db", db, "--empty"} << 2 << "--empty goes with --create";
    QTest::newRow("host: both demos") << host << QStringList{"--demo-shift", "--demo-line"} << 2
                                      << "--demo-shift and --demo-line go apart";
    // 8 is the lowest value --halves accepts, so the message has to come from the combination with
    // --script and not from the range.
    QTest::newRow("host: halves with a script") << host << QStringList{"--demo-shift", "--script", "x", "--halves", "8"}
                                                << 2 << "--halves is the built-in shift's: not with --script";
    // opcoes() takes this variable out of the child's environment, so the row holds even on a
    // machine that has it set.
    QTest::newRow("host: password variable not set")
        << host << pg + QStringList{"--password-env", "PESAGEM_TESTE_SENHA_AUSENTE"} << 2
        << "--password-env: the environment variable PESAGEM_TESTE_SENHA_AUSENTE is not set";
    // Read well, refused when run: a mistyped path creates nothing.
    QTest::newRow("host: missing database not created")
        << host << QStringList{"--db", db, "--demo-line", "--line-dir", "@/linha"} << 2
        << "no host database at @/planta.db (--create makes one with the demo plant)";

    QTest::newRow("sql: help") << sql << QStringList{"--help"} << 0 << "Usage: ";
    QTest::newRow("sql: version") << sql << QStringList{"--version"} << 0 << "pesagem-sql 1.0";
    QTest::newRow("sql: unknown option") << sql << QStringList{"--db", db, "--sem-isso"} << 2
                                         << "Unknown option 'sem-isso'.";
    QTest::newRow("sql: statement option without its value")
        << sql << QStringList{"--db", db, "-c"} << 2 << "Missing value after '-c'.";
    // The statement is one element of the list and reaches the program as one argument, spaces
    // included; without -c before it, it is a stray word.
    QTest::newRow("sql: a word that is no option")
        << sql << QStringList{"--db", db, "select 1 from dual"} << 2 << "unexpected argument 'select 1 from dual'";
    QTest::newRow("sql: port not a number") << sql << pg + QStringList{"--port", "cinco"} << 2
                                            << "--port needs a whole number from 1 to 65535, not 'cinco'";
    QTest::newRow("sql: company not a number") << sql << QStringList{"--db", db, "--company", "x1"} << 2
                                               << "--company needs a whole number from 1 to 9999, not 'x1'";
    QTest::newRow("sql: user without a driver")
        << sql << QStringList{"--db", db, "--user", "pesagem"} << 2 << "--user goes with --driver";
    // A database name is given, so the driver's name is the only thing left to refuse.
    QTest::newRow("sql: another driver") << sql << QStringList{"--driver", "QOCI", "--dbname", "ERP"} << 2
                                         << "the tools know the drivers QSQLITE (--db) and QPSQL";
    QTest::newRow("sql: database and driver")
        << sql << QStringList{"--db", db} + pg << 2 << "--db and --driver go apart: one host database";
    QTest::newRow("sql: no database") << sql << QStringList{"-c", "select 1 from dual"} << 2
                                      << "give --db PATH (SQLite host database) or --driver QPSQL with its "
                                         "connection options";
    QTest::newRow("sql: driver without a database name")
        << sql << QStringList{"--driver", "QPSQL"} << 2 << "--driver needs --dbname";
    QTest::newRow("sql: password variable not set")
        << sql << pg + QStringList{"--password-env", "PESAGEM_TESTE_SENHA_AUSENTE"} << 2
        << "--password-env: the environment variable PESAGEM_TESTE_SENHA_AUSENTE is not set";
    // This message begins with "error: " and carries no program name, which selects the first of
    // the three comparisons in opcoes().
    QTest::newRow("sql: missing database not created")
        << sql << QStringList{"--db", db, "-c", "select 1 from dual"} << 2
        << "error: no host database at @/planta.db (use --create or --demo)";
}

void TstOpcoes::opcoes()
{
    QFETCH(QString, programa);
    QFETCH(QStringList, args);
    QFETCH(int, codigo);
    QFETCH(QString, mensagem);
    // Taken by reference, so the arguments are changed in place before the program starts.
    for (QString &a : args)
        a.replace(QLatin1Char('@'), m_dir.path());
    mensagem.replace(QLatin1Char('@'), m_dir.path());
    QProcess p;
    // The child gets the whole environment of the test, which it may need to start at all, less
    // the one variable that must be unset.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PESAGEM_TESTE_SENHA_AUSENTE"));
    p.setProcessEnvironment(env);
    p.start(programa, args);
    // A program that cannot be started fails here as well, as does one still running after 60
    // seconds.
    QVERIFY(p.waitForFinished(60000));
    const QString saida = QString::fromUtf8(p.readAllStandardOutput());
    const QString erro = QString::fromUtf8(p.readAllStandardError());
    // Asked before the exit code, which means nothing after a crash.
    QVERIFY2(p.exitStatus() == QProcess::NormalExit, qPrintable(erro));
    // Both outputs go into one arg() call, so a percent sign and digit in the first is not taken
    // for a place to fill.
    QVERIFY2(p.exitCode() == codigo, qPrintable(QStringLiteral("exit %1\n%2%3").arg(p.exitCode()).arg(saida, erro)));
    if (codigo == 0) {
        QVERIFY2(saida.startsWith(mensagem), qPrintable(saida));
        return;
    }
    // The program's name, the reason; then where the options are listed (a
    // refused option), or nothing (a database that is not there).
    const QString nome = QFileInfo(programa).fileName();
    // (The platform's own notes, such as QStandardPaths' on a machine without
    // XDG_RUNTIME_DIR, are left out.)
    QStringList linhas = erro.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Must come before the comparisons below, which go by the position of a line: a platform note
    // left at the front would be taken for the program's message.
    linhas.removeIf([](const QString &l) { return l.startsWith(QLatin1String("QStandardPaths: ")); });
    // first() and last() may not be called on an empty list, so a silent program has to stop here.
    QVERIFY2(!linhas.isEmpty(), "nothing on standard error");
    // Three forms are told apart by the expected text: the whole first line as it stands, the last
    // line after the program's name, or the first line after the name followed by the hint about
    // --help.
    if (mensagem.startsWith(QLatin1String("error: ")))
        QCOMPARE(linhas.first(), mensagem);
    else if (mensagem.startsWith(QLatin1String("no host database")))
        QCOMPARE(linhas.last(), nome + QStringLiteral(": ") + mensagem);
    else {
        QCOMPARE(linhas.first(), nome + QStringLiteral(": ") + mensagem);
        // value(1) gives an empty string when there is no second line, so a missing hint shows as
        // a failed comparison.
        QCOMPARE(linhas.value(1), QStringLiteral("(%1 --help lists the options)").arg(nome));
    }
    // Nothing was created at the path given.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("planta.db"))));
}

// Writes main(); the .moc file is included below because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_MAIN(TstOpcoes)
#include "tst_opcoes.moc"
