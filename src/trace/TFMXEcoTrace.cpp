/*
 * Logs in to the traceability and grading services, sends requests to them over two separate HTTP
 * channels, and records exchanges in the integration log. In the usual attempt, tentativaPadrao
 * gets a token, sets FIntegracao and FServico, and calls ExecutaServico, which leaves the answer
 * in FMSGRetorno for RegistraLogIntegracao. Failures travel as exceptions; tentativas turns them
 * into log entries and runs the attempt again. The steps hand data to one another through members,
 * so their order matters and two exchanges cannot overlap on one client. A database name must be
 * set before a resource is looked up.
 */
#include "trace/TFMXEcoTrace.h"

#include "base/PesagemError.h"
#include "db/Database.h"
#include "db/Query.h"
#include "trace/CanalHttp.h"
#include "trace/ConversaoJSON.h"
#include "trace/JsonTexto.h"
#include "trace/LeituraJSON.h"
#include "trace/RespostasServico.h"
#include "trace/TFMXAutenticacao.h"
#include "trace/TFMXRecursosAPI.h"

#include <QNetworkAccessManager>

namespace {

const QString kNomeAPI = QStringLiteral("ECOTRACE");
const QString kSocketError = QStringLiteral("Socket Error - Servidor não Localizado");
// Starting values for the two channels; setLimiteRastreabilidadeMs and setLimiteClassificacaoMs
// replace a channel to change its limit.
constexpr int kLimiteRastreabilidadeMs = 1000;
constexpr int kLimiteClassificacaoPadraoMs = 15000;

// The failure's own text, or the fixed one for socket-level failures.
QString textoDaFalha(const QString &falha)
{
    // The comparison ignores case: "Socket Error # 10061" and "socket error" both become
    // kSocketError, while a text without those words passes through unchanged.
    return falha.toUpper().contains(QLatin1String("SOCKET ERROR")) ? kSocketError : falha;
}

using RespostasServico::textoDoErro;

// Joins the two parts with exactly one slash between them, however the base was typed in the
// settings: "base// " and "auth/x" give "base/auth/x", and so do "base" and "/auth/x".
QString juntaUrl(const QString &base, const QString &recurso)
{
    QString b = base.trimmed();
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    QString r = recurso;
    if (!r.startsWith(QLatin1Char('/')))
        r.prepend(QLatin1Char('/'));
    return b + r;
}

} // namespace

TFMXEcoTrace::TFMXEcoTrace(const QString &ABaseURL, int APorta, QNetworkAccessManager *nam)
{
    Q_UNUSED(ABaseURL);
    Q_UNUSED(APorta);
    // Without a manager from the caller, the client creates and owns one. m_namProprio is declared
    // before the two channels in the class, so it is destroyed after them and their pointer to it
    // stays valid until they are gone.
    if (!nam) {
        m_namProprio = std::make_unique<QNetworkAccessManager>();
        nam = m_namProprio.get();
    }
    m_nam = nam;
    // The limit is stored on the manager itself, so one passed in by the caller keeps it after
    // this client is destroyed.
    m_nam->setTransferTimeout(kLimiteRastreabilidadeMs);
    QString erroCa;
    const QSslConfiguration tls = CanalHttp::configuracaoTls(&erroCa);
    FRestClient = std::make_unique<CanalHttp>(m_nam, tls, kLimiteRastreabilidadeMs);
    m_canalClassificacao = std::make_unique<CanalHttp>(m_nam, tls, kLimiteClassificacaoPadraoMs);
    // A TLS configuration error does not stop construction. Both channels are told of it, since
    // they share the one configuration read above.
    FRestClient->setErroConfiguracao(erroCa);
    m_canalClassificacao->setErroConfiguracao(erroCa);
}

// Defined here, where CanalHttp and TFMXRecursosAPI are complete types. The header only
// forward-declares them, and a destructor generated there could not delete what the unique_ptr
// members hold.
TFMXEcoTrace::~TFMXEcoTrace() = default;

void TFMXEcoTrace::setDataBaseNameLog(const QString &v)
{
    // An unchanged name keeps the existing lookup, so a new IdApiIntegracao set afterwards does
    // not reach it. An empty name on a fresh client equals the initial value and also returns
    // here, leaving FRecursoAPI null.
    if (v == FDataBaseNameLog)
        return;
    FDataBaseNameLog = v;
    FRecursoAPI = std::make_unique<TFMXRecursosAPI>(v, kNomeAPI, FIdApiIntegracao);
}

// The limit is fixed when a channel is built, so changing it means building another. Headers on
// the old channel are lost, which does no harm because the methods that send set their headers
// again before each request.
void TFMXEcoTrace::setLimiteClassificacaoMs(int ms)
{
    QString erroCa;
    const QSslConfiguration tls = CanalHttp::configuracaoTls(&erroCa);
    m_canalClassificacao = std::make_unique<CanalHttp>(m_nam, tls, ms);
    m_canalClassificacao->setErroConfiguracao(erroCa);
}

void TFMXEcoTrace::setLimiteRastreabilidadeMs(int ms)
{
    QString erroCa;
    const QSslConfiguration tls = CanalHttp::configuracaoTls(&erroCa);
    FRestClient = std::make_unique<CanalHttp>(m_nam, tls, ms);
    FRestClient->setErroConfiguracao(erroCa);
}

TFMXRecursosAPI &TFMXEcoTrace::recursos()
{
    // FRecursoAPI stays null until setDataBaseNameLog receives a non-empty name. Raising here
    // gives the operations a readable error instead of a null dereference.
    if (!FRecursoAPI)
        throw PesagemError(QStringLiteral("Banco de dados da integração ECOTRACE não informado"));
    return *FRecursoAPI;
}

QString TFMXEcoTrace::MontaJSONErro(const QString &AErro)
{
    return QStringLiteral("{\"msg\":\"") + AErro + QStringLiteral("\",") + QStringLiteral("\"success\":false}");
}

QString TFMXEcoTrace::RegistroParaJSON(db::Query *ADataSet, const TMapaJSON &AMapa, const QString &ANotas,
                                       bool AComNotas)
{
    return ConversaoJSON::RegistroParaJSON(ADataSet, AMapa, ANotas, AComNotas);
}

QString TFMXEcoTrace::DataSetParaJSONArray(db::Query *ADataSet, const TMapaJSON &AMapa)
{
    return ConversaoJSON::DataSetParaJSONArray(ADataSet, AMapa);
}

// ---- authentication ------------------------------------------------------------

TFMXEcoTrace::PedidoAutenticacao TFMXEcoTrace::preparaAutenticacao()
{
    // The channel is shared with ExecutaServico, which leaves an x-access-token header on it.
    // Clearing first keeps the previous attempt's token out of the new login.
    FRestClient->limpaCabecalhos();
    FRestClient->adicionaCabecalho("Cache-Control", "no-cache");
    FRestClient->adicionaCabecalho("Content-Type", "application/json");
    // The last argument is 0 here, while the grading login passes FIdApiIntegracao, so the id set
    // by the caller has no influence on this login.
    const TFMXAutenticacao a(FDataBaseNameLog, FCodigoEmpresaAutenticacao, kNomeAPI, 0);
    JsonTexto corpo = JsonTexto::objeto();
    corpo.adiciona(QStringLiteral("cnpj"), JsonTexto::texto(a.CNPJ()));
    corpo.adiciona(QStringLiteral("email"), JsonTexto::texto(a.EMAIL()));
    corpo.adiciona(QStringLiteral("password"), JsonTexto::texto(a.SENHA()));
    // Each traceability login resets the method to POST. An operation that needs GET must
    // therefore set m_metodo after its login, as SolicitaCodigoBarrasEcotraceMETODO does.
    m_metodo = Metodo::Post;
    return {a.BASEURL() + QStringLiteral("/Ecotrace/Autenticacao"), corpo.paraTexto().toUtf8()};
}

// Makes one login request and raises on an HTTP error or a transport failure, leaving repetition
// to the caller's attempt loop. A completed answer with an empty body does not raise: it returns
// an empty token.
QString TFMXEcoTrace::AutenticacaoExceptionEcoTraceMETODO()
{
    QString token;
    const PedidoAutenticacao pedido = preparaAutenticacao();
    const RespostaHttp r = FRestClient->executa("POST", pedido.url, pedido.corpo);
    switch (r.tipo) {
    case RespostaHttp::Tipo::Concluida:
        if (!r.corpo.isEmpty())
            token = LeituraJSON::membroTexto(LeituraJSON::objeto(QString::fromUtf8(r.corpo)), QStringLiteral("token"));
        return token;
    case RespostaHttp::Tipo::ErroHttp: {
        bool achou = false;
        const QString corpoErro = QString::fromUtf8(r.corpo);
        const QString texto = textoDoErro(corpoErro, {"error", "message"}, &achou);
        // A message found in the service's answer is passed on alone. Otherwise the raw body
        // follows a fixed prefix, so the error text is not blank even when the body is.
        throw PesagemError(achou ? texto : QStringLiteral("Autenticação falhou: ") + corpoErro);
    }
    case RespostaHttp::Tipo::Falha: break;
    }
    throw PesagemError(QStringLiteral("Autenticação falhou: ") + textoDaFalha(r.falha));
}

QString TFMXEcoTrace::AutenticacaoEcoTraceMETODO()
{
    const PedidoAutenticacao pedido = preparaAutenticacao();
    QByteArray resposta;
    // The credentials are read once, before the loop, and the same request is repeated. The first
    // completed answer ends the loop, even one with an empty body, which then yields an empty
    // token below.
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        const RespostaHttp r = FRestClient->executa("POST", pedido.url, pedido.corpo);
        if (r.concluida()) {
            resposta = r.corpo;
            break;
        }
        // The failure's own message (for an error status, its status line), not
        // the service's answer.
        const QString erro = textoDaFalha(r.falha);
        RegistraLogIntegracao(
            QStringLiteral("Não foi possível autenticar o serviço. Verifique as credenciais cadastradas. "),
            QStringLiteral("{\"msg\": \"%1\", \"success\": false}").arg(erro));
    }
    if (resposta.isEmpty())
        return {};
    // The answer is read after the loop, so one that cannot be parsed does not lead to another
    // login attempt.
    return LeituraJSON::membroTexto(LeituraJSON::objeto(QString::fromUtf8(resposta)), QStringLiteral("token"));
}

// Logs in on the grading channel, which has its own time limit, and leaves m_metodo alone. Unlike
// the traceability login it accepts status 200 and nothing else; other statuses raise with their
// code in the text.
QString TFMXEcoTrace::AutenticacaoExceptionEcoTraceMETODO_IA()
{
    const TFMXAutenticacao a(FDataBaseNameLog, FCodigoEmpresaAutenticacao, kNomeAPI, FIdApiIntegracao);
    JsonTexto corpo = JsonTexto::objeto();
    corpo.adiciona(QStringLiteral("email"), JsonTexto::texto(a.EMAIL()));
    corpo.adiciona(QStringLiteral("password"), JsonTexto::texto(a.SENHA()));
    m_canalClassificacao->limpaCabecalhos();
    m_canalClassificacao->adicionaCabecalho("Content-Type", "application/json");
    const RespostaHttp r = m_canalClassificacao->executa(
        "POST", juntaUrl(a.BASEURL(), QStringLiteral("/auth/get-token")), corpo.paraTexto().toUtf8());
    if (r.tipo == RespostaHttp::Tipo::Falha)
        throw PesagemError(r.falha);
    if (r.status == 200)
        return LeituraJSON::membroTexto(LeituraJSON::objeto(QString::fromUtf8(r.corpo)), QStringLiteral("token"));
    const QString corpoErro = QString::fromUtf8(r.corpo);
    // Checked before the JSON is read, because an empty body has no "message" member to take.
    if (corpoErro.isEmpty())
        throw PesagemError(
            QStringLiteral("Autenticação falhou. Código: %1 Mensagem:  Erro desconhecido").arg(r.status));
    // The answer's "message": an answer without it raises the reader's error.
    throw PesagemError(QStringLiteral("Autenticação falhou. Código: %1 Mensagem: %2")
                           .arg(r.status)
                           .arg(LeituraJSON::membroTexto(LeituraJSON::objeto(corpoErro), QStringLiteral("message"))));
}

// ---- sending ---------------------------------------------------------------------

bool TFMXEcoTrace::ExecutaServico(const QString &token, const QString &texto)
{
    FRestClient->limpaCabecalhos();
    FRestClient->adicionaCabecalho("Cache-Control", "no-cache");
    FRestClient->adicionaCabecalho("Content-type", "application/json");
    FRestClient->adicionaCabecalho("x-access-token", token.toUtf8());
    // Set before the request is sent, so a failure from here on counts as one of the operation and
    // not of the login. EnviaTextoPreparadoMETODO depends on that distinction.
    m_pedidoSaiu = true;
    m_falha = Falha::Nenhuma;
    // The same text travels as the query string of a GET or as the UTF-8 body of a POST.
    const RespostaHttp r = m_metodo == Metodo::Get ? FRestClient->executa("GET", FServico + QLatin1Char('?') + texto)
                                                   : FRestClient->executa("POST", FServico, texto.toUtf8());
    if (r.concluida()) {
        FMSGRetorno = QString::fromUtf8(r.corpo);
        return true;
    }
    const QString erro = r.tipo == RespostaHttp::Tipo::ErroHttp
                             ? textoDoErro(QString::fromUtf8(r.corpo), {"error", "message", "code"})
                             : textoDaFalha(r.falha);
    // The kind of failure is kept in m_falha because the exception below carries text alone. For
    // example, 404 becomes Recusa, 429 and 503 become Temporaria, and a failure without an HTTP
    // answer becomes SemResposta.
    if (r.tipo != RespostaHttp::Tipo::ErroHttp)
        m_falha = Falha::SemResposta;
    else if (r.status >= 400 && r.status < 500 && r.status != 408 && r.status != 429)
        m_falha = Falha::Recusa; // 408 (time-out) and 429 (too many requests) pass
    else
        m_falha = Falha::Temporaria;
    // Relies on FIntegracao having been set before this call; otherwise the slaughter-scale
    // operation would lose its own wording.
    if (FIntegracao == TIntegracao::tiEscalaAbate)
        throw PesagemError(QStringLiteral("Não foi possível fechar a Escala de Abate porque houve falha na "
                                          "comunicação! Por favor, contacte o Setor de TI!\r") +
                           erro);
    throw PesagemError(erro);
}

// Counterpart of ExecutaServico for the grading service: a GET with a bearer token on
// m_canalClassificacao. It reads the settings again for the base URL and does not update
// m_pedidoSaiu or m_falha, so those say nothing about a grading request.
bool TFMXEcoTrace::ExecutaServicoREST(const QString &token, const QString &consulta)
{
    const TFMXAutenticacao a(FDataBaseNameLog, FCodigoEmpresaAutenticacao, kNomeAPI, FIdApiIntegracao);
    m_canalClassificacao->limpaCabecalhos();
    m_canalClassificacao->adicionaCabecalho("Authorization", "Bearer " + token.toUtf8());
    const RespostaHttp r =
        m_canalClassificacao->executa("GET", juntaUrl(a.BASEURL(), FServico + QLatin1Char('?') + consulta));
    if (r.tipo == RespostaHttp::Tipo::Falha)
        throw PesagemError(r.falha);
    if (r.status == 200) {
        FMSGRetorno = QString::fromUtf8(r.corpo);
        return true;
    }
    const QString corpoErro = QString::fromUtf8(r.corpo);
    if (corpoErro.isEmpty())
        throw PesagemError(QStringLiteral("O Serviço (%1) falhou. Código: %2 Mensagem: Erro desconhecido")
                               .arg(FServico)
                               .arg(r.status));
    // The answer's "message": an answer without it raises the reader's error.
    throw PesagemError(QStringLiteral("O Serviço (%1) falhou. Código: %2 Mensagem: %3")
                           .arg(FServico)
                           .arg(r.status)
                           .arg(LeituraJSON::membroTexto(LeituraJSON::objeto(corpoErro), QStringLiteral("message"))));
}

// ---- log ---------------------------------------------------------------------------

void TFMXEcoTrace::RegistraLogIntegracao(const QString &envio, const QString &retorno)
{
    // Without an answer text or a database name there is nothing to record or nowhere to record
    // it, so the call ends quietly.
    if (retorno.trimmed().isEmpty() || FDataBaseNameLog.isEmpty())
        return;
    // Reading the answer is inside the try as well, so a retorno that cannot be interpreted costs
    // the log entry and not the operation.
    try {
        const RespostasServico::RetornoLog lido = RespostasServico::retornoLog(retorno);
        QString mensagem = lido.mensagem;
        const QString &jsonRetorno = lido.jsonRetorno;
        const QString &situacao = lido.situacao;
        QString identificador = FIdentificador;
        if (FIntegracao == TIntegracao::tiCodigoDeBarra) {
            // The parts carry their own labels and leading spaces. Sequence 12, side 1 and lot 7
            // give "Sequência: 12 Banda: 1 Lote: 7". MontaParametrosCodigoBarras must have run for
            // the current record first.
            identificador = FSeqCodBarras + FBandaCodBarras + FLoteCodBarras;
            if (situacao == QLatin1String("Executada"))
                mensagem = QStringLiteral("Código Solicitado com Sucesso");
        }
        // The id comes from the resource lookup, so an operation should look up its resource
        // before it logs. It is 0 when no lookup object exists, and the same value fills both
        // id_integracao_recurso and chave.
        const qint64 idRecurso = FRecursoAPI ? FRecursoAPI->ULTIMOIDINTEGRACAO() : 0;

        // The entry commits on its own, as the ERP's log procedure does: a
        // transaction of the caller's (a half accepted and waiting for its
        // weight) neither holds it back nor takes the database's write lock
        // for it.
        db::Database::runAutonomous(FDataBaseNameLog, [&](const QString &base) {
            db::Query q(base);
            q.setSql(QStringLiteral("BEGIN oktra_mat.pkg_integracao_log.inserir_log_ecotrace(:id_integracao_recurso, "
                                    ":datahora, :identificador, :chave, :situacao, :json_envio, :json_retorno, "
                                    ":mensagem_retorno); END;"));
            q.paramByName(QStringLiteral("id_integracao_recurso")).setAsInteger(idRecurso);
            q.paramByName(QStringLiteral("datahora"))
                .setAsString(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy  HH:mm:ss")));
            q.paramByName(QStringLiteral("identificador")).setAsString(identificador);
            q.paramByName(QStringLiteral("chave")).setAsInteger(idRecurso);
            q.paramByName(QStringLiteral("situacao")).setAsString(situacao);
            q.paramByName(QStringLiteral("json_envio")).setAsString(envio);
            q.paramByName(QStringLiteral("json_retorno")).setAsString(jsonRetorno);
            q.paramByName(QStringLiteral("mensagem_retorno")).setAsString(mensagem);
            q.execSql();
        });
    } catch (...) {
        // The log never disturbs the exchange it records.
    }
}

// ---- attempts ------------------------------------------------------------------------

bool TFMXEcoTrace::tentativas(const QString &envio, const std::function<void()> &tentativa, QString *ultimoErro)
{
    // Runs the attempt until one returns without an exception, with no pause between runs. An
    // attempt has to be safe to start again from its beginning, login included. Exceptions not
    // derived from std::exception pass through to the caller.
    for (int i = 0; i < 3; ++i) {
        QString erro;
        try {
            tentativa();
            return true;
        } catch (const PesagemError &e) {
            erro = e.message();
        } catch (const std::exception &e) {
            erro = QString::fromUtf8(e.what());
        }
        RegistraLogIntegracao(envio, MontaJSONErro(erro));
        // Overwritten at each failure, so after three failures it holds the third text. It may
        // also be filled when a later attempt succeeds; the return value decides.
        if (ultimoErro)
            *ultimoErro = erro;
    }
    return false;
}

// The resource comes as a function so that it is looked up afresh in each attempt. The envio text
// is fixed beforehand, so repeated attempts send identical content.
void TFMXEcoTrace::tentativaPadrao(TIntegracao tipo, const std::function<QString()> &recurso, const QString &envio)
{
    const QString token = AutenticacaoExceptionEcoTraceMETODO();
    // Kind and address must be in place before ExecutaServico, which reads FServico as the address
    // and FIntegracao to choose the error wording.
    FIntegracao = tipo;
    FServico = recurso();
    ExecutaServico(token, envio);
    // Reached after a successful request; a failed one raises past this line and is logged by
    // tentativas. Logging swallows its own errors, so it cannot cause a request the service
    // accepted to be sent again.
    RegistraLogIntegracao(envio, FMSGRetorno);
}
