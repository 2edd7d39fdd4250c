#include "EnvioRastreabilidadeDIF.h"

#include "DIFStatements.h"
#include "PesagemDIFView.h"
#include "base/PesagemError.h"
#include "devices/LogEstacao.h"
#include "session/RotinasSessao.h"
#include "trace/ClienteRastreabilidade.h"
#include "trace/ConversaoJSON.h"
#include "trace/MapasJSON.h"
#include "trace/ReenvioRastreabilidade.h"

#include <QCoreApplication>
#include <atomic>
#include <utility>

namespace {

std::atomic<int> g_proximaEstacao{1};

QString texto(db::Query &q, const char *coluna)
{
    return q.fieldByName(dif::col(coluna)).asString();
}

QString mensagemDe(const std::exception &e)
{
    if (const auto *p = dynamic_cast<const PesagemError *>(&e))
        return p->message();
    return QString::fromUtf8(e.what());
}

} // namespace

EnvioRastreabilidadeDIF::EnvioRastreabilidadeDIF(Pesagem &pesagem) : m_s(pesagem)
{
}

EnvioRastreabilidadeDIF::~EnvioRastreabilidadeDIF() = default;

void EnvioRastreabilidadeDIF::iniciaReenvio()
{
    if (m_reenvio)
        return;
    DIFStatements &st = m_s.statements();
    const QString base = st.database();
    try {
        if (!st.abreTestaMetodo() && FilaEnviosRastreabilidade::contaPendentes(base) == 0)
            return;
    } catch (const std::exception &e) {
        // A database without the outbox (its install script not run): the
        // screen opens, and the station log says why nothing is resent.
        LogEstacao::registra(QStringLiteral("traceability sends: outbox not read (%1)").arg(mensagemDe(e)));
        return;
    }
    // The claim mark names this running module: a station that starts again
    // waits for the claims of the one that died to run out.
    const QString estacao = QStringLiteral("%1#%2#%3")
                                .arg(NomeTerminal())
                                .arg(QCoreApplication::applicationPid())
                                .arg(g_proximaEstacao.fetch_add(1));
    m_reenvio = std::make_unique<ReenvioRastreabilidade>(base, estacao.left(100),
                                                         ReenvioRastreabilidade::ajustesDaInstalacao());
    m_reenvio->setRegistro([](const QString &linha) { LogEstacao::registra(linha); });
    // Delivered on the screen's thread, and never after the resender is gone.
    // The operator counts halves: a half's sends are one.
    QObject::connect(m_reenvio.get(), &ReenvioRastreabilidade::pendentesMudaram, m_reenvio.get(), [this, base](int n) {
        try {
            m_s.view().mostraEnviosPendentes(n > 0 ? FilaEnviosRastreabilidade::contaBandasPendentes(base) : 0);
        } catch (const std::exception &) {
            m_s.view().mostraEnviosPendentes(n);
        }
    });
    m_reenvio->start();
}

void EnvioRastreabilidadeDIF::removePendentesDaBanda(const QString &base, double idRegistroAbate, const QString &banda)
{
    FilaEnviosRastreabilidade::removeDaBanda(base, qint64(idRegistroAbate), banda);
}

void EnvioRastreabilidadeDIF::EnviaClassificacaoEcoTrace(const QString &banda, double idRegistro, double idLote)
{
    DIFStatements &st = m_s.statements();
    db::Query &ds = st.Q_EnviaClassificacaoAbate;
    auto recorda = [&](int nrBanda) {
        st.abreEnviaClassificacaoAbate(nrBanda, m_s.terminalDIF(), double(qint64(idLote)), double(qint64(idRegistro)));
        ds.first();
        QString identificador;
        if (!ds.isEmpty())
            identificador = QStringLiteral("Lote %1 - Sequêncial %2 - Banda %3")
                                .arg(texto(ds, "nr_lote_abate"), texto(ds, "nr_sequencial"), texto(ds, "nr_banda"));
        // One request per record, from the current one to the last.
        for (; !ds.eof(); ds.next()) {
            EnvioRastreabilidade e;
            e.tipo = FilaEnviosRastreabilidade::kClassificacao;
            e.identificador = identificador;
            e.corpo = ConversaoJSON::RegistroParaJSON(&ds, MapasJSON::MapaClassificacaoAbate());
            m_registrados.append(e);
        }
    };
    recorda(1);
    if (banda == QLatin1String("B") || banda == QLatin1String("AB"))
        recorda(2);
}

void EnvioRastreabilidadeDIF::EnviaPesoResgateEcoTrace(double idRegistro, double idLote)
{
    DIFStatements &st = m_s.statements();
    db::Query &pcg = st.Q_ParametroCompraGado;
    const bool modoFinal =
        pcg.isOpen() && !pcg.isEmpty() && pcg.fieldByName(QStringLiteral("MODO_CLASSIFICACAO_FINAL")).asFloat() == 2;
    if (!modoFinal || !m_s.terminalDIF())
        return;
    db::Query &ds = st.Q_EnviaPesoResgate;
    st.abreEnviaPesoResgate(idLote, idRegistro);
    ds.first();
    EnvioRastreabilidade e;
    e.tipo = FilaEnviosRastreabilidade::kPesoResgate;
    if (!ds.isEmpty())
        e.identificador = QStringLiteral("Lote %1 - Banda 1 e 2 - Sequência %2")
                              .arg(texto(ds, "NUMERO_LOTE"), texto(ds, "SEQUENCIA"));
    e.corpo = ConversaoJSON::RegistroParaJSON(&ds, MapasJSON::MapaPesoResgate());
    m_registrados.append(e);
}

void EnvioRastreabilidadeDIF::registraEnvios(const QString &banda, double idRegistroAbate, double idLoteAbate)
{
    m_registrados.clear();
    m_erroAdiado.clear();
    DIFStatements &st = m_s.statements();
    if (!st.abreTestaMetodo())
        return;
    iniciaReenvio();
    m_direto = !m_reenvio || m_reenvio->enviaDireto();

    // A request text that cannot be made (a column that does not convert)
    // does not undo the weighing: it is reported after the commit, as a send
    // that fails.
    try {
        EnviaClassificacaoEcoTrace(banda, idRegistroAbate, idLoteAbate);
        EnviaPesoResgateEcoTrace(idRegistroAbate, idLoteAbate);
    } catch (const DbError &) {
        m_registrados.clear();
        throw;
    } catch (const std::exception &e) {
        m_erroAdiado = mensagemDe(e);
    }

    const QString base = st.database();
    QString estacao;
    QDateTime reservaAte;
    if (m_direto && m_reenvio && !m_registrados.isEmpty()) {
        // Claimed for this station at once: the resenders leave them alone
        // while the screen sends them.
        estacao = m_reenvio->estacao();
        reservaAte = FilaEnviosRastreabilidade::agora(base).addSecs(m_reenvio->ajustes().reservaS);
    }
    for (EnvioRastreabilidade &e : m_registrados) {
        e.codigoEmpresa = m_s.codigoEmpresa();
        e.idRegistroAbate = qint64(idRegistroAbate);
        e.idLoteAbate = qint64(idLoteAbate);
        e.banda = banda.left(1);
        e.nomeTerminal = NomeTerminal();
        e.id = FilaEnviosRastreabilidade::registra(base, e, estacao, reservaAte);
    }
}

void EnvioRastreabilidadeDIF::enviaRegistrados()
{
    const QList<EnvioRastreabilidade> envios = std::exchange(m_registrados, {});
    const QString adiado = std::exchange(m_erroAdiado, {});
    if (!envios.isEmpty()) {
        if (m_direto)
            envia(envios);
        else if (m_reenvio)
            m_reenvio->deixados(int(envios.size()));
    }
    if (!adiado.isEmpty())
        throw PesagemError(adiado);
}

void EnvioRastreabilidadeDIF::envia(const QList<EnvioRastreabilidade> &envios)
{
    const QString base = m_s.statements().database();
    QString recusa;
    qsizetype i = 0;
    // The sends not made here go to the resender, unclaimed (from the first
    // one not known to have reached the service).
    qsizetype naoFeito = 0;
    bool deixados = false;
    auto deixaOResto = [&](qsizetype desde) {
        if (std::exchange(deixados, true))
            return;
        for (qsizetype j = desde; j < envios.size(); ++j)
            FilaEnviosRastreabilidade::libera(base, envios[j].id);
        if (m_reenvio)
            m_reenvio->deixados(int(envios.size() - naoFeito));
    };
    try {
        for (; i < envios.size(); ++i) {
            const EnvioRastreabilidade &e = envios[i];
            QString motivo;
            naoFeito = i;
            const auto r = ReenvioRastreabilidade::envia(base, e, m_nam, &motivo);
            // A send that reached the service keeps its claim should its row
            // fail to be marked: not sent again before the claim runs out.
            naoFeito = r == TFMXEcoTrace::ResultadoEnvio::SemResposta ? i : i + 1;
            if (r == TFMXEcoTrace::ResultadoEnvio::SemResposta) {
                // The service is down: this send and the ones after it wait
                // for the resender, in their order.
                FilaEnviosRastreabilidade::marcaFalha(base, e.id, motivo);
                if (m_reenvio)
                    m_reenvio->semResposta(motivo);
                deixaOResto(i + 1);
                break;
            }
            if (r == TFMXEcoTrace::ResultadoEnvio::Recusado) {
                FilaEnviosRastreabilidade::marcaRecusado(base, e.id, motivo);
                if (recusa.isEmpty())
                    recusa = motivo;
            } else {
                FilaEnviosRastreabilidade::marcaEnviado(base, e.id);
            }
            if (m_reenvio)
                m_reenvio->respondeu();
        }
    } catch (...) {
        // Settings that fail (a port that is not a number, no resource):
        // nothing went out; the sends stay pending and the error takes the
        // registration's error path.
        try {
            deixaOResto(naoFeito);
        } catch (...) {
        }
        throw;
    }
    if (!recusa.isEmpty())
        throw PesagemError(recusa);
}
