/*
 * Makes a pseudo-terminal pair, moves bytes through its master side and keeps a symbolic link to
 * its slave side. A non-negative m_master marks the device as plugged, and reading, writing,
 * plugging and unplugging all go by it. m_link survives an unplug, so that plug can give the same
 * name to a new pair, whose path may differ.
 */
#include "PtyDevice.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A link this program may replace or remove: a symbolic link to a pseudo-
// terminal (left by a simulator that was killed, or its own). Anything else at
// the path (a file, a folder, a link elsewhere) belongs to somebody else.
bool linkDeSimulador(const QString &path, const QString &alvo = {})
{
    const QFileInfo i(path);
    if (!i.isSymLink())
        return false;
    const QString destino = i.symLinkTarget();
    // Without alvo a link to whichever pseudo-terminal will do; with it, only a link to exactly
    // that one.
    return alvo.isEmpty() ? destino.startsWith(QLatin1String("/dev/pts/")) : destino == alvo;
}

} // namespace

PtyDevice::~PtyDevice()
{
    // Comparing with m_path spares a link that another simulator has meanwhile pointed at its own
    // terminal.
    if (!m_link.isEmpty() && linkDeSimulador(m_link, m_path))
        QFile::remove(m_link);
    closeAll();
}

void PtyDevice::closeAll()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = -1;
    m_master = -1;
}

void PtyDevice::unplug()
{
    if (!isPlugged())
        return;
    if (!m_link.isEmpty() && linkDeSimulador(m_link, m_path))
        QFile::remove(m_link);
    closeAll();
}

bool PtyDevice::plug()
{
    if (isPlugged())
        return true;
    if (!open())
        return false;
    if (!m_link.isEmpty() && !link(m_link))
        return false;
    return true;
}

bool PtyDevice::open()
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    termios tio{};
    // Without raw mode the terminal layer would echo bytes back and translate carriage returns and
    // newlines.
    if (::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    // Non-blocking, because drain reads until nothing is left and write must give up on a full
    // buffer; either would otherwise hang.
    const int flags = ::fcntl(m_master, F_GETFL);
    ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
    m_path = QString::fromLocal8Bit(name);
    return true;
}

qint64 PtyDevice::write(const QByteArray &bytes)
{
    if (!isPlugged())
        return 0;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // An interrupted call is tried again; any other failure, a full buffer included, ends the
        // loop with a short count.
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    return done;
}

QByteArray PtyDevice::drain()
{
    QByteArray all;
    if (!isPlugged())
        return all;
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        all.append(buf, n);
    }
    return all;
}

bool PtyDevice::link(const QString &path)
{
    const QFileInfo i(path);
    // exists() follows the link and is false when its target is gone; isSymLink() still finds such
    // a leftover, which would block the new link.
    if (i.exists() || i.isSymLink()) {
        if (!linkDeSimulador(path)) {
            m_error = QStringLiteral("%1 is there and is not a simulator's link to a pseudo-terminal").arg(path);
            return false;
        }
        QFile::remove(path);
    }
    if (!QFile::link(m_path, path)) {
        m_error = QStringLiteral("cannot make the link %1").arg(path);
        return false;
    }
    m_link = path;
    return true;
}
