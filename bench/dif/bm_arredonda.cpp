// The statements on the DIF station's hot paths, on the embedded host database:
//  - the rounding statement of one weight (asked once or twice per scale frame);
//  - the carcass lookup by badge with the data the checks read (the first part
//    of a badge read: the half's record, its flags and weighing dates).
#include "dif/DIFStatements.h"
#include "HostDbFixture.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

HostDbFixture &fixture()
{
    static HostDbFixture fx(true);
    return fx;
}

void BM_ArredondaPeso(benchmark::State &state)
{
    fixture();
    DIFStatements st;
    const int intervalo = int(state.range(0));
    double peso = 100.0;
    for (auto _ : state) {
        peso = peso > 400.0 ? 100.0 : peso + 0.37;
        benchmark::DoNotOptimize(st.arredondaPeso(1, intervalo, peso));
    }
}
BENCHMARK(BM_ArredondaPeso)->Arg(5)->Arg(2)->Unit(benchmark::kMicrosecond);

// Division 3 is not rounded: no statement at all.
void BM_ArredondaPesoSemArredondamento(benchmark::State &state)
{
    fixture();
    DIFStatements st;
    for (auto _ : state)
        benchmark::DoNotOptimize(st.arredondaPeso(1, 3, 123.46));
}
BENCHMARK(BM_ArredondaPesoSemArredondamento)->Unit(benchmark::kNanosecond);

// Badge lookup (40 + 8 carcasses of today) and the columns the checks read.
void BM_RegistroAbatePorCracha(benchmark::State &state)
{
    fixture();
    DIFStatements st;
    const QDate hoje = QDate::currentDate();
    int n = 0;
    for (auto _ : state) {
        const QString cracha = QStringLiteral("%1").arg(1 + n++ % 40, 4, 10, QLatin1Char('0'));
        st.abreRegistroAbate(QStringLiteral("A"), 1, hoje, cracha, QStringLiteral("C"), 0);
        db::Query &q = st.Q_RegistroAbate;
        if (q.isEmpty()) {
            state.SkipWithError("badge not found");
            break;
        }
        benchmark::DoNotOptimize(q.fieldByName(QStringLiteral("CLASSIFICADO")).asFloat() +
                                 q.fieldByName(QStringLiteral("CLASSIFICADO_DIF")).asFloat() +
                                 q.fieldByName(QStringLiteral("CLASSIFICADO_DIF_BANDA_B")).asFloat() +
                                 q.fieldByName(QStringLiteral("CLASSIFICADO_BANDA_B")).asFloat() +
                                 q.fieldByName(QStringLiteral("ID_CLASSIFICACAO_AUTO")).asFloat() +
                                 q.fieldByName(QStringLiteral("PESO_MINIMO")).asFloat());
        benchmark::DoNotOptimize(q.fieldByName(QStringLiteral("DATA_PESAGEM_BANDA_A")).isNull());
    }
}
BENCHMARK(BM_RegistroAbatePorCracha)->Unit(benchmark::kMicrosecond);

// The same by traceability label (the key branch).
void BM_RegistroAbatePorEtiqueta(benchmark::State &state)
{
    fixture();
    DIFStatements st;
    const QDate hoje = QDate::currentDate();
    int n = 0;
    for (auto _ : state) {
        st.abreRegistroAbate(QStringLiteral("A"), 1, hoje, QStringLiteral("0000"), QStringLiteral("R"),
                             1001 + n++ % 40);
        benchmark::DoNotOptimize(st.Q_RegistroAbate.recordCount());
    }
}
BENCHMARK(BM_RegistroAbatePorEtiqueta)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
