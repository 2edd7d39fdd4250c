#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <thread>

// A local TCP listener that takes what a thermal printer on port 9100 would
// receive: every connection's bytes, one entry per connection, in order.
class CapturaPorta
{
public:
    CapturaPorta();
    ~CapturaPorta();
    CapturaPorta(const CapturaPorta &) = delete;
    CapturaPorta &operator=(const CapturaPorta &) = delete;

    int porta() const { return m_porta; }
    QList<QByteArray> conexoes() const;
    QByteArray tudo() const;
    // Waits (processing the UI thread's events) until n connections have closed.
    bool aguardaConexoes(int n, int timeoutMs = 10000) const;
    void limpa();

private:
    void laco();
    int m_socket = -1;
    int m_porta = 0;
    std::atomic<bool> m_parar{false};
    mutable QMutex m_mutex;
    QList<QByteArray> m_conexoes;
    std::thread m_thread;
};

// A private cupsd for one test: its configuration, spool and socket in a temporary
// folder, CUPS_SERVER pointing at it for this process (and for lpadmin), raw
// queues on socket://127.0.0.1:PORT whose bytes a CapturaPorta receives.
class CupsFixture
{
public:
    CupsFixture();
    ~CupsFixture();
    CupsFixture(const CupsFixture &) = delete;
    CupsFixture &operator=(const CupsFixture &) = delete;

    bool ok() const { return m_ok; }
    QString erro() const { return m_erro; }
    QString pasta() const { return m_dir.path(); }

    // Adds a raw queue and its listener; the fixture owns the listener.
    CapturaPorta *adicionaFila(const QString &nome, bool padrao = false);
    bool removeFila(const QString &nome);
    // Runs lpadmin/lpstat against this cupsd; the exit code.
    int lpadmin(const QStringList &args, QString *saida = nullptr) const;

private:
    // Under /tmp whatever TMPDIR says: the backends run as an unprivileged user
    // and must reach the spool through every parent folder.
    QTemporaryDir m_dir{QStringLiteral("/tmp/pesagem-cupsd-XXXXXX")};
    QProcess m_cupsd;
    QString m_socket;
    QByteArray m_serverAnterior;
    bool m_ok = false;
    QString m_erro;
    std::vector<std::unique_ptr<CapturaPorta>> m_capturas;
};
