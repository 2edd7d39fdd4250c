// A stable frame of an armed half to the station ready for the next badge
// (registration committed, its traceability sends recorded, made or left to
// the resender, the day grid, the label request handed over), with the
// traceability service up (argument 0: the sends go from the screen's thread
// to the service simulator over local HTTPS) beside the same with the service
// down (argument 1: the simulator holds every authentication without an
// answer, so a send that tried would wait for the channel's 1 s limit, three
// attempts per send), and with the service slow (argument 2: every operation
// taken but answered 1.5 s late, longer than the screen waits; the resender
// sends them meanwhile with its longer wait). The goal: down and slow no
// slower than up plus 10 ms. Before the measured registrations one
// registration meets the outage (or the slow service) and waits for it, as the
// first registration of an outage does at a station.
// Embedded SQLite host, the station's fixed 300 ms pause left out.
#include "EstacaoSemJanela.h"
#include "Fumaca.h"
#include "GravadorMensagens.h"
#include "HostDbFixture.h"
#include "MainBenchDIF.h"
#include "TraceAmbiente.h"
#include "dif/DIFStatements.h"
#include "dif/EstornoPesagemDIF.h"
#include "dif/PesagemDIFSession.h"
#include "dif/RegistroPesagemDIF.h"
#include "framework/MessageService.h"
#include "labels/TEtiqueta.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QString kQuadroVazio = QStringLiteral("\x02S000000\x03");
const QString kQuadroEstavel = QStringLiteral("\x02S001300\x03"); // 130.0 kg

struct Estacao {
    DIFStatements st;
    PesagemDIFViewNula view;
    PesagemDIFSession sessao{st, view};
    RegistroPesagemDIF &registro = sessao.registro();
    int etiquetas = 0;
    Estacao()
    {
        abreEstacaoSemJanela(sessao, [](TParametrizacaoPeriferico &p) { p.terminalDIF = 1; });
        registro.setEsperaMs(0);
        registro.setIniciaEtiqueta([this](const TEtiqueta &) { ++etiquetas; });
        sessao.alternaPesagem();
    }
    ~Estacao() { sessao.encerra(); }

    // The badge of carcass n, half A, accepted and the hook emptied (armed).
    void arma(int n)
    {
        sessao.leituraLeitor(
            QStringLiteral("%1.015.%2A").arg(n, 4, 10, QLatin1Char('0')).arg(n, 3, 10, QLatin1Char('0')));
        sessao.LeituraGenerica(kQuadroVazio);
    }
};

bool semErros()
{
    for (const MessageService::Record &r : GravadorMensagens::registros())
        if (r.kind != MessageService::Confirmation)
            return false;
    return true;
}

} // namespace

static void BM_ProntoParaOProximoCracha(benchmark::State &state)
{
    const bool fora = state.range(0) == 1;
    const bool lento = state.range(0) == 2;
    state.SetLabel(fora ? "service down" : lento ? "service slow" : "service up");
    qputenv("ClientName", "ESTACAO-DEMO");
    teste::TraceAmbiente amb;
    amb.fx.fixaDiaDoServidor();
    amb.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = 2, "
                               "UTILIZA_CLASS_AUTO_CARCACA = 0"));
    amb.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET PROCEDENCIA_CLASSFINAL = '1'"));
    if (fora)
        amb.sim->setFault(QStringLiteral("/Ecotrace/Autenticacao"), TraceSimulator::Fault::delay(30000));
    if (lento)
        amb.sim->setOperationsFault(TraceSimulator::Fault::delay(1500));
    auto e = std::make_unique<Estacao>();
    GravadorMensagens::limpa();
    int carcaca = 1;
    // The outage's first registration (not measured).
    e->arma(carcaca++);
    e->sessao.LeituraGenerica(kQuadroEstavel);
    for (auto _ : state) {
        state.PauseTiming();
        if (carcaca > 40) { // the demo lot's carcasses, weighed again on a fresh plant
            state.SkipWithError("more iterations than carcasses");
            break;
        }
        e->arma(carcaca++);
        state.ResumeTiming();
        e->sessao.LeituraGenerica(kQuadroEstavel);
    }
    if (e->etiquetas != carcaca - 1 || !semErros() || e->st.emTransacao())
        state.SkipWithError("a registration did not complete");
    amb.sim->clearFaults();
    e.reset();
}
BENCHMARK(BM_ProntoParaOProximoCracha)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(iteracoes(30))
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return executaBenchmarksDIF(argc, argv);
}
