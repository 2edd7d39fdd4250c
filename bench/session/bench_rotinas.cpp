// One round trip of the shared routines the screens call most, on the embedded
// host database.
#include "HostDbFixture.h"
#include "session/RotinasSessao.h"

#include <QCoreApplication>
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

static void BM_ProximoSequencial(benchmark::State &state)
{
    fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ProximoSequencial(QStringLiteral("OKTRA_PEC.SQ_CARCACA_PESAGEM")));
}
BENCHMARK(BM_ProximoSequencial)->Unit(benchmark::kMicrosecond);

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
