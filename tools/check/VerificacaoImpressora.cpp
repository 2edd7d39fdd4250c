/*
 * Tells whether DIF labels have somewhere to go, without printing one. verifica reads from the
 * database whether the company prints the label and on which port, and passes that port to
 * verificaPorta, which picks one of four ways by its text: a spooler queue with GENERIC in its
 * name, the default printer, a file named on purpose or, for the rest, a device. Each way gives
 * one result, and the list returned by verifica holds that one. Database errors end up in the same
 * list and do not reach the caller.
 */
#include "VerificacaoImpressora.h"

#include "db/Query.h"
#include "labels/PortaImpressora.h"
#include "labels/SpoolImpressora.h"
#include "session/Idioma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <cups/cups.h>
#endif

namespace {

const QString kGrupo = QStringLiteral("printer");

// Advice shared by the file and device checks and by an empty port. It is a function and not a
// constant so that Traduz runs when the text is needed and not while the program is still
// starting.
QString confiraPorta()
{
    return Traduz(QStringLiteral("Confira a impressora (ligada, cabo) e a porta em "
                                 "OKTRA_PEC.PARAMETROS.PORTA_IMPRESSAO_ETQ_ABATE."),
                  QStringLiteral("Verifique la impresora (encendida, cable) y el puerto en "
                                 "OKTRA_PEC.PARAMETROS.PORTA_IMPRESSAO_ETQ_ABATE."),
                  QStringLiteral("Check the printer (on, cable) and the port in "
                                 "OKTRA_PEC.PARAMETROS.PORTA_IMPRESSAO_ETQ_ABATE."));
}

// A queue named by the spooler takes jobs: CUPS tells whether it is stopped
// or refuses jobs; elsewhere being installed is all that is known.
QString filaRecusa(const QString &fila)
{
#ifdef Q_OS_LINUX
    // The server's list carries each queue's state and whether it accepts jobs.
    cups_dest_t *dests = nullptr;
    // Fills dests with an array that the caller must give back through cupsFreeDests with the same
    // count. dest and the option texts below point into it, so the reason is copied into r before
    // it is freed.
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    cups_dest_t *dest = cupsGetDest(fila.toUtf8().constData(), nullptr, n, dests);
    QString r;
    if (!dest) {
        r = QString::fromUtf8(cupsLastErrorString());
    } else {
        // CUPS gives options as text, and null for one that is not set, so both pointers are
        // tested before comparing. A missing option is not taken as a refusal.
        const char *aceita = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
        const char *estado = cupsGetOption("printer-state", dest->num_options, dest->options);
        // Refusing jobs is looked at first, so a queue that is also stopped reports only that; the
        // advice in verificaFila releases both. State 5 is stopped, while an idle (3) or printing
        // (4) queue passes.
        if (aceita && QByteArray(aceita) == "false")
            r = QStringLiteral("printer-is-accepting-jobs false");
        else if (estado && QByteArray(estado) == "5")
            r = QStringLiteral("printer-state stopped");
    }
    cupsFreeDests(n, dests);
    return r;
#else
    Q_UNUSED(fila)
    return {};
#endif
}

// Asks two things in turn: whether there is a queue with GENERIC in its name, and whether it takes
// jobs. The result is titled with the port as configured, and the queue found appears in the text,
// since the two names can differ.
ResultadoVerificacao verificaFila(const QString &porta)
{
    const QString nome = QStringLiteral("GENERIC");
    QString fila;
    // The first match in the spooler's order wins, and later ones are not tried even if it takes
    // no jobs. The word may be in any case and anywhere in the name: etiqueta-generic-1 matches.
    for (const QString &i : SpoolImpressora::sistema().impressoras())
        if (i.contains(nome, Qt::CaseInsensitive)) {
            fila = i;
            break;
        }
    if (fila.isEmpty())
        return ResultadoVerificacao::falha(
            kGrupo, porta,
            Traduz(QStringLiteral("nenhuma impressora instalada tem GENERIC no nome"),
                   QStringLiteral("ninguna impresora instalada tiene GENERIC en el nombre"),
                   QStringLiteral("no installed printer has GENERIC in its name")),
            Traduz(QStringLiteral("Instale uma fila crua para a impressora de etiquetas, por exemplo: lpadmin -p "
                                  "GENERIC-ZPL -v socket://impressora:9100 -E"),
                   QStringLiteral("Instale una cola cruda para la impresora de etiquetas, por ejemplo: lpadmin -p "
                                  "GENERIC-ZPL -v socket://impresora:9100 -E"),
                   QStringLiteral("Install a raw queue for the label printer, for example: lpadmin -p GENERIC-ZPL "
                                  "-v socket://printer:9100 -E")));
    const QString recusa = filaRecusa(fila);
    if (!recusa.isEmpty())
        return ResultadoVerificacao::falha(kGrupo, porta,
                                           Traduz(QStringLiteral("a fila %1 não aceita trabalhos (%2)"),
                                                  QStringLiteral("la cola %1 no acepta trabajos (%2)"),
                                                  QStringLiteral("queue %1 takes no jobs (%2)"))
                                               .arg(fila, recusa),
                                           Traduz(QStringLiteral("Libere a fila: cupsenable %1; cupsaccept %1"),
                                                  QStringLiteral("Habilite la cola: cupsenable %1; cupsaccept %1"),
                                                  QStringLiteral("Release the queue: cupsenable %1; cupsaccept %1"))
                                               .arg(fila));
    return ResultadoVerificacao::ok(kGrupo, porta,
                                    Traduz(QStringLiteral("fila %1 aceita trabalhos"),
                                           QStringLiteral("cola %1 acepta trabajos"),
                                           QStringLiteral("queue %1 takes jobs"))
                                        .arg(fila));
}

// Judges the file by its attributes alone: it is neither opened nor created, so the check leaves
// no empty label file behind. A file that is not there yet is fine as long as its folder can be
// written.
ResultadoVerificacao verificaArquivo(const QString &porta, const QString &caminho)
{
    const QFileInfo info(caminho);
    const QString pasta = info.absolutePath();
    // The link is asked for separately because exists() and isFile() follow it: a link to a plain
    // file would pass as one, and a broken link would pass as a file not made yet.
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return ResultadoVerificacao::falha(kGrupo, porta,
                                           Traduz(QStringLiteral("%1 não é um arquivo comum (link ou pasta): recusado"),
                                                  QStringLiteral("%1 no es un archivo común (enlace o carpeta): "
                                                                 "rechazado"),
                                                  QStringLiteral("%1 is not a plain file (a link or a folder): "
                                                                 "refused"))
                                               .arg(caminho),
                                           confiraPorta());
    // The folder must be writable even when the file is there already. For /tmp/etq.zpl not yet
    // made, the folder's permission decides; an existing file needs its own write permission as
    // well.
    if (!QFileInfo(pasta).isDir() || !QFileInfo(pasta).isWritable() || (info.exists() && !info.isWritable()))
        return ResultadoVerificacao::falha(kGrupo, porta,
                                           Traduz(QStringLiteral("não se pode escrever em %1"),
                                                  QStringLiteral("no se puede escribir en %1"),
                                                  QStringLiteral("%1 cannot be written"))
                                               .arg(caminho),
                                           confiraPorta());
    return ResultadoVerificacao::ok(kGrupo, porta,
                                    Traduz(QStringLiteral("as etiquetas vão para o arquivo %1"),
                                           QStringLiteral("las etiquetas van al archivo %1"),
                                           QStringLiteral("labels go to the file %1"))
                                        .arg(caminho));
}

// On Unix the device is looked at, opened for writing and closed again with nothing written. So ok
// means that it can be reached, not that a label would come out.
ResultadoVerificacao verificaDispositivo(const QString &porta)
{
    const QString abre = Traduz(QStringLiteral("abre para escrita"), QStringLiteral("abre para escritura"),
                                QStringLiteral("opens for writing"));
#ifdef Q_OS_UNIX
    const QByteArray nome = QFile::encodeName(porta);
    struct stat st {
    };
    // stat follows links, so a link to a device is judged by the device it leads to, unlike in
    // verificaArquivo, where a link is refused.
    if (::stat(nome.constData(), &st) != 0)
        return ResultadoVerificacao::falha(kGrupo, porta,
                                           Traduz(QStringLiteral("o dispositivo não existe (desligado ou outro nome)"),
                                                  QStringLiteral("el dispositivo no existe (desconectado u otro "
                                                                 "nombre)"),
                                                  QStringLiteral("the device does not exist (unplugged or another "
                                                                 "name)")),
                                           confiraPorta());
    // Only character devices, such as /dev/usb/lp0 or a serial line, and pipes go on. A mistyped
    // name that hits a plain file ends here and is not taken for a printer; the advice shows the
    // same path in its file form, /tmp/etq becoming FILE:/tmp/etq.
    if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))
        return ResultadoVerificacao::falha(
            kGrupo, porta,
            Traduz(QStringLiteral("não é um dispositivo (um arquivo comum é recusado)"),
                   QStringLiteral("no es un dispositivo (un archivo común se rechaza)"),
                   QStringLiteral("not a device (a plain file is refused)")),
            Traduz(QStringLiteral("Para gravar etiquetas num arquivo de propósito, escreva a porta como FILE:%1"),
                   QStringLiteral("Para grabar etiquetas en un archivo a propósito, escriba el puerto como FILE:%1"),
                   QStringLiteral("To write labels to a file on purpose, write the port as FILE:%1"))
                .arg(porta));
    // Without waiting: a serial line waits for its carrier, a pipe for its reader.
    const int fd = ::open(nome.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Kept at once, because the calls that build the messages may change errno.
        const int erro = errno;
        // Opened without waiting, a pipe with no reader fails with ENXIO. From a character device
        // the same code has another cause, so the file type is part of the test and such a device
        // falls through to the system's own text.
        if (S_ISFIFO(st.st_mode) && erro == ENXIO)
            return ResultadoVerificacao::falha(kGrupo, porta,
                                               Traduz(QStringLiteral("ninguém lê este pipe"),
                                                      QStringLiteral("nadie lee este pipe"),
                                                      QStringLiteral("nobody reads this pipe")),
                                               confiraPorta());
        if (erro == EACCES)
            return ResultadoVerificacao::falha(
                kGrupo, porta,
                Traduz(QStringLiteral("sem permissão para escrever"), QStringLiteral("sin permiso para escribir"),
                       QStringLiteral("not allowed to write")),
                Traduz(QStringLiteral("Ponha o usuário da estação no grupo do dispositivo (lp ou dialout)."),
                       QStringLiteral("Agregue el usuario de la estación al grupo del dispositivo (lp o dialout)."),
                       QStringLiteral("Add the station's user to the device's group (lp or dialout).")));
        return ResultadoVerificacao::falha(kGrupo, porta, QString::fromLocal8Bit(::strerror(erro)), confiraPorta());
    }
    ::close(fd);
    return ResultadoVerificacao::ok(kGrupo, porta, abre);
#else
    // Without the Unix calls the opening is left to PortaImpressora, and a failure is reported
    // without its cause.
    QFile saida;
    if (!PortaImpressora::abre(porta, saida))
        return ResultadoVerificacao::falha(kGrupo, porta,
                                           Traduz(QStringLiteral("não abre para escrita"),
                                                  QStringLiteral("no abre para escritura"),
                                                  QStringLiteral("does not open for writing")),
                                           confiraPorta());
    saida.close();
    return ResultadoVerificacao::ok(kGrupo, porta, abre);
#endif
}

} // namespace

// The order matters: the two reserved words are taken out first, then the file form, and what is
// left is used as a device name. Otherwise GENERIC would be looked for as a device and reported
// missing.
ResultadoVerificacao VerificacaoImpressora::verificaPorta(const QString &porta)
{
    if (porta.compare(QLatin1String("GENERIC"), Qt::CaseInsensitive) == 0)
        return verificaFila(porta);
    // Compared exactly, unlike GENERIC: in small letters it goes on to the file and device tests.
    // Only the existence of a default printer is asked, not whether its queue takes jobs.
    if (porta == QLatin1String("TSPRN")) {
        const QString padrao = SpoolImpressora::sistema().impressoraPadrao();
        if (padrao.isEmpty())
            return ResultadoVerificacao::falha(
                kGrupo, porta,
                Traduz(QStringLiteral("não há impressora padrão"), QStringLiteral("no hay impresora predeterminada"),
                       QStringLiteral("there is no default printer")),
                Traduz(QStringLiteral("Defina a impressora padrão da estação (lpoptions -d NOME)."),
                       QStringLiteral("Defina la impresora predeterminada de la estación (lpoptions -d NOMBRE)."),
                       QStringLiteral("Set the workstation's default printer (lpoptions -d NAME).")));
        return ResultadoVerificacao::ok(kGrupo, porta,
                                        Traduz(QStringLiteral("impressora padrão %1"),
                                               QStringLiteral("impresora predeterminada %1"),
                                               QStringLiteral("default printer %1"))
                                            .arg(padrao));
    }
    // An empty answer means that the port does not name a file, and it goes on as a device.
    const QString arquivo = PortaImpressora::arquivoDeProposito(porta);
    if (!arquivo.isEmpty())
        return verificaArquivo(porta, arquivo);
    return verificaDispositivo(porta);
}

// Each outcome, an exception from the query included, is a list of one result. Only a company that
// prints the label has its port tested; for the others the check is ok.
QList<ResultadoVerificacao> VerificacaoImpressora::verifica(int empresa)
{
    const QString nome = QStringLiteral("PORTA_IMPRESSAO_ETQ_ABATE");
    try {
        db::Query q(QStringLiteral("Data_Base"),
                    QStringLiteral("SELECT NVL(LOCAL_IMP_ETQ_RASTREABILIDADE, 0) LOCAL_ETIQUETA, "
                                   "PORTA_IMPRESSAO_ETQ_ABATE FROM OKTRA_PEC.PARAMETROS "
                                   "WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
        q.open();
        // eof() has to be asked first: with no row for the company there is no field to read. A
        // missing row, an unset value (turned into 0 by NVL) and any number other than 1 all give
        // the same ok result.
        if (q.eof() || q.field(0).asFloat() != 1)
            return {ResultadoVerificacao::ok(kGrupo, nome,
                                             Traduz(QStringLiteral("a empresa não imprime a etiqueta DIF"),
                                                    QStringLiteral("la empresa no imprime la etiqueta DIF"),
                                                    QStringLiteral("the company prints no DIF label")))};
        // Trimmed so that a port of spaces counts as none and stray spaces do not spoil the
        // comparisons with GENERIC and TSPRN.
        const QString porta = q.field(1).asString().trimmed();
        if (porta.isEmpty())
            return {ResultadoVerificacao::falha(kGrupo, nome,
                                                Traduz(QStringLiteral("nenhuma porta de impressora"),
                                                       QStringLiteral("ningún puerto de impresora"),
                                                       QStringLiteral("no printer port")),
                                                confiraPorta())};
        return {verificaPorta(porta)};
    } catch (const std::exception &e) {
        return {ResultadoVerificacao::falha(kGrupo, nome, QString::fromUtf8(e.what()),
                                            Traduz(QStringLiteral("Veja as verificações do banco (--only database)."),
                                                   QStringLiteral("Vea las verificaciones de la base (--only "
                                                                  "database)."),
                                                   QStringLiteral("See the database checks (--only database).")))};
    }
}
