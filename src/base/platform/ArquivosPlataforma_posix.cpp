// POSIX: owners and modes from stat, folders made with mkdir(0700).
#include "ArquivosPlataforma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

EstadoPasta garantePastaPropria(const QString &caminho)
{
    const QString absoluto = QFileInfo(caminho).absoluteFilePath();
    const QByteArray nome = QFile::encodeName(absoluto);
    struct stat st {
    };
    if (::lstat(nome.constData(), &st) != 0) {
        if (errno != ENOENT)
            return EstadoPasta::Falha;
        const QString pai = QFileInfo(absoluto).absolutePath();
        if (!QDir().mkpath(pai))
            return EstadoPasta::Falha;
        // mkdir fails when someone made the name meanwhile: it is checked below
        // like any folder found in place.
        if (::mkdir(nome.constData(), 0700) != 0 && errno != EEXIST)
            return EstadoPasta::Falha;
        if (::lstat(nome.constData(), &st) != 0)
            return EstadoPasta::Falha;
    }
    if (S_ISLNK(st.st_mode))
        return EstadoPasta::Link;
    if (!S_ISDIR(st.st_mode))
        return EstadoPasta::NaoEPasta;
    if (st.st_uid != ::geteuid())
        return EstadoPasta::OutroDono;
    return EstadoPasta::Pronta;
}

bool mesmoArquivo(const QFile &aberto, const QString &caminho)
{
    struct stat a {
    };
    struct stat c {
    };
    if (!aberto.isOpen() || ::fstat(aberto.handle(), &a) != 0)
        return false;
    if (::stat(QFile::encodeName(caminho).constData(), &c) != 0)
        return false;
    return a.st_dev == c.st_dev && a.st_ino == c.st_ino;
}

} // namespace plataforma
