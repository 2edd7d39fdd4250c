/*
 * Runs a private CUPS server for a test and records the bytes its queues print. CupsFixture writes
 * the configuration, starts cupsd and waits until it answers; callers check ok() before adding
 * queues. Each queue added points at its own CapturaPorta, a loopback listener whose thread stores
 * one entry per finished connection. Test code reads those entries from its own thread, so the
 * list is guarded by a mutex. On teardown the server stops before the listeners do.
 */
#include "CupsFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

CapturaPorta::CapturaPorta()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so several listeners can coexist; getsockname below
    // reads back which one it chose.
    a.sin_port = 0;
    ::bind(m_socket, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(m_socket, 16);
    socklen_t len = sizeof a;
    ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&a), &len);
    m_porta = ntohs(a.sin_port);
    // Started last, because the loop uses the socket as soon as it runs.
    m_thread = std::thread([this] { laco(); });
}

CapturaPorta::~CapturaPorta()
{
    // The flag ends the loop within about one 50 ms poll. The socket is closed only after the
    // join, since the thread may still be polling it.
    m_parar = true;
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_socket);
}

// Serves one connection at a time; later ones wait in the listen backlog, which keeps the entries
// in order of acceptance.
void CapturaPorta::laco()
{
    while (!m_parar) {
        pollfd p{m_socket, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int c = ::accept(m_socket, nullptr, nullptr);
        if (c < 0)
            continue;
        QByteArray dados;
        char buf[4096];
        for (;;) {
            pollfd pc{c, POLLIN, 0};
            const int r = ::poll(&pc, 1, 50);
            if (r == 0) {
                // Silence does not end a connection, because a sender may pause. Only a stop
                // request does, and the bytes read so far are still stored.
                if (m_parar)
                    break;
                continue;
            }
            const ssize_t n = ::read(c, buf, sizeof buf);
            // Zero means the sender closed and a negative value is a read error; both finish the
            // entry.
            if (n <= 0)
                break;
            dados.append(buf, n);
        }
        ::close(c);
        // Added only once the connection is over, so readers do not see half a job. A connection
        // that sent nothing still adds an empty entry.
        QMutexLocker lock(&m_mutex);
        m_conexoes.append(dados);
    }
}

QList<QByteArray> CapturaPorta::conexoes() const
{
    QMutexLocker lock(&m_mutex);
    return m_conexoes;
}

QByteArray CapturaPorta::tudo() const
{
    QByteArray t;
    for (const QByteArray &c : conexoes())
        t += c;
    return t;
}

bool CapturaPorta::aguardaConexoes(int n, int timeoutMs) const
{
    // Counts entries since the last limpa, and more than n also satisfies it.
    QDeadlineTimer prazo(timeoutMs);
    while (conexoes().size() < n) {
        if (prazo.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void CapturaPorta::limpa()
{
    QMutexLocker lock(&m_mutex);
    // A connection still open at this moment is added afterwards, so wait for the expected entries
    // before clearing.
    m_conexoes.clear();
}

CupsFixture::CupsFixture()
{
    const QString d = m_dir.path();
    for (const char *sub : {"spool", "cache", "state", "log", "ppd"})
        QDir(d).mkpath(QLatin1String(sub));
    // The filters and backends run as an unprivileged user and must reach the spool.
    for (const QString &p :
         {d, d + QStringLiteral("/spool"), d + QStringLiteral("/cache"), d + QStringLiteral("/state")})
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                     QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    m_socket = d + QStringLiteral("/cups.sock");

    QFile conf(d + QStringLiteral("/cupsd.conf"));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("Listen %1\n"
                              "LogLevel warn\n"
                              "WebInterface No\n"
                              "Browsing No\n"
                              "DefaultAuthType None\n"
                              "MaxJobs 0\n"
                              "PreserveJobHistory No\n"
                              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                              "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                   .arg(m_socket)
                   .toUtf8());
    conf.close();
    QFile files(d + QStringLiteral("/cups-files.conf"));
    files.open(QIODevice::WriteOnly);
    files.write(QStringLiteral("FileDevice Yes\n"
                               "ServerRoot %1\n"
                               "RequestRoot %1/spool\n"
                               "TempDir %1/spool\n"
                               "CacheDir %1/cache\n"
                               "StateDir %1/state\n"
                               "ErrorLog %1/log/error_log\n"
                               "AccessLog %1/log/access_log\n"
                               "PageLog %1/log/page_log\n")
                    .arg(d)
                    .toUtf8());
    files.close();

    // Kept for the destructor. The variable reaches child processes such as lpadmin, while
    // cupsSetServer directs libcups calls made here; both must be set before the first lpstat
    // below.
    m_serverAnterior = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", m_socket.toUtf8());
    cupsSetServer(m_socket.toUtf8().constData());

    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // With -f cupsd stays in the foreground, so it remains the child that the destructor can
    // terminate.
    m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                  {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                   d + QStringLiteral("/cups-files.conf")});
    if (!m_cupsd.waitForStarted(5000)) {
        m_erro = QStringLiteral("cupsd não iniciou: ") + m_cupsd.errorString();
        return;
    }
    QDeadlineTimer prazo(10000);
    while (!prazo.hasExpired()) {
        QString saida;
        // The socket file can exist before the server answers, so lpstat has to confirm it; it is
        // not run until the file is there.
        if (QFile::exists(m_socket) && lpadmin({QStringLiteral("lpstat"), QStringLiteral("-r")}, &saida) == 0 &&
            saida.contains(QLatin1String("is running"))) {
            m_ok = true;
            return;
        }
        // A cupsd that has already exited, for instance over its configuration, ends the wait
        // early instead of using up the ten seconds.
        if (m_cupsd.state() == QProcess::NotRunning)
            break;
        QThread::msleep(20);
    }
    m_erro = QStringLiteral("cupsd não respondeu: ") + QString::fromLocal8Bit(m_cupsd.readAll());
}

CupsFixture::~CupsFixture()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(2000);
        }
    }
    // After cupsd has stopped, so the listeners are there for as long as it may deliver jobs.
    m_capturas.clear();
    // An empty saved value is treated as not set, so the variable is removed.
    if (m_serverAnterior.isEmpty())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", m_serverAnterior);
    cupsSetServer(nullptr);
}

int CupsFixture::lpadmin(const QStringList &args, QString *saida) const
{
    // args[0] names the client program when it is not lpadmin.
    QString programa = QStringLiteral("/usr/sbin/lpadmin");
    QStringList resto = args;
    if (!args.isEmpty() && (args.first() == QLatin1String("lpstat") || args.first() == QLatin1String("lp"))) {
        programa = QStringLiteral("/usr/bin/") + args.first();
        resto.removeFirst();
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, resto);
    p.waitForFinished(10000);
    if (saida)
        *saida = QString::fromLocal8Bit(p.readAll());
    // A crashed client gives -1, which callers comparing with 0 treat as failure.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

CapturaPorta *CupsFixture::adicionaFila(const QString &nome, bool padrao)
{
    // Owned locally until the queue is set up; an early return destroys the listener and the
    // caller gets nullptr.
    auto captura = std::make_unique<CapturaPorta>();
    const QString uri = QStringLiteral("socket://127.0.0.1:%1").arg(captura->porta());
    // After -p, the -E option enables the queue and makes it accept jobs; placed before it, it
    // would ask for encryption.
    if (lpadmin({QStringLiteral("-p"), nome, QStringLiteral("-v"), uri, QStringLiteral("-E")}) != 0)
        return nullptr;
    if (padrao && lpadmin({QStringLiteral("-d"), nome}) != 0)
        return nullptr;
    m_capturas.push_back(std::move(captura));
    // The vector holds pointers, so this address stays valid when later queues make it grow.
    return m_capturas.back().get();
}

bool CupsFixture::removeFila(const QString &nome)
{
    // Only the queue goes; its listener and captured bytes stay until the fixture is destroyed.
    return lpadmin({QStringLiteral("-x"), nome}) == 0;
}
