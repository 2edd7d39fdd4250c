// One round trip of the shared routines the screens call most, on the embedded
// host database.
#include "HostDbFixture.h"
#include "db/Query.h"
#include "session/RotinasSessao.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

static HostDbFixture *fixture()
{
    static HostDbFixture *fx = new HostDbFixture(false);
    return fx;
}

static void BM_DataServidor(benchmark::State &state)
{
    fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(DataServidor());
}
BENCHMARK(BM_DataServidor)->Unit(benchmark::kMicrosecond);

// The same statement as the SQLite host runs it, through bare Qt SQL on the same
// connection: what the layer's own work is measured against.
static const char *const kDataServidorSqlite = "select HOSTDB_SYSDATE() Data from DUAL";

static void BM_QSqlQuery_PreparadaACadaVez(benchmark::State &state)
{
    const QSqlDatabase d = fixture()->db();
    for (auto _ : state) {
        QSqlQuery q(d);
        q.setForwardOnly(true);
        q.prepare(QString::fromLatin1(kDataServidorSqlite));
        q.exec();
        q.next();
        benchmark::DoNotOptimize(q.value(0));
    }
}
BENCHMARK(BM_QSqlQuery_PreparadaACadaVez)->Unit(benchmark::kMicrosecond);

static void BM_QSqlQuery_PreparadaUmaVez(benchmark::State &state)
{
    QSqlQuery q(fixture()->db());
    q.setForwardOnly(true);
    q.prepare(QString::fromLatin1(kDataServidorSqlite));
    for (auto _ : state) {
        q.exec();
        q.next();
        benchmark::DoNotOptimize(q.value(0));
        q.finish();
    }
}
BENCHMARK(BM_QSqlQuery_PreparadaUmaVez)->Unit(benchmark::kMicrosecond);

static void BM_ProximoSequencial(benchmark::State &state)
{
    fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ProximoSequencial(QStringLiteral("OKTRA_PEC.SQ_CARCACA_PESAGEM")));
}
BENCHMARK(BM_ProximoSequencial)->Unit(benchmark::kMicrosecond);

// Reading a day's grid: open a few thousand rows and read every field of every row.
static void BM_PercorreDataset(benchmark::State &state)
{
    HostDbFixture *fx = fixture();
    static bool criada = false;
    if (!criada) {
        fx->exec("CREATE TABLE OKTRA.T_BENCH (ID NUMBER, NOME VARCHAR2(30), PESO NUMBER(10,2))");
        fx->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                 "INSERT INTO OKTRA.T_BENCH SELECT i, 'meia carcaca ' || i, i * 1.25 FROM n");
        criada = true;
    }
    for (auto _ : state) {
        db::Query q("Data_Base", "select ID, NOME, PESO from OKTRA.T_BENCH");
        q.open();
        double soma = 0;
        while (!q.eof()) {
            soma += q.fieldByName("PESO").asFloat() + q.fieldByName("ID").asFloat();
            benchmark::DoNotOptimize(q.fieldByName("NOME").asString());
            q.next();
        }
        benchmark::DoNotOptimize(soma);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_PercorreDataset)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The trace is part of every round trip the module makes; keep it on, in a
    // folder of its own.
    if (qEnvironmentVariableIsEmpty("PESAGEMDIF_LOG_DIR"))
        qputenv("PESAGEMDIF_LOG_DIR", "/tmp/pesagemdif-bench-log");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
