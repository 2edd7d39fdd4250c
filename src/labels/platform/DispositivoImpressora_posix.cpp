// POSIX: a character device (a printer port, a serial port, a terminal), a pipe
// or a plain file. Opened and written without blocking, so that the deadline
// holds: a pipe without a reader refuses the opening until one comes, a device
// that takes nothing refuses the write until it takes again.
#include "DispositivoImpressora.h"

#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace plataforma {

int abreDispositivoImpressora(const QString &nome, QDeadlineTimer prazo)
{
    // No O_CREAT: a missing device stays missing. Links are followed on purpose
    // (/dev/serial/by-id/... are links to the device); what is opened is checked.
    const QByteArray caminho = QFile::encodeName(nome);
    int fd = -1;
    for (;;) {
        fd = ::open(caminho.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0 || (errno != ENXIO && errno != EINTR) || prazo.hasExpired())
            break;
        // ENXIO: a pipe nobody reads yet.
        QThread::msleep(20);
    }
    if (fd < 0)
        return -1;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    // A plain file takes the label in place of what it held.
    if (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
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

bool escreveImpressora(int descritor, const QByteArray &dados, QDeadlineTimer prazo)
{
    const int flags = ::fcntl(descritor, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(descritor, F_SETFL, flags | O_NONBLOCK);
    qint64 feito = 0;
    while (feito < dados.size()) {
        const ssize_t n = ::write(descritor, dados.constData() + feito, size_t(dados.size() - feito));
        if (n > 0) {
            feito += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        // The device takes nothing now: wait for it, not past the deadline.
        if (prazo.hasExpired())
            return false;
        pollfd p{descritor, POLLOUT, 0};
        const qint64 resta = prazo.remainingTime();
        const int r = ::poll(&p, 1, resta < 0 ? -1 : int(qMin<qint64>(resta, 1000)));
        if (r < 0 && errno != EINTR)
            return false;
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL)))
            return false;
    }
    return true;
}

bool fechaImpressora(int descritor, bool descartaPendente)
{
    // A serial port waits at its close until its output has gone; what a
    // printer held by its flow control did not take is dropped instead.
    if (descartaPendente && ::isatty(descritor))
        ::tcflush(descritor, TCOFLUSH);
    return ::close(descritor) == 0;
}

} // namespace plataforma
