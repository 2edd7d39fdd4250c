// The weighing session's badge: the badge field's text, what the operator
// types and the reader reads, the lookup of a badge with its refusals, and the
// quality the grading service gives the half.
#include "PesagemDIFSession.h"

#include "CrachaDIF.h"
#include "DIFStatements.h"
#include "base/PesagemError.h"
#include "trace/ClienteRastreabilidade.h"
#include "trace/RespostasServico.h"
#include "trace/TFMXEcoTrace.h"

#include <QJsonValue>
#include <QScopeGuard>

#include <utility>

namespace {

// Shown by consultaEtiqueta as a normal status (pErro false) once a half has passed each refusal
// and its factors are loaded.
const QString kAguardandoPesagemAceite = QStringLiteral("Aguardando Pesagem .. ");

} // namespace

// Sets the badge text from the program, as opposed to etiquetaDigitada, which takes what the
// operator types. The typed mark is dropped even when the text is unchanged, so leaving the field
// does not look up a text the session put there itself.
void PesagemDIFSession::defineEtiqueta(const QString &texto)
{
    m_etiquetaDigitada = false;
    if (texto == m_textoEtiqueta)
        return;
    m_textoEtiqueta = texto;
    m_view.mostraTextoEtiqueta(texto);
    // With the field empty the operator picks the half of an occurrence.
    if (!temEtiqueta())
        m_view.habilitaBanda();
}

// Keeps typed text in upper case and marks it as waiting for a lookup; the lookup itself runs
// later, from saiEtiqueta or consultaEtiquetaDigitada.
void PesagemDIFSession::etiquetaDigitada(const QString &texto)
{
    const QString maiusculas = texto.toUpper();
    // A field holding only spaces counts as empty here, as it does in edtEtiquetaExit, which trims
    // before looking up.
    const bool vazio = maiusculas.trimmed().isEmpty();
    m_etiquetaDigitada = true;
    if (maiusculas == m_textoEtiqueta)
        return;
    // Stored before the view is told, so a view that reports the upper-case text back finds it
    // equal above and the exchange ends there.
    m_textoEtiqueta = maiusculas;
    if (maiusculas != texto)
        m_view.mostraTextoEtiqueta(maiusculas);
    if (vazio)
        m_view.habilitaBanda();
}

void PesagemDIFSession::saiEtiqueta()
{
    if (!m_etiquetaDigitada)
        return;
    // Cleared before the lookup: a message box shown by it can take the focus from the field and
    // bring control back here.
    m_etiquetaDigitada = false;
    edtEtiquetaExit();
}

// Runs a lookup still owed to typed text before another step relies on the badge. True when
// nothing was waiting; otherwise the answer is whether the field still has a badge, since a
// refused one is emptied by the lookup.
bool PesagemDIFSession::consultaEtiquetaDigitada()
{
    if (!m_etiquetaDigitada)
        return true;
    m_etiquetaDigitada = false;
    edtEtiquetaExit();
    return temEtiqueta();
}

// Switches between typing and the reader. Going manual drops the current badge text and closes the
// reader; going back to the reader keeps the text.
void PesagemDIFSession::leituraManual(bool manual)
{
    m_view.etiquetaEditavel(manual);
    if (manual) {
        defineEtiqueta(QString());
        m_dispositivos->fechaLeitor();
    } else {
        m_dispositivos->abreLeitor();
    }
    m_view.focaEtiqueta();
}

void PesagemDIFSession::iniciaLeitor()
{
    // Type "L" starts the station in manual reading; any other value opens the reader.
    const bool manual = parametroPeriferico.TipoLeitor == QLatin1String("L");
    m_view.mostraLeituraManual(manual);
    leituraManual(manual);
}

// Returns whether the packet held a badge text, not whether the badge was accepted: one put aside
// by leituraLeitor because the session is busy also gives true.
bool PesagemDIFSession::pacoteLeitor(const QString &pacote)
{
    const QString texto = m_dispositivos->textoPacoteLeitor(pacote);
    if (texto.isEmpty())
        return false;
    m_dispositivos->suspendeLeitor();
    // The guard releases the reader on every way out, including an exception thrown by the lookup.
    const auto libera = qScopeGuard([this] { m_dispositivos->liberaLeitor(); });
    leituraLeitor(texto);
    // The lookup already ran (or waits for the one running): moving on from
    // the badge field must not run it again.
    m_etiquetaDigitada = false;
    return true;
}

// The snapshot RegistroPesagemDIF takes before registering. The registration clears the badge and
// may give the carcass a new weighing id, so a failure before the commit needs these four values
// to put the accepted half back.
RegistroPesagemDIF::Pesagem::Cracha PesagemDIFSession::cracha() const
{
    return {m_textoEtiqueta, CodBarra, pausa_leitura, idCarcacaPesagem};
}

void PesagemDIFSession::restauraCracha(const RegistroPesagemDIF::Pesagem::Cracha &c)
{
    // Going through defineEtiqueta also leaves the text unmarked as typed, so the restored half is
    // not looked up again when the field loses the focus.
    defineEtiqueta(c.etiqueta);
    CodBarra = c.codBarra;
    pausa_leitura = c.pausaLeitura;
    idCarcacaPesagem = c.idCarcacaPesagem;
}

// Forgets the badge but leaves pausa_leitura and idCarcacaPesagem alone; callers that need
// readings paused do so themselves.
void PesagemDIFSession::liberaCracha()
{
    defineEtiqueta(QString());
    CodBarra.clear();
}

bool PesagemDIFSession::leituraLeitor(const QString &pacote)
{
    if (m_registrando || m_consultando) {
        // Only the newest badge waits: if A and then B arrive during one lookup, B is processed. A
        // blank packet does not displace one already waiting.
        if (!pacote.trimmed().isEmpty())
            m_crachaPendente = pacote.trimmed();
        return false;
    }
    CodBarra = pacote.trimmed();
    if (CodBarra.isEmpty())
        return false;
    ProcessaCodigoBarras();
    return true;
}

void PesagemDIFSession::ProcessaCodigoBarras()
{
    if (CodBarra.isEmpty())
        return;
    // The reader's text passes through the badge field because edtEtiquetaExit looks up
    // m_textoEtiqueta, not CodBarra.
    defineEtiqueta(CodBarra.trimmed());
    edtEtiquetaExit();
}

bool PesagemDIFSession::temCarcaca()
{
    return m_st.Q_RegistroAbate.isOpen() && !m_st.Q_RegistroAbate.isEmpty();
}

void PesagemDIFSession::mostraCarcacaAtual()
{
    if (!temCarcaca()) {
        m_view.mostraCarcaca({}, {}, {}, {}, {});
        return;
    }
    db::Query &q = m_st.Q_RegistroAbate;
    auto texto = [&q](const char *coluna) { return q.fieldByName(dif::col(coluna)).asString(); };
    m_view.mostraCarcaca(texto("NUMERO_LOTE"), texto("PECUARISTAS"), texto("SEQUENCIA_ABATE"), texto("BANDA"),
                         texto("DESCRICAO_ESPECIE"));
}

// Quotes CodBarra rather than the field's text, so it must be built before the badge is cleared.
// The date reads as in 05/03/2024 for 5 March 2024.
QString PesagemDIFSession::mensagemNaoLocalizado(bool rastreabilidade) const
{
    const QChar aspas(QLatin1Char('"'));
    return (rastreabilidade
                ? QStringLiteral("ATENÇÃO! Não foi localizado o Registro Abate para a Etiqueta Rastreabilidade (")
                : QStringLiteral("ATENÇÃO! Não foi localizado o Registro Abate para o Crachá (")) +
           aspas + CodBarra + aspas + QStringLiteral(") e na Data Abate (") + aspas +
           FDataAbate.date().toString(QStringLiteral("dd/MM/yyyy")) + aspas +
           QStringLiteral(") . Por Favor verifique.");
}

// After a refusal the weighing is stopped and the badge emptied, so no weight can be registered
// for the refused half.
void PesagemDIFSession::reiniciaLeitura()
{
    CodBarra.clear();
    paraPesagem();
    defineEtiqueta(QString());
    m_view.focaEtiqueta();
}

// Looks only at the flags of the half asked for: a classified A does not block B. The first flag
// found gives the message. The registration calls it again on a fresh row under the lot's lock, as
// another station may have classified the half since the lookup.
QString PesagemDIFSession::recusaBandaClassificada(db::Query &ra, const QString &banda)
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

void PesagemDIFSession::edtEtiquetaExit()
{
    // A message box of the lookup takes the focus from the badge field, which
    // would run the lookup again from inside itself.
    if (m_consultando || m_registrando)
        return;
    const QString T = m_textoEtiqueta.trimmed();
    if (T.isEmpty())
        return;
    // A badge read while this one is looked up (its boxes, its repaints, the
    // grading service's wait) is looked up once this lookup has ended.
    m_crachaPendente.clear();
    // Held back so that a failed lookup does not lose the badge that arrived during it.
    std::exception_ptr erro;
    try {
        consultaEtiqueta(T);
    } catch (...) {
        erro = std::current_exception();
    }
    // Emptied before it is used, because leituraLeitor comes back into edtEtiquetaExit. That
    // nested call runs its own lookup and in turn picks up a badge read meanwhile.
    const QString pendente = std::exchange(m_crachaPendente, QString());
    if (!pendente.isEmpty())
        leituraLeitor(pendente);
    if (erro)
        std::rethrow_exception(erro);
}

// Identifies the half, opens its carcass, applies the refusals and then the grading, and only at
// the end lets scale readings through. A refusal is shown here and returns normally; a text that
// cannot be interpreted throws.
void PesagemDIFSession::consultaEtiqueta(const QString &T)
{

    // The text is read before anything changes, so a label that is not one
    // leaves the session as it was.
    const CrachaDIF cracha = CrachaDIF::interpreta(T);
    if (!cracha.erro.isEmpty())
        throw PesagemError(cracha.erro);
    const bool rastreabilidade = cracha.rastreabilidade;
    const double idRegistro = cracha.idRegistro;

    m_consultando = true;
    // Released on return and on exception alike; while it stays set, edtEtiquetaExit returns at
    // once and read badges only wait.
    const auto fim = qScopeGuard([this] { m_consultando = false; });

    db::Query &ra = m_st.Q_RegistroAbate;
    // Typed badges do not pass through leituraLeitor, so CodBarra is set here for the not-found
    // message.
    CodBarra = T;
    ra.close();

    // The half: character 13 of the label, or the first half not yet weighed.
    if (cracha.banda != QLatin1String("AB")) {
        vBanda = cracha.banda;
    } else {
        vBanda = QStringLiteral("AB");
        m_st.abreRegistroAbate(vBanda, vCodigoEmpresa, FDataAbate.date(), cracha.sequencia, QStringLiteral("C"), 0);
        // The registration fills this date when it writes half A. Without it the half is A; with
        // it the half is B, even if B was weighed too, and the refusals below then stop it. A
        // missing carcass gives A and is reported after the second opening.
        if (ra.isEmpty() || ra.fieldByName(QStringLiteral("DATA_PESAGEM_BANDA_A")).isNull())
            vBanda = QStringLiteral("A");
        else
            vBanda = QStringLiteral("B");
    }
    m_view.mostraBanda(vBanda);

    // Opened again for the half just settled. A traceability label finds the carcass by its record
    // id with a "0000" sequence, a badge by its sequence with id 0.
    ra.close();
    if (rastreabilidade)
        m_st.abreRegistroAbate(vBanda, vCodigoEmpresa, FDataAbate.date(), QStringLiteral("0000"), QStringLiteral("R"),
                               idRegistro);
    else
        m_st.abreRegistroAbate(vBanda, vCodigoEmpresa, FDataAbate.date(), cracha.sequencia, QStringLiteral("C"), 0);
    ra.first();
    // Shown before the empty check on purpose of order: with no carcass found it clears the
    // header, so the previous carcass does not stay on screen behind the warning.
    mostraCarcacaAtual();

    if (ra.isEmpty()) {
        m_operador->aviso(mensagemNaoLocalizado(rastreabilidade));
        reiniciaLeitura();
        return;
    }

    const bool a = vBanda == QLatin1String("A");
    const bool b = vBanda == QLatin1String("B");
    auto semClassificacaoAuto = [&ra](const char *coluna) {
        const db::Field f = ra.fieldByName(dif::col(coluna));
        return f.isNull() || f.asFloat() == 0;
    };
    const int modo = modoQualidade();
    // An already classified half is reported first. The two checks after it apply only in mode 1,
    // where the quality comes from the carcass record and a null or zero grading id leaves nothing
    // to apply.
    QString recusa = recusaBandaClassificada(ra, vBanda);
    if (recusa.isEmpty() && modo == 1 && semClassificacaoAuto("ID_CLASSIFICACAO_AUTO") && a)
        recusa = QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Classificação automática da banda A não informada . Por "
                                "favor verifique.");
    else if (recusa.isEmpty() && modo == 1 && semClassificacaoAuto("ID_CLASSIFICACAO_AUTO_B") && b)
        recusa = QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Classificação automática da banda B não informada . Por "
                                "favor verifique.");
    if (!recusa.isEmpty()) {
        m_operador->erro(recusa);
        reiniciaLeitura();
        return;
    }

    // Accepted.
    bool continua = true;
    // This may run pending events or wait for the service; m_consultando is still set, so a badge
    // read meanwhile is kept for later.
    AplicaClassificacaoAutomatica(&continua);
    if (!continua) {
        // The half was refused by the grading: it must be read again. Its text
        // leaves the badge field and readings stay paused, or starting the
        // weighing again would weigh the refused carcass with the previous
        // carcass's tare and factors.
        pausa_leitura = true;
        CodBarra.clear();
        defineEtiqueta(QString());
        m_view.focaEtiqueta();
        return;
    }
    // Factors, transaction and the day's DIF rows must be ready before pausa_leitura goes false.
    // If one of them throws, this lookup has not resumed the readings.
    CarregaFatoresPesagem();
    mostrarMensagem(false, kAguardandoPesagemAceite);
    // Left open when the lookup ends: the registration continues in it and commits it, or undoes
    // it on failure.
    m_st.iniciaTransacao();
    m_st.abreRegistroAbateDIF(FDataAbate.date());
    pausa_leitura = false;
    m_view.mostraTara(formataTara(vTara));
}

// Mode 2 asks the grading service and is the only one that can clear continua. Mode 1 copies the
// quality already on the carcass record. In other modes the quality selector is not touched.
void PesagemDIFSession::AplicaClassificacaoAutomatica(bool *continua)
{
    *continua = true;
    const int modo = modoQualidade();
    if (modo == 2) {
        // The first four characters of the badge text are the sequence sent to the service:
        // "01234567" gives "0123".
        vSequencia = m_textoEtiqueta.trimmed().left(4);
        const int banda = vBanda == QLatin1String("A") ? 1 : 2;
        *continua = BuscaQualidadeAutomatica(vSequencia, banda, FDataAbate.date());
        m_view.processaEventosPendentes();
    } else if (modo == 1) {
        db::Query &ra = m_st.Q_RegistroAbate;
        QString coluna;
        // The quality column is taken only when the grading id of the same half is not zero, so A
        // never receives B's quality.
        if (ra.fieldByName(QStringLiteral("ID_CLASSIFICACAO_AUTO")).asFloat() != 0 && vBanda == QLatin1String("A"))
            coluna = QStringLiteral("ID_QUALIDADE");
        else if (ra.fieldByName(QStringLiteral("ID_CLASSIFICACAO_AUTO_B")).asFloat() != 0 &&
                 vBanda == QLatin1String("B"))
            coluna = QStringLiteral("ID_QUALIDADE_B");
        if (!coluna.isEmpty()) {
            const QVariant qualidade = ra.fieldByName(coluna).value();
            db::Query &lista = m_st.Q_QualidadeCarcaca;
            const QString chave = QStringLiteral("ID_QUALIDADE_CARCACA");
            // The locate matters beyond the selector: the registration writes the quality from the
            // current row of this list.
            if (!qualidade.isNull() && lista.locate(chave, qualidade))
                m_view.selecionaQualidade(lista.fieldByName(chave).value());
        }
        m_view.processaEventosPendentes();
    }
}

// False makes consultaEtiqueta drop the badge, and any failure while asking the service or
// matching its answer gives it. A company with no service configured gets the error message but
// true, so its half goes on to be weighed.
bool PesagemDIFSession::BuscaQualidadeAutomatica(const QString &sequencia, int banda, const QDate &dataAbate)
{
    db::Query &pcg = m_st.Q_ParametroCompraGado;
    const db::Field idApiCampo = pcg.fieldByName(QStringLiteral("ID_API_CLASS_AUTO_CARCACA"));
    if (idApiCampo.isNull() || idApiCampo.asFloat() == 0) {
        m_operador->erro(QStringLiteral(
            "Atenção! Api Classificação Automatizada 2.0 não informada nos Parâmetros de Matéria-Prima - Aba Abate "
            "- Rastreabilidade - Ponto de Controle"));
        return true;
    }
    const int idApi = int(idApiCampo.asFloat());
    const QString descricaoApi = pcg.fieldByName(QStringLiteral("DESC_API_CLASS_AUTO_CARCACA")).asString();
    try {
        const QString base = m_st.database();
        const auto cliente = ClienteRastreabilidade::cria(base, vCodigoEmpresa, idApi, m_nam,
                                                          ClienteRastreabilidade::Porta::ZeroSeInvalida);
        // For half B of sequence 0123 on 5 March 2024 this gives "Data Abate 05/03/2024 -
        // Sequêncial 0123 - Banda 2".
        cliente->setIdentificador(
            QStringLiteral("Data Abate %1 - Sequêncial %2 - Banda %3")
                .arg(dataAbate.toString(QStringLiteral("dd/MM/yyyy")), sequencia, QString::number(banda)));
        QString retorno;
        cliente->ConsultaSequencialMETODO_IA(QDateTime(dataAbate, QTime(0, 0)), sequencia, banda, retorno);

        const QString P = QStringLiteral("Atenção! Falha ao obter a Qualidade Automática! Verifique a integração ") +
                          QString::number(idApi) + QStringLiteral(" - ") + descricaoApi;
        const RespostasServico::Classificacao c = RespostasServico::classificacao(retorno);
        // This throw and the one below end in the catch of this same method, which shows the text
        // to the operator.
        if (!c.lida)
            throw PesagemError(P + QStringLiteral("Erro: ") + c.erro);
        const QJsonValue &gradingId = c.gradingId;
        const QString &gradingName = c.gradingName;
        const double id = gradingId.toDouble();

        db::Query &lista = m_st.Q_QualidadeCarcaca;
        if (!gradingId.isDouble() || !lista.locate(QStringLiteral("ID_CLASSIFICACAO"), id))
            throw PesagemError(QStringLiteral("Atenção! Qualidade da carcaça não localizada! ") +
                               gradingId.toVariant().toString() + QStringLiteral(" - ") + gradingName);
        // The service's id matches ID_CLASSIFICACAO, while the selector works with the
        // ID_QUALIDADE_CARCACA of the row found.
        m_view.selecionaQualidade(lista.fieldByName(QStringLiteral("ID_QUALIDADE_CARCACA")).value());
        return true;
    } catch (...) {
        m_operador->erro(m_operador->mensagemDe(std::current_exception()));
        // The null key clears the selector, so a quality chosen for an earlier half is not left
        // showing.
        m_view.selecionaQualidade(QVariant());
        return false;
    }
}
