// Windows: the per-user data folders are private by their access lists; what is
// checked here is that the folder is a folder (not a junction or a link) and,
// for an open file, its volume and file index.
#include "ArquivosPlataforma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <io.h>
#include <windows.h>

namespace plataforma {

EstadoPasta garantePastaPropria(const QString &caminho)
{
    const QString absoluto = QFileInfo(caminho).absoluteFilePath();
    const std::wstring nome = QDir::toNativeSeparators(absoluto).toStdWString();
    DWORD atributos = GetFileAttributesW(nome.c_str());
    if (atributos == INVALID_FILE_ATTRIBUTES) {
        if (!QDir().mkpath(absoluto))
            return EstadoPasta::Falha;
        atributos = GetFileAttributesW(nome.c_str());
        if (atributos == INVALID_FILE_ATTRIBUTES)
            return EstadoPasta::Falha;
    }
    if (atributos & FILE_ATTRIBUTE_REPARSE_POINT)
        return EstadoPasta::Link;
    if (!(atributos & FILE_ATTRIBUTE_DIRECTORY))
        return EstadoPasta::NaoEPasta;
    return EstadoPasta::Pronta;
}

bool mesmoArquivo(const QFile &aberto, const QString &caminho)
{
    if (!aberto.isOpen())
        return false;
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(aberto.handle()));
    BY_HANDLE_FILE_INFORMATION a{};
    if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &a))
        return false;
    const std::wstring nome = QDir::toNativeSeparators(caminho).toStdWString();
    const HANDLE outro = CreateFileW(nome.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (outro == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION c{};
    const bool ok = GetFileInformationByHandle(outro, &c);
    CloseHandle(outro);
    return ok && a.dwVolumeSerialNumber == c.dwVolumeSerialNumber && a.nFileIndexHigh == c.nFileIndexHigh &&
           a.nFileIndexLow == c.nFileIndexLow;
}

} // namespace plataforma
