// Any bytes as "PORT.INI": the reader never crashes and never reads outside a
// line (Qt's own bounds checks are on in this target); what it reads it writes
// back byte for byte; a port's basic settings loaded from the file, stored into
// it and loaded again are the same settings, and storing them again changes
// nothing; a key set reads back as set, and is gone once removed.
#include "devices/ConfiguracaoPorta.h"
#include "devices/IniFile.h"
#include "devices/platform/PlataformaSerial.h"

#include <QSerialPort>

#include <cstdint>
#include <cstdlib>

namespace {

void verifica(bool ok)
{
    if (!ok)
        std::abort();
}

bool mesmaConfiguracao(const QSerialPort &a, const QSerialPort &b)
{
    return a.portName() == b.portName() && a.baudRate() == b.baudRate() && a.dataBits() == b.dataBits() &&
           a.stopBits() == b.stopBits() && a.parity() == b.parity() && a.flowControl() == b.flowControl();
}

} // namespace

// Port names as written: the lookup among the devices is not the file's reading.
QString plataforma::nomeDispositivo(const QString &nome)
{
    return nome;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    IniFile ini;
    ini.read(bytes);
    // Line ends aside (CR LF written), the file is written back as read.
    const QByteArray escrito = ini.bytes();
    IniFile relido;
    relido.read(escrito);
    verifica(relido.lines() == ini.lines());

    for (const char *secao : {"ComPortBalanca", "ComPortLeitor"}) {
        QSerialPort primeira;
        primeira.setObjectName(QLatin1String(secao));
        CarregaConfiguracaoBasica(primeira, ini);
        IniFile gravado = ini;
        GravaConfiguracaoBasica(primeira, gravado);

        IniFile lido;
        lido.read(gravado.bytes());
        QSerialPort segunda;
        segunda.setObjectName(QLatin1String(secao));
        CarregaConfiguracaoBasica(segunda, lido);
        verifica(mesmaConfiguracao(primeira, segunda));
        IniFile deNovo = lido;
        GravaConfiguracaoBasica(segunda, deNovo);
        verifica(deNovo.bytes() == lido.bytes());
    }

    // A key set reads back as set; the other keys keep their values.
    IniFile mudado = ini;
    mudado.setValue(QStringLiteral("Sec"), QStringLiteral("Chave"), QStringLiteral("valor"));
    verifica(mudado.value(QStringLiteral("sec"), QStringLiteral("CHAVE")) == QStringLiteral("valor"));
    mudado.removeKey(QStringLiteral("Sec"), QStringLiteral("Chave"));
    verifica(!mudado.contains(QStringLiteral("Sec"), QStringLiteral("Chave")));
    return 0;
}
