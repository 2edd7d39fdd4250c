/*
 * Keeps the occurrence list in step with the operator's additions and deletions. The row handlers
 * are called by hand around append, post and remove, so a new way of changing the list must call
 * them as well. An added note only becomes a pending change here; a deletion may write the pending
 * changes, earlier additions among them.
 */
#include "OcorrenciasPesagemDIF.h"

#include "DIFStatements.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "OperadorPesagemDIF.h"
#include "session/RotinasSessao.h"

namespace {

const QString kJaInformada = QStringLiteral("Ocorrência já informada para essa banda!");
const QString kExcluir = QStringLiteral("Deseja Excluir a Ocorrência?");

using dif::col;

} // namespace

OcorrenciasPesagemDIF::OcorrenciasPesagemDIF(Pesagem &pesagem) : m_s(pesagem)
{
}

void OcorrenciasPesagemDIF::btnAdicionarOcorrenciaClick(const QString &textoCmbBanda)
{
    DIFStatements &st = m_s.statements();
    db::Query &oc = st.Q_OcorrenciaGrid;
    db::Query &codigos = st.Q_Ocorrencia;
    try {
        const QString b = !m_s.temEtiqueta() ? textoCmbBanda : m_s.bandaAceita();
        // Without a code to choose from, the click does nothing and shows no message.
        if (!codigos.isOpen() || codigos.isEmpty())
            return;
        const double codigo = codigos.fieldByName(col("ID_OCORRENCIA_QUALIDADE")).asFloat();
        // The list must be open before its columns are looked up and a row is appended.
        if (!oc.isOpen())
            st.abreOcorrenciaGrid(0, m_s.bandaAceita());
        const int cCodigo = int(oc.fieldNames().indexOf(col("ID_OCORRENCIA_QUALIDADE")));
        const int cBanda = int(oc.fieldNames().indexOf(col("BANDA")));
        // Code and band must both match: a code noted for one half can still be noted for the
        // other. The check comes before append, so a refusal leaves no unfinished row behind.
        for (int i = 0; i < oc.recordCount(); ++i)
            if (db::variantToDouble(oc.valueAt(i, cCodigo)) == codigo && db::variantToText(oc.valueAt(i, cBanda)) == b)
                throw PesagemError(kJaInformada);
        // A failure between append and post would leave a half-filled row in the list; it is
        // cancelled here and the error goes on to the outer handler.
        try {
            oc.append();
            Q_OcorrenciaGridAfterInsert();
            oc.fieldByName(col("ID_OCORRENCIA_QUALIDADE")).setValue(codigo);
            oc.fieldByName(col("BANDA")).setValue(b);
            Q_OcorrenciaGridBeforePost();
            oc.post();
        } catch (...) {
            oc.cancel();
            throw;
        }
    } catch (...) {
        // Both the refusal of a duplicate and a failed insertion end as a message to the operator;
        // the caller sees no exception from them.
        m_s.operador().erro(m_s.operador().mensagemDe(std::current_exception()));
    }
}

void OcorrenciasPesagemDIF::Q_OcorrenciaGridAfterInsert()
{
    DIFStatements &st = m_s.statements();
    db::Query &oc = st.Q_OcorrenciaGrid;
    db::Query &ra = st.Q_RegistroAbate;
    // Stays null without a badge, even if Q_RegistroAbate still holds a row, so the note is not
    // tied to a carcass that was not read for it.
    QVariant carcaca;
    if (m_s.temEtiqueta() && ra.isOpen() && !ra.isEmpty())
        carcaca = ra.fieldByName(col("ID_REGISTRO_ABATE")).value();
    oc.fieldByName(col("ID_REGISTRO_ABATE")).setValue(carcaca);
    oc.fieldByName(col("ID_REGISTRO_ABATE_OCORRENCIA"))
        .setValue(ProximoSequencial(DIFStatements::kSqRegistroAbateOcorrencia, st.database()));
}

// Needs ID_OCORRENCIA_QUALIDADE already set in the new row, since the kind's description is looked
// up by it. CODIGO comes from the current row of Q_Ocorrencia, which must still be the code
// chosen.
void OcorrenciasPesagemDIF::Q_OcorrenciaGridBeforePost()
{
    DIFStatements &st = m_s.statements();
    db::Query &oc = st.Q_OcorrenciaGrid;
    // The display columns are filled only if the list has them.
    if (auto f = oc.findField(col("CODIGO")))
        f->setValue(st.Q_Ocorrencia.fieldByName(col("CODIGO")).value());
    // The last condition joins the two tables, so the code's id leads to the description of its
    // kind.
    const QVariant tipo = BuscaDescricao(
        QStringLiteral("OKTRA_PEC.TIPO_OCORRENCIA_QUALIDADE TOQ , OKTRA_PEC.OCORRENCIA_QUALIDADE OQ"),
        QStringLiteral("TOQ.DESCRICAO"), QStringLiteral("OQ.ID_OCORRENCIA_QUALIDADE"),
        oc.fieldByName(col("ID_OCORRENCIA_QUALIDADE")).value(),
        QStringLiteral("TOQ.ID_TIPO_OCORRENCIA_QUALIDADE = OQ.ID_TIPO_OCORRENCIA_QUALIDADE"), st.database());
    if (auto f = oc.findField(col("DESCRICAO_TIPO")))
        f->setValue(db::variantToText(tipo));
}

void OcorrenciasPesagemDIF::cxGridDBOcorrenciaCellDblClick()
{
    db::Query &oc = m_s.statements().Q_OcorrenciaGrid;
    if (!oc.isOpen() || oc.isEmpty())
        return;
    if (!m_s.operador().confirma(kExcluir))
        return;
    oc.remove();
    // Has to follow the removal, so that the deleted row no longer counts in the check for notes
    // without a carcass.
    Q_OcorrenciaGridAfterDelete();
}

void OcorrenciasPesagemDIF::Q_OcorrenciaGridAfterDelete()
{
    // The list's changes are written at once only when that writes them whole:
    // a note without its carcass written now would stay without it, and a
    // write inside the accepted half's transaction is undone if that
    // registration fails while the list would believe it done. Otherwise the
    // changes wait for the registration, which writes them all in its
    // transaction. A deleted note that was never written simply leaves the list.
    DIFStatements &st = m_s.statements();
    db::Query &oc = st.Q_OcorrenciaGrid;
    if (!oc.updatesPending() || st.emTransacao())
        return;
    const int c = int(oc.fieldNames().indexOf(col("ID_REGISTRO_ABATE")));
    // One note without a carcass holds back the whole list, the deletion just made included.
    for (int i = 0; i < oc.recordCount(); ++i)
        if (db::variantToDouble(oc.valueAt(i, c)) == 0)
            return;
    // If the write throws, commitUpdates is not reached.
    oc.applyUpdates();
    oc.commitUpdates();
}
