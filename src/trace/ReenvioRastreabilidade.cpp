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

std::atomic<int> g_proximaConexao{1};
constexpr qint64 kPurgaACadaMs = 3600 * 1000;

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
    a.pausaMaximaMs = ajuste("trace/outbox_max_pause_ms", a.pausaMaximaMs, a.pausaInicialMs);
    a.varreduraMs = ajuste("trace/outbox_scan_ms", a.varreduraMs, 100);
    a.reservaS = ajuste("trace/outbox_claim_s", a.reservaS, 2);
    a.diasGuarda = ajuste("trace/outbox_keep_days", a.diasGuarda, 1);
    return a;
}

ReenvioRastreabilidade::ReenvioRastreabilidade(const QString &base, const QString &estacao, const Ajustes &ajustes,
                                               QObject *parent)
    : QThread(parent), m_baseOrigem(base), m_estacao(estacao), m_ajustes(ajustes)
{
    m_pausaMs = m_ajustes.pausaInicialMs;
}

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
    return !m_fora && m_atrasados == 0;
}

void ReenvioRastreabilidade::semResposta(const QString &motivo)
{
    defineForaDoAr(motivo);
}

void ReenvioRastreabilidade::respondeu()
{
    defineNoAr();
}

void ReenvioRastreabilidade::deixados(int n)
{
    if (n <= 0)
        return;
    int total = 0;
    {
        QMutexLocker trava(&m_mutex);
        m_pendentes += n;
        m_atrasados += n;
        total = m_pendentes;
        m_acordar = true;
        m_condicao.wakeAll();
    }
    emit pendentesMudaram(total);
}

void ReenvioRastreabilidade::registra(const QString &linha)
{
    if (m_registro)
        m_registro(QStringLiteral("traceability sends: ") + linha);
}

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

void ReenvioRastreabilidade::defineNoAr()
{
    QString linha;
    {
        QMutexLocker trava(&m_mutex);
        if (!m_fora)
            return;
        m_fora = false;
        m_pausaMs = m_ajustes.pausaInicialMs;
        linha = QStringLiteral("sending resumed after %1 without the service").arg(emSegundos(m_desdeQueda.elapsed()));
    }
    registra(linha);
}

void ReenvioRastreabilidade::atualizaPendentes(int n, int atrasados)
{
    {
        QMutexLocker trava(&m_mutex);
        m_atrasados = atrasados;
        if (n == m_pendentes)
            return;
        m_pendentes = n;
    }
    emit pendentesMudaram(n);
}

int ReenvioRastreabilidade::atualizaPendentes(const QList<EnvioRastreabilidade> &lista)
{
    int livres = 0;
    for (const EnvioRastreabilidade &e : lista)
        if (!e.reservado)
            ++livres;
    atualizaPendentes(int(lista.size()), livres);
    return livres;
}

void ReenvioRastreabilidade::espera(qint64 ms)
{
    QMutexLocker trava(&m_mutex);
    if (!m_parar && !m_acordar && ms > 0)
        m_condicao.wait(&m_mutex, QDeadlineTimer(ms));
    m_acordar = false;
}

TFMXEcoTrace::ResultadoEnvio ReenvioRastreabilidade::envia(const QString &base, const EnvioRastreabilidade &envio,
                                                           QNetworkAccessManager *nam, QString *motivo)
{
    auto cliente = ClienteRastreabilidade::cria(base, envio.codigoEmpresa, 0, nam);
    cliente->setIdentificador(envio.identificador);
    const TIntegracao tipo = envio.tipo == FilaEnviosRastreabilidade::kPesoResgate ? TIntegracao::tiPesoResgate
                                                                                   : TIntegracao::tiClassificacaoAbate;
    return cliente->EnviaTextoPreparadoMETODO(tipo, envio.corpo, motivo);
}

void ReenvioRastreabilidade::run()
{
    const QString alias = QStringLiteral("ReenvioRastreabilidade_%1").arg(g_proximaConexao.fetch_add(1));
    std::unique_ptr<db::ThreadConnection> conexao;
    QNetworkAccessManager nam;
    QElapsedTimer desdePurga;
    for (;;) {
        {
            QMutexLocker trava(&m_mutex);
            if (m_parar)
                break;
        }
        try {
            if (!conexao)
                conexao = std::make_unique<db::ThreadConnection>(m_baseOrigem, alias);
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
        if (m_fora && m_desdeFalha.elapsed() < m_pausaMs)
            return m_pausaMs - m_desdeFalha.elapsed();
    }
    const QList<EnvioRastreabilidade> lista =
        FilaEnviosRastreabilidade::pendentes(base, FilaEnviosRastreabilidade::agora(base));
    int livres = atualizaPendentes(lista);
    if (lista.isEmpty())
        return m_ajustes.varreduraMs;

    // A half whose earlier send is claimed elsewhere or still waiting keeps
    // its later ones back: the service hears a half's sends in their order.
    QSet<QString> retidas;
    int restantes = int(lista.size());
    for (const EnvioRastreabilidade &e : lista) {
        {
            QMutexLocker trava(&m_mutex);
            if (m_parar)
                return 0;
        }
        const QString metade = QString::number(e.idRegistroAbate) + e.banda;
        if (retidas.contains(metade))
            continue;
        const QDateTime agora = FilaEnviosRastreabilidade::agora(base);
        if (e.reservado ||
            !FilaEnviosRastreabilidade::reserva(base, e.id, m_estacao, agora, agora.addSecs(m_ajustes.reservaS))) {
            retidas.insert(metade);
            continue;
        }
        QString motivo;
        TFMXEcoTrace::ResultadoEnvio r = TFMXEcoTrace::ResultadoEnvio::SemResposta;
        try {
            r = envia(base, e, nam, &motivo);
        } catch (const std::exception &ex) {
            // The settings or the resource lookup failed: nothing went out.
            motivo = textoDaExcecao(ex);
        }
        switch (r) {
        case TFMXEcoTrace::ResultadoEnvio::Enviado:
            FilaEnviosRastreabilidade::marcaEnviado(base, e.id);
            defineNoAr();
            break;
        case TFMXEcoTrace::ResultadoEnvio::Recusado:
            FilaEnviosRastreabilidade::marcaRecusado(base, e.id, motivo);
            defineNoAr();
            registra(QStringLiteral("send %1 (%2) refused by the service: %3").arg(e.id).arg(e.identificador, motivo));
            break;
        case TFMXEcoTrace::ResultadoEnvio::SemResposta: {
            FilaEnviosRastreabilidade::marcaFalha(base, e.id, motivo);
            defineForaDoAr(motivo);
            QMutexLocker trava(&m_mutex);
            return m_pausaMs;
        }
        }
        atualizaPendentes(--restantes, --livres);
    }
    const QList<EnvioRastreabilidade> resto =
        FilaEnviosRastreabilidade::pendentes(base, FilaEnviosRastreabilidade::agora(base));
    atualizaPendentes(resto);
    return resto.isEmpty() ? m_ajustes.varreduraMs : m_ajustes.pausaInicialMs;
}
