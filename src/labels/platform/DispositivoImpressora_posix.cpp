// POSIX: a character device (a printer port, a serial port, a terminal) or a pipe.
#include "DispositivoImpressora.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

int abreDispositivoImpressora(const QString &nome)
{
    // No O_CREAT: a missing device stays missing. Links are followed on purpose
    // (/dev/serial/by-id/... are links to the device); what is opened is checked.
    const int fd = ::open(QFile::encodeName(nome).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int abreArquivoImpressora(const QString &caminho)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace plataforma
