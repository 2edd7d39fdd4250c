/*
 * Tries the station's serial ports the way the station would use them and turns what happens into
 * results. verifica first reads PORT.INI, then loads the station's parameters; without them it
 * stops there. From the parameters it builds a Porta for the scale and, for a serial reader, a
 * second one, and verificaPorta runs both through the same steps: name, device, open and, when
 * asked, listening. When a port does not open, detentores searches the running processes to tell a
 * port used by the station, which is fine, from one taken by another program.
 */
#include "VerificacaoDispositivos.h"

#include "devices/ConfiguracaoPorta.h"
#include "devices/DataPacket.h"
#include "devices/IniFile.h"
#include "devices/PortasSeriais.h"
#include "devices/TParametrizacaoPeriferico.h"
#include "devices/platform/PlataformaSerial.h"
#include "session/Idioma.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QTimer>
#include <functional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QString kGrupo = QStringLiteral("devices");

// Makes a packet printable on one line: control characters become their hex code between angle
// brackets, STX as 02 and a carriage return as 0d. The cut to 80 characters comes after that, so
// it limits the text printed and not the packet: of 30 control characters, the first 20 remain.
QString visivel(const QString &pacote)
{
    QString s;
    for (const QChar c : pacote)
        s += c.unicode() < 0x20 || c.unicode() == 0x7F
                 ? QStringLiteral("<%1>").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                 : QString(c);
    return s.left(80);
}

// The line settings in the usual short form, for example 9600 8N1. They are read back from the
// port, so the text shows what the parameters turned into. The last branch of each chain stands
// for space parity and for two stop bits.
QString linhaSerial(const QSerialPort &p)
{
    const char paridade = p.parity() == QSerialPort::NoParity     ? 'N'
                          : p.parity() == QSerialPort::EvenParity ? 'E'
                          : p.parity() == QSerialPort::OddParity  ? 'O'
                          : p.parity() == QSerialPort::MarkParity ? 'M'
                                                                  : 'S';
    const QString parada = p.stopBits() == QSerialPort::OneStop          ? QStringLiteral("1")
                           : p.stopBits() == QSerialPort::OneAndHalfStop ? QStringLiteral("1.5")
                                                                         : QStringLiteral("2");
    return QStringLiteral("%1 %2%3%4").arg(p.baudRate()).arg(int(p.dataBits())).arg(QLatin1Char(paridade)).arg(parada);
}

// The first packet the splitter cuts within the time, or an empty text.
QString escuta(DataPacket &separador, int ms)
{
    QString recebido;
    // A local event loop, because the port delivers its data through events: without exec()
    // running, no packet would arrive. It is also the context of the connection and of the timer,
    // so both end with it, and it is destroyed before recebido, which the lambda writes to.
    QEventLoop laco;
    QObject::connect(&separador, &DataPacket::packet, &laco, [&](const QString &p) {
        // Empty packets do not count as an answer, and a second packet delivered before the loop
        // has ended must not replace the first.
        if (recebido.isEmpty() && !p.isEmpty()) {
            recebido = p;
            laco.quit();
        }
    });
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec();
    return recebido;
}

// What verificaPorta needs to know of one port, so that the scale and the reader can go through
// the same code. configura runs on the closed port; the lambdas given to it in verifica hold the
// parameters by reference, so a Porta must not outlive them.
struct Porta {
    QString papel;  // "scale", "reader"
    QString coluna; // the station parameter that names it
    QString nome;   // as the parameters name it
    std::function<void(QSerialPort &, DataPacket &)> configura;
    bool falaSempre = false; // a scale sends frames all the time
};

// Returns at the first cause that explains the state: no name, no device, held by a station, held
// by another program, no permission, and at last the system's own error text. Once the port is
// open, listening decides if it was asked for. The port is a local object, so every return closes
// it.
ResultadoVerificacao verificaPorta(const Porta &p, const VerificacaoDispositivos::Opcoes &opcoes)
{
    const QString titulo = QStringLiteral("%1 %2").arg(p.papel, p.nome);
    const QString confira =
        Traduz(QStringLiteral("Confira o nome em OKTRA_PCP.PARAMETRO_BALANCA.%1 (de preferência /dev/serial/by-id/...) "
                              "e o cabo."),
               QStringLiteral("Verifique el nombre en OKTRA_PCP.PARAMETRO_BALANCA.%1 (mejor /dev/serial/by-id/...) y "
                              "el cable."),
               QStringLiteral("Check the name in OKTRA_PCP.PARAMETRO_BALANCA.%1 (best a /dev/serial/by-id/... "
                              "name) and the cable."))
            .arg(p.coluna);
    if (p.nome.trimmed().isEmpty())
        return ResultadoVerificacao::falha(kGrupo, p.papel,
                                           Traduz(QStringLiteral("nenhuma porta parametrizada"),
                                                  QStringLiteral("ningún puerto configurado"),
                                                  QStringLiteral("no port configured")),
                                           confira);
    const QString dispositivo = plataforma::nomeDispositivo(p.nome);
#ifdef Q_OS_UNIX
    // On Unix a device is a file, so an unplugged one can be told from a busy one before trying to
    // open it. A by-id link whose device is gone also counts as missing, because exists() follows
    // links.
    if (!QFileInfo::exists(dispositivo))
        return ResultadoVerificacao::falha(kGrupo, titulo,
                                           Traduz(QStringLiteral("o dispositivo não existe (desligado ou outro nome)"),
                                                  QStringLiteral("el dispositivo no existe (desconectado u otro "
                                                                 "nombre)"),
                                                  QStringLiteral("the device does not exist (unplugged or another "
                                                                 "name)")),
                                           confira);
#endif
    // Declared in this order so that the splitter, which gets the port's address further down, is
    // destroyed before the port.
    QSerialPort porta;
    DataPacket separador;
    // Opened as the station opens it (exclusively, with its lock); the
    // processes holding it are looked for only when that fails: one that just
    // keeps the line open (a pseudo-terminal's other side) stops no station.
    porta.setPortName(dispositivo);
    // Set before open(): QSerialPort keeps the values and applies them while opening, so a setting
    // the device cannot take shows up below as a failed open.
    p.configura(porta, separador);
    if (!porta.open(QIODevice::ReadWrite)) {
        const QString erro = porta.errorString();
        const QList<VerificacaoDispositivos::Detentor> quem = VerificacaoDispositivos::detentores(dispositivo);
        // All holders are searched for a station before any other is blamed: if a terminal program
        // and a station both hold the port, the result is ok.
        for (const auto &d : quem)
            if (d.estacao)
                return ResultadoVerificacao::ok(kGrupo, titulo,
                                                Traduz(QStringLiteral("em uso pela estação de pesagem (%1, pid %2)"),
                                                       QStringLiteral("en uso por la estación de pesaje (%1, pid %2)"),
                                                       QStringLiteral("in use by the weighing station (%1, pid %2)"))
                                                    .arg(d.nome)
                                                    .arg(d.pid));
        if (!quem.isEmpty())
            return ResultadoVerificacao::falha(
                kGrupo, titulo,
                Traduz(QStringLiteral("ocupada por outro programa: %1 (pid %2)"),
                       QStringLiteral("ocupado por otro programa: %1 (pid %2)"),
                       QStringLiteral("busy, held by another program: %1 (pid %2)"))
                    .arg(quem.first().nome)
                    .arg(quem.first().pid),
                Traduz(QStringLiteral("Feche esse programa (ou a outra estação que usa a porta)."),
                       QStringLiteral("Cierre ese programa (o la otra estación que usa el puerto)."),
                       QStringLiteral("Close that program (or the other station using the port).")));
#ifdef Q_OS_UNIX
        // Reached only when no holder was found. Read and write are both asked, matching the
        // ReadWrite open above, so a user with read access alone gets this result too.
        if (::access(QFile::encodeName(dispositivo).constData(), R_OK | W_OK) != 0)
            return ResultadoVerificacao::falha(
                kGrupo, titulo,
                Traduz(QStringLiteral("sem permissão para abrir (%1)"), QStringLiteral("sin permiso para abrir (%1)"),
                       QStringLiteral("not allowed to open it (%1)"))
                    .arg(erro),
                Traduz(QStringLiteral("Ponha o usuário da estação no grupo do dispositivo (dialout) e entre de novo."),
                       QStringLiteral("Agregue el usuario de la estación al grupo del dispositivo (dialout) y vuelva "
                                      "a entrar."),
                       QStringLiteral("Add the station's user to the device's group (dialout) and log in again.")));
#endif
        return ResultadoVerificacao::falha(
            kGrupo, titulo,
            Traduz(QStringLiteral("ocupada ou indisponível (%1)"), QStringLiteral("ocupado o no disponible (%1)"),
                   QStringLiteral("busy or unavailable (%1)"))
                .arg(erro),
            Traduz(QStringLiteral("Feche o programa que a usa."), QStringLiteral("Cierre el programa que lo usa."),
                   QStringLiteral("Close the program that uses it.")));
    }
    // Drops bytes already buffered. The splitter is attached only after this, so that it does not
    // build a packet from what was left over from before.
    porta.clear(QSerialPort::AllDirections);
    const QString linha = linhaSerial(porta);
    if (!opcoes.escuta)
        return ResultadoVerificacao::ok(
            kGrupo, titulo,
            Traduz(QStringLiteral("abre (%1)"), QStringLiteral("abre (%1)"), QStringLiteral("opens (%1)")).arg(linha));
    separador.setPort(&porta);
    const QString pacote = escuta(separador, opcoes.escutaMs);
    // Rounded up to whole seconds for the messages: 5000 ms gives 5, 1500 ms gives 2, and 200 ms
    // gives 1 rather than 0.
    const int segundos = (opcoes.escutaMs + 999) / 1000;
    if (!pacote.isEmpty())
        return ResultadoVerificacao::ok(kGrupo, titulo,
                                        Traduz(QStringLiteral("abre (%1), recebido: %2"),
                                               QStringLiteral("abre (%1), recibido: %2"),
                                               QStringLiteral("opens (%1), received: %2"))
                                            .arg(linha, visivel(pacote)));
    if (!p.falaSempre)
        return ResultadoVerificacao::ok(kGrupo, titulo,
                                        Traduz(QStringLiteral("abre (%1); nada lido em %2 s (o leitor só fala quando "
                                                              "lê um crachá)"),
                                               QStringLiteral("abre (%1); nada leído en %2 s (el lector solo habla "
                                                              "cuando lee un gafete)"),
                                               QStringLiteral("opens (%1); nothing read in %2 s (a reader talks only "
                                                              "when it reads a badge)"))
                                            .arg(linha)
                                            .arg(segundos));
    // Bytes may have come in and still end here, since only a packet cut by the splitter counts as
    // a frame. That is why the advice names the start and end characters beside the cable and the
    // speed.
    return ResultadoVerificacao::falha(
        kGrupo, titulo,
        Traduz(QStringLiteral("abre (%1), mas nenhum quadro em %2 s"),
               QStringLiteral("abre (%1), pero ningún cuadro en %2 s"),
               QStringLiteral("opens (%1), but no frame in %2 s"))
            .arg(linha)
            .arg(segundos),
        Traduz(QStringLiteral("Confira o cabo, a velocidade e os caracteres de início e fim (BITS_SEGUNDOS, "
                              "INICIO_STRING, FIM_STRING) e se a balança transmite continuamente."),
               QStringLiteral("Verifique el cable, la velocidad y los caracteres de inicio y fin (BITS_SEGUNDOS, "
                              "INICIO_STRING, FIM_STRING) y que la balanza transmita continuamente."),
               QStringLiteral("Check the cable, the speed and the start and end characters (BITS_SEGUNDOS, "
                              "INICIO_STRING, FIM_STRING) and that the scale sends continuously.")));
}

// A missing file is ok, an unreadable one is a failure, and a readable one is ok with its ports as
// the text. secoes is optional and gets the same ports joined by semicolons; the earlier returns
// leave it untouched, and it is empty when no port was found.
ResultadoVerificacao verificaPortIni(QString *secoes)
{
    QString pasta;
    try {
        pasta = PastaConfiguracao();
    } catch (const std::exception &e) {
        return ResultadoVerificacao::falha(kGrupo, QStringLiteral("PORT.INI"), QString::fromUtf8(e.what()),
                                           Traduz(QStringLiteral("Dê ao usuário da estação uma pasta temporária "
                                                                 "própria (TMPDIR)."),
                                                  QStringLiteral("Dé al usuario de la estación una carpeta temporal "
                                                                 "propia (TMPDIR)."),
                                                  QStringLiteral("Give the station's user a temporary folder of its "
                                                                 "own (TMPDIR).")));
    }
    // For display only. The file itself is reached by joining pasta and kArquivoPortas with
    // nothing between them, so the separator has to be part of one of the two.
    const QString caminho = QDir::toNativeSeparators(pasta + kArquivoPortas);
    if (!QFileInfo::exists(pasta + kArquivoPortas))
        return ResultadoVerificacao::ok(kGrupo, caminho,
                                        Traduz(QStringLiteral("ainda não existe (gravado quando uma porta fecha)"),
                                               QStringLiteral("aún no existe (se graba cuando un puerto cierra)"),
                                               QStringLiteral("not there yet (written when a port closes)")));
    IniFile ini;
    if (!ini.load(pasta + kArquivoPortas))
        return ResultadoVerificacao::falha(
            kGrupo, caminho,
            Traduz(QStringLiteral("não pode ser lido"), QStringLiteral("no se puede leer"),
                   QStringLiteral("cannot be read")),
            Traduz(QStringLiteral("Devolva o arquivo ao usuário da estação (chown, chmod 600) ou apague-o."),
                   QStringLiteral("Devuelva el archivo al usuario de la estación (chown, chmod 600) o bórrelo."),
                   QStringLiteral("Give the file back to the station's user (chown, chmod 600) or delete it.")));
    QStringList lidas;
    // A section without a Port entry is passed over. With Port /dev/ttyS0 and BaudRate 9600 the
    // first one gives "ComPortBalanca /dev/ttyS0 9600".
    for (const QString &secao : {QStringLiteral("ComPortBalanca"), QStringLiteral("ComPortLeitor")})
        if (ini.contains(secao, QStringLiteral("Port")))
            lidas << QStringLiteral("%1 %2 %3")
                         .arg(secao, ini.value(secao, QStringLiteral("Port")),
                              ini.value(secao, QStringLiteral("BaudRate")));
    if (secoes)
        *secoes = lidas.join(QStringLiteral("; "));
    return ResultadoVerificacao::ok(kGrupo, caminho,
                                    lidas.isEmpty()
                                        ? Traduz(QStringLiteral("lido, sem portas"),
                                                 QStringLiteral("leído, sin puertos"), QStringLiteral("read, no ports"))
                                        : lidas.join(QStringLiteral("; ")));
}

} // namespace

// Compares the open descriptors of each process under /proc with the device. An ordinary user
// cannot list those of other users' processes, which then look as if they held nothing, so an
// empty result does not prove that the port is free. Outside Linux it is empty in any case.
QList<VerificacaoDispositivos::Detentor> VerificacaoDispositivos::detentores(const QString &dispositivo)
{
    QList<Detentor> r;
#ifdef Q_OS_LINUX
    // The links under /proc/pid/fd name the real device, such as /dev/ttyUSB0, while the
    // parameters may give a /dev/serial/by-id link, so it is resolved first. Empty means that the
    // device does not exist.
    const QString alvo = QFileInfo(dispositivo).canonicalFilePath();
    if (alvo.isEmpty())
        return r;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numero = false;
        const qint64 n = pid.toLongLong(&numero);
        // Leaves out entries that are not processes, such as /proc/sys, and this process itself.
        if (!numero || n == QCoreApplication::applicationPid())
            continue;
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        bool segura = false;
        // Listed with QDir::System because the descriptors of interest lead to devices. One match
        // settles it, so a process with the device open twice is listed once.
        for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == alvo) {
                segura = true;
                break;
            }
        }
        if (!segura)
            continue;
        Detentor d;
        d.pid = n;
        QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            d.nome = QString::fromLocal8Bit(comm.readAll()).trimmed();
        // The process that loaded the module is a weighing station.
        QFile maps(proc.filePath(pid + QStringLiteral("/maps")));
        // maps lists the files mapped into the process, so the library shows up there with its
        // path. The search is for part of the name and matches whatever folder or ending it has.
        // When maps cannot be read, the process counts as another program.
        if (maps.open(QIODevice::ReadOnly))
            d.estacao = maps.readAll().contains("libPesagemDIF");
        r << d;
    }
#else
    Q_UNUSED(dispositivo)
#endif
    return r;
}

// PORT.INI comes first because it needs no database, so it is reported even when the parameters
// cannot be loaded. Missing parameters end the run with one failure, and the reader is then not
// mentioned.
QList<ResultadoVerificacao> VerificacaoDispositivos::verifica(int empresa, const QString &terminal,
                                                              const Opcoes &opcoes)
{
    QList<ResultadoVerificacao> r;
    r << verificaPortIni(nullptr);
    TParametrizacaoPeriferico par;
    try {
        par = CarregaParametrizacaoPeriferico(empresa, terminal, 0);
    } catch (const std::exception &e) {
        r << ResultadoVerificacao::falha(kGrupo, QStringLiteral("OKTRA_PCP.PARAMETRO_BALANCA"),
                                         QString::fromUtf8(e.what()),
                                         Traduz(QStringLiteral("Veja as verificações do banco (--only database)."),
                                                QStringLiteral("Vea las verificaciones de la base (--only database)."),
                                                QStringLiteral("See the database checks (--only database).")));
        return r;
    }
    if (!par.Parametrizado) {
        r << ResultadoVerificacao::falha(
            kGrupo, QStringLiteral("scale"),
            Traduz(QStringLiteral("a estação \"%1\" não tem parâmetros: a tela DIF não abre a balança"),
                   QStringLiteral("la estación \"%1\" no tiene parámetros: la pantalla DIF no abre la balanza"),
                   QStringLiteral("station \"%1\" has no parameters: the DIF screen opens no scale"))
                .arg(terminal),
            Traduz(QStringLiteral("Cadastre a estação em OKTRA_PCP.PARAMETRO_BALANCA."),
                   QStringLiteral("Registre la estación en OKTRA_PCP.PARAMETRO_BALANCA."),
                   QStringLiteral("Add the station to OKTRA_PCP.PARAMETRO_BALANCA.")));
        return r;
    }
    // The last field is true because a scale must be heard when listening. The lambda refers to
    // par, which lives until this method returns, beyond the call to verificaPorta.
    Porta balanca{QStringLiteral("scale"), QStringLiteral("PORTA"), par.PortaComunicacao,
                  [&par](QSerialPort &porta, DataPacket &separador) {
                      AplicaVelocidade(porta, par.BitsSegundos, false);
                      AplicaBitsDados(porta, par.BitsDados);
                      AplicaBitsParada(porta, par.BitsParada);
                      AplicaParidade(porta, par.Paridade);
                      AplicaControleFluxo(porta, par.ControleFluxo);
                      ConfiguraSeparadorBalanca(&separador, nullptr, par);
                  },
                  true};
    r << verificaPorta(balanca, opcoes);
    // Only S has a port to open. L is a keyboard reader, which needs none, and any other value is
    // reported as ok with the value shown in quotes.
    if (par.TipoLeitor == QLatin1String("S")) {
        // False at the end: silence is no failure for a reader. The scale's port is closed by now,
        // so two parameters naming the same port do not get in each other's way.
        Porta leitor{QStringLiteral("reader"), QStringLiteral("PORTA_LEITOR"), par.PortaComunicacaoLeitor,
                     [&par](QSerialPort &porta, DataPacket &separador) {
                         AplicaVelocidade(porta, par.BitsSegundosLeitor, true);
                         AplicaBitsDados(porta, par.BitsDadosLeitor);
                         AplicaBitsParada(porta, par.BitsParadaLeitor);
                         AplicaParidade(porta, par.ParidadeLeitor);
                         AplicaControleFluxo(porta, par.ControleFluxoLeitor);
                         separador.setIncludeStrings(false);
                         separador.setStartString(par.StringInicioLeitor);
                         separador.setStopString(par.StringFimLeitor);
                     },
                     false};
        r << verificaPorta(leitor, opcoes);
    } else {
        r << ResultadoVerificacao::ok(kGrupo, QStringLiteral("reader"),
                                      par.TipoLeitor == QLatin1String("L")
                                          ? Traduz(QStringLiteral("leitor de teclado (nada a abrir)"),
                                                   QStringLiteral("lector de teclado (nada que abrir)"),
                                                   QStringLiteral("keyboard reader (nothing to open)"))
                                          : Traduz(QStringLiteral("sem leitor serial (TIPO_LEITOR '%1')"),
                                                   QStringLiteral("sin lector serie (TIPO_LEITOR '%1')"),
                                                   QStringLiteral("no serial reader (TIPO_LEITOR '%1')"))
                                                .arg(par.TipoLeitor));
    }
    return r;
}
