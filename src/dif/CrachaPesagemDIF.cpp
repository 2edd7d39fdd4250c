// The badge: the field's text, the reader's text, the lookup of a carcass and
// its refusals, and the quality the grading gives the half.
#include "CrachaPesagemDIF.h"

#include "CrachaDIF.h"
#include "DIFStatements.h"
#include "OperadorPesagemDIF.h"
#include "PesagemDIFView.h"
#include "base/PesagemError.h"
#include "trace/ClienteRastreabilidade.h"
#include "trace/TFMXEcoTrace.h"

#include <QJsonDocument>
#include <QJsonObject>

CrachaPesagemDIF::CrachaPesagemDIF(DIFStatements &st, PesagemDIFView &view, Pesagem &pesagem)
    : m_st(st), m_view(view), m_s(pesagem)
{
}

// Puts a text in the field from code. m_digitado is dropped before the comparison, so even an
// unchanged text stops counting as typed.
void CrachaPesagemDIF::define(const QString &texto)
{
    m_digitado = false;
    if (texto == m_texto)
        return;
    m_texto = texto;
    m_view.mostraTextoEtiqueta(texto);
    // With the field empty the operator picks the half of an occurrence.
    if (!temEtiqueta())
        m_view.habilitaBanda();
}

void CrachaPesagemDIF::digitado(const QString &texto)
{
    const QString maiusculas = texto.toUpper();
    m_digitado = true;
    if (maiusculas == m_texto)
        return;
    // Stored before the view is told, so a call coming back with these capitals would stop at the
    // comparison above. Typing "ab12" sends "AB12" to the view; a typed "AB12" is not sent back.
    m_texto = maiusculas;
    if (maiusculas != texto)
        m_view.mostraTextoEtiqueta(maiusculas);
    if (!temEtiqueta())
        m_view.habilitaBanda();
}

QString CrachaPesagemDIF::textoLido(const QString &pacote)
{
    // The badge field is in capitals: a reader that sends small letters names
    // the same half as the same text typed.
    return pacote.trimmed().toUpper();
}

// Empties the code and the field but leaves Q_RegistroAbate and vBanda as they are. A message that
// quotes CodBarra has to be built before this call.
void CrachaPesagemDIF::limpa()
{
    CodBarra.clear();
    define(QString());
    m_view.focaEtiqueta();
}

CrachaPesagemDIF::Resultado CrachaPesagemDIF::consulta()
{
    m_digitado = false;
    // A separate string, because limpa() empties m_texto while consultaEtiqueta() still holds a
    // reference to this one. Blanks alone give Vazio and leave the last lookup untouched.
    const QString T = m_texto.trimmed();
    if (T.isEmpty())
        return Resultado::Vazio;
    return consultaEtiqueta(T);
}

// Reads the text, settles the half, opens the carcass, checks for refusals and then applies the
// grading; Aceita comes back only when each step passes. A carcass not found or refused gives
// Recusada, an unreadable text or a refusal by the grading gives Liberada, and these paths all
// empty the field through limpa().
CrachaPesagemDIF::Resultado CrachaPesagemDIF::consultaEtiqueta(const QString &T)
{
    db::Query &ra = m_st.Q_RegistroAbate;
    // The carcass looked up before is let go first: a text that turns out to
    // be no label leaves nothing accepted.
    CodBarra = T;
    ra.close();
    const CrachaDIF cracha = CrachaDIF::interpreta(T);
    if (!cracha.erro.isEmpty()) {
        // The query was closed just above, so this blanks the carcass on the screen.
        mostraCarcacaAtual();
        limpa();
        m_s.operador().erro(cracha.erro);
        return Resultado::Liberada;
    }
    const bool rastreabilidade = cracha.rastreabilidade;
    const int empresa = m_s.codigoEmpresa();
    const QDate dia = m_s.momentoAbate().date();

    // The half: character 13 of the label, or the first half not yet weighed.
    if (cracha.banda != QLatin1String("AB")) {
        vBanda = cracha.banda;
    } else {
        // This first opening only serves to pick the half. A valid traceability label takes this
        // branch too, because its character 13 is a digit or absent, never a half letter.
        vBanda = QStringLiteral("AB");
        m_st.abreRegistroAbate(vBanda, empresa, dia, cracha.sequencia, QStringLiteral("C"), 0);
        // No row, or a row without a weighing date for half A, gives "A"; a date there gives "B",
        // whether or not B was weighed as well.
        if (ra.isEmpty() || ra.fieldByName(QStringLiteral("DATA_PESAGEM_BANDA_A")).isNull())
            vBanda = QStringLiteral("A");
        else
            vBanda = QStringLiteral("B");
    }
    m_view.mostraBanda(vBanda);

    // Opened again for the settled half: a traceability label is sought by its record key with
    // "0000" as the sequence, a badge by its sequence with 0 as the key.
    ra.close();
    if (rastreabilidade)
        m_st.abreRegistroAbate(vBanda, empresa, dia, QStringLiteral("0000"), QStringLiteral("R"), cracha.idRegistro);
    else
        m_st.abreRegistroAbate(vBanda, empresa, dia, cracha.sequencia, QStringLiteral("C"), 0);
    ra.first();
    // Shown before the checks, so the operator sees which carcass a refusal is about; an empty
    // result blanks the fields.
    mostraCarcacaAtual();

    if (ra.isEmpty()) {
        // Has to come before limpa(), which clears the CodBarra quoted in the message.
        m_s.operador().aviso(mensagemNaoLocalizado(rastreabilidade));
        limpa();
        return Resultado::Recusada;
    }

    const bool a = vBanda == QLatin1String("A");
    const bool b = vBanda == QLatin1String("B");
    // Null and 0 both count as no automatic grading.
    auto semClassificacaoAuto = [&ra](const char *coluna) {
        const db::Field f = ra.fieldByName(dif::col(coluna));
        return f.isNull() || f.asFloat() == 0;
    };
    const int modo = m_s.modoQualidade();
    // An already classified half is reported first; the checks for mode 1 run only when this gives
    // no refusal, and each half is tested on its own column.
    QString recusa = recusaBandaClassificada(ra, vBanda);
    if (recusa.isEmpty() && modo == 1 && semClassificacaoAuto("ID_CLASSIFICACAO_AUTO") && a)
        recusa = QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Classificação automática da banda A não informada . Por "
                                "favor verifique.");
    else if (recusa.isEmpty() && modo == 1 && semClassificacaoAuto("ID_CLASSIFICACAO_AUTO_B") && b)
        recusa = QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Classificação automática da banda B não informada . Por "
                                "favor verifique.");
    if (!recusa.isEmpty()) {
        m_s.operador().erro(recusa);
        limpa();
        return Resultado::Recusada;
    }

    // Only mode 2 can turn this false; in mode 1 the badge goes on even when no quality gets
    // selected.
    bool continua = true;
    AplicaClassificacaoAutomatica(&continua);
    if (!continua) {
        // Refused by the grading: the half must be read again.
        limpa();
        return Resultado::Liberada;
    }
    return Resultado::Aceita;
}

void CrachaPesagemDIF::mostraCarcacaAtual()
{
    // isOpen() is tested first because consultaEtiqueta() also calls this right after closing the
    // query, when there is no row to read.
    if (!m_st.Q_RegistroAbate.isOpen() || m_st.Q_RegistroAbate.isEmpty()) {
        m_view.mostraCarcaca({}, {}, {}, {}, {});
        return;
    }
    db::Query &q = m_st.Q_RegistroAbate;
    auto texto = [&q](const char *coluna) { return q.fieldByName(dif::col(coluna)).asString(); };
    m_view.mostraCarcaca(texto("NUMERO_LOTE"), texto("PECUARISTAS"), texto("SEQUENCIA_ABATE"), texto("BANDA"),
                         texto("DESCRICAO_ESPECIE"));
}

QString CrachaPesagemDIF::mensagemNaoLocalizado(bool rastreabilidade) const
{
    const QChar aspas(QLatin1Char('"'));
    return (rastreabilidade
                ? QStringLiteral("ATENÇÃO! Não foi localizado o Registro Abate para a Etiqueta Rastreabilidade (")
                : QStringLiteral("ATENÇÃO! Não foi localizado o Registro Abate para o Crachá (")) +
           aspas + CodBarra + aspas + QStringLiteral(") e na Data Abate (") + aspas +
           m_s.momentoAbate().date().toString(QStringLiteral("dd/MM/yyyy")) + aspas +
           QStringLiteral(") . Por Favor verifique.");
}

// Gives the first refusal that fits, or an empty text when the half may go on. Each flag concerns
// one half: CLASSIFICADO at 1 refuses A, while B of the same carcass still passes unless one of
// its own two flags is 1.
QString CrachaPesagemDIF::recusaBandaClassificada(db::Query &ra, const QString &banda)
{
    const bool a = banda == QLatin1String("A");
    const bool b = banda == QLatin1String("B");
    auto um = [&ra](const char *coluna) { return ra.fieldByName(dif::col(coluna)).asFloat() == 1; };
    if (um("CLASSIFICADO") && a)
        return QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada.");
    if (um("CLASSIFICADO_DIF") && a)
        return QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada no DIF.");
    if (um("CLASSIFICADO_DIF_BANDA_B") && b)
        return QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada no DIF para Banda B.");
    if (um("CLASSIFICADO_BANDA_B") && b)
        return QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada para Banda B.");
    return {};
}

// Mode 2 asks the grading service and can stop the badge through continua; mode 1 takes the
// quality already stored in the open carcass row. Other modes select nothing. Q_RegistroAbate must
// be on the carcass's row and vBanda settled before the call.
void CrachaPesagemDIF::AplicaClassificacaoAutomatica(bool *continua)
{
    *continua = true;
    const int modo = m_s.modoQualidade();
    if (modo == 2) {
        vSequencia = m_texto.trimmed().left(4);
        // The service takes the half as a number: 1 for "A", 2 for "B".
        const int banda = vBanda == QLatin1String("A") ? 1 : 2;
        *continua = BuscaQualidadeAutomatica(vSequencia, banda, m_s.momentoAbate().date());
        m_view.processaEventosPendentes();
    } else if (modo == 1) {
        db::Query &ra = m_st.Q_RegistroAbate;
        QString coluna;
        if (ra.fieldByName(QStringLiteral("ID_CLASSIFICACAO_AUTO")).asFloat() != 0 && vBanda == QLatin1String("A"))
            coluna = QStringLiteral("ID_QUALIDADE");
        else if (ra.fieldByName(QStringLiteral("ID_CLASSIFICACAO_AUTO_B")).asFloat() != 0 &&
                 vBanda == QLatin1String("B"))
            coluna = QStringLiteral("ID_QUALIDADE_B");
        // Empty when the half has no automatic grading, a case consultaEtiqueta() has already
        // refused. The selection on the screen is then left alone, as it is when the stored
        // quality is null or not in the list.
        if (!coluna.isEmpty()) {
            const QVariant qualidade = ra.fieldByName(coluna).value();
            db::Query &lista = m_st.Q_QualidadeCarcaca;
            const QString chave = QStringLiteral("ID_QUALIDADE_CARCACA");
            if (!qualidade.isNull() && lista.locate(chave, qualidade))
                m_view.selecionaQualidade(lista.fieldByName(chave).value());
        }
        m_view.processaEventosPendentes();
    }
}

// Asks the service for the half's grading and selects the matching quality. False makes
// consultaEtiqueta() empty the field, so the half must be read again. A missing or zero API id
// shows the error yet returns true, so the badge is still accepted, without a quality being
// selected here.
bool CrachaPesagemDIF::BuscaQualidadeAutomatica(const QString &sequencia, int banda, const QDate &dataAbate)
{
    db::Query &pcg = m_st.Q_ParametroCompraGado;
    const db::Field idApiCampo = pcg.fieldByName(QStringLiteral("ID_API_CLASS_AUTO_CARCACA"));
    if (idApiCampo.isNull() || idApiCampo.asFloat() == 0) {
        m_s.operador().erro(QStringLiteral(
            "Atenção! Api Classificação Automatizada 2.0 não informada nos Parâmetros de Matéria-Prima - Aba Abate "
            "- Rastreabilidade - Ponto de Controle"));
        return true;
    }
    const int idApi = int(idApiCampo.asFloat());
    const QString descricaoApi = pcg.fieldByName(QStringLiteral("DESC_API_CLASS_AUTO_CARCACA")).asString();
    // Creating the client, the request and the checks of the answer all fail by exception, so one
    // handler below deals with them.
    try {
        const QString base = m_st.database();
        const auto cliente = ClienteRastreabilidade::cria(base, m_s.codigoEmpresa(), idApi, m_s.gerenciadorRede(),
                                                          ClienteRastreabilidade::Porta::ZeroSeInvalida);
        cliente->setIdentificador(
            QStringLiteral("Data Abate %1 - Sequêncial %2 - Banda %3")
                .arg(dataAbate.toString(QStringLiteral("dd/MM/yyyy")), sequencia, QString::number(banda)));
        QString retorno;
        cliente->ConsultaSequencialMETODO_IA(QDateTime(dataAbate, QTime(0, 0)), sequencia, banda, retorno);

        const QString P = QStringLiteral("Atenção! Falha ao obter a Qualidade Automática! Verifique a integração ") +
                          QString::number(idApi) + QStringLiteral(" - ") + descricaoApi;
        if (retorno.isEmpty())
            throw PesagemError(P + QStringLiteral("Erro: Retorno vazio."));
        QJsonParseError erro{};
        const QJsonDocument doc = QJsonDocument::fromJson(retorno.toUtf8(), &erro);
        // Valid JSON can still be no object: "[]" parses without error and is refused here with
        // the second text.
        if (erro.error != QJsonParseError::NoError || !doc.isObject())
            throw PesagemError(
                P + QStringLiteral("Erro: ") +
                (erro.error != QJsonParseError::NoError ? erro.errorString() : QStringLiteral("JSON object expected")));
        const QJsonObject resposta = doc.object();
        // Only a JSON true in "code" means failure; toBool() gives false for a missing or numeric
        // value, and the answer is then read on.
        if (resposta.value(QStringLiteral("code")).toBool())
            throw PesagemError(P + QStringLiteral("Erro: ") +
                               resposta.value(QStringLiteral("message")).toVariant().toString());
        if (!resposta.contains(QStringLiteral("data")))
            throw PesagemError(P + QStringLiteral("Erro: Bloco Data não encontrado."));
        // A "data" that is no object becomes an empty one, so it ends in the refusal for a quality
        // not found.
        const QJsonObject data = resposta.value(QStringLiteral("data")).toObject();
        const QJsonValue gradingId = data.value(QStringLiteral("gradingId"));
        const QString gradingName = data.value(QStringLiteral("gradingName")).toVariant().toString();
        const double id = gradingId.toDouble();

        db::Query &lista = m_st.Q_QualidadeCarcaca;
        if (!gradingId.isDouble() || !lista.locate(QStringLiteral("ID_CLASSIFICACAO"), id))
            throw PesagemError(QStringLiteral("Atenção! Qualidade da carcaça não localizada! ") +
                               gradingId.toVariant().toString() + QStringLiteral(" - ") + gradingName);
        // Two keys are in play: the service's id matches ID_CLASSIFICACAO, while the view selects
        // by the ID_QUALIDADE_CARCACA of the row that locate() found.
        m_view.selecionaQualidade(lista.fieldByName(QStringLiteral("ID_QUALIDADE_CARCACA")).value());
        return true;
    } catch (...) {
        m_s.operador().erro(m_s.operador().mensagemDe(std::current_exception()));
        // A null value clears the selection, so a quality chosen for an earlier half does not stay
        // on after a failure.
        m_view.selecionaQualidade(QVariant());
        return false;
    }
}
