// Windows: a port device (LPT1, COM3), a pipe, or a shared printer given by its
// network name (\\server\printer), opened only when it exists.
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

int abreDispositivoImpressora(const QString &nome)
{
    const std::wstring caminho = QDir::toNativeSeparators(nome).toStdWString();
    const HANDLE h = CreateFileW(caminho.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    const DWORD tipo = GetFileType(h);
    const bool dispositivo =
        tipo == FILE_TYPE_CHAR || tipo == FILE_TYPE_PIPE || (tipo == FILE_TYPE_DISK && impressoraCompartilhada(nome));
    if (!dispositivo) {
        CloseHandle(h);
        return -1;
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

} // namespace plataforma
