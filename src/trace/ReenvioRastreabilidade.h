#pragma once

#include "trace/TFMXEcoTrace.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <functional>

// The station's background resender of the traceability sends kept pending in
// the outbox (FilaEnviosRastreabilidade): a thread with a database connection
// and network manager of its own that sends them oldest first, a carcass
// half's sends in the order they were recorded, each claimed in the database
// before it goes (with several stations on one database, each send goes out
// once). It never touches the screen: it reports the number of pending sends
// through a signal and its moments through the station log.
//
// It also keeps what the station knows of the service: after a send found no
// answer (here or on the screen's thread) the service counts as down, and the
// next try waits a pause that starts at pausaInicialMs and doubles up to
// pausaMaximaMs; a send that gets through ends it. While the service is down
// or sends are pending, the registrations leave their sends to this thread
// (enviaDireto() false) and never wait for the network.
class QNetworkAccessManager;
struct EnvioRastreabilidade;

class ReenvioRastreabilidade : public QThread
{
    Q_OBJECT
public:
    struct Ajustes {
        int pausaInicialMs = 2000;
        int pausaMaximaMs = 60000;
        // How often the outbox is looked at while nothing is known to be
        // pending (sends of other stations, claims that ran out).
        int varreduraMs = 10000;
        // How long a claim holds: longer than a send's attempts can take.
        int reservaS = 120;
        // Sent rows are kept this many days, then purged.
        int diasGuarda = 30;
    };
    // From the installation's "[trace]" keys outbox_first_pause_ms,
    // outbox_max_pause_ms, outbox_scan_ms, outbox_claim_s, outbox_keep_days.
    static Ajustes ajustesDaInstalacao();

    // base: the alias whose connection settings the thread's own connection
    // copies; estacao: this station's claim mark (unique per running module).
    ReenvioRastreabilidade(const QString &base, const QString &estacao, const Ajustes &ajustes,
                           QObject *parent = nullptr);
    ~ReenvioRastreabilidade() override;

    using Registro = std::function<void(const QString &linha)>;
    // Where the station log lines go (called on either thread).
    void setRegistro(Registro r) { m_registro = std::move(r); }

    const QString &estacao() const { return m_estacao; }
    const Ajustes &ajustes() const { return m_ajustes; }

    // Asks the thread to end and waits for it (a send under way finishes first).
    void para();
    // Look at the outbox now.
    void acorda();

    // The registration's sends may go from the screen's thread now: the
    // service is not known down and nothing is known pending.
    bool enviaDireto() const;
    // What a send on the screen's thread found.
    void semResposta(const QString &motivo);
    void respondeu();
    // Sends just recorded and left to this thread.
    void deixados(int n);

    // One send from the outbox, on the calling thread's connection base and
    // network manager, with a client of its own. Settings that fail raise.
    static TFMXEcoTrace::ResultadoEnvio envia(const QString &base, const EnvioRastreabilidade &envio,
                                              QNetworkAccessManager *nam, QString *motivo);

signals:
    // The number of pending sends of the database changed (emitted on this thread).
    void pendentesMudaram(int n);

protected:
    void run() override;

private:
    // One look at the outbox and the sends it allows; how long to wait then.
    qint64 ciclo(const QString &base, QNetworkAccessManager *nam);
    void defineForaDoAr(const QString &motivo);
    void defineNoAr();
    void atualizaPendentes(int n, int atrasados);
    // From a fresh read of the outbox; the number nobody's claim holds.
    int atualizaPendentes(const QList<EnvioRastreabilidade> &lista);
    void registra(const QString &linha);
    // Waits up to ms, or until woken or asked to end.
    void espera(qint64 ms);

    const QString m_baseOrigem;
    const QString m_estacao;
    const Ajustes m_ajustes;
    Registro m_registro;

    mutable QMutex m_mutex;
    QWaitCondition m_condicao;
    bool m_parar = false;
    bool m_acordar = false;
    bool m_fora = false;
    int m_pausaMs = 0;
    QElapsedTimer m_desdeFalha; // since the last failure, while down
    QElapsedTimer m_desdeQueda; // since the service went down
    int m_pendentes = 0;
    // Pending and not being sent by anyone: a backlog the registrations must
    // not overtake.
    int m_atrasados = 0;
};
