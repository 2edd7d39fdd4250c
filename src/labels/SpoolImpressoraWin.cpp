// Windows: print services through the print spooler API (raw jobs, job files of
// the queue, the installed-printer list). Built on Windows only.
#include "SpoolImpressora.h"

#include <QFile>

#include <windows.h>
#include <winspool.h>

#include <vector>

namespace {

// The object holds no state: each method that opens a printer closes its handle on every path
// after that, and reads the system's error code before any cleanup call that could change it.
class SpoolImpressoraWin final : public SpoolImpressora
{
public:
    QStringList impressoras() override
    {
        QStringList nomes;
        DWORD necessario = 0;
        DWORD quantos = 0;
        const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
        // The first call has no buffer and only reports the size in bytes; the second fills a
        // buffer of that size. If the second fails, for instance because the list grew in between,
        // the result is an empty list.
        EnumPrintersW(flags, nullptr, 2, nullptr, 0, &necessario, &quantos);
        if (necessario == 0)
            return nomes;
        std::vector<BYTE> buf(necessario);
        if (!EnumPrintersW(flags, nullptr, 2, buf.data(), necessario, &necessario, &quantos))
            return nomes;
        // The records and the names they point to both lie in the buffer, so the names are copied
        // while it exists.
        const auto *info = reinterpret_cast<const PRINTER_INFO_2W *>(buf.data());
        for (DWORD i = 0; i < quantos; ++i)
            nomes << QString::fromWCharArray(info[i].pPrinterName);
        return nomes;
    }

    QString impressoraPadrao() override
    {
        DWORD n = 0;
        // The same two steps as for the list, but this size counts characters, with the
        // terminating null included.
        GetDefaultPrinterW(nullptr, &n);
        if (n == 0)
            return {};
        std::vector<wchar_t> buf(n);
        if (!GetDefaultPrinterW(buf.data(), &n))
            return {};
        return QString::fromWCharArray(buf.data());
    }

    bool imprimeRaw(const QString &impressora, const QString &documento, const QByteArray &dados) override
    {
        HANDLE h = nullptr;
        // The API takes pointers to writable text, hence the local copies of the name and the
        // title.
        std::wstring nome = impressora.toStdWString();
        if (!OpenPrinterW(nome.data(), &h, nullptr))
            return false;
        std::wstring doc = documento.toStdWString();
        wchar_t tipo[] = L"RAW";
        DOC_INFO_1W di{doc.data(), nullptr, tipo};
        bool ok = false;
        // The steps are nested so that each end call runs only when its own start succeeded.
        if (StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di))) {
            if (StartPagePrinter(h)) {
                DWORD escrito = 0;
                // A write that took only part of the bytes counts as a failure, even though the
                // call itself returned success.
                ok = WritePrinter(h, const_cast<char *>(dados.constData()), DWORD(dados.size()), &escrito) &&
                     escrito == DWORD(dados.size());
                EndPagePrinter(h);
            }
            EndDocPrinter(h);
        }
        ClosePrinter(h);
        return ok;
    }

    ResultadoArquivo imprimeArquivo(const QString &impressora, QFile &arquivo) override
    {
        ResultadoArquivo r;
        HANDLE h = nullptr;
        std::wstring nome = impressora.toStdWString();
        if (impressora.isEmpty() || !OpenPrinterW(nome.data(), &h, nullptr)) {
            r.falha = Etapa::AbrirImpressora;
            r.codigoErro = int(GetLastError());
            return r;
        }
        // ADDJOB_INFO_1 followed by the spool file's path: 520 bytes as the ERP uses.
        alignas(ADDJOB_INFO_1W) BYTE buf[520];
        DWORD necessario = 0;
        // This reserves a job and returns its number and the path where the spooler expects the
        // data; nothing prints until ScheduleJob. The path lies in the same buffer, which must
        // therefore last until the file is created.
        if (!AddJobW(h, 1, buf, sizeof buf, &necessario)) {
            r.falha = Etapa::AdicionarJob;
            r.codigoErro = int(GetLastError());
            ClosePrinter(h);
            return r;
        }
        const auto *job = reinterpret_cast<const ADDJOB_INFO_1W *>(buf);
        // The label's bytes, read from the open file, into a spool file that must
        // not exist yet.
        QByteArray dados;
        bool leu = (arquivo.isOpen() || arquivo.open(QIODevice::ReadOnly)) && arquivo.seek(0);
        if (leu) {
            dados = arquivo.readAll();
            leu = arquivo.error() == QFileDevice::NoError;
        }
        HANDLE destino =
            leu ? CreateFileW(job->Path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)
                : INVALID_HANDLE_VALUE;
        DWORD escritos = 0;
        const bool copiou = destino != INVALID_HANDLE_VALUE &&
                            WriteFile(destino, dados.constData(), DWORD(dados.size()), &escritos, nullptr) &&
                            escritos == DWORD(dados.size());
        // The code is saved before CloseHandle can change it. A failed read of the label happens
        // in Qt, so it gets a fixed read-fault code.
        const DWORD erroCopia = copiou ? 0 : (leu ? GetLastError() : DWORD(ERROR_READ_FAULT));
        // The spool file was opened without sharing, so it has to be closed before the job is
        // scheduled or the spooler could not open it.
        if (destino != INVALID_HANDLE_VALUE)
            CloseHandle(destino);
        if (!copiou) {
            r.falha = Etapa::TransferirDados;
            r.codigoErro = int(erroCopia);
        } else if (!ScheduleJob(h, job->JobId)) {
            r.falha = Etapa::Escalonar;
            r.codigoErro = int(GetLastError());
        }
        ClosePrinter(h);
        return r;
    }
};

} // namespace

SpoolImpressora &SpoolImpressora::sistema()
{
    static SpoolImpressoraWin instancia;
    return instancia;
}
