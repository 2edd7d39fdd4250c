// The statement trace gathers its entries in memory: what the station ran must
// still be in the file when a statement fails, when a transaction ends, and
// when a real station (the host program with the module) is told to stop with
// SIGTERM in the middle of a weighing.
#include "HostDbFixture.h"
#include "HostDeTeste.h"
#include "base/PesagemError.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/SqlTrace.h"

#include <QtTest>

#include <csignal>

class TstSqlTrace : public QObject
{
    Q_OBJECT
private slots:
    void failedStatementIsWrittenAtOnce();
    void transactionEndWritesItsStatements_data();
    void transactionEndWritesItsStatements();
    void stationStoppedBySigtermLeavesItsStatements();
};

namespace {

// The trace file as it is on disk, read without asking the trace to write.
QString onDisk()
{
    QFile f(db::SqlTrace::logFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

void TstSqlTrace::failedStatementIsWrittenAtOnce()
{
    HostDbFixture fx(false);
    db::Query ok("Data_Base", "select 'antes da falha' X from dual");
    ok.open();
    db::Query bad("Data_Base", "select X from OKTRA.TABELA_QUE_NAO_EXISTE where X = :x");
    bad.paramByName("x").setAsString("valor da falha");
    QVERIFY_THROWS_EXCEPTION(DbError, bad.open());
    const QString log = onDisk();
    QVERIFY2(log.contains("  | select 'antes da falha' X from dual\n"), qPrintable(log.right(2000)));
    const qsizetype at = log.lastIndexOf(" FAILED\n  | select X from OKTRA.TABELA_QUE_NAO_EXISTE where X = :x\n"
                                         "  : x = valor da falha (String)\n  ! ");
    QVERIFY2(at > 0, qPrintable(log.right(2000)));
    QVERIFY(log.endsWith('\n'));
}

void TstSqlTrace::transactionEndWritesItsStatements_data()
{
    QTest::addColumn<bool>("commit");
    QTest::newRow("commit") << true;
    QTest::newRow("rollback") << false;
}

void TstSqlTrace::transactionEndWritesItsStatements()
{
    QFETCH(bool, commit);
    HostDbFixture fx(false);
    const QString marca = commit ? QStringLiteral("gravada") : QStringLiteral("desfeita");
    db::Database::startTransaction("Data_Base");
    db::Query q("Data_Base", "update OKTRA.OKTRA_SESSION set C_VALUE = :v where NAME = 'nenhuma'");
    q.paramByName("v").setAsString(marca);
    q.execSql();
    if (commit)
        db::Database::commit("Data_Base");
    else
        db::Database::rollback("Data_Base");
    QVERIFY2(onDisk().contains("  : v = " + marca + " (String)\n"), qPrintable(onDisk().right(2000)));
}

void TstSqlTrace::stationStoppedBySigtermLeavesItsStatements()
{
    // A station with a half accepted (its lookups run, its transaction open,
    // nothing committed) is stopped with SIGTERM, as a service manager stops the
    // host. The host's own signal handling ends in LibExit; the module takes
    // over no signal. The badge lookup must be in the trace.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logs = QDir(qEnvironmentVariable("PESAGEMDIF_LOG_DIR", dir.path())).filePath("host-sigterm");
    QDir(logs).removeRecursively();
    const QString script = dir.filePath("roteiro");
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("setup-sql UPDATE OKTRA_MAT.INTEGRACAO_API SET NOME = 'DESLIGADA' WHERE NOME = 'ECOTRACE'\n"
                "start\n"
                "badge 0004.015.004A\n"
                "expect-status Aguardando Pesagem..\n"
                "wait 60000\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PESAGEMDIF_LOG_DIR", logs);
    env.remove("ClientName");
    HostDeTeste host(env);
    QProcess &p = host.processo;
    p.start(QStringLiteral(PESAGEM_HOST),
            {"--module", QStringLiteral(PESAGEM_MODULE), "--db", dir.filePath("planta.db"), "--create", "--demo-shift",
             "--terminal", "ESTACAO-DEMO", "--script", script, "--line-dir", dir.filePath("linha")});
    QVERIFY(p.waitForStarted(10000));
    QVERIFY2(host.esperaSaida("wait 60000", 90000), host.saida.constData());
    QVERIFY(host.terminaCom(SIGTERM, 30000));
    QCOMPARE(p.exitCode(), 130);
    QFile f(QDir(logs).filePath("sql-trace.log"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray log = f.readAll();
    QVERIFY2(log.contains("  : CRACHA = 0004 (String)\n"), log.right(3000).constData());
    QVERIFY(log.endsWith('\n'));
}

int main(int argc, char **argv)
{
    // Run by hand, outside the test run: a folder of its own, never the station's log.
    QTemporaryDir logs;
    if (qEnvironmentVariableIsEmpty("PESAGEMDIF_LOG_DIR"))
        qputenv("PESAGEMDIF_LOG_DIR", logs.path().toUtf8());
    QCoreApplication app(argc, argv);
    TstSqlTrace t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_sql_trace.moc"
