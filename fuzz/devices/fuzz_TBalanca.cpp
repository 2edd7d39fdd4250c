// Any bytes, any configuration: processarString and geraStringLeitura never
// crash, never read outside the frame (Qt's own bounds checks are on in this
// target), never yield a weight that is not a finite number, and the
// accumulator never holds more than max(frame length, 200) characters.
#include "devices/PacketBuffer.h"
#include "devices/TBalanca.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Leitor {
    const uint8_t *p;
    size_t n;
    template <typename T> T valor()
    {
        T v{};
        const size_t k = std::min(sizeof(T), n);
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
};

void verifica(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Leitor in{data, size};
    TBalanca b;
    // Small ranges now and then, so the interesting positions are reached often.
    const uint8_t modo = in.valor<uint8_t>();
    auto pequeno = [&](int limite) -> qint16 {
        const qint16 v = in.valor<qint16>();
        return (modo & 1) ? qint16(v % limite) : v;
    };
    b.setPosicaoCaracterEstabilizacao(pequeno(24));
    b.setPosicaoInicioPeso(pequeno(24));
    b.setTamanhoPeso(pequeno(12));
    b.setCasasDecimaisPeso(pequeno(5));
    b.setUtilizaEstabilizacaoBalanca(pequeno(3));
    b.setQuantidadeVerificacoesPeso(pequeno(5));
    b.setUtilizaProtocoloPrt1(modo & 2);
    b.setProtocoloCapturaPeso((modo & 4) ? 2 : pequeno(3));
    b.setTamanhoBuffer((modo & 8) ? pequeno(40) : qint16(0));
    b.setFormaEnvioPeso((modo & 16) ? 1 : 0);
    b.setPosicaoInicioIndicadorPesagem(pequeno(10));
    b.setCaracterInicioString((modo & 32) ? 2 : in.valor<qint32>());
    b.setCaracterPesoEstavel(QString(QChar(char16_t(in.valor<uint8_t>()))));

    PacketBuffer separador;
    separador.setStartString(QByteArray(1, '\x02'));
    separador.setStopString((modo & 64) ? QByteArray(1, '\x03') : QByteArray());
    separador.setIncludeStrings(true);
    separador.setMaxBufferSize(256);

    const qsizetype n = b.TamanhoBuffer() > 0 ? b.TamanhoBuffer() : 25;
    const qsizetype limite = std::max<qsizetype>(n, 200);
    // The rest: frames separated by 0xFF.
    const char *resto = reinterpret_cast<const char *>(in.p);
    const QByteArrayView todos(resto, qsizetype(in.n));
    qsizetype ini = 0;
    while (ini <= todos.size()) {
        qsizetype fim = todos.indexOf('\xff', ini);
        if (fim < 0)
            fim = todos.size();
        const QString quadro = QString::fromLatin1(todos.sliced(ini, fim - ini));
        b.processarString(quadro);
        verifica(std::isfinite(b.Peso()));
        const QString f = b.geraStringLeitura(quadro);
        verifica(f.isEmpty() || f.size() == n);
        verifica(b.StringSerial().size() <= limite);
        separador.feed(todos.sliced(ini, fim - ini), [&](const QByteArray &p) {
            b.processarString(QString::fromLatin1(p));
            verifica(std::isfinite(b.Peso()));
        });
        verifica(separador.bufferedBytes() <= 256);
        ini = fim + 1;
    }
    return 0;
}
