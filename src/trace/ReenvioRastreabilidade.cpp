/*
 * Sends the outbox's pending rows from a background thread and keeps two marks on the service,
 * down and slow, which the screen's side reads and sets too. run() repeats ciclo(), which claims
 * the rows that are due, hands each to envia() and records the outcome in the database; what
 * ciclo() returns is how long espera() then waits. Both threads share the marks, the pause, the
 * wake and stop flags and the pending count under m_mutex, and log lines and signals go out after
 * it is released. setRegistro() belongs before start(), because m_registro is read without the
 * lock.
 */
#include "trace/ReenvioRastreabilidade.h"

#include "base/InstallSettings.h"
#include "base/PesagemError.h"
#include "db/Database.h"
#include "trace/ClienteRastreabilidade.h"
#include "trace/FilaEnviosRastreabilidade.h"

#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// Numbers the connection aliases, so that two resenders in one process get different ones.
std::atomic<int> g_proximaConexao{1};
constexpr qint64 kPurgaACadaMs = 3600 * 1000;

// A setting that is no whole number gives padrao, and the result is then raised to minimo: a first
// pause of 0 becomes 100.
int ajuste(const char *chave, int padrao, int minimo)
{
    bool ok = false;
    const int v = InstallSettings::value(QString::fromLatin1(chave), padrao).toInt(&ok);
    return std::max(ok ? v : padrao, minimo);
}

QString emSegundos(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

QString textoDaExcecao(const std::exception &e)
{
    if (const auto *p = dynamic_cast<const PesagemError *>(&e))
        return p->message();
    return QString::fromUtf8(e.what());
}

} // namespace

ReenvioRastreabilidade::Ajustes ReenvioRastreabilidade::ajustesDaInstalacao()
{
    // Never a pause of 0: a service that is down would be asked in a loop.
    Ajustes a;
    a.pausaInicialMs = ajuste("trace/outbox_first_pause_ms", a.pausaInicialMs, 100);
    // The first pause is the floor of the longest one, so it has to be read before it: 5000 and
    // 3000 give a longest pause of 5000.
    a.pausaMaximaMs = ajuste("trace/outbox_max_pause_ms", a.pausaMaximaMs, a.pausaInicialMs);
    a.varreduraMs = ajuste("trace/outbox_scan_ms", a.varreduraMs, 100);
    a.reservaS = ajuste("trace/outbox_claim_s", a.reservaS, 2);
    a.diasGuarda = ajuste("trace/outbox_keep_days", a.diasGuarda, 1);
    a.limiteRespostaMs = ajuste("trace/outbox_answer_ms", a.limiteRespostaMs, a.limiteTelaMs);
    return a;
}

ReenvioRastreabilidade::ReenvioRastreabilidade(const QString &base, const QString &estacao, const Ajustes &ajustes,
                                               QObject *parent)
    : QThread(parent), m_baseOrigem(base), m_estacao(estacao), m_ajustes(ajustes)
{
    m_pausaMs = m_ajustes.pausaInicialMs;
}

// The thread has to end before the members it uses are destroyed, and Qt aborts the program when a
// running QThread is destroyed.
ReenvioRastreabilidade::~ReenvioRastreabilidade()
{
    para();
}

void ReenvioRastreabilidade::para()
{
    {
        QMutexLocker trava(&m_mutex);
        m_parar = true;
        m_condicao.wakeAll();
    }
    // Waits with the mutex released, since the thread needs it to read the stop flag and leave. A
    // second call finds the thread finished and returns at once.
    wait();
}

void ReenvioRastreabilidade::acorda()
{
    QMutexLocker trava(&m_mutex);
    m_acordar = true;
    m_condicao.wakeAll();
}

bool ReenvioRastreabilidade::enviaDireto() const
{
    QMutexLocker trava(&m_mutex);
    return !m_fora && !m_lento;
}

void ReenvioRastreabilidade::semResposta(const QString &motivo)
{
    // No wake-up here: the pause has just begun, so a pass of ciclo() would only return what is
    // left of it.
    defineForaDoAr(motivo);
}

void ReenvioRastreabilidade::lento(const QString &motivo)
{
    defineLento(motivo);
    // The slow mark alone does not hold ciclo() back, so the thread can look at once for what is
    // due.
    acorda();
}

void ReenvioRastreabilidade::respondeu()
{
    defineNoAr();
}

// With the default pauses, attempts 1, 2 and 3 give 2000, 4000 and 8000 ms. Attempt 6 doubles
// 32000 to 64000, which the last line cuts to 60000. The loop stops once the maximum is reached,
// so a large count cannot overflow.
qint64 ReenvioRastreabilidade::pausaDaLinhaMs(int tentativas) const
{
    qint64 p = m_ajustes.pausaInicialMs;
    for (int i = 1; i < tentativas && p < m_ajustes.pausaMaximaMs; ++i)
        p *= 2;
    return std::min<qint64>(p, m_ajustes.pausaMaximaMs);
}

void ReenvioRastreabilidade::deixados(int n)
{
    if (n <= 0)
        return;
    int total = 0;
    {
        QMutexLocker trava(&m_mutex);
        // Counted ahead of the database; the next pass that reads the outbox replaces the number
        // with what it finds there.
        m_pendentes += n;
        total = m_pendentes;
        m_acordar = true;
        m_condicao.wakeAll();
    }
    // Emitted with the mutex released: a directly connected slot may call back into this object,
    // and a QMutex locked twice by one thread deadlocks.
    emit pendentesMudaram(total);
}

void ReenvioRastreabilidade::registra(const QString &linha)
{
    if (m_registro)
        m_registro(QStringLiteral("traceability sends: ") + linha);
}

// Each failure while down doubles the one pause of the whole outbox, by default 2, 4, 8, 16, 32
// and then 60 s; failures reported from the screen's thread count as well. m_desdeQueda starts
// only at the first failure, so the resume line can tell the whole outage, while m_desdeFalha
// restarts at each one to time the current pause.
void ReenvioRastreabilidade::defineForaDoAr(const QString &motivo)
{
    QString linha;
    {
        QMutexLocker trava(&m_mutex);
        if (!m_fora) {
            m_fora = true;
            m_pausaMs = m_ajustes.pausaInicialMs;
            m_desdeQueda.start();
        } else {
            m_pausaMs = std::min(m_pausaMs * 2, m_ajustes.pausaMaximaMs);
        }
        m_desdeFalha.start();
        linha = QStringLiteral("given up for now (%1); next try in %2").arg(motivo, emSegundos(m_pausaMs));
    }
    registra(linha);
}

void ReenvioRastreabilidade::defineLento(const QString &motivo)
{
    {
        QMutexLocker trava(&m_mutex);
        // Already slow: leaving here gives one log line for each slow spell, not one for each
        // send.
        if (m_lento)
            return;
        m_lento = true;
    }
    registra(QStringLiteral("service slow (%1): the registrations leave their sends to the resender").arg(motivo));
}

// Clears both marks and puts the pause back to its first value, so that the next outage starts
// short again. The lines are gathered under the lock and written after it, as the log function is
// the caller's code.
void ReenvioRastreabilidade::defineNoAr()
{
    QStringList linhas;
    {
        QMutexLocker trava(&m_mutex);
        if (m_lento) {
            m_lento = false;
            linhas << QStringLiteral("service answering in time again");
        }
        if (m_fora) {
            m_fora = false;
            m_pausaMs = m_ajustes.pausaInicialMs;
            linhas << QStringLiteral("sending resumed after %1 without the service")
                          .arg(emSegundos(m_desdeQueda.elapsed()));
        }
    }
    for (const QString &l : linhas)
        registra(l);
}

void ReenvioRastreabilidade::atualizaPendentes(int n)
{
    {
        QMutexLocker trava(&m_mutex);
        if (n == m_pendentes)
            return;
        m_pendentes = n;
    }
    emit pendentesMudaram(n);
}

void ReenvioRastreabilidade::espera(qint64 ms)
{
    QMutexLocker trava(&m_mutex);
    // m_acordar is tested before waiting, so a wake that came while ciclo() was busy is not lost
    // but skips this wait. Zero or less does not wait at all, and a wait that ends early only
    // starts the next pass sooner.
    if (!m_parar && !m_acordar && ms > 0)
        m_condicao.wait(&m_mutex, QDeadlineTimer(ms));
    m_acordar = false;
}

TFMXEcoTrace::ResultadoEnvio ReenvioRastreabilidade::envia(const QString &base, const EnvioRastreabilidade &envio,
                                                           QNetworkAccessManager *nam, QString *motivo, int limiteMs,
                                                           int tentativasMax, int *feitas)
{
    // Set before anything can raise, so a caller that catches the exception reads no attempts
    // made.
    if (feitas)
        *feitas = 0;
    auto cliente = ClienteRastreabilidade::cria(base, envio.codigoEmpresa, 0, nam);
    if (limiteMs > 0)
        cliente->setLimiteRastreabilidadeMs(limiteMs);
    cliente->setIdentificador(envio.identificador);
    // A row of another type than kPesoResgate goes out as a classification.
    const TIntegracao tipo = envio.tipo == FilaEnviosRastreabilidade::kPesoResgate ? TIntegracao::tiPesoResgate
                                                                                   : TIntegracao::tiClassificacaoAbate;
    return cliente->EnviaTextoPreparadoMETODO(tipo, envio.corpo, motivo, tentativasMax, feitas);
}

void ReenvioRastreabilidade::run()
{
    const QString alias = QStringLiteral("ReenvioRastreabilidade_%1").arg(g_proximaConexao.fetch_add(1));
    // The connection and the network manager are made here, not in the constructor, because the
    // constructor runs on the creating thread and a QNetworkAccessManager has to be used on the
    // thread it lives in.
    std::unique_ptr<db::ThreadConnection> conexao;
    QNetworkAccessManager nam;
    QElapsedTimer desdePurga;
    // A claim shorter than a try lets another station take a send while this
    // one still waits for the service's answer, and send it a second time.
    if (qint64(m_ajustes.reservaS) * 1000 < 2 * qint64(m_ajustes.limiteRespostaMs))
        registra(QStringLiteral("outbox_claim_s (%1 s) is shorter than a try may take (a login and a request of up "
                                "to %2 each): another station may send a claimed send again; make it longer than %3")
                     .arg(m_ajustes.reservaS)
                     .arg(emSegundos(m_ajustes.limiteRespostaMs), emSegundos(2 * qint64(m_ajustes.limiteRespostaMs))));
    for (;;) {
        {
            QMutexLocker trava(&m_mutex);
            if (m_parar)
                break;
        }
        try {
            if (!conexao)
                conexao = std::make_unique<db::ThreadConnection>(m_baseOrigem, alias);
            // Purges on the first pass and then about once an hour. The timer restarts only after
            // the purge, so one that raised is tried again on the next pass.
            if (!desdePurga.isValid() || desdePurga.elapsed() > kPurgaACadaMs) {
                const QDateTime limite = FilaEnviosRastreabilidade::agora(alias).addDays(-m_ajustes.diasGuarda);
                FilaEnviosRastreabilidade::purgaEnviados(alias, limite);
                desdePurga.start();
            }
            espera(ciclo(alias, &nam));
        } catch (const std::exception &e) {
            // The database failed this thread (a connection that fell, a busy
            // file): a new connection next time, after a pause.
            registra(QStringLiteral("outbox not read (%1)").arg(textoDaExcecao(e)));
            conexao.reset();
            espera(m_ajustes.pausaMaximaMs);
        }
    }
}

qint64 ReenvioRastreabilidade::ciclo(const QString &base, QNetworkAccessManager *nam)
{
    {
        QMutexLocker trava(&m_mutex);
        // A wake does not shorten this pause: with 8000 ms set and 3000 gone, 5000 is returned.
        // The clock is read twice, so the remainder may come out as 0 or less, which espera()
        // takes as no wait.
        if (m_fora && m_desdeFalha.elapsed() < m_pausaMs)
            return m_pausaMs - m_desdeFalha.elapsed();
    }
    // The list also holds rows that are claimed or put off; they are needed to keep back the later
    // sends of their carcass.
    const QList<EnvioRastreabilidade> lista =
        FilaEnviosRastreabilidade::pendentes(base, FilaEnviosRastreabilidade::agora(base));
    atualizaPendentes(int(lista.size()));
    if (lista.isEmpty())
        return m_ajustes.varreduraMs;

    // A carcass whose earlier send is claimed elsewhere, waits for its next
    // try or failed now keeps its later ones back: the service hears a
    // carcass's sends in their order. Other carcasses go on.
    QSet<qint64> retidas;
    int restantes = int(lista.size());
    for (const EnvioRastreabilidade &e : lista) {
        {
            QMutexLocker trava(&m_mutex);
            if (m_parar)
                return 0;
        }
        if (retidas.contains(e.idRegistroAbate))
            continue;
        // Read anew for each send: those before it may have taken many seconds, and a claim
        // counted from the start of the pass would run out too early.
        const QDateTime agora = FilaEnviosRastreabilidade::agora(base);
        if (e.reservado || e.adiado ||
            !FilaEnviosRastreabilidade::reserva(base, e, m_estacao, agora, agora.addSecs(m_ajustes.reservaS))) {
            retidas.insert(e.idRegistroAbate);
            continue;
        }
        QString motivo;
        int feitas = 0;
        // Stays so when envia() raises, which then takes the same path as a service that is down,
        // with no attempts counted.
        TFMXEcoTrace::ResultadoEnvio r = TFMXEcoTrace::ResultadoEnvio::NaoEntregue;
        QElapsedTimer relogio;
        relogio.start();
        try {
            r = envia(base, e, nam, &motivo, m_ajustes.limiteRespostaMs, 1, &feitas);
        } catch (const std::exception &ex) {
            // The settings or the resource lookup failed: nothing went out.
            motivo = textoDaExcecao(ex);
        }
        const qint64 duracao = relogio.elapsed();
        // The time is that of the whole envia() call. With the 1000 ms limit, an answer after 1400
        // ms marks the service slow although the send itself succeeded.
        auto respostaNoTempo = [&] {
            if (duracao > m_ajustes.limiteTelaMs)
                defineLento(QStringLiteral("an answer took %1").arg(emSegundos(duracao)));
            else
                defineNoAr();
        };
        switch (r) {
        case TFMXEcoTrace::ResultadoEnvio::Enviado:
            FilaEnviosRastreabilidade::marcaEnviado(base, e.id, m_estacao, feitas);
            respostaNoTempo();
            break;
        case TFMXEcoTrace::ResultadoEnvio::Recusado:
            // A refusal is an answer too, so it counts for the service's state, and the carcass's
            // later sends are not kept back.
            FilaEnviosRastreabilidade::marcaRecusado(base, e.id, m_estacao, motivo, feitas);
            respostaNoTempo();
            registra(QStringLiteral("send %1 (%2) refused by the service: %3").arg(e.id).arg(e.identificador, motivo));
            break;
        case TFMXEcoTrace::ResultadoEnvio::SemResposta: {
            // It may have reached the service: this send waits a pause of its
            // own, the other carcasses go on.
            const qint64 pausa = pausaDaLinhaMs(e.tentativas + feitas);
            FilaEnviosRastreabilidade::marcaFalha(base, e.id, m_estacao, motivo, feitas,
                                                  FilaEnviosRastreabilidade::agora(base).addMSecs(pausa));
            retidas.insert(e.idRegistroAbate);
            defineLento(motivo);
            registra(QStringLiteral("send %1 (%2) without an answer (%3); next try in %4")
                         .arg(e.id)
                         .arg(e.identificador, motivo, emSegundos(pausa)));
            break;
        }
        case TFMXEcoTrace::ResultadoEnvio::NaoEntregue: {
            // The row gets no time of its own, since the pause of the whole outbox holds it back.
            // defineForaDoAr() takes the mutex itself, so it has to come before the lock below.
            FilaEnviosRastreabilidade::marcaFalha(base, e.id, m_estacao, motivo, feitas, QDateTime());
            defineForaDoAr(motivo);
            QMutexLocker trava(&m_mutex);
            return m_pausaMs;
        }
        }
        atualizaPendentes(--restantes);
    }
    // Read again, as sends may have been recorded or have fallen due meanwhile. With rows left the
    // next pass comes after the first pause, otherwise after the longer scan interval.
    const QList<EnvioRastreabilidade> resto =
        FilaEnviosRastreabilidade::pendentes(base, FilaEnviosRastreabilidade::agora(base));
    atualizaPendentes(int(resto.size()));
    return resto.isEmpty() ? m_ajustes.varreduraMs : m_ajustes.pausaInicialMs;
}
