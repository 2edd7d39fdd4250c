#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QFile;

// The operating system's print services the label channels rely on: the list of
// installed printers, the default printer, raw jobs, jobs from label files and the
// plain-text printer device. One implementation per platform, each in its own
// file: libcups on Linux (SpoolImpressoraCups.cpp), the print spooler API on
// Windows (SpoolImpressoraWin.cpp); the plain-text device is Qt's on both
// (SpoolImpressora.cpp). All methods may be called from any thread.
class SpoolImpressora
{
public:
    // Where a job from a label file stopped.
    enum class Etapa { Nenhuma, AbrirImpressora, AdicionarJob, TransferirDados, Escalonar };
    struct ResultadoArquivo {
        Etapa falha = Etapa::Nenhuma;
        int codigoErro = 0; // the system's error code of the failing step
    };

    virtual ~SpoolImpressora() = default;

    // Installed printers in the system's own order.
    virtual QStringList impressoras() = 0;
    // The default printer, empty when there is none.
    virtual QString impressoraPadrao() = 0;
    // One raw document ("RAW" data type) with the bytes as they are. Every step
    // begun is ended when a later one fails; the result only says whether it went.
    virtual bool imprimeRaw(const QString &impressora, const QString &documento, const QByteArray &dados) = 0;
    // Queues the bytes of a label file as they are, for the driver to print. An
    // open file is read from its handle (from its start); a closed one is opened
    // by its name.
    virtual ResultadoArquivo imprimeArquivo(const QString &impressora, QFile &arquivo) = 0;
    // Prints text lines on the printer's plain-text device, line by line, a new
    // page when one is full. Throws PesagemError on failure.
    void imprimeTexto(const QString &impressora, const QStringList &linhas);

    // The platform's implementation, created on first use.
    static SpoolImpressora &sistema();
};
