/*
 * Runs each label request as a thread of its own. CriarEtq copies the request, registers the job
 * in a process-wide list and starts it; run takes the printer lock unless the request is spooled,
 * connects, passes the cancellation gate and calls Execute. For each label Execute settles the box
 * number, checks, records, prints, refreshes the requester's screen and pauses for confirmation.
 * The steps share m_estado, and FimJobEtiqueta ends a job quietly from any depth. One mutex guards
 * the job list and the flags that decide between cancelling and printing; the count of active jobs
 * is a separate atomic.
 */
#include "TGeraEtiquetaTesteira.h"

#include "EtiquetaZPL.h"
#include "ImpressaoLayoutExportacao.h"
#include "ParametrosLayout.h"
#include "TFixCriticalSection.h"

#include "base/AvisoOperador.h"
#include "db/Database.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "session/RotinasSessao.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <cmath>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// Raised before the thread starts and lowered as the last act of run, so a job still showing its
// final error counts as active.
std::atomic<int> g_jobsAtivos{0};
// Only ever grows, so no two jobs of the process share a connection alias: EtiquetaJob_1, then
// EtiquetaJob_2.
std::atomic<quint64> g_proximoJob{1};

// The jobs that run, for the cancellation of a half's labels.
QMutex g_jobsMutex;
QList<TGeraEtiquetaTesteira *> g_jobs;

bool daBanda(const std::optional<std::pair<double, int>> &meia, const QVariant &idCarcacaPesagem, int banda)
{
    // A job without a half never matches. Both keys went through variantToDouble, so they are
    // compared as plain doubles, without a tolerance.
    return meia && meia->second == banda && meia->first == db::variantToDouble(idCarcacaPesagem);
}

QMutex g_esperaMutex;
TGeraEtiquetaTesteira::Espera g_espera;

void espera(std::chrono::milliseconds ms)
{
    // The function is copied under the lock and called outside it, so one job's wait holds up
    // neither defineEspera nor another job's wait.
    TGeraEtiquetaTesteira::Espera f;
    {
        QMutexLocker lock(&g_esperaMutex);
        f = g_espera;
    }
    if (f)
        f(ms);
    else
        QThread::msleep(ulong(ms.count()));
}

const QString kIsento = QStringLiteral("ISENTO");

} // namespace

TFixCriticalSection &TFixCriticalSection::travaImpressora()
{
    // Created with the module and never destroyed: a job may still be ending while
    // the process shuts down.
    static auto *trava = new TFixCriticalSection;
    return *trava;
}

// The steps are fetched once per job: a later instala affects new jobs, not this one.
TGeraEtiquetaTesteira::TGeraEtiquetaTesteira() : m_etapas(TEtapasCaixa::atuais())
{
}

TGeraEtiquetaTesteira::~TGeraEtiquetaTesteira() = default;

int TGeraEtiquetaTesteira::jobsAtivos()
{
    return g_jobsAtivos.load();
}

bool TGeraEtiquetaTesteira::aguardaTermino(int timeoutMs, QEventLoop::ProcessEventsFlags eventos)
{
    // The deadline is looked at between rounds, so an event handler that runs long can overrun it.
    // A timeout of -1 never expires.
    QDeadlineTimer prazo(timeoutMs);
    while (g_jobsAtivos.load() > 0) {
        if (prazo.hasExpired())
            return false;
        // The jobs block until this thread has run their interface steps, so merely sleeping here
        // would stall them until the time ran out. The 1 ms sleep below keeps the loop from
        // spinning when no event is pending.
        QCoreApplication::processEvents(eventos, 20);
        QThread::msleep(1);
    }
    // Let the jobs that ended free themselves.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

// Counts from the list, which a job leaves before it shows its final error: a job that only waits
// for the operator's answer is not counted here, though jobsAtivos still includes it.
int TGeraEtiquetaTesteira::etiquetasDaBanda(const QVariant &idCarcacaPesagem, int banda)
{
    QMutexLocker lock(&g_jobsMutex);
    int n = 0;
    for (const TGeraEtiquetaTesteira *job : std::as_const(g_jobs))
        if (daBanda(job->m_meiaCarcaca, idCarcacaPesagem, banda))
            ++n;
    return n;
}

int TGeraEtiquetaTesteira::cancelaEtiquetasDaBanda(const QVariant &idCarcacaPesagem, int banda)
{
    QMutexLocker lock(&g_jobsMutex);
    int imprimindo = 0;
    for (TGeraEtiquetaTesteira *job : std::as_const(g_jobs)) {
        if (!daBanda(job->m_meiaCarcaca, idCarcacaPesagem, banda))
            continue;
        // A job past comecaImpressao can no longer be stopped and is only counted; the others get
        // the flag and end at their next check. With three jobs of the half, one printing and two
        // waiting for the printer, this marks two and returns 1.
        if (job->m_imprimindo)
            ++imprimindo;
        else
            job->m_cancelado = true;
    }
    return imprimindo;
}

bool TGeraEtiquetaTesteira::comecaImpressao()
{
    // Test and mark happen under one lock, so a cancellation falls either wholly before them, and
    // the job ends, or wholly after, and the job is counted as printing.
    QMutexLocker lock(&g_jobsMutex);
    if (m_cancelado)
        return false;
    m_imprimindo = true;
    return true;
}

bool TGeraEtiquetaTesteira::cancelado() const
{
    QMutexLocker lock(&g_jobsMutex);
    return m_cancelado;
}

void TGeraEtiquetaTesteira::defineEspera(Espera f)
{
    QMutexLocker lock(&g_esperaMutex);
    g_espera = std::move(f);
}

TGeraEtiquetaTesteira *TGeraEtiquetaTesteira::CriarEtq(const TEtiqueta &etq, bool etqInterna)
{
    auto *job = new TGeraEtiquetaTesteira;
    // Pointers are copied as they are. The lot list passes to the job with this copy:
    // liberaListaLoteAbate deletes it, so the requester must not free or reuse it.
    job->m_estado.etiqueta = etq;
    if (etqInterna) {
        job->m_estado.etiqueta.etiquetaInterna = true;
        // Five internal labels become one pass of the loop: quantidadeEtiquetasInternas keeps the
        // 5 for the layout's parameters and qtdEtiquetas drops to 1.
        job->m_estado.quantidadeEtiquetasInternas = job->m_estado.etiqueta.qtdEtiquetas;
        job->m_estado.etiqueta.qtdEtiquetas = 1;
    } else {
        // An ordinary label drops the internal-label inputs, even when a reused record still
        // carries them.
        job->m_estado.etiqueta.Q_ParametrosAdicionais = nullptr;
        job->m_estado.etiqueta.atualizarQuantidadeEtiquetasInternasImpressas = false;
        job->m_estado.etiqueta.etiquetaInterna = false;
    }
    job->m_estado.dataBaseNameThread = job->m_estado.etiqueta.dataBaseName.trimmed();
    if (job->m_estado.dataBaseNameThread.isEmpty())
        job->m_estado.dataBaseNameThread = QStringLiteral("data_base");

    // The job's connection is a new database session: it takes the requester's
    // session company with it.
    try {
        // Read here, on the calling thread and from the requester's connection. On failure the
        // value stays null and run leaves the new session's company unset.
        job->m_empresaSessao = EmpresaSessao(job->m_estado.dataBaseNameThread);
    } catch (...) {
    }

    // The job frees itself; deletion happens on the thread that owns the object
    // once the thread has finished.
    connect(job, &QThread::finished, job, &QObject::deleteLater);
    // The half the label is of, fixed now: the job's own copy of the request
    // changes as it runs.
    if (!etq.idCarcacaPesagem.isNull())
        job->m_meiaCarcaca = std::make_pair(db::variantToDouble(etq.idCarcacaPesagem), int(etq.banda));
    // Count and list are updated before start, so a wait or a cancellation made right after this
    // call already finds the job.
    ++g_jobsAtivos;
    {
        QMutexLocker lock(&g_jobsMutex);
        g_jobs.append(job);
    }
    job->start();
    // Deletion is posted to the calling thread, so the pointer holds at least until that thread
    // next handles its events.
    return job;
}

void TGeraEtiquetaTesteira::executaNaUi(const std::function<void()> &passo)
{
    ExecutaNaInterface(passo);
}

void TGeraEtiquetaTesteira::MostraMensagem()
{
    MostraMensagemOperador(m_estado.mensagemSincronizada.trimmed(), m_estado.tamanhoFonteMsg, m_estado.disparaSomErro);
}

void TGeraEtiquetaTesteira::Mensagem(const QString &texto, int tamanhoFonte, bool somErro)
{
    m_estado.mensagemSincronizada = texto;
    m_estado.tamanhoFonteMsg = tamanhoFonte;
    m_estado.disparaSomErro = somErro;
    MostraMensagem();
}

TContextoCaixa TGeraEtiquetaTesteira::contextoCaixa()
{
    // The request, the flag and the box record are references into m_estado, but the connection
    // name is a copy: build the context only after run has set m_estado.conexao, and do not keep
    // it beyond the job.
    return TContextoCaixa{m_estado.etiqueta, m_estado.validouEtq, m_estado.caixa, m_estado.conexao,
                          [this](const QString &texto, int fonte, bool som) { Mensagem(texto, fonte, som); }};
}

void TGeraEtiquetaTesteira::run()
{
    std::unique_lock<TFixCriticalSection> trava(TFixCriticalSection::travaImpressora(), std::defer_lock);
    QString erroFinal;
    if (!m_estado.etiqueta.usaSpoolImpressora) {
        // Leaving the loop by cancellation means the lock is not held, which the first test in the
        // try block turns into the end of the job. A spooled job skips the wait and learns of a
        // cancellation at comecaImpressao.
        while (!trava.try_lock_for(std::chrono::milliseconds(50)))
            if (cancelado())
                break;
    }
    try {
        // Cancelled while it waited for the printer, or before: nothing printed.
        if (!m_estado.etiqueta.usaSpoolImpressora && !trava.owns_lock())
            throw FimJobEtiqueta();
        // A connection of its own: statements of this thread never share one with
        // the screen's.
        const QString alias = QStringLiteral("EtiquetaJob_%1").arg(g_proximoJob.fetch_add(1));
        // Lives only inside the try block, so it is destroyed before the printer lock is released
        // and before a final message waits for the operator.
        db::ThreadConnection conexaoPropria(m_estado.dataBaseNameThread, alias);
        m_estado.conexao = conexaoPropria.alias();
        // Placed after connecting, which can take time, and before the first statement of the
        // label: a cancellation up to this point leaves nothing printed or recorded.
        if (!comecaImpressao())
            throw FimJobEtiqueta();
        // Has to come before Execute, so that the label's statements run in a session that already
        // has the requester's company.
        if (!m_empresaSessao.isNull()) {
            db::Query q(m_estado.conexao);
            q.setSql(QStringLiteral("BEGIN OKTRA.PKG_OKTRA.SET_EMPRESA(:empresa); END;"));
            q.paramByName(QStringLiteral("empresa")).setAsFloat(db::variantToDouble(m_empresaSessao));
            q.execSql();
        }
        // FimJobEtiqueta leaves erroFinal empty, so no second message appears: ImprimeEtiqueta
        // shows its own before throwing it, and a cancelled job has nothing to tell.
        Execute();
    } catch (const FimJobEtiqueta &) {
    } catch (const PesagemError &e) {
        // A label that silently does not come out is worse at the line than a
        // message: the error ends the job, but the operator learns why.
        erroFinal = e.message();
    } catch (const std::exception &e) {
        erroFinal = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    // Outside the try block, so the lots are freed however the job ended, cancellation included.
    liberaListaLoteAbate();
    // The alias belonged to conexaoPropria, which is gone by now.
    m_estado.conexao.clear();
    FprocessoTerminado = true;
    if (trava.owns_lock())
        trava.unlock();
    {
        // From here a reversal no longer finds the job among those of its half.
        QMutexLocker lock(&g_jobsMutex);
        g_jobs.removeAll(this);
        m_imprimindo = false;
    }
    // The box waits for the operator: the printer is free by then, so the
    // other jobs print meanwhile, and a reversal does not wait for it.
    if (!erroFinal.isEmpty()) {
        try {
            Mensagem(erroFinal, 12, true);
        } catch (...) {
        }
    }
    // Comes after the message, so aguardaTermino also waits for the operator to answer it.
    --g_jobsAtivos;
}

void TGeraEtiquetaTesteira::liberaListaLoteAbate()
{
    if (m_estado.etiqueta.listaLoteAbate) {
        // The map holds raw pointers, so each lot is deleted before the list. Clearing the pointer
        // makes a second call do nothing.
        for (auto &item : *m_estado.etiqueta.listaLoteAbate)
            delete item.second;
        delete m_estado.etiqueta.listaLoteAbate;
        m_estado.etiqueta.listaLoteAbate = nullptr;
    }
}

void TGeraEtiquetaTesteira::Execute()
{
    TContextoCaixa ctx = contextoCaixa();
    FprocessoTerminado = false;
    m_estado.etiqueta.iteracaoEtiquetas = 0;

    const int pedidas = m_estado.etiqueta.qtdEtiquetas;
    executaNaUi([&] {
        if (QStatusBar *barra = m_estado.etiqueta.BarraStatus.data()) {
            // The status bar is used in simple-text mode: the counters replace
            // whatever it showed.
            barra->clearMessage();
            barra->showMessage(QStringLiteral("Etiquetas : 1 de ") + QString::number(pedidas));
        }
    });
    // A request for zero or fewer labels still makes one. The correction precedes the gauge's
    // set-up, so its maximum equals the planned number of passes.
    if (m_estado.etiqueta.qtdEtiquetas <= 0)
        m_estado.etiqueta.qtdEtiquetas = 1;
    executaNaUi([&] {
        if (QProgressBar *gauge = m_estado.etiqueta.BarraProgressao.data()) {
            gauge->setMaximum(m_estado.etiqueta.qtdEtiquetas);
            gauge->setValue(0);
        }
    });

    for (int i = 0; i < m_estado.etiqueta.qtdEtiquetas; ++i) {
        // Looked at between labels only: a label already begun runs through its steps.
        if (isInterruptionRequested())
            break;
        ++m_estado.etiqueta.iteracaoEtiquetas;

        // An exempt box keeps its text. Otherwise the requester's number serves the first label
        // and each later one draws a new number: with a number given and three labels, passes 2
        // and 3 generate theirs; with none given, pass 1 does too.
        if (m_estado.etiqueta.numeroCaixa.compare(kIsento, Qt::CaseInsensitive) != 0 &&
            (m_estado.etiqueta.numeroCaixa.isEmpty() || m_estado.etiqueta.iteracaoEtiquetas > 1))
            m_estado.etiqueta.numeroCaixa = GeraNumeroCaixa();

        // Set anew for each label, so one failed check does not carry over to the next.
        // ValidaEtiqueta clears it through the reference in ctx.
        m_estado.validouEtq = true;
        if (m_estado.etiqueta.validaTesteira) {
            m_etapas->ValidaEtiqueta(ctx);
            // This label comes off what is left to return: a weight of 50 with a net weight of 20
            // leaves 30, and a count of 2 leaves 1. For these labels a failed check ends the loop;
            // for others it only skips this label's records and printing.
            if (m_estado.etiqueta.etiquetaRetornoMateriaPrima) {
                m_estado.etiqueta.pesoRetornoMateriaPrima -= m_estado.etiqueta.pesoLiquido;
                m_estado.etiqueta.qtdeEtiquetaRetorno -= 1;
                if (!m_estado.validouEtq)
                    break;
            }
        }
        m_estado.etiqueta.retornoValidacaoTesteira = m_estado.validouEtq;

        if (m_estado.validouEtq && m_estado.etiqueta.geraLoteEntrada) {
            m_estado.etiqueta.producao = 1;
            m_etapas->GravaLoteEntrada(ctx);
        }
        // The flag alone is not enough: without a list there are no lots to record.
        if (m_estado.etiqueta.atualizaLoteAbate == 1 && m_estado.validouEtq && m_estado.etiqueta.listaLoteAbate)
            m_etapas->GravaLoteAbate(ctx);
        if (m_estado.validouEtq && m_estado.etiqueta.atualizaPrateleira)
            m_etapas->GravaPrateleira(ctx);

        if (m_estado.validouEtq && m_estado.etiqueta.imprimeTesteira) {
            // The second copy is recorded before printing and undone below when either call
            // returns false. The secondary layout is tried only once the primary printed, and
            // counts as printed when the request has none.
            if (m_estado.etiqueta.seta2ViaImpressa)
                m_etapas->GravaSegundaVia(ctx);
            bool impresso = ImprimeEtiqueta(false);
            if (impresso)
                impresso = ImprimeEtiqueta(true);
            if (!impresso && m_estado.etiqueta.seta2ViaImpressa)
                m_etapas->DesfazSegundaVia(ctx);
        }

        atualizaTelaRequisitante();

        // A request that does not print is confirmed on the check alone; one that prints needs its
        // last layout to have come out.
        if (m_estado.validouEtq && (m_estado.etiquetaImpressa || !m_estado.etiqueta.imprimeTesteira))
            confirmaPesagem();
    }
}

void TGeraEtiquetaTesteira::atualizaTelaRequisitante()
{
    // Only noted during the refresh and reported after it, so the message does not interrupt the
    // interface step halfway.
    bool falhaPallet = false;
    executaNaUi([&] {
        if (QProgressBar *gauge = m_estado.etiqueta.BarraProgressao.data())
            gauge->setValue(gauge->value() + 1);
        if (QStatusBar *barra = m_estado.etiqueta.BarraStatus.data())
            barra->showMessage(QStringLiteral("Etiquetas Impressas: ") +
                               QString::number(m_estado.etiqueta.iteracaoEtiquetas) + QStringLiteral(" de ") +
                               QString::number(m_estado.etiqueta.qtdEtiquetas));
        // Closing and reopening reruns the queries, so the requester's screen shows the new
        // records. A failure here is passed over: the label's own work is done, and an outdated
        // grid is no reason to end the job.
        for (db::Query *q : {m_estado.etiqueta.Q_Rastreabilidade, m_estado.etiqueta.Q_Resumo}) {
            if (!q)
                continue;
            try {
                q->close();
                q->open();
            } catch (...) {
            }
        }
        if (db::Query *q = m_estado.etiqueta.Q_BuscaPallet) {
            try {
                q->close();
                q->open();
            } catch (...) {
                falhaPallet = true;
            }
        }
        if (db::Query *q = m_estado.etiqueta.Q_SaldoProducao) {
            try {
                QString produto;
                // Reopening loses the cursor, so the current product is remembered and searched
                // for from the first row. Without a match the walk stops at the end of the
                // dataset.
                if (q->isOpen() && !q->isEmpty())
                    produto = q->fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString();
                q->close();
                q->open();
                if (!produto.isEmpty()) {
                    for (q->first(); !q->eof(); q->next())
                        if (q->fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString() == produto)
                            break;
                }
                // An empty result is left closed; the next refresh then finds the dataset not open
                // and looks for no product.
                if (q->isEmpty())
                    q->close();
            } catch (...) {
            }
        }
    });
    if (falhaPallet)
        Mensagem(QStringLiteral("Problemas com a impressão da Etiqueta Pallet!"), 20, true);
}

void TGeraEtiquetaTesteira::confirmaPesagem()
{
    // Showing and hiding are separate interface steps with the pause between them on the job's
    // thread, so the screen stays responsive. The panel is looked up again in the second step
    // because it may be destroyed meanwhile; repaint draws it at once instead of at the next paint
    // event.
    executaNaUi([&] {
        if (QWidget *painel = m_estado.etiqueta.pnlConfirmaPesagem.data()) {
            painel->setVisible(true);
            painel->repaint();
        }
    });
    // With the default wait, ten confirmed labels add 8 seconds, and a job that prints to a port
    // holds the printer lock throughout.
    espera(std::chrono::milliseconds(800));
    executaNaUi([&] {
        if (QWidget *painel = m_estado.etiqueta.pnlConfirmaPesagem.data())
            painel->setVisible(false);
    });
}

QString TGeraEtiquetaTesteira::GeraNumeroCaixa()
{
    try {
        const double linha = double(m_estado.etiqueta.idLinhaProducao);
        // A failure here leaves codigoFabricaCodBar as it was and does not stop the numbering,
        // because the code is needed only when the company's format asks for the suffix.
        try {
            db::Query q(m_estado.conexao);
            q.setSql(QStringLiteral("SELECT codigo_fabrica FROM OKTRA_PCP.LINHA_PRODUCAO "
                                    "WHERE id_linha_producao = :id_linha_producao"));
            q.paramByName(QStringLiteral("id_linha_producao")).setAsFloat(linha);
            q.open();
            if (!q.eof())
                m_estado.etiqueta.codigoFabricaCodBar = q.field(0).asString();
        } catch (...) {
        }

        // The format is looked up for the company that owns the production line, not for the
        // session's company.
        const QVariant empresa =
            BuscaDescricao(QStringLiteral("OKTRA_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                           QStringLiteral("ID_LINHA_PRODUCAO"), linha, QString(), m_estado.conexao);
        QString formato;
        double imprimeEmpresa = 0;
        {
            db::Query q(m_estado.conexao);
            q.setSql(QStringLiteral("SELECT p.*, e.sif, p.imprime_empresa FROM oktra_pcp.parametro_numero_etiqueta p "
                                    "INNER JOIN oktra_fis.empresa e ON e.codigo_empresa = p.codigo_empresa "
                                    "WHERE p.codigo_empresa = :codigo_empresa"));
            q.paramByName(QStringLiteral("codigo_empresa")).setAsFloat(db::variantToDouble(empresa));
            q.open();
            if (!q.eof()) {
                formato = q.fieldByName(QStringLiteral("formato_numero_caixa")).asString();
                imprimeEmpresa = q.fieldByName(QStringLiteral("imprime_empresa")).asFloat();
            }
        }
        const double n = ProximoSequencial(QStringLiteral("OKTRA_PCP.SQ_NUMERO_CAIXA"), m_estado.conexao);
        // Covers both a company without a row and a row without a format; without a row no suffix
        // is added either.
        if (formato.isEmpty())
            formato = QStringLiteral("00000000");
        QString numero = FormataNumero(formato, n);
        if (imprimeEmpresa == 1) {
            bool ok = false;
            const double fabrica = m_estado.etiqueta.codigoFabricaCodBar.trimmed().toDouble(&ok);
            // A factory code that is not a number, an empty one included, gives no box number at
            // all, although the sequence value has already been drawn.
            if (!ok)
                return {};
            numero += FormataNumero(QStringLiteral("000"), fabrica);
        }
        return numero;
    } catch (...) {
        return {};
    }
}

bool TGeraEtiquetaTesteira::ImprimeEtiqueta(bool secundaria)
{
    double idLayout = m_estado.etiqueta.idLayoutImpressao;
    if (secundaria) {
        // Only the whole part of the id counts, so 0.7 means no secondary layout, just as 0 does.
        // Returning true lets Execute take the label as printed, and etiquetaImpressa keeps the
        // primary's result.
        if (std::trunc(m_estado.etiqueta.idLayoutImpressaoSecundaria) <= 0)
            return true;
        idLayout = m_estado.etiqueta.idLayoutImpressaoSecundaria;
    }

    LayoutLido layout;
    {
        db::Query q(m_estado.conexao);
        q.setSql(QStringLiteral("SELECT ID_LAYOUT_EXP, DESCRICAO, PREFIXO, EXTENSAO, TIPO, ID_IDIOMA, SQL, ATIVO, "
                                "NVL(NOVO_LAYOUT, 0) NOVO_LAYOUT FROM OKTRA_VEN.LAYOUT_EXP "
                                "WHERE ID_LAYOUT_EXP = :id_layout_exp"));
        q.paramByName(QStringLiteral("id_layout_exp")).setAsFloat(idLayout);
        q.open();
        // A missing layout ends the whole job rather than this label, since the following labels
        // would ask for the same one.
        if (q.eof()) {
            Mensagem(QStringLiteral("Verifique a existência do Layout Informado(") + TextoId(idLayout) +
                         QStringLiteral(")!"),
                     20, true);
            throw FimJobEtiqueta();
        }
        layout.id = q.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).asFloat();
        layout.descricao = q.fieldByName(QStringLiteral("DESCRICAO")).asString();
        layout.sql = q.fieldByName(QStringLiteral("SQL")).asString();
        layout.ativo = q.fieldByName(QStringLiteral("ATIVO")).value();
        layout.novoLayout = q.fieldByName(QStringLiteral("NOVO_LAYOUT")).asFloat();
    }

    bool resultado = false;
    // Only a NOVO_LAYOUT of 1 takes the ZPL path; any other value, and null, which the query turns
    // into 0, goes to the export layouts.
    if (layout.novoLayout == 1) {
        try {
            // Not opened here: it serves to list the parameter names the layout's SQL declares,
            // for which MontaParametrosLayout then fills the list.
            db::Query declarada(m_estado.conexao);
            declarada.setSql(layout.sql);
            QStringList nomes;
            for (const db::Param &p : declarada.params())
                nomes << p.name();
            TParametrosEtiquetaList lista;
            MontaParametrosLayout(m_estado.etiqueta, m_estado.conexao, m_estado.quantidadeEtiquetasInternas, nomes,
                                  CaminhoLayout::Modelo, lista);
            if (m_estado.etiqueta.etiquetaInterna && m_estado.etiqueta.Q_ParametrosAdicionais) {
                // Reading moves the requester's cursor, which its grids and
                // listeners follow: that happens on the user-interface thread.
                db::Query *extras = m_estado.etiqueta.Q_ParametrosAdicionais;
                // Carries an exception from the interface thread back to the job's, where it is
                // rethrown so that the handler below can deal with it.
                std::exception_ptr erro;
                executaNaUi([&] {
                    try {
                        for (extras->first(); !extras->eof(); extras->next())
                            lista.Add(extras->fieldByName(QStringLiteral("parametro")).asString(),
                                      TParametrosEtiqueta::ftString,
                                      extras->fieldByName(QStringLiteral("valor")).value());
                    } catch (...) {
                        erro = std::current_exception();
                    }
                });
                if (erro)
                    std::rethrow_exception(erro);
            }
            resultado = ImprimeEtiquetaZPL(lista, m_estado.etiqueta.portaImpressora, m_estado.etiqueta.sqlFixaImpressao,
                                           QString(), idLayout, m_estado.conexao);
        } catch (const PesagemError &e) {
            // Costs this label only: the operator is told, the method returns false and the loop
            // goes on. Exceptions of other kinds leave the method and end the job in run.
            Mensagem(e.message(), 20, true);
            resultado = false;
        }
    } else {
        TContextoCaixa ctx = contextoCaixa();
        resultado = ImpressaoLayoutExportacao(ctx, *m_etapas).imprime(layout, idLayout);
    }
    m_estado.etiquetaImpressa = resultado;
    return resultado;
}
