#include "PtyDevice.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyDevice::~PtyDevice()
{
    if (!m_link.isEmpty())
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
    if (!m_link.isEmpty())
        QFile::remove(m_link);
    closeAll();
}

bool PtyDevice::plug()
{
    if (isPlugged())
        return true;
    if (!open())
        return false;
    if (!m_link.isEmpty() && !link(m_link)) {
        m_error = QStringLiteral("cannot link ") + m_link;
        return false;
    }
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
    if (::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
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
    QFile::remove(path);
    if (!QFile::link(m_path, path))
        return false;
    m_link = path;
    return true;
}
