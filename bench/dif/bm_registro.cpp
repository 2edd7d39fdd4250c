// Registration and reversal on each host database, the embedded SQLite one
// (postgresql:0) and the PostgreSQL server over its local unix socket (postgresql:1,
// when scripts/pg-cluster.sh runs), in the same run:
//  - a stable frame of an armed half to its registration committed (frame
//    reading, DIF row, weighing record, slaughter record, an occurrence, the
//    commit, the day grid and the label request handed over), without the
//    station's fixed 300 ms pause: the goal is below 20 ms, about one frame;
//  - the reversal of that weighing (question answered, last weighing, DIF row,
//    occurrences, the block and its commit, the day grid).
// The traceability integration is switched off (the network is not measured)
// and label requests are only counted (the label job runs on its own thread).
#include "GravadorMensagens.h"
#include "dif/DIFStatements.h"
#include "dif/EstornoPesagemDIF.h"
#include "HostDbFixture.h"
#include "dif/OcorrenciasPesagemDIF.h"
#include "dif/PesagemDIFSession.h"
#include "dif/RegistroPesagemDIF.h"
#include "framework/MessageService.h"
#include "labels/TEtiqueta.h"
#include "EstacaoSemJanela.h"
#include "MainBenchDIF.h"

#include <memory>
#include <benchmark/benchmark.h>

namespace {

// A plant database of its own on the engine of the benchmark's argument.
std::unique_ptr<HostDbFixture> planta(benchmark::State &state)
{
    const HostEngine engine = state.range(0) == 1 ? HostEngine::Postgres : HostEngine::Sqlite;
    state.SetLabel(HostDbFixture::engineName(engine).toStdString());
    QString why;
    if (!HostDbFixture::available(engine, &why)) {
        state.SkipWithError(why.toStdString().c_str());
        return nullptr;
    }
    qputenv("ClientName", "ESTACAO-DEMO");
    auto f = std::make_unique<HostDbFixture>(true, QStringLiteral("Data_Base"), engine);
    f->exec(QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET NOME = 'ECOTRACE-DESLIGADA' WHERE NOME = "
                           "'ECOTRACE'"));
    return f;
}

struct Estacao {
    DIFStatements st;
    PesagemDIFViewNula view;
    PesagemDIFSession sessao{st, view};
    RegistroPesagemDIF &registro = sessao.registro();
    OcorrenciasPesagemDIF &ocorrencias = sessao.ocorrencias();
    EstornoPesagemDIF &estorno = sessao.estorno();
    int etiquetas = 0;
    Estacao()
    {
        abreEstacaoSemJanela(sessao, [](TParametrizacaoPeriferico &p) { p.terminalDIF = 1; });
        registro.setEsperaMs(0);
        registro.setIniciaEtiqueta([this](const TEtiqueta &) { ++etiquetas; });
        sessao.alternaPesagem();
    }
    ~Estacao() { sessao.encerra(); }

    // Badge 0007 half A accepted, an occurrence noted, the weighing running
    // (a reversal stops it) and the hook emptied (armed).
    void arma()
    {
        sessao.leituraLeitor(QStringLiteral("0007.015.007A"));
        if (!sessao.iniciada())
            sessao.alternaPesagem();
        st.Q_Ocorrencia.moveTo(0);
        ocorrencias.btnAdicionarOcorrenciaClick(QStringLiteral("A"));
        sessao.LeituraGenerica(QStringLiteral("\x02S000000\x03"));
    }
};

// Boxes other than the reversal's question.
bool semErros()
{
    for (const MessageService::Record &r : GravadorMensagens::registros())
        if (r.kind != MessageService::Confirmation)
            return false;
    return true;
}

const QString kQuadroEstavel = QStringLiteral("\x02S001200\x03"); // 120.0 kg

} // namespace

static void BM_RegistroPesagem(benchmark::State &state)
{
    const auto fx = planta(state);
    if (!fx)
        return;
    Estacao e;
    GravadorMensagens::limpa();
    for (auto _ : state) {
        state.PauseTiming();
        e.arma();
        state.ResumeTiming();
        e.sessao.LeituraGenerica(kQuadroEstavel);
        state.PauseTiming();
        e.estorno.btnEstornarClick();
        state.ResumeTiming();
    }
    if (e.etiquetas != int(state.iterations()) || !semErros() || e.st.emTransacao())
        state.SkipWithError("a registration did not complete");
}
BENCHMARK(BM_RegistroPesagem)->ArgName("postgresql")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_Estorno(benchmark::State &state)
{
    const auto fx = planta(state);
    if (!fx)
        return;
    Estacao e;
    GravadorMensagens::limpa();
    for (auto _ : state) {
        state.PauseTiming();
        e.arma();
        e.sessao.LeituraGenerica(kQuadroEstavel);
        state.ResumeTiming();
        e.estorno.btnEstornarClick();
    }
    if (!semErros() || fx->count(QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM")) != 0)
        state.SkipWithError("a reversal did not complete");
}
BENCHMARK(BM_Estorno)->ArgName("postgresql")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Every question is answered Yes: the reversal's is the only one expected.
    return executaBenchmarksDIF(argc, argv);
}
