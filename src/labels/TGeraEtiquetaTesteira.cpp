#include "TGeraEtiquetaTesteira.h"

#include "EtiquetaZPL.h"
#include "ImpressaoLayoutExportacao.h"
#include "ParametrosLayout.h"
#include "TFixCriticalSection.h"

#include "db/Database.h"
#include "db/PesagemError.h"
#include "db/Query.h"
#include "framework/MessageService.h"
#include "framework/TF_MensagemPadrao.h"
#include "session/RotinasSessao.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <cmath>
#include <exception>
#include <mutex>

namespace {

std::atomic<int> g_jobsAtivos{0};
std::atomic<quint64> g_proximoJob{1};

QMutex g_esperaMutex;
TGeraEtiquetaTesteira::Espera g_espera;

void espera(std::chrono::milliseconds ms)
{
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

TGeraEtiquetaTesteira::TGeraEtiquetaTesteira() : m_etapas(TEtapasCaixa::atuais())
{
}

TGeraEtiquetaTesteira::~TGeraEtiquetaTesteira() = default;

int TGeraEtiquetaTesteira::jobsAtivos()
{
    return g_jobsAtivos.load();
}

bool TGeraEtiquetaTesteira::aguardaTermino(int timeoutMs)
{
    QDeadlineTimer prazo(timeoutMs);
    while (g_jobsAtivos.load() > 0) {
        if (prazo.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    // Let the jobs that ended free themselves.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

void TGeraEtiquetaTesteira::defineEspera(Espera f)
{
    QMutexLocker lock(&g_esperaMutex);
    g_espera = std::move(f);
}

TGeraEtiquetaTesteira *TGeraEtiquetaTesteira::CriarEtq(const TEtiqueta &etq, bool etqInterna)
{
    auto *job = new TGeraEtiquetaTesteira;
    job->etiqueta = etq;
    if (etqInterna) {
        job->etiqueta.etiquetaInterna = true;
        job->quantidadeEtiquetasInternas = job->etiqueta.qtdEtiquetas;
        job->etiqueta.qtdEtiquetas = 1;
    } else {
        job->etiqueta.Q_ParametrosAdicionais = nullptr;
        job->etiqueta.atualizarQuantidadeEtiquetasInternasImpressas = false;
        job->etiqueta.etiquetaInterna = false;
    }
    job->dataBaseNameThread = job->etiqueta.dataBaseName.trimmed();
    if (job->dataBaseNameThread.isEmpty())
        job->dataBaseNameThread = QStringLiteral("data_base");

    // The job's connection is a new database session: it takes the requester's
    // session company with it.
    try {
        job->m_empresaSessao = EmpresaSessao(job->dataBaseNameThread);
    } catch (...) {
    }

    // The job frees itself; deletion happens on the thread that owns the object
    // once the thread has finished.
    connect(job, &QThread::finished, job, &QObject::deleteLater);
    ++g_jobsAtivos;
    job->start();
    return job;
}

void TGeraEtiquetaTesteira::executaNaUi(const std::function<void()> &passo)
{
    MessageService::runOnUiThread(passo);
}

void TGeraEtiquetaTesteira::MostraMensagem()
{
    MostraMensagemPadrao(mensagemSincronizada.trimmed(), tamanhoFonteMsg, disparaSomErro);
}

void TGeraEtiquetaTesteira::Mensagem(const QString &texto, int tamanhoFonte, bool somErro)
{
    mensagemSincronizada = texto;
    tamanhoFonteMsg = tamanhoFonte;
    disparaSomErro = somErro;
    MostraMensagem();
}

void TGeraEtiquetaTesteira::run()
{
    std::unique_lock<TFixCriticalSection> trava(TFixCriticalSection::travaImpressora(), std::defer_lock);
    if (!etiqueta.usaSpoolImpressora)
        trava.lock();
    try {
        // A connection of its own: statements of this thread never share one with
        // the screen's.
        const QString alias = QStringLiteral("EtiquetaJob_%1").arg(g_proximoJob.fetch_add(1));
        db::ThreadConnection conexaoPropria(dataBaseNameThread, alias);
        m_conexao = conexaoPropria.alias();
        if (!m_empresaSessao.isNull()) {
            db::Query q(m_conexao);
            q.setSql(QStringLiteral("BEGIN OKTRA.PKG_OKTRA.SET_EMPRESA(:empresa); END;"));
            q.paramByName(QStringLiteral("empresa")).setAsFloat(db::variantToDouble(m_empresaSessao));
            q.execSql();
        }
        Execute();
    } catch (const FimJobEtiqueta &) {
    } catch (const PesagemError &e) {
        // A label that silently does not come out is worse at the line than a
        // message: the error ends the job, but the operator learns why.
        try {
            Mensagem(e.message(), 12, true);
        } catch (...) {
        }
    } catch (const std::exception &e) {
        try {
            Mensagem(QString::fromLocal8Bit(e.what()), 12, true);
        } catch (...) {
        }
    } catch (...) {
    }
    liberaListaLoteAbate();
    m_conexao.clear();
    FprocessoTerminado = true;
    if (trava.owns_lock())
        trava.unlock();
    --g_jobsAtivos;
}

void TGeraEtiquetaTesteira::liberaListaLoteAbate()
{
    if (etiqueta.listaLoteAbate) {
        for (auto &item : *etiqueta.listaLoteAbate)
            delete item.second;
        delete etiqueta.listaLoteAbate;
        etiqueta.listaLoteAbate = nullptr;
    }
}

void TGeraEtiquetaTesteira::Execute()
{
    FprocessoTerminado = false;
    etiqueta.iteracaoEtiquetas = 0;

    const int pedidas = etiqueta.qtdEtiquetas;
    executaNaUi([&] {
        if (QStatusBar *barra = etiqueta.BarraStatus.data()) {
            // The status bar is used in simple-text mode: the counters replace
            // whatever it showed.
            barra->clearMessage();
            barra->showMessage(QStringLiteral("Etiquetas : 1 de ") + QString::number(pedidas));
        }
    });
    if (etiqueta.qtdEtiquetas <= 0)
        etiqueta.qtdEtiquetas = 1;
    executaNaUi([&] {
        if (QProgressBar *gauge = etiqueta.BarraProgressao.data()) {
            gauge->setMaximum(etiqueta.qtdEtiquetas);
            gauge->setValue(0);
        }
    });

    for (int i = 0; i < etiqueta.qtdEtiquetas; ++i) {
        if (isInterruptionRequested())
            break;
        ++etiqueta.iteracaoEtiquetas;

        if (etiqueta.numeroCaixa.compare(kIsento, Qt::CaseInsensitive) != 0 &&
            (etiqueta.numeroCaixa.isEmpty() || etiqueta.iteracaoEtiquetas > 1))
            etiqueta.numeroCaixa = GeraNumeroCaixa();

        validouEtq = true;
        if (etiqueta.validaTesteira) {
            m_etapas->ValidaEtiqueta(*this);
            if (etiqueta.etiquetaRetornoMateriaPrima) {
                etiqueta.pesoRetornoMateriaPrima -= etiqueta.pesoLiquido;
                etiqueta.qtdeEtiquetaRetorno -= 1;
                if (!validouEtq)
                    break;
            }
        }
        etiqueta.retornoValidacaoTesteira = validouEtq;

        if (validouEtq && etiqueta.geraLoteEntrada) {
            etiqueta.producao = 1;
            m_etapas->GravaLoteEntrada(*this);
        }
        if (etiqueta.atualizaLoteAbate == 1 && validouEtq && etiqueta.listaLoteAbate)
            m_etapas->GravaLoteAbate(*this);
        if (validouEtq && etiqueta.atualizaPrateleira)
            m_etapas->GravaPrateleira(*this);

        if (validouEtq && etiqueta.imprimeTesteira) {
            if (etiqueta.seta2ViaImpressa)
                m_etapas->GravaSegundaVia(*this);
            bool impresso = ImprimeEtiqueta(false);
            if (impresso)
                impresso = ImprimeEtiqueta(true);
            if (!impresso && etiqueta.seta2ViaImpressa)
                m_etapas->DesfazSegundaVia(*this);
        }

        atualizaTelaRequisitante();

        if (validouEtq && (etiquetaImpressa || !etiqueta.imprimeTesteira))
            confirmaPesagem();
    }
}

void TGeraEtiquetaTesteira::atualizaTelaRequisitante()
{
    bool falhaPallet = false;
    executaNaUi([&] {
        if (QProgressBar *gauge = etiqueta.BarraProgressao.data())
            gauge->setValue(gauge->value() + 1);
        if (QStatusBar *barra = etiqueta.BarraStatus.data())
            barra->showMessage(QStringLiteral("Etiquetas Impressas: ") + QString::number(etiqueta.iteracaoEtiquetas) +
                               QStringLiteral(" de ") + QString::number(etiqueta.qtdEtiquetas));
        for (db::Query *q : {etiqueta.Q_Rastreabilidade, etiqueta.Q_Resumo}) {
            if (!q)
                continue;
            try {
                q->close();
                q->open();
            } catch (...) {
            }
        }
        if (db::Query *q = etiqueta.Q_BuscaPallet) {
            try {
                q->close();
                q->open();
            } catch (...) {
                falhaPallet = true;
            }
        }
        if (db::Query *q = etiqueta.Q_SaldoProducao) {
            try {
                QString produto;
                if (q->isOpen() && !q->isEmpty())
                    produto = q->fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString();
                q->close();
                q->open();
                if (!produto.isEmpty()) {
                    for (q->first(); !q->eof(); q->next())
                        if (q->fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString() == produto)
                            break;
                }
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
    executaNaUi([&] {
        if (QWidget *painel = etiqueta.pnlConfirmaPesagem.data()) {
            painel->setVisible(true);
            painel->repaint();
        }
    });
    espera(std::chrono::milliseconds(800));
    executaNaUi([&] {
        if (QWidget *painel = etiqueta.pnlConfirmaPesagem.data())
            painel->setVisible(false);
    });
}

QString TGeraEtiquetaTesteira::GeraNumeroCaixa()
{
    try {
        const double linha = double(etiqueta.idLinhaProducao);
        try {
            db::Query q(m_conexao);
            q.setSql(QStringLiteral("SELECT codigo_fabrica FROM OKTRA_PCP.LINHA_PRODUCAO "
                                    "WHERE id_linha_producao = :id_linha_producao"));
            q.paramByName(QStringLiteral("id_linha_producao")).setAsFloat(linha);
            q.open();
            if (!q.eof())
                etiqueta.codigoFabricaCodBar = q.field(0).asString();
        } catch (...) {
        }

        const QVariant empresa =
            BuscaDescricao(QStringLiteral("OKTRA_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                           QStringLiteral("ID_LINHA_PRODUCAO"), linha, QString(), m_conexao);
        QString formato;
        double imprimeEmpresa = 0;
        {
            db::Query q(m_conexao);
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
        const double n = ProximoSequencial(QStringLiteral("OKTRA_PCP.SQ_NUMERO_CAIXA"), m_conexao);
        if (formato.isEmpty())
            formato = QStringLiteral("00000000");
        QString numero = FormataNumero(formato, n);
        if (imprimeEmpresa == 1) {
            bool ok = false;
            const double fabrica = etiqueta.codigoFabricaCodBar.trimmed().toDouble(&ok);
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
    double idLayout = etiqueta.idLayoutImpressao;
    if (secundaria) {
        if (std::trunc(etiqueta.idLayoutImpressaoSecundaria) <= 0)
            return true;
        idLayout = etiqueta.idLayoutImpressaoSecundaria;
    }

    LayoutLido layout;
    {
        db::Query q(m_conexao);
        q.setSql(QStringLiteral("SELECT ID_LAYOUT_EXP, DESCRICAO, PREFIXO, EXTENSAO, TIPO, ID_IDIOMA, SQL, ATIVO, "
                                "NVL(NOVO_LAYOUT, 0) NOVO_LAYOUT FROM OKTRA_VEN.LAYOUT_EXP "
                                "WHERE ID_LAYOUT_EXP = :id_layout_exp"));
        q.paramByName(QStringLiteral("id_layout_exp")).setAsFloat(idLayout);
        q.open();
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
    if (layout.novoLayout == 1) {
        try {
            db::Query declarada(m_conexao);
            declarada.setSql(layout.sql);
            QStringList nomes;
            for (const db::Param &p : declarada.params())
                nomes << p.name();
            TParametrosEtiquetaList lista;
            MontaParametrosLayout(*this, nomes, CaminhoLayout::Modelo, lista);
            if (etiqueta.etiquetaInterna && etiqueta.Q_ParametrosAdicionais) {
                // Reading moves the requester's cursor, which its grids and
                // listeners follow: that happens on the user-interface thread.
                db::Query *extras = etiqueta.Q_ParametrosAdicionais;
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
            resultado = ImprimeEtiquetaZPL(lista, etiqueta.portaImpressora, etiqueta.sqlFixaImpressao, QString(),
                                           idLayout, m_conexao);
        } catch (const PesagemError &e) {
            Mensagem(e.message(), 20, true);
            resultado = false;
        }
    } else {
        resultado = ImpressaoLayoutExportacao(*this).imprime(layout, idLayout);
    }
    etiquetaImpressa = resultado;
    return resultado;
}
