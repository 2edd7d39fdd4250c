#pragma once

#include "trace/TDeDadosParaJSON.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class CanalHttp;
class TFMXRecursosAPI;
class FonteRegistros;
namespace db {
class Query;
}

// Kinds of exchange with the traceability service; the log keys on them.
enum class TIntegracao {
    tiCorrelacionamento,
    tiClassificacaoAbate,
    tiCodigoDeBarra,
    tiPesoResgate,
    tiEscalaAbate,
    tiCancelaPeso,
    tiCancelaPesoMorto,
    tiAtualizaPeso,
    tiConsultaSequencialIA,
};

// The client of the outside traceability (EcoTrace) and carcass-grading service.
// A caller makes one client per operation, sets IdApiIntegracao (grading only),
// CodigoEmpresaAutenticacao, DataBaseNameLog and Identificador in this order,
// calls one operation and frees it.
//
// Calls are synchronous for the caller. Every attempt authenticates again and
// uses its token for exactly one request; up to three attempts are made and
// every exchange is written to the ERP's integration log. Neither the password
// nor a token ever reaches the log, the statement trace or an error text.
class TFMXEcoTrace
{
public:
    // ABaseURL and APorta are accepted for the callers' sake and not used: the
    // settings are read again at every authentication. A network manager may be
    // given (it must live on the caller's thread); otherwise the client has one.
    TFMXEcoTrace(const QString &ABaseURL, int APorta, QNetworkAccessManager *nam = nullptr);
    ~TFMXEcoTrace();
    TFMXEcoTrace(const TFMXEcoTrace &) = delete;
    TFMXEcoTrace &operator=(const TFMXEcoTrace &) = delete;

    int IdApiIntegracao() const { return FIdApiIntegracao; }
    void setIdApiIntegracao(int v) { FIdApiIntegracao = v; }
    int CodigoEmpresaAutenticacao() const { return FCodigoEmpresaAutenticacao; }
    void setCodigoEmpresaAutenticacao(int v) { FCodigoEmpresaAutenticacao = v; }
    const QString &DataBaseNameLog() const { return FDataBaseNameLog; }
    // A new database name rebuilds the resource lookup for it, with the current
    // IdApiIntegracao (so the id is set first).
    void setDataBaseNameLog(const QString &v);
    const QString &Identificador() const { return FIdentificador; }
    void setIdentificador(const QString &v) { FIdentificador = v; }
    const QString &MSGRetorno() const { return FMSGRetorno; }
    TIntegracao Integracao() const { return FIntegracao; }

    // How long the grading channel waits for data.
    void setLimiteClassificacaoMs(int ms);
    // How long the traceability channel waits for data: 1000 ms, the service's
    // contract; changed only where the exchange is not the service (tests).
    void setLimiteRastreabilidadeMs(int ms);

    // Tokens of the traceability service: the raising form, and the quiet one
    // that tries three times, logs each failure and gives an empty token.
    QString AutenticacaoExceptionEcoTraceMETODO();
    QString AutenticacaoEcoTraceMETODO();
    // Token of the grading service (settings row IdApiIntegracao).
    QString AutenticacaoExceptionEcoTraceMETODO_IA();

    // The nine operations.
    bool EnviaCorrelacionamentoAbateEcotraceMETODO(db::Query *ADataSet);
    bool EnviaClassificaoAbateEcotraceMETODO(db::Query *ADataSet);
    bool SolicitaCodigoBarrasEcotraceMETODO(db::Query *ADataSet);
    bool AtualizaPesoResgateEcotraceMETODO(db::Query *ADataSet);
    bool AtualizaPesoEcotraceMETODO(db::Query *ADataSet);
    bool EscalaAbateEcotraceMETODO(db::Query *ADataSet, db::Query *ANotaFiscalDS);
    bool CancelaPesoEcotraceMETODO(db::Query *ADataSet);
    bool CancelaPesoMortoEcotraceMETODO();
    bool ConsultaSequencialMETODO_IA(const QDateTime &ADataAbate, const QString &ASequencia, int ABanda,
                                     QString &ARetorno);

    // How a request text prepared earlier fared (the registration's sends kept
    // in the outbox): taken by the service; refused by it (an error answer 4xx
    // to the operation itself, but 408 and 429: sending the same text again
    // would be refused again); sent without an answer (a time-out or a dropped
    // connection after the request went out, a server error 5xx, 408, 429: the
    // service may have taken it, worth sending again later, not at once); or
    // not delivered at all (no connection, TLS, a failed login, a login
    // answered without a token: the service never saw it).
    enum class ResultadoEnvio { Enviado, Recusado, SemResposta, NaoEntregue };
    // Sends a request text prepared earlier for the carcass classification
    // (tiClassificacaoAbate) or the rescue weights (tiPesoResgate), with the
    // operation's usual resource lookup and log rows, in up to tentativasMax
    // attempts; an attempt whose request went out and found no answer ends
    // them (the service may have taken it: the next try is the outbox's).
    // motivo gets the last failure's text, feitas the attempts made. A
    // missing resource raises, as in the operations.
    ResultadoEnvio EnviaTextoPreparadoMETODO(TIntegracao tipo, const QString &envio, QString *motivo = nullptr,
                                             int tentativasMax = 3, int *feitas = nullptr);

    // Record and dataset to JSON through a mapping list.
    static QString RegistroParaJSON(db::Query *ADataSet, const TMapaJSON &AMapa, const QString &ANotas = {},
                                    bool AComNotas = false);
    static QString DataSetParaJSONArray(db::Query *ADataSet, const TMapaJSON &AMapa);
    // The error envelope written to the log for a failed attempt.
    static QString MontaJSONErro(const QString &AErro);

private:
    enum class Metodo { Get, Post };

    TFMXRecursosAPI &recursos();
    // The request both forms of the traceability token send: the channel's
    // headers set, the company's credentials read and put in the body.
    struct PedidoAutenticacao {
        QString url;
        QByteArray corpo;
    };
    PedidoAutenticacao preparaAutenticacao();
    bool ExecutaServico(const QString &token, const QString &texto);
    bool ExecutaServicoREST(const QString &token, const QString &consulta);
    void RegistraLogIntegracao(const QString &envio, const QString &retorno);
    QString MontaParametrosCodigoBarras(const QString &json);
    // The query text of a barcode request; the three identification parts when asked.
    static QString consultaCodigoBarras(const QString &json, QString *seq = nullptr, QString *lote = nullptr,
                                        QString *lado = nullptr);
    void GravaCodigoBarras(const QString &retorno, qint64 idCarcacaPesagem);
    // Up to three attempts of one request text; each failure is logged with the
    // text and the error envelope. The last error text is kept in ultimoErro.
    bool tentativas(const QString &envio, const std::function<void()> &tentativa, QString *ultimoErro = nullptr);
    // The usual attempt: token, kind, resource, request, log.
    void tentativaPadrao(TIntegracao tipo, const std::function<QString()> &recurso, const QString &envio);
    bool atualizacao(db::Query *ds, TIntegracao tipo, const TMapaJSON &mapa, const std::function<QString()> &recurso,
                     const QString &nomeMetodo);

    QString FSeqCodBarras;
    QString FLoteCodBarras;
    QString FBandaCodBarras;
    QString FIdentificador;
    QString FMSGRetorno;
    QString FServico;
    QString FDataBaseNameLog;
    std::unique_ptr<TFMXRecursosAPI> FRecursoAPI;
    int FCodigoEmpresaAutenticacao = 0;
    int FIdApiIntegracao = 0;
    TIntegracao FIntegracao = TIntegracao::tiCorrelacionamento;

    QNetworkAccessManager *m_nam = nullptr;
    std::unique_ptr<QNetworkAccessManager> m_namProprio;
    std::unique_ptr<CanalHttp> FRestClient;          // traceability channel
    std::unique_ptr<CanalHttp> m_canalClassificacao; // grading channel
    Metodo m_metodo = Metodo::Post;
    // What the last request on the traceability channel met: whether it went
    // out (the login before it answered), and how it failed.
    enum class Falha { Nenhuma, Recusa, Temporaria, SemResposta };
    bool m_pedidoSaiu = false;
    Falha m_falha = Falha::Nenhuma;
};
