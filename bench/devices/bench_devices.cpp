// Cost of the scale path per frame and of the packet splitter per byte. A
// 25-character frame at 9600 baud (10 bits a character) spends about 26 ms on
// the wire, a typical 18-character one about 18 ms: the parser's share of that
// is the figure to watch.
#include "devices/PacketBuffer.h"
#include "devices/TBalanca.h"

#include <benchmark/benchmark.h>

namespace {

void BM_processarString_generico(benchmark::State &state)
{
    TBalanca b;
    // Positions count from 1 with the \x02 included: the status letter is character 2 and the six
    // digits are characters 3 to 8, so 001234 with one decimal stands for 123.4.
    b.setPosicaoInicioPeso(3);
    b.setTamanhoPeso(6);
    b.setCasasDecimaisPeso(1);
    b.setUtilizaEstabilizacaoBalanca(1);
    b.setPosicaoCaracterEstabilizacao(2);
    b.setCaracterPesoEstavel(QStringLiteral("S"));
    b.setQuantidadeVerificacoesPeso(3);
    const QString quadros[] = {QStringLiteral("\x02S001234\x03"), QStringLiteral("\x02M001236\x03")};
    int i = 0;
    for (auto _ : state) {
        // The low bit of the counter alternates the stable S frame and the moving M frame,
        // starting with the stable one.
        b.processarString(quadros[i++ & 1]);
        benchmark::DoNotOptimize(b.Peso());
    }
    // Inverting the rate gives seconds per iteration divided by 0.00018, the percentage of an 18
    // ms frame: 1.8 us per iteration reads as 0.01.
    state.counters["wire_fraction_pct"] =
        benchmark::Counter(0.018 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_processarString_generico);

void BM_processarString_colchetes(benchmark::State &state)
{
    TBalanca b;
    b.setProtocoloCapturaPeso(2);
    b.setUtilizaEstabilizacaoBalanca(1);
    const QString quadro = QStringLiteral("[123.456]");
    for (auto _ : state) {
        b.processarString(quadro);
        benchmark::DoNotOptimize(b.Peso());
    }
    state.counters["wire_fraction_pct"] =
        benchmark::Counter(0.018 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_processarString_colchetes);

void BM_PacketBuffer_porByte(benchmark::State &state)
{
    PacketBuffer p;
    p.setStartString(QByteArray(1, '\x02'));
    p.setStopString(QByteArray(1, '\x03'));
    p.setIncludeStrings(true);
    const QByteArray fluxo = QByteArray("\x02S001234\x03").repeated(64);
    qint64 pacotes = 0;
    // Built once outside the timed loop, so only the call through it is measured.
    const PacketBuffer::Receiver receiver = [&](const QByteArray &) { ++pacotes; };
    for (auto _ : state) {
        // Nine calls are needed to complete each packet, so the buffer must keep its partial
        // packet between them.
        for (char c : fluxo)
            p.feed(QByteArrayView(&c, 1), receiver);
    }
    benchmark::DoNotOptimize(pacotes);
    // Items are bytes: 64 frames of 9 make 576 per iteration.
    state.SetItemsProcessed(state.iterations() * fluxo.size());
}
BENCHMARK(BM_PacketBuffer_porByte);

void BM_PacketBuffer_porChegada(benchmark::State &state)
{
    PacketBuffer p;
    p.setStartString(QByteArray(1, '\x02'));
    p.setStopString(QByteArray(1, '\x03'));
    p.setIncludeStrings(true);
    const QByteArray quadro("\x02S001234\x03");
    qint64 pacotes = 0;
    const PacketBuffer::Receiver receiver = [&](const QByteArray &) { ++pacotes; };
    // The whole frame arrives in one call; counting its 9 bytes keeps the rate comparable with the
    // byte-by-byte benchmark.
    for (auto _ : state)
        p.feed(quadro, receiver);
    benchmark::DoNotOptimize(pacotes);
    state.SetItemsProcessed(state.iterations() * quadro.size());
}
BENCHMARK(BM_PacketBuffer_porChegada);

} // namespace

// This main creates no Qt application object, so the benchmarks here run without one.
BENCHMARK_MAIN();
