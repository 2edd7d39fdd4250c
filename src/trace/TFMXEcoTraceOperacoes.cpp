// The nine operations of the traceability client.
#include "trace/TFMXEcoTrace.h"

#include "base/PesagemError.h"
#include "db/Query.h"
#include "trace/ConversaoJSON.h"
#include "trace/LeituraJSON.h"
#include "trace/MapasJSON.h"
#include "trace/TFMXRecursosAPI.h"
#include "trace/TFMXUtils.h"

#include <QDate>
#include <algorithm>

namespace {

// Prefers the message() of a PesagemError, which is already a QString, and falls back to what()
// read as UTF-8 for other exceptions.
QString textoDoErro(const std::exception &e)
{
    if (const auto *p = dynamic_cast<const PesagemError *>(&e))
        return p->message();
    return QString::fromUtf8(e.what());
}

} // namespace

// Sends the current record in one request. Trouble while preparing the JSON is logged and returns
// false, whereas a request that fails three times raises, so a caller must handle both.
bool TFMXEcoTrace::EnviaCorrelacionamentoAbateEcotraceMETODO(db::Query *ADataSet)
{
    const QString problema = QStringLiteral("Problema com a geração do JSON em EnviaCorrelacionamentoAbateMETODO");
    QString envio;
    try {
        // The lookup sits inside the try, so a missing resource is logged and returns false here
        // instead of reaching the caller. It also comes before the JSON is built, which lets the
        // failure entries below refer to this resource.
        recursos().EnviaCorrelacionamentoAbate();
        m_metodo = Metodo::Post;
        envio = ConversaoJSON::RegistroParaJSON(ADataSet, MapasJSON::MapaCorrelacionamento());
    } catch (const std::exception &e) {
        RegistraLogIntegracao(problema, QStringLiteral("{\"msg\":\"") + textoDoErro(e) + QStringLiteral("\",") +
                                            QStringLiteral("\"success\":\"false\"}"));
        return false;
    }
    if (envio.isEmpty()) {
        RegistraLogIntegracao(problema, QStringLiteral("{\"msg\":\"Não foi possível gerar o JSON em "
                                                       "EnviaCorrelacionamentoAbateMETODO.\",\"success\":\"false\"}"));
        return false;
    }
    QString ultimoErro;
    const bool ok = tentativas(
        envio,
        [&] {
            tentativaPadrao(
                TIntegracao::tiCorrelacionamento, [this] { return recursos().EnviaCorrelacionamentoAbate(); }, envio);
        },
        &ultimoErro);
    // This operation alone hands its last failure to the caller.
    if (!ok)
        throw PesagemError(ultimoErro);
    return true;
}

// Sends one request per record, from the dataset's current position to its end; it does not
// rewind, so the caller positions the dataset. The result is true once a single record was
// accepted. With three records where the second fails throughout, there are 1 + 3 + 1 = 5 attempts
// and the result is still true.
bool TFMXEcoTrace::EnviaClassificaoAbateEcotraceMETODO(db::Query *ADataSet)
{
    recursos().EnviaClassificacaoAbate();
    m_metodo = Metodo::Post;
    if (!ADataSet)
        return false;
    bool algum = false;
    while (!ADataSet->eof()) {
        // Built outside tentativas: an exception from the conversion is not repeated or logged
        // here but ends the walk and reaches the caller.
        const QString envio = ConversaoJSON::RegistroParaJSON(ADataSet, MapasJSON::MapaClassificacaoAbate());
        if (tentativas(envio, [&] {
                tentativaPadrao(
                    TIntegracao::tiClassificacaoAbate, [this] { return recursos().EnviaClassificacaoAbate(); }, envio);
            }))
            algum = true;
        ADataSet->next();
    }
    return algum;
}

// Takes the query values back out of the record's JSON, in a fixed order. With date "2024-05-31",
// sequence "12", lot "7" and a null side the result is
// "in_dt_abate=2024-05-31&in_nr_sequencial=12&in_nr_lote_abate=7&in_nr_lado=null".
QString TFMXEcoTrace::consultaCodigoBarras(const QString &json, QString *seq, QString *lote, QString *lado)
{
    const QJsonObject o = LeituraJSON::objeto(json);
    auto valor = [&](const char *nome) {
        // A member that is present but null is sent as the word null. A missing member is
        // undefined, not null, in Qt's JSON classes, so it goes on to membroTexto.
        const QJsonValue v = o.value(QLatin1String(nome));
        return v.isNull() ? QStringLiteral("null") : LeituraJSON::membroTexto(o, QLatin1String(nome));
    };
    const QString data = valor("in_dt_abate");
    const QString s = valor("in_nr_sequencial");
    const QString l = valor("in_nr_lote_abate");
    const QString b = valor("in_nr_lado");
    if (seq)
        *seq = s;
    if (lote)
        *lote = l;
    if (lado)
        *lado = b;
    return QStringLiteral("in_dt_abate=") + data + QStringLiteral("&in_nr_sequencial=") + s +
           QStringLiteral("&in_nr_lote_abate=") + l + QStringLiteral("&in_nr_lado=") + b;
}

// Fills the three labelled parts that RegistraLogIntegracao joins into the identifier of a barcode
// entry. It must run before anything is logged for a record, or the entry would name the previous
// one.
QString TFMXEcoTrace::MontaParametrosCodigoBarras(const QString &json)
{
    QString seq, lote, lado;
    const QString consulta = consultaCodigoBarras(json, &seq, &lote, &lado);
    FSeqCodBarras = QStringLiteral("Sequência: ") + seq;
    FLoteCodBarras = QStringLiteral(" Lote: ") + lote;
    FBandaCodBarras = QStringLiteral(" Banda: ") + lado;
    return consulta;
}

// Stores the issued barcode for the given weighing. Errors are left to reach the attempt loop in
// SolicitaCodigoBarrasEcotraceMETODO, which logs them; without a database name nothing is stored
// and nothing is raised.
void TFMXEcoTrace::GravaCodigoBarras(const QString &retorno, qint64 idCarcacaPesagem)
{
    if (FDataBaseNameLog.isEmpty())
        return;
    const QJsonObject externo = LeituraJSON::objeto(retorno);
    // The answer is nested: "msg" of the outer object is itself JSON text holding the barcode
    // record, hence the second parse.
    const QJsonObject reg = LeituraJSON::objeto(LeituraJSON::membroTexto(externo, QStringLiteral("msg")));
    auto membro = [&](const char *nome) { return LeituraJSON::membroTexto(reg, QLatin1String(nome)); };

    // The date part of the service's date-time ("2024-05-31T00:00:00.000Z",
    // also "2024-05-31 00:00:00"), its characters rearranged to dd/mm/yyyy.
    // The barcode is issued by now: an unusual form must not fail the attempt,
    // or the next one would have another barcode issued.
    const QString dtAbate = membro("dt_abate");
    // The value is cut at "T" if there is one. The form with a space keeps its time part, which
    // does not matter because the positions taken below lie within the first ten characters.
    const QString parteData = dtAbate.section(QLatin1Char('T'), 0, 0);
    const QString comBarras = QString(parteData).replace(QLatin1Char('-'), QLatin1Char('/'));
    // "2024/05/31" gives mid(8,2) = "31", mid(5,2) = "05" and mid(0,4) = "2024", so "31/05/2024".
    // mid() past the end returns an empty string instead of failing, so an empty date becomes
    // "//".
    const QString dataAbate =
        comBarras.mid(8, 2) + QLatin1Char('/') + comBarras.mid(5, 2) + QLatin1Char('/') + comBarras.mid(0, 4);

    const QString codigo = membro("cod_barra");
    const QString sequencial = membro("nr_sequencial");
    const QString lote = membro("nr_lote_abate");
    const QString tipoSelo = membro("tipo_selo");
    const QString pesoVivo = membro("pesoVivo");
    // The one member treated as optional: when the answer lacks it, the weight is stored as "0".
    const QString pesoCarcaca =
        reg.contains(QLatin1String("pesoCarcaca")) ? membro("pesoCarcaca") : QStringLiteral("0");
    const QString pesoPagadoria = membro("pesoPagadoria");
    const QString lado = membro("nr_lado");

    db::Query q(FDataBaseNameLog);
    q.setSql(QStringList{
        QStringLiteral("BEGIN"),
        QStringLiteral("  INSERT INTO OKTRA_PEC.CARCACA_PESAGEM_ECOTRACE"),
        QStringLiteral("    (ID_CARCACA_PESAGEM, CODIGO_BARRA, DATA_ABATE, SEQUENCIAL, NUMERO_LOTE_ABATE,"),
        QStringLiteral("     TIPO_SELO, PESO_VIVO, PESO_CARCACA, PESO_PAGADORIA, NUMERO_LADO)"),
        QStringLiteral("  VALUES"),
        QStringLiteral("    (:ID_CARCACA_PESAGEM, :CODIGO_BARRA, :DATA_ABATE, :SEQUENCIAL, :NUMERO_LOTE_ABATE,"),
        QStringLiteral("     :TIPO_SELO, :PESO_VIVO, :PESO_CARCACA, :PESO_PAGADORIA, :NUMERO_LADO);"),
        QStringLiteral("END;"),
    });
    // The weighing id is bound as an integer. The service's values, weights and date included, are
    // bound as text, which leaves any conversion to the database.
    q.paramByName(QStringLiteral("ID_CARCACA_PESAGEM")).setAsInteger(idCarcacaPesagem);
    q.paramByName(QStringLiteral("CODIGO_BARRA")).setAsString(codigo);
    q.paramByName(QStringLiteral("DATA_ABATE")).setAsString(dataAbate);
    q.paramByName(QStringLiteral("SEQUENCIAL")).setAsString(sequencial);
    q.paramByName(QStringLiteral("NUMERO_LOTE_ABATE")).setAsString(lote);
    q.paramByName(QStringLiteral("TIPO_SELO")).setAsString(tipoSelo);
    q.paramByName(QStringLiteral("PESO_VIVO")).setAsString(pesoVivo);
    q.paramByName(QStringLiteral("PESO_CARCACA")).setAsString(pesoCarcaca);
    q.paramByName(QStringLiteral("PESO_PAGADORIA")).setAsString(pesoPagadoria);
    q.paramByName(QStringLiteral("NUMERO_LADO")).setAsString(lado);
    q.execSql();
}

// Walks the whole dataset and, for each record, requests a barcode, stores it and logs it as one
// attempt. The inner catch deals with a failed attempt, the outer one with a failure that ends the
// walk. Both log instead of raising, so a caller sees just the result: true means that at least
// one barcode was obtained, not that every record has one.
bool TFMXEcoTrace::SolicitaCodigoBarrasEcotraceMETODO(db::Query *ADataSet)
{
    if (!ADataSet)
        return false;
    bool algum = false;
    try {
        // Rewinds first, so the caller's position in the dataset does not matter here.
        ADataSet->first();
        while (!ADataSet->eof()) {
            const QString json = ConversaoJSON::RegistroParaJSON(ADataSet, MapasJSON::MapaCodigoBarras());
            // What a failed attempt logs when no answer arrived (a record whose
            // JSON has no query members stops the walk here).
            const QString consulta = consultaCodigoBarras(json);
            // A record without its weighing id could not be stored: it stops the
            // walk before any barcode is issued for it.
            const qint64 id = ADataSet->fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).asInteger();
            // Declared outside the try so that the catch can read it, and cleared at the start of
            // each attempt so that a failure before the answer logs the query and not an earlier
            // attempt's answer.
            QString enviado;
            for (int tentativa = 0; tentativa < 3; ++tentativa) {
                enviado.clear();
                try {
                    // The record's identification, kind and resource first: a
                    // failed login is logged as this record's, with this
                    // operation's resource.
                    MontaParametrosCodigoBarras(json);
                    FIntegracao = TIntegracao::tiCodigoDeBarra;
                    FServico = recursos().SolicitaCodigoBarras();
                    const QString token = AutenticacaoExceptionEcoTraceMETODO();
                    // Must stay after the login, because preparaAutenticacao sets the method to
                    // POST. Moved above it, the barcode request would go out as a POST.
                    m_metodo = Metodo::Get;
                    ExecutaServico(token, consulta);
                    // Kept before the answer is stored. If storing fails, the log entry then
                    // carries the service's answer with the barcode it issued, instead of just the
                    // query.
                    enviado = FMSGRetorno;
                    GravaCodigoBarras(FMSGRetorno, id);
                    RegistraLogIntegracao(consulta, FMSGRetorno);
                    // Set after request and storage have both succeeded; the break then prevents a
                    // second barcode request for the same record.
                    algum = true;
                    break;
                } catch (const std::exception &e) {
                    RegistraLogIntegracao(enviado.isEmpty() ? consulta : enviado, MontaJSONErro(textoDoErro(e)));
                }
            }
            // Also reached after three failed attempts, so one record's failure does not hold up
            // those after it.
            ADataSet->next();
        }
    } catch (const std::exception &e) {
        RegistraLogIntegracao(
            QStringLiteral("Ocorreu uma exceção na rotina de \"SolicitaCodigoBarrasEcotraceMETODO\". "),
            MontaJSONErro(textoDoErro(e)));
    }
    return algum;
}

// Shared path of the two weight updates. It sends the dataset's current record alone, without
// moving the dataset, and returns whether one of the attempts succeeded.
bool TFMXEcoTrace::atualizacao(db::Query *ds, TIntegracao tipo, const TMapaJSON &mapa,
                               const std::function<QString()> &recurso, const QString &nomeMetodo)
{
    // The result is discarded on purpose: the call makes a missing resource raise to the caller at
    // once, instead of being caught and repeated three times inside tentativas.
    recurso();
    if (!ds) {
        RegistraLogIntegracao(QStringLiteral("Problema com a geração do JSON em ") + nomeMetodo,
                              QStringLiteral("{\"msg\":\"Não foi possível gerar o JSON em ") + nomeMetodo +
                                  QStringLiteral(".\",\"success\":false}"));
        return false;
    }
    const QString envio = ConversaoJSON::RegistroParaJSON(ds, mapa);
    return tentativas(envio, [&] { tentativaPadrao(tipo, recurso, envio); });
}

bool TFMXEcoTrace::AtualizaPesoResgateEcotraceMETODO(db::Query *ADataSet)
{
    return atualizacao(
        ADataSet, TIntegracao::tiPesoResgate, MapasJSON::MapaPesoResgate(),
        [this] { return recursos().AtualizaPesoResgate(); }, QStringLiteral("AtualizaPesoResgateMETODO"));
}

// Differs from the rescue weight in kind, mapping and resource alone. Neither sets m_metodo, since
// the login in each attempt sets it to POST.
bool TFMXEcoTrace::AtualizaPesoEcotraceMETODO(db::Query *ADataSet)
{
    return atualizacao(
        ADataSet, TIntegracao::tiAtualizaPeso, MapasJSON::MapaAtualizaPeso(),
        [this] { return recursos().AtualizaPeso(); }, QStringLiteral("AtualizaPesoMETODO"));
}

bool TFMXEcoTrace::CancelaPesoEcotraceMETODO(db::Query *ADataSet)
{
    recursos().CancelaPeso();
    m_metodo = Metodo::Post;
    // A missing dataset raises here, where most other operations return false, so a cancellation
    // without data is not mistaken for one the service turned down.
    if (!ADataSet)
        throw PesagemError(QStringLiteral("CancelaPesoEcotraceMETODO: conjunto de dados não informado"));
    // Moves to the last record and cancels that one; earlier records in the dataset are not sent.
    ADataSet->last();
    const QString envio = ConversaoJSON::RegistroParaJSON(ADataSet, MapasJSON::MapaCancelaPeso());
    return tentativas(envio, [&] {
        tentativaPadrao(
            TIntegracao::tiCancelaPeso, [this] { return recursos().CancelaPeso(); }, envio);
    });
}

// Gathers all scale records, each with its invoices, into one JSON array and sends it as a single
// request, so the scale is accepted or fails as a whole. The dataset is rewound first and read to
// its end.
bool TFMXEcoTrace::EscalaAbateEcotraceMETODO(db::Query *ADataSet, db::Query *ANotaFiscalDS)
{
    recursos().EscalaAbate();
    QString texto;
    if (ADataSet) {
        ADataSet->first();
        while (!ADataSet->eof()) {
            // Tested inside the loop, so a missing invoice dataset raises only when there is a
            // scale record that needs it.
            if (!ANotaFiscalDS)
                throw PesagemError(QStringLiteral("EscalaAbateEcotraceMETODO: notas fiscais da escala não informadas"));
            const QString notas = ConversaoJSON::DataSetParaJSONArray(ANotaFiscalDS, MapasJSON::MapaNotasFiscais());
            texto += ConversaoJSON::RegistroParaJSON(ADataSet, MapasJSON::MapaEscalaAbate(), notas, true);
            texto += QLatin1Char(',');
            ADataSet->next();
        }
    }
    texto = texto.trimmed();
    // The loop puts a comma after each record. For two records "{a},{b}," becomes "{a},{b}", and
    // the brackets added below complete the array.
    if (!texto.isEmpty() && texto.endsWith(QLatin1Char(',')))
        texto.chop(1);
    // A null dataset and one without records both arrive here with an empty text. It is logged and
    // nothing is sent, so the service does not receive an empty array.
    if (texto.isEmpty()) {
        RegistraLogIntegracao(QStringLiteral("Problema com a geração do JSON em EscalaAbateEcotraceMETODO"),
                              QStringLiteral("{\"msg\":\"Não foi possível gerar o JSON em "
                                             "EscalaAbateEcotraceMETODO.\",\"success\":false}"));
        return false;
    }
    const QString envio = QLatin1Char('[') + TFMXUtils::ReplaceHexToString(texto) + QLatin1Char(']');
    return tentativas(envio, [&] {
        tentativaPadrao(
            TIntegracao::tiEscalaAbate, [this] { return recursos().EscalaAbate(); }, envio);
    });
}

// Needs no dataset: the resource address alone identifies the request, which goes out with an
// empty body. The login is the quiet form with up to three tries, but the request itself is made
// once and its failure raises to the caller.
bool TFMXEcoTrace::CancelaPesoMortoEcotraceMETODO()
{
    recursos().CancelaPesoMorto();
    m_metodo = Metodo::Post;
    const QString token = AutenticacaoEcoTraceMETODO();
    // The quiet login reports failure through an empty token, not an exception, so it has to be
    // tested before the request.
    if (token.isEmpty()) {
        RegistraLogIntegracao(QStringLiteral("Problema com a geração do Token"), FMSGRetorno);
        return false;
    }
    FIntegracao = TIntegracao::tiCancelaPesoMorto;
    FServico = recursos().CancelaPesoMorto();
    m_metodo = Metodo::Post;
    ExecutaServico(token, QString());
    return true;
}

// Keeps its own loop instead of using tentativas, because the kind of failure decides both the
// result and whether another attempt may follow. It reads that kind from m_pedidoSaiu and m_falha,
// which ExecutaServico sets.
TFMXEcoTrace::ResultadoEnvio TFMXEcoTrace::EnviaTextoPreparadoMETODO(TIntegracao tipo, const QString &envio,
                                                                     QString *motivo, int tentativasMax, int *feitas)
{
    std::function<QString()> recurso;
    // Two kinds are accepted; another one raises before the login, so nothing is sent for it.
    if (tipo == TIntegracao::tiClassificacaoAbate)
        recurso = [this] { return recursos().EnviaClassificacaoAbate(); };
    else if (tipo == TIntegracao::tiPesoResgate)
        recurso = [this] { return recursos().AtualizaPesoResgate(); };
    else
        throw PesagemError(QStringLiteral("EnviaTextoPreparadoMETODO: operação sem texto preparado"));
    // Looked up once outside the loop so that a missing resource raises to the caller instead of
    // counting as a failed attempt.
    recurso();
    m_metodo = Metodo::Post;
    ResultadoEnvio resultado = ResultadoEnvio::NaoEntregue;
    QString ultimoErro;
    int n = 0;
    // A limit of 0 or below still gives one attempt, so the result describes something that was
    // really tried.
    while (n < std::max(tentativasMax, 1)) {
        ++n;
        // Both are reset before the login. When the login fails ExecutaServico is not reached, and
        // values left from the previous attempt would make this one look as if its request had
        // gone out.
        m_pedidoSaiu = false;
        m_falha = Falha::Nenhuma;
        try {
            const QString token = AutenticacaoExceptionEcoTraceMETODO();
            // A login answered without a token is a failed login: the request
            // would only be refused for it.
            if (token.isEmpty())
                throw PesagemError(QStringLiteral("Autenticação falhou: resposta sem token"));
            FIntegracao = tipo;
            FServico = recurso();
            ExecutaServico(token, envio);
            RegistraLogIntegracao(envio, FMSGRetorno);
            resultado = ResultadoEnvio::Enviado;
            // Removes the text of an earlier failed attempt, so motivo comes back empty when the
            // send finally succeeds.
            ultimoErro.clear();
            break;
        } catch (const std::exception &e) {
            ultimoErro = textoDoErro(e);
            RegistraLogIntegracao(envio, MontaJSONErro(ultimoErro));
        }
        if (!m_pedidoSaiu) {
            resultado = ResultadoEnvio::NaoEntregue;
        } else if (m_falha == Falha::Recusa) {
            resultado = ResultadoEnvio::Recusado;
        } else {
            // An error status such as 503 lands here too, as Temporaria, but does not end the
            // loop. With a limit of 3, three such answers give SemResposta and feitas = 3, while a
            // time-out on the first request gives SemResposta and feitas = 1.
            resultado = ResultadoEnvio::SemResposta;
            // The request went out and nobody knows whether the service took
            // it: not sent again at once.
            if (m_falha == Falha::SemResposta)
                break;
        }
    }
    if (motivo)
        *motivo = ultimoErro;
    if (feitas)
        *feitas = n;
    return resultado;
}

// Asks the grading service about one carcass side. The answer is returned untouched in ARetorno,
// and the result tells whether one of three attempts succeeded.
bool TFMXEcoTrace::ConsultaSequencialMETODO_IA(const QDateTime &ADataAbate, const QString &ASequencia, int ABanda,
                                               QString &ARetorno)
{
    recursos().ConsultaSequencialIA();
    // Cleared first and filled at the end of a successful attempt, so after a failure the caller
    // finds it empty and not with an older answer.
    ARetorno.clear();
    // Sequence "12", side 1 and a slaughter on 31 May 2024 give
    // "sequenceNr=12&sideNr=1&slaughterDt=2024-05-31"; the time of day is dropped.
    const QString consulta = QStringLiteral("sequenceNr=") + ASequencia + QStringLiteral("&sideNr=") +
                             QString::number(ABanda) + QStringLiteral("&slaughterDt=") +
                             ADataAbate.date().toString(QStringLiteral("yyyy-MM-dd"));
    // Follows the order of tentativaPadrao but cannot use it, because the token and the request
    // belong to the grading channel. FServico has to be set before ExecutaServicoREST, which
    // builds the address from it.
    return tentativas(consulta, [&] {
        const QString token = AutenticacaoExceptionEcoTraceMETODO_IA();
        FIntegracao = TIntegracao::tiConsultaSequencialIA;
        FServico = recursos().ConsultaSequencialIA();
        ExecutaServicoREST(token, consulta);
        RegistraLogIntegracao(consulta, FMSGRetorno);
        ARetorno = FMSGRetorno;
    });
}
