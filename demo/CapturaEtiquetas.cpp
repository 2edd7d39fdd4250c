/*
 * Takes print jobs from a named pipe on a thread of its own and stores their labels as files. liga
 * creates the port and a private wake-up pipe, then starts recebe, which gathers bytes until the
 * writers close and passes them to guarda to be cut into labels. desliga wakes that thread and
 * joins it before closing the descriptors it polls. The mutex covers the file list and counter but
 * not the thread handle, so liga and desliga must not run at the same time.
 */
#include "CapturaEtiquetas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

CapturaEtiquetas::CapturaEtiquetas(const QString &porta, const QString &pastaEtiquetas)
    : m_porta(porta), m_pastaEtiquetas(pastaEtiquetas)
{
}

// Destroying a std::thread that is still joinable would end the program.
CapturaEtiquetas::~CapturaEtiquetas()
{
    desliga();
}

bool CapturaEtiquetas::liga(QString *erro)
{
    if (ligada())
        return true;
    if (!QDir().mkpath(m_pastaEtiquetas) || !QDir().mkpath(QFileInfo(m_porta).absolutePath())) {
        *erro = QStringLiteral("cannot create the printer's folders");
        return false;
    }
    // A pipe left by an earlier run would make mkfifo fail with EEXIST, so the path is cleared
    // first.
    const QByteArray caminho = QFile::encodeName(m_porta);
    ::unlink(caminho.constData());
    if (::mkfifo(caminho.constData(), 0600) != 0) {
        *erro = QStringLiteral("cannot create the printer port %1: %2")
                    .arg(m_porta, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    if (::pipe2(m_despertar, O_CLOEXEC) != 0) {
        *erro = QStringLiteral("no pipe: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        ::unlink(caminho.constData());
        return false;
    }
    m_thread = std::thread([this] { recebe(); });
    return true;
}

void CapturaEtiquetas::desliga()
{
    if (!ligada())
        return;
    const char c = 'x';
    (void)!::write(m_despertar[1], &c, 1);
    m_thread.join();
    ::close(m_despertar[0]);
    ::close(m_despertar[1]);
    m_despertar[0] = m_despertar[1] = -1;
    ::unlink(QFile::encodeName(m_porta).constData());
    // rmdir removes only an empty folder, so one that holds other files stays.
    QDir().rmdir(QFileInfo(m_porta).absolutePath());
}

QStringList CapturaEtiquetas::etiquetas() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_arquivos;
}

void CapturaEtiquetas::recebe()
{
    const QByteArray caminho = QFile::encodeName(m_porta);
    // The port is opened afresh for each round because, once a writer has closed, the old
    // descriptor would keep reporting POLLHUP and poll would never sleep.
    for (;;) {
        // Opened without waiting for a writer; poll then tells when a job has
        // written (POLLIN) and when it has closed the port (POLLHUP).
        const int fd = ::open(caminho.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        QByteArray dados;
        bool fim = false;
        for (;;) {
            pollfd p[2] = {{fd, POLLIN, 0}, {m_despertar[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                fim = true;
                break;
            }
            if (p[0].revents & POLLIN) {
                char buf[4096];
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n > 0) {
                    dados.append(buf, n);
                    continue;
                }
                if (n == 0)
                    break; // every writer closed
                if (errno != EAGAIN && errno != EINTR)
                    break;
            } else if (p[0].revents & (POLLHUP | POLLERR)) {
                break;
            }
            // Checked after the port, so bytes already waiting there are read before the thread
            // stops. The wake-up byte is never read out: if a hang-up ends this round first, poll
            // reports it again in the next.
            if (p[1].revents & POLLIN) {
                fim = true;
                break;
            }
        }
        ::close(fd);
        if (!dados.isEmpty())
            guarda(dados);
        if (fim)
            return;
    }
}

void CapturaEtiquetas::guarda(const QByteArray &dados)
{
    // Two jobs that follow each other at once may reach one open of the port:
    // a ZPL label ends with "^XZ" and the line end the job adds.
    QList<QByteArray> partes;
    qsizetype inicio = 0;
    for (;;) {
        const qsizetype fim = dados.indexOf("^XZ\r\n", inicio);
        if (fim < 0)
            break;
        // The 5 is the length of "^XZ" plus CR and LF. With the mark at offset 15, the first label
        // is bytes 0 to 19 and the next search starts at 20.
        partes << dados.mid(inicio, fim + 5 - inicio);
        inicio = fim + 5;
    }
    // A remainder without that ending, such as a job cut short, is kept as a file too.
    if (inicio < dados.size())
        partes << dados.mid(inicio);
    for (const QByteArray &parte : std::as_const(partes)) {
        std::lock_guard<std::mutex> l(m_mutex);
        // The number is used up even if the write fails, so names can skip one, while the list
        // holds only labels written in full.
        const QString nome =
            QDir(m_pastaEtiquetas)
                .filePath(QStringLiteral("etiqueta-%1.zpl").arg(++m_contador, 4, 10, QLatin1Char('0')));
        QFile f(nome);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(parte) == parte.size()) {
            f.close();
            m_arquivos << nome;
        }
    }
}
