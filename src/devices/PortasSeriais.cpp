/*
 * Opens, probes and closes the serial ports of the scale and the badge reader and sets up their
 * packet splitters. Both open functions take the same path: close the port, which stores its
 * settings in the file, apply settings from the station's parameters or from that file, probe the
 * device, then open it. Closing has to come first, because it stores whatever the port object
 * holds at that moment.
 */
#include "PortasSeriais.h"

#include "base/AvisoOperador.h"
#include "ConfiguracaoPorta.h"
#include "DataPacket.h"
#include "IniFile.h"
#include "platform/PlataformaSerial.h"

#include "base/PesagemError.h"

#include <QDir>
#include <QSerialPort>

#include <exception>

namespace {

QSerialPort *portaSerial(QIODevice *porta)
{
    // Null comes back for a null pointer as well as for another kind of device, so callers need a
    // single check.
    return qobject_cast<QSerialPort *>(porta);
}

QString arquivoPortas()
{
    return PastaConfiguracao() + kArquivoPortas;
}

void carregaDoArquivo(QSerialPort &porta, const QString &caminho)
{
    IniFile ini;
    // When the file cannot be read, the port keeps the settings it already has.
    if (ini.load(caminho))
        CarregaConfiguracaoBasica(porta, ini);
}

bool abre(QSerialPort &porta)
{
    if (!porta.open(QIODevice::ReadWrite))
        return false;
    // Drops bytes left waiting in the buffers, so the first frame is not mixed with old data. The
    // port must be open for this.
    porta.clear(QSerialPort::AllDirections);
    return true;
}

} // namespace

QString MensagemDispositivoDesconhecido()
{
    return QStringLiteral("Dispositivo desconhecido.\nEntre em contato com o suporte técnico!");
}

QString MensagemPortaBalancaIndisponivel(const QString &porta)
{
    return QStringLiteral("Porta de Comunicação parametrizada \"") + porta +
           QStringLiteral("\" não existe ou está indisponível.");
}

QString MensagemLeitorIndisponivel(const QString &porta)
{
    return QStringLiteral("Leitor Serial parametrizado \"") + porta +
           QStringLiteral("\" não existe ou está indisponível.");
}

QString PastaConfiguracao()
{
    const QChar sep = plataforma::separadorPasta();
    const QString temporaria = plataforma::pastaTemporariaUsuario();
    const QString pasta = temporaria.isEmpty() ? plataforma::pastaConfiguracaoReserva()
                                               : temporaria + sep + QStringLiteral("TERVANOX") + sep;
    // mkpath also succeeds when the folder is already there, so only a real failure throws.
    if (!QDir().mkpath(pasta))
        throw PesagemError(QStringLiteral("Não foi possível criar a pasta de configuração \"") + pasta +
                           QStringLiteral("\"."));
    return pasta;
}

bool PortaExiste(const QString &porta)
{
    if (porta.trimmed().isEmpty())
        return false;
    for (const QString &nome : plataforma::formasNomePorta(porta)) {
        QSerialPort teste;
        teste.setPortName(nome);
        if (teste.open(QIODevice::ReadWrite)) {
            // QSerialPort opens a device exclusively, so the probe must let go before the caller
            // opens the same one.
            teste.close();
            return true;
        }
    }
    return false;
}

void GravaConfiguracaoPorta(QIODevice *porta, const QString &pasta, const QString &arquivo)
{
    QSerialPort *serial = portaSerial(porta);
    if (!serial)
        return;
    try {
        // The parts are joined as they are, so a folder passed in must end with its separator.
        // Inside the try, a settings folder that cannot be created is ignored too.
        const QString caminho = (pasta.trimmed().isEmpty() ? PastaConfiguracao() : pasta) + arquivo;
        IniFile ini;
        // Loaded first so that the sections of other ports survive the save. A file that cannot be
        // read is left alone instead of being replaced.
        if (!ini.load(caminho))
            return;
        GravaConfiguracaoBasica(*serial, ini);
        ini.save(caminho);
    } catch (const std::exception &) {
        // The settings file only remembers the last settings that worked; a
        // port must close even when they cannot be kept.
    }
}

void FechaPorta(QIODevice *porta)
{
    QSerialPort *serial = portaSerial(porta);
    // A port that is not open stores nothing, so settings that never opened a device do not
    // replace those in the file.
    if (!serial || !serial->isOpen())
        return;
    GravaConfiguracaoPorta(serial, QString(), kArquivoPortas);
    serial->clear(QSerialPort::AllDirections);
    serial->close();
}

bool AbrePortaBalanca(QIODevice *porta, const TParametrizacaoPeriferico &parametros)
{
    // Stands outside the try below: a settings folder that cannot be created throws to the caller
    // before the port is touched.
    const QString arquivo = arquivoPortas();
    // PortaExiste opens the device itself, so a port still held here would make its own probe
    // fail.
    FechaPorta(porta);
    QSerialPort *serial = portaSerial(porta);
    if (!serial) {
        MostraAvisoPeriferico(kTituloAdvertencia, MensagemDispositivoDesconhecido());
        return false;
    }
    if (parametros.Parametrizado) {
        serial->setPortName(plataforma::nomeDispositivo(parametros.PortaComunicacao));
        AplicaVelocidade(*serial, parametros.BitsSegundos, false);
        AplicaBitsDados(*serial, parametros.BitsDados);
        AplicaBitsParada(*serial, parametros.BitsParada);
        AplicaParidade(*serial, parametros.Paridade);
        AplicaControleFluxo(*serial, parametros.ControleFluxo);
    } else {
        carregaDoArquivo(*serial, arquivo);
    }
    // A station without parameters has no scale port, whatever the file says.
    if (parametros.PortaComunicacao.isEmpty())
        return false;
    try {
        if (PortaExiste(parametros.PortaComunicacao))
            return abre(*serial);
        MostraAvisoPeriferico(kTituloAdvertencia, MensagemPortaBalancaIndisponivel(parametros.PortaComunicacao));
    } catch (const std::exception &) {
    }
    return false;
}

bool AbrePortaLeitor(QIODevice *porta, DataPacket *separador, const TParametrizacaoPeriferico &parametros)
{
    const QString arquivo = arquivoPortas();
    FechaPorta(porta);
    QSerialPort *serial = portaSerial(porta);
    if (!serial) {
        MostraAvisoPeriferico(kTituloAdvertencia, MensagemDispositivoDesconhecido());
        return false;
    }
    QString portaLeitor = parametros.PortaComunicacaoLeitor;
    // Without parameters the file also names the port, so the name to probe is known only after
    // loading.
    if (!parametros.Parametrizado) {
        carregaDoArquivo(*serial, arquivo);
        portaLeitor = serial->portName();
    }
    if (!PortaExiste(portaLeitor)) {
        MostraAvisoPeriferico(kTituloAdvertencia, MensagemLeitorIndisponivel(portaLeitor));
        return false;
    }
    try {
        if (parametros.Parametrizado) {
            serial->setPortName(plataforma::nomeDispositivo(portaLeitor));
            AplicaVelocidade(*serial, parametros.BitsSegundosLeitor, true);
            AplicaBitsDados(*serial, parametros.BitsDadosLeitor);
            AplicaBitsParada(*serial, parametros.BitsParadaLeitor);
            AplicaParidade(*serial, parametros.ParidadeLeitor);
            AplicaControleFluxo(*serial, parametros.ControleFluxoLeitor);
        }
        // Bound before the port opens, so no byte can arrive ahead of the strings.
        if (separador) {
            separador->setPort(serial);
            separador->setIncludeStrings(false);
            separador->setStartString(parametros.Parametrizado ? parametros.StringInicioLeitor : QString());
            separador->setStopString(parametros.Parametrizado ? parametros.StringFimLeitor : QString());
        }
        return abre(*serial);
    } catch (const std::exception &) {
        return false;
    }
}

void ConfiguraSeparadorBalanca(DataPacket *separador, QIODevice *porta, const TParametrizacaoPeriferico &parametros)
{
    if (!separador)
        return;
    // Codes 1 to 255 become one character, so 2 gives U+0002; 0, a negative code or 256 gives an
    // empty text.
    auto caracter = [](qint32 codigo) {
        return codigo > 0 && codigo <= 0xFF ? QString(QChar(char16_t(codigo))) : QString();
    };
    separador->setPort(porta);
    separador->setIncludeStrings(true);
    // A frame is the scale's state: behind a long handler only the newest waits.
    separador->setKeepNewestOnly(true);
    separador->setStartString(caracter(parametros.CaracterInicio));
    separador->setStopString(caracter(parametros.CaracterFim));
}
