// The host program run as a plant's ERP would: a new database with the demo
// plant, the module loaded, the session taken over, screen opened and closed.
// Bad input ends with a message naming what failed and a non-zero exit code.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Starts the host as a separate process and judges it by exit code, output and the files it
// leaves. The temporary folder is shared by all cases, so each one uses database names of its own.
class TstHost : public QObject
{
    Q_OBJECT
private slots:
    void demoShiftOnNewDatabase();
    void badInput_data();
    void badInput();

private:
    QTemporaryDir dir;
    // Holds the outcome of one run. A code of -1 means that it did not finish and -2 that it
    // crashed, so neither can pass for success.
    struct Run {
        int code;
        QString out;
        QString err;
    };
    Run host(const QStringList &args);
};

// Runs the host with the real module placed before the given arguments. PESAGEM_HOST and
// PESAGEM_MODULE come from the build and must expand to string literals, or QStringLiteral does
// not compile.
TstHost::Run TstHost::host(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the screen open on a machine without a display; the rest of the
    // environment is inherited.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", dir.path()); // PORT.INI and the line's folders of this test's own
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PESAGEM_HOST), QStringList{"--module", QStringLiteral(PESAGEM_MODULE)} + args);
    // Allows one minute. waitForFinished also returns false if the program could not be started,
    // so -1 covers both cases.
    if (!p.waitForFinished(60000))
        return {-1, {}, "timeout"};
    // An exit code means something only after a normal exit, so a crash is given -2.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void TstHost::demoShiftOnNewDatabase()
{
    const QString db = dir.filePath("planta.db");
    // A short built-in shift: this test is about the host's session and database.
    const Run r = host({"--db", db, "--create", "--demo-shift", "--halves", "8", "--language", "3"});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY(r.out.contains("Creating host database"));
    QVERIFY(r.out.contains("Session synchronised: company 1, language 3, session rows left 0"));
    QVERIFY(r.out.contains("DIF screen opened"));
    QVERIFY(r.out.contains("Module released"));
    // The demo plant is there, and a second run reuses it.
    {
        // The connection and the query live in their own block because removeDatabase requires
        // that no object still uses the connection.
        QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "check");
        d.setDatabaseName(db);
        QVERIFY(d.open());
        QSqlQuery q(d);
        // Each schema is a file of its own beside the main one, here planta.db.OKTRA_PEC, attached
        // under the name that the query uses.
        QVERIFY(q.exec(QString("ATTACH DATABASE '%1' AS OKTRA_PEC").arg(db + ".OKTRA_PEC")));
        QVERIFY(q.exec("select count(*) from OKTRA_PEC.REGISTRO_ABATE") && q.next());
        QVERIFY(q.value(0).toInt() >= 40);
        d.close();
    }
    QSqlDatabase::removeDatabase("check");
    // Runs without --create: the database from the first run must be found and used as it is.
    const Run again = host({"--db", db, "--demo-shift", "--halves", "8"});
    QCOMPARE(again.code, 0);
    QVERIFY(!again.out.contains("Creating host database"));
}

void TstHost::badInput_data()
{
    // The kind selects a branch in badInput, and expectedError is a piece of text that must appear
    // on the error output.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expectedError");
    QTest::newRow("database folder cannot be created") << "unwritable"
                                                       << "cannot create";
    QTest::newRow("not a database") << "garbage"
                                    << "cannot open host database";
    QTest::newRow("missing session table") << "no-session-table"
                                           << "oktra.oktra_session";
    QTest::newRow("module missing") << "no-module"
                                    << "cannot load the module";
    QTest::newRow("unknown option") << "bad-option"
                                    << "Unknown option 'sem-isso'.";
}

void TstHost::badInput()
{
    QFETCH(QString, kind);
    QFETCH(QString, expectedError);
    Run r;
    if (kind == "unwritable") {
        // A plain file takes the place of the folder that would have to be created. This fails for
        // any user, whereas missing write permission would not stop root.
        QFile blocker(dir.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        r = host({"--db", dir.filePath("blocker/sub/planta.db"), "--create", "--demo-shift"});
    } else if (kind == "garbage") {
        QFile f(dir.filePath("lixo.db"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file must have content, because SQLite accepts an empty file as a new database. Text
        // without the SQLite header is refused once the file is read.
        f.write("isto nao e um banco de dados, e sim texto comum que ocupa mais que um cabecalho");
        f.close();
        r = host({"--db", dir.filePath("lixo.db"), "--demo-shift"});
    } else if (kind == "no-session-table") {
        const QString db = dir.filePath("semsessao.db");
        // Builds a sound database first and then drops a single table, so the second run can fail
        // only over the session table.
        QVERIFY(host({"--db", db, "--create", "--demo-shift", "--empty"}).code == 0);
        {
            QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "drop");
            // Opens the file of the OKTRA schema directly, so the table name needs no schema
            // prefix.
            d.setDatabaseName(db + ".OKTRA");
            QVERIFY(d.open());
            QSqlQuery q(d);
            QVERIFY(q.exec("DROP TABLE OKTRA_SESSION"));
            d.close();
        }
        QSqlDatabase::removeDatabase("drop");
        r = host({"--db", db, "--demo-shift"});
    } else if (kind == "no-module") {
        // The helper would pass the real module, so this case starts the process itself with the
        // same environment and a module path that does not exist.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TMPDIR", dir.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PESAGEM_HOST),
                {"--module", dir.filePath("nao-existe.so"), "--db", dir.filePath("m.db"), "--create", "--demo-shift"});
        QVERIFY(p.waitForFinished(60000));
        r = {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    } else {
        // Reached by "bad-option", the one kind not tested above.
        r = host({"--db", dir.filePath("x.db"), "--sem-isso"});
    }
    // A timeout or crash in the helper also gives a non-zero code, so the message check that
    // follows is what ties the failure to its cause.
    QVERIFY2(r.code != 0, qPrintable(r.out));
    QVERIFY2(r.err.contains(expectedError), qPrintable(r.err));
    // A refused creation must not leave a database file behind.
    if (kind == "unwritable")
        QVERIFY(!QFile::exists(dir.filePath("blocker/sub/planta.db")));
}

QTEST_MAIN(TstHost)
#include "tst_host.moc"
