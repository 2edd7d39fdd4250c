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
// and network manager of its own that sends them oldest first, each claimed in
// the database before it goes (with several stations on one database, each
// send goes out once). Order is kept where the service needs it, per carcass
// (half A's band 1 before half B's, band 1 before band 2, the classification
// before the rescue weights): a carcass whose earlier send is claimed
// elsewhere or waits for its next try keeps its later ones back, while the
// other carcasses' sends go. It never touches the screen: it reports the
// number of pending sends through a signal and its moments through the
// station log.
//
// Working in the background, it waits longer for an answer than the screen
// does (limiteRespostaMs; the screen's channel gives up after 1 s) and makes
// one attempt per try. A send that went out without an answer (or met a
// server error) is tried again after a pause of its own that starts at
// pausaInicialMs and doubles with its attempts up to pausaMaximaMs. A send
// that could not be delivered at all (no connection, failed login) means the
// service is down: the whole outbox then waits a pause that starts at
// pausaInicialMs and doubles up to pausaMaximaMs, and a send that gets
// through ends it.
//
// It also keeps what the station knows of the service, for the
// registrations: while the service is down, or slow (an answer took longer
// than the screen waits, or a send went out without one), the registrations
// leave their sends to this thread (enviaDireto() false) and never wait for
// the network.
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
        // How long this thread's exchanges wait for data (an answer).
        int limiteRespostaMs = 15000;
        // How long the screen's exchanges wait: an answer slower than this
        // keeps the registrations' sends on this thread.
        int limiteTelaMs = 1000;
    };
    // From the installation's "[trace]" keys outbox_first_pause_ms,
    // outbox_max_pause_ms, outbox_scan_ms, outbox_claim_s, outbox_keep_days,
    // outbox_answer_ms.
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
    // service is neither known down nor slow.
    bool enviaDireto() const;
    // What a send on the screen's thread found: nothing delivered (the
    // service is down); sent without an answer in time (slow); answered.
    void semResposta(const QString &motivo);
    void lento(const QString &motivo);
    void respondeu();
    // Sends just recorded and left to this thread.
    void deixados(int n);
    // How long a send waits before its next try after it went out without an
    // answer, given its attempts so far.
    qint64 pausaDaLinhaMs(int tentativas) const;

    // One send from the outbox, on the calling thread's connection base and
    // network manager, with a client of its own: up to tentativasMax attempts,
    // each waiting limiteMs for data (0: the channel's own limit). feitas: the
    // attempts made. Settings that fail raise.
    static TFMXEcoTrace::ResultadoEnvio envia(const QString &base, const EnvioRastreabilidade &envio,
                                              QNetworkAccessManager *nam, QString *motivo, int limiteMs = 0,
                                              int tentativasMax = 3, int *feitas = nullptr);

signals:
    // The number of pending sends of the database changed (emitted on this thread).
    void pendentesMudaram(int n);

protected:
    void run() override;

private:
    // One look at the outbox and the sends it allows; how long to wait then.
    qint64 ciclo(const QString &base, QNetworkAccessManager *nam);
    void defineForaDoAr(const QString &motivo);
    void defineLento(const QString &motivo);
    void defineNoAr();
    void atualizaPendentes(int n);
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
    bool m_lento = false;
    int m_pausaMs = 0;
    QElapsedTimer m_desdeFalha; // since the last failure, while down
    QElapsedTimer m_desdeQueda; // since the service went down
    int m_pendentes = 0;
};
