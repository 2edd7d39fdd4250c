// The database checks the DIF screen runs when it opens
// (VerificacaoBancoDIF::avisaNaAbertura: the objects the weighing uses looked
// up in the database's dictionary, the company's parameters and label layout,
// the station's row) on the demo plant: the screen's budget is 50 ms. Both
// engines when the PostgreSQL cluster runs (scripts/pg-cluster.sh start).
#include "HostDbFixture.h"
#include "MainBenchDIF.h"
#include "dif/VerificacaoBancoDIF.h"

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
    // The demo plant's station, as the module finds its terminal.
    qputenv("ClientName", "ESTACAO-DEMO");
    GravadorMensagens::limpa();
    for (auto _ : state) {
        const QList<ResultadoVerificacao> r = VerificacaoBancoDIF::avisaNaAbertura();
        if (ResultadoVerificacao::algumaFalha(r) || !GravadorMensagens::registros().isEmpty()) {
            state.SkipWithError("the demo plant failed a check");
            break;
        }
        benchmark::DoNotOptimize(r.size());
    }
    state.SetLabel(HostDbFixture::engineName(motor).toStdString());
}
BENCHMARK(BM_VerificacaoBancoAbertura)->ArgName("postgresql")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return executaBenchmarksDIF(argc, argv);
}
