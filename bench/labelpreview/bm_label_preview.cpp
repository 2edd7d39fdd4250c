// The label preview draws a label fast enough for a window that shows each
// label as it is printed: at most 20 ms a label at 8 dots per millimetre.
// The labels are the demo plant's, as its label job printed them.
#include "labelpreview/ZplRenderer.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>

namespace {

QByteArray etiqueta(const char *nome)
{
    QFile f(QStringLiteral(PESAGEM_BENCH_DATA "/%1").arg(QLatin1String(nome)));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", nome);
    return f.readAll();
}

void desenha(benchmark::State &state, const char *nome, int dpmm)
{
    const QByteArray zpl = etiqueta(nome);
    const labelpreview::ZplRenderer renderer(dpmm);
    for (auto _ : state) {
        const labelpreview::LabelPreview p = renderer.render(zpl);
        if (!p.ok() || !p.unknownCommands.isEmpty())
            state.SkipWithError("the label did not draw");
        benchmark::DoNotOptimize(p.labels.first().image.constBits());
    }
}

} // namespace

BENCHMARK_CAPTURE(desenha, dif_203dpi, "dif-203.zpl", 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(desenha, caixa_203dpi, "caixa-203.zpl", 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(desenha, exportacao_203dpi, "exportacao-203.zpl", 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(desenha, caixa_300dpi, "caixa-300.zpl", 12)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
