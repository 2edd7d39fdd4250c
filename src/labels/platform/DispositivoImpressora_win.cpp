// Windows: a port device (LPT1, COM3), a pipe, a shared printer given by its
// network name (\\server\printer) or a plain file, opened only when it exists.
// A serial port gets write time-outs from the deadline.
#include "DispositivoImpressora.h"

#include <QDir>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace plataforma {

namespace {

// "\\server\printer": a share name and nothing under it (a file on a share has
// a folder or a file name after the share).
bool impressoraCompartilhada(const QString &nome)
{
    const QString n = QDir::toNativeSeparators(nome);
    if (!n.startsWith(QLatin1String("\\\\")) || n.startsWith(QLatin1String("\\\\?\\")) ||
        n.startsWith(QLatin1String("\\\\.\\")))
        return false;
    return n.mid(2).split(QLatin1Char('\\'), Qt::SkipEmptyParts).size() == 2;
}

} // namespace

int abreDispositivoImpressora(const QString &nome, QDeadlineTimer prazo)
{
    const std::wstring caminho = QDir::toNativeSeparators(nome).toStdWString();
    const HANDLE h = CreateFileW(caminho.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    const DWORD tipo = GetFileType(h);
    const bool dispositivo = tipo == FILE_TYPE_CHAR || tipo == FILE_TYPE_PIPE || tipo == FILE_TYPE_DISK;
    if (!dispositivo) {
        CloseHandle(h);
        return -1;
    }
    // A plain file takes the label in place of what it held.
    if (tipo == FILE_TYPE_DISK && !impressoraCompartilhada(nome) && !SetEndOfFile(h)) {
        CloseHandle(h);
        return -1;
    }
    if (tipo == FILE_TYPE_CHAR) {
        // A serial port (not a parallel one) refuses to wait past the deadline.
        COMMTIMEOUTS t{};
        if (GetCommTimeouts(h, &t)) {
            const qint64 resta = prazo.remainingTime();
            t.WriteTotalTimeoutConstant = resta < 0 ? 0 : DWORD(qMax<qint64>(1, resta));
            t.WriteTotalTimeoutMultiplier = 0;
            SetCommTimeouts(h, &t);
        }
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0)
        CloseHandle(h);
    return fd;
}

int abreArquivoImpressora(const QString &caminho)
{
    const std::wstring nome = QDir::toNativeSeparators(caminho).toStdWString();
    const DWORD atributos = GetFileAttributesW(nome.c_str());
    if (atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_REPARSE_POINT))
        return -1;
    const HANDLE h = CreateFileW(nome.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0)
        CloseHandle(h);
    return fd;
}

bool escreveImpressora(int descritor, const QByteArray &dados, QDeadlineTimer prazo)
{
    qint64 feito = 0;
    while (feito < dados.size()) {
        if (prazo.hasExpired())
            return false;
        const int n = _write(descritor, dados.constData() + feito, unsigned(dados.size() - feito));
        if (n <= 0)
            return false;
        feito += n;
    }
    return true;
}

bool fechaImpressora(int descritor, bool descartaPendente)
{
    if (descartaPendente) {
        const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(descritor));
        if (h != INVALID_HANDLE_VALUE)
            PurgeComm(h, PURGE_TXCLEAR | PURGE_TXABORT);
    }
    return _close(descritor) == 0;
}

} // namespace plataforma
