// The DIF station's two hot paths on the embedded host database:
//  - one scale frame through the reading routine (parse, discount, the rounding
//    statement, the weight labels), against the frame's time on the wire at
//    9600 baud (about 18 ms): the goal is below 1 %;
//  - a badge read to its half accepted (lookup, checks, factors, tare): the goal
//    is below 10 ms.
#include "GravadorMensagens.h"
#include "dif/DIFStatements.h"
#include "HostDbFixture.h"
#include "dif/PesagemDIFSession.h"
#include "framework/MessageService.h"
#include "EstacaoSemJanela.h"
#include "MainBenchDIF.h"

#include <benchmark/benchmark.h>

namespace {

HostDbFixture *fixture()
{
    static HostDbFixture *fx = [] {
        qputenv("ClientName", "ESTACAO-DEMO");
        auto *f = new HostDbFixture(true);
        // A discount and a 0.5 kg division, so every step of the routine runs.
        f->exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETRO_PESAGEM SET TIPO_FATOR = 'K', FATOR = 2"));
        return f;
    }();
    return fx;
}

// The labels are formatted by the session; this view keeps them as a screen would.
class ViewRotulos : public PesagemDIFViewNula
{
public:
    QString bruto, tara, liquido;
    void mostraPesos(const QString &b, const QString &t, const QString &l) override
    {
        bruto = b;
        tara = t;
        liquido = l;
    }
};

struct Estacao {
    DIFStatements st;
    ViewRotulos view;
    PesagemDIFSession sessao{st, view};
    Estacao()
    {
        abreEstacaoSemJanela(sessao, [](TParametrizacaoPeriferico &p) {
            p.IntervaloPeso = 5; // rounded to the scale's division
        });
    }
    ~Estacao() { sessao.encerra(); }
};

// Seconds per iteration as a percentage of one frame's 18 ms on the wire.
benchmark::Counter percentualDoQuadro()
{
    return benchmark::Counter(0.018 / 100.0,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

// A stable frame while the half hangs disarmed: the costliest frame that does
// not register (two rounding statements).
static void BM_LeituraGenerica_Estavel(benchmark::State &state)
{
    fixture();
    Estacao e;
    e.sessao.etiquetaDigitada(QStringLiteral("0007.015.007A"));
    e.sessao.saiEtiqueta();
    e.sessao.alternaPesagem();
    e.sessao.desarma();
    const QString quadro = QStringLiteral("\x02S001234\x03");
    for (auto _ : state) {
        e.sessao.LeituraGenerica(quadro);
        benchmark::DoNotOptimize(e.view.liquido);
    }
    if (e.view.liquido != QLatin1String("0118.5") || !GravadorMensagens::registros().isEmpty())
        state.SkipWithError("unexpected net weight");
    state.counters["pct_quadro_9600"] = percentualDoQuadro();
}
BENCHMARK(BM_LeituraGenerica_Estavel)->Unit(benchmark::kMicrosecond);

// A moving frame: one rounding statement.
static void BM_LeituraGenerica_Instavel(benchmark::State &state)
{
    fixture();
    Estacao e;
    e.sessao.etiquetaDigitada(QStringLiteral("0007.015.007A"));
    e.sessao.saiEtiqueta();
    e.sessao.alternaPesagem();
    const QString quadro = QStringLiteral("\x02M001234\x03");
    for (auto _ : state) {
        e.sessao.LeituraGenerica(quadro);
        benchmark::DoNotOptimize(e.view.liquido);
    }
    state.counters["pct_quadro_9600"] = percentualDoQuadro();
}
BENCHMARK(BM_LeituraGenerica_Instavel)->Unit(benchmark::kMicrosecond);

// A badge read to its half accepted; with no half letter the carcass is looked
// up twice (the half first).
static void BM_CrachaAceito(benchmark::State &state)
{
    fixture();
    Estacao e;
    const QString cracha = state.range(0) ? QStringLiteral("0007.015.007A") : QStringLiteral("0007");
    for (auto _ : state)
        e.sessao.leituraLeitor(cracha);
    if (e.sessao.leituraPausada() || !GravadorMensagens::registros().isEmpty())
        state.SkipWithError("badge not accepted");
}
BENCHMARK(BM_CrachaAceito)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return executaBenchmarksDIF(argc, argv,
                                [](MessageService::Kind, const QString &, const QString &, MessageService::Buttons) {
                                    // Every box answered OK (a question, no).
                                    return MessageService::ResultOk;
                                });
}
