// Linux: print services through libcups (raw jobs, label files, the printer list).
#include "SpoolImpressora.h"

#include <QFile>

#include <cups/cups.h>

namespace {

// The object holds no state; the calls go over the library's default connection. Both job methods
// create a job, start a document, write and finish it, and cancel the job when a later step fails,
// so that no incomplete job stays in the queue.
class SpoolImpressoraCups final : public SpoolImpressora
{
public:
    QStringList impressoras() override
    {
        QStringList nomes;
        cups_dest_t *dests = nullptr;
        const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        // A destination with an instance is a saved set of options for a printer, not another
        // printer; skipping it keeps such a printer from being listed twice.
        for (int i = 0; i < n; ++i)
            if (!dests[i].instance)
                nomes << QString::fromUtf8(dests[i].name);
        cupsFreeDests(n, dests);
        return nomes;
    }

    QString impressoraPadrao() override
    {
        // A null name asks for the default destination.
        cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        if (!dest)
            return {};
        // The name is copied before the destination that owns it is freed.
        const QString nome = QString::fromUtf8(dest->name);
        cupsFreeDests(1, dest);
        return nome;
    }

    bool imprimeRaw(const QString &impressora, const QString &documento, const QByteArray &dados) override
    {
        if (impressora.isEmpty())
            return false;
        const QByteArray nome = impressora.toUtf8();
        const QByteArray doc = documento.toUtf8();
        const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, nome.constData(), doc.constData(), 0, nullptr);
        // Job number 0 means that none was created, so there is nothing to cancel.
        if (job == 0)
            return false;
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, nome.constData(), job, doc.constData(), CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE) {
            cupsCancelJob2(CUPS_HTTP_DEFAULT, nome.constData(), job, 0);
            return false;
        }
        const bool escreveu = dados.isEmpty() || cupsWriteRequestData(CUPS_HTTP_DEFAULT, dados.constData(),
                                                                      size_t(dados.size())) == HTTP_STATUS_CONTINUE;
        // The document is finished even after a failed write, because its request is still open on
        // the connection. Both results then decide whether the job stands.
        const bool fechou = cupsFinishDocument(CUPS_HTTP_DEFAULT, nome.constData()) == IPP_STATUS_OK;
        if (!escreveu || !fechou) {
            cupsCancelJob2(CUPS_HTTP_DEFAULT, nome.constData(), job, 0);
            return false;
        }
        return true;
    }

    ResultadoArquivo imprimeArquivo(const QString &impressora, QFile &f) override
    {
        ResultadoArquivo r;
        const QByteArray nome = impressora.toUtf8();
        // The destination is looked up only to learn whether it exists and is freed at once. An
        // empty name is refused here, since a null one would select the default printer.
        cups_dest_t *dest =
            impressora.isEmpty() ? nullptr : cupsGetNamedDest(CUPS_HTTP_DEFAULT, nome.constData(), nullptr);
        if (!dest) {
            r.falha = Etapa::AbrirImpressora;
            r.codigoErro = int(cupsLastError());
            return r;
        }
        cupsFreeDests(1, dest);

        const QByteArray titulo = QFile::encodeName(f.fileName());
        const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, nome.constData(), titulo.constData(), 0, nullptr);
        if (job == 0) {
            r.falha = Etapa::AdicionarJob;
            r.codigoErro = int(cupsLastError());
            return r;
        }

        QByteArray dados;
        bool transferiu = false;
        // A file just written has its position at the end, so it is rewound before reading. One
        // that was closed is opened here and left open for its owner.
        if ((f.isOpen() || (!f.fileName().isEmpty() && f.open(QIODevice::ReadOnly))) && f.seek(0)) {
            // The whole file is in memory before the document starts, so a read failure leaves
            // only an empty job to cancel.
            dados = f.readAll();
            transferiu = f.error() == QFileDevice::NoError;
        }
        if (transferiu)
            transferiu = cupsStartDocument(CUPS_HTTP_DEFAULT, nome.constData(), job, titulo.constData(),
                                           CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE;
        if (!transferiu) {
            r.falha = Etapa::TransferirDados;
            r.codigoErro = int(cupsLastError());
            cupsCancelJob2(CUPS_HTTP_DEFAULT, nome.constData(), job, 0);
            return r;
        }
        // An empty file skips the write and goes on to the finish.
        if (!dados.isEmpty() &&
            cupsWriteRequestData(CUPS_HTTP_DEFAULT, dados.constData(), size_t(dados.size())) != HTTP_STATUS_CONTINUE) {
            r.falha = Etapa::TransferirDados;
            // The error is taken before the finish and the cancel, which would replace it with
            // their own.
            r.codigoErro = int(cupsLastError());
            cupsFinishDocument(CUPS_HTTP_DEFAULT, nome.constData());
            cupsCancelJob2(CUPS_HTTP_DEFAULT, nome.constData(), job, 0);
            return r;
        }
        // Closing the document is what releases the job to the scheduler.
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, nome.constData()) != IPP_STATUS_OK) {
            r.falha = Etapa::Escalonar;
            r.codigoErro = int(cupsLastError());
            cupsCancelJob2(CUPS_HTTP_DEFAULT, nome.constData(), job, 0);
        }
        return r;
    }
};

} // namespace

SpoolImpressora &SpoolImpressora::sistema()
{
    // The language guards the initialisation of a local static, so first calls from several
    // threads still build one object.
    static SpoolImpressoraCups instancia;
    return instancia;
}
