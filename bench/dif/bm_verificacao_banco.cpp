// The database checks the DIF screen runs when it opens (the objects the
// weighing uses looked up in the database's dictionary, the company's
// parameters and label layout, the station's row) on the demo plant: the
// screen's budget is 50 ms. Both engines when the PostgreSQL cluster runs
// (scripts/pg-cluster.sh start).
#include "HostDbFixture.h"
#include "dif/VerificacaoBancoDIF.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

void BM_VerificacaoBancoAbertura(benchmark::State &state)
{
    const HostEngine motor = state.range(0) == 0 ? HostEngine::Sqlite : HostEngine::Postgres;
    QString porque;
    if (!HostDbFixture::available(motor, &porque)) {
        state.SkipWithError(qPrintable(porque));
        return;
    }
    HostDbFixture fx(true, QStringLiteral("Data_Base"), motor);
    const VerificacaoBancoDIF verificacao;
    for (auto _ : state) {
        const QList<ResultadoVerificacao> r = verificacao.verifica(1, QStringLiteral("ESTACAO-DEMO"));
        if (ResultadoVerificacao::algumaFalha(r)) {
            state.SkipWithError("the demo plant failed a check");
            break;
        }
        benchmark::DoNotOptimize(r.size());
    }
    state.SetLabel(HostDbFixture::engineName(motor).toStdString());
}
BENCHMARK(BM_VerificacaoBancoAbertura)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The statement trace on, as at a station, into a folder of the run.
    QTemporaryDir logs;
    qputenv("PESAGEMDIF_LOG_DIR", logs.path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
