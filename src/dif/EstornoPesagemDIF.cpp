#include "EstornoPesagemDIF.h"

#include "DIFStatements.h"
#include "EnvioRastreabilidadeDIF.h"
#include "base/InstallSettings.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "OperadorPesagemDIF.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "session/RotinasSessao.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>

namespace {

const QString kPergunta = QStringLiteral("Deseja estornar a ultima pesagem?");
const QString kSemPesagem = QStringLiteral(
    "Atenção! Não foi possível localizar pesagens realizadas por esta Estação de Trabalho ou não foi realizada "
    "nenhuma pesagem.");
const QString kSemDif =
    QStringLiteral("ATENÇÃO! Não foi encontrado nenhum Registro Abate D.I.F. para estorno. Por favor verifique.");
const QString kEstornada = QStringLiteral("Pesagem Estornada ..");
const QString kAguardaEtiqueta = QStringLiteral("Aguardando a impressão da etiqueta da banda %1 ..");

using dif::col;

} // namespace

EstornoPesagemDIF::EstornoPesagemDIF(Pesagem &pesagem) : m_s(pesagem)
{
}

void EstornoPesagemDIF::btnEstornarClick()
{
    DIFStatements &st = m_s.statements();
    const auto sempre = qScopeGuard([this] {
        // 8: on every path.
        try {
            m_s.statements().abreGridPrincipal(m_s.diaAbate(), NomeTerminal());
        } catch (...) {
        }
        m_s.pausaLeitura(false);
    });

    if (!m_s.operador().confirma(kPergunta)) // 1
        return;
    m_s.pausaLeitura(true); // 2
    m_s.paraPesagem();

    try {
        estorna();
    } catch (...) {
        const QString mensagem = m_s.operador().mensagemDe(std::current_exception());
        try {
            st.desfazTransacao();
        } catch (...) {
        }
        try {
            st.Q_OcorrenciaGrid.cancelUpdates();
            st.abreOcorrenciaGrid(0, m_s.bandaAceita());
            st.abreRegistroAbateDIF(m_s.diaAbate());
        } catch (...) {
        }
        m_s.operador().erro(mensagem);
    }
}

void EstornoPesagemDIF::estorna()
{
    DIFStatements &st = m_s.statements();
    // 3
    db::Query &up = st.Q_UltimoPeso;
    st.abreUltimoPeso(m_s.diaAbate(), NomeTerminal());
    up.first();
    if (up.isEmpty()) {
        m_s.operador().erro(kSemPesagem);
        return;
    }
    // The half's labels still in the printer's queue first, outside the lot's
    // lock: a label job reads and writes the database, and would wait behind the
    // lock this reversal holds while the reversal waits for it.
    esperaEtiquetas(up.fieldByName(col("ID_CARCACA_PESAGEM")).asFloat(), up.fieldByName(col("BANDA")).asString());
    // The lot's lock, taken before anything is read for writing, as a
    // registration takes it: another station may be weighing the carcass's
    // other half, and whether the carcass keeps a weighed half decides what
    // goes. The last weighing is read again under it. Steps 4 to 6 are one
    // transaction, committed at the end of the block; a step that ends the
    // reversal early rolls it back, which lets the lock go.
    st.iniciaTransacao();
    auto desfaz = qScopeGuard([&st] {
        try {
            st.desfazTransacao();
        } catch (...) {
        }
    });
    st.travaLoteDoRegistro(up.fieldByName(col("ID_REGISTRO_ABATE")).asFloat());
    st.abreUltimoPeso(m_s.diaAbate(), NomeTerminal());
    up.first();
    if (up.isEmpty()) {
        m_s.operador().erro(kSemPesagem);
        return;
    }
    const QString banda = up.fieldByName(col("BANDA")).asString();
    const double idCarcacaPesagem = up.fieldByName(col("ID_CARCACA_PESAGEM")).asFloat();
    const double peso = up.fieldByName(col("PESO")).asFloat();
    const double pesoTotal = up.fieldByName(col("PESO_TOTAL")).asFloat();
    const double idEspecie = up.fieldByName(col("ID_ESPECIE_GADO")).asFloat();
    const double idRegistro = up.fieldByName(col("ID_REGISTRO_ABATE")).asFloat();
    const double duasBandas = up.fieldByName(col("POSSUI_DUAS_BANDAS")).asFloat();

    // 4
    db::Query &dif = st.Q_RegistroAbateDIF;
    st.abreRegistroAbateDIF(m_s.diaAbate());
    if (!dif.locate(col("ID_REGISTRO_ABATE"), idRegistro)) {
        m_s.operador().aviso(kSemDif);
        return;
    }
    const double idDif = dif.fieldByName(col("ID_REGISTRO_ABATE_DIF")).asFloat();
    const double difDuasBandas = dif.fieldByName(col("POSSUI_DUAS_BANDAS")).asFloat();

    if (difDuasBandas == 0)
        st.excluiRegistroDIF(idDif);
    else if (difDuasBandas == 2)
        st.limpaSaidaBandaDIF(banda, idDif);

    // 5: the half's occurrences, each deletion written at once.
    db::Query &oc = st.Q_OcorrenciaGrid;
    oc.cancelUpdates();
    st.abreOcorrenciaGrid(idRegistro, banda);
    oc.first();
    while (!oc.isEmpty()) {
        oc.remove();
        oc.applyUpdates();
        oc.commitUpdates();
    }

    // 6
    reverteBloco(banda, duasBandas, idCarcacaPesagem, peso, pesoTotal, idEspecie);
    // The service never hears of a weighing that no longer exists.
    EnvioRastreabilidadeDIF::removePendentesDaBanda(st.database(), idRegistro, banda);
    st.confirmaTransacao();
    desfaz.dismiss();

    // 7
    m_s.mostrarMensagem(false, kEstornada);

    // A half accepted meanwhile holds the carcass as it was read; a reverted
    // half of that carcass must not come back with its next registration.
    db::Query &ra = st.Q_RegistroAbate;
    if (ra.isOpen()) {
        ra.cancelUpdates();
        ra.close();
        ra.open();
    }
    st.abreRegistroAbateDIF(m_s.diaAbate());
    st.abreOcorrenciaGrid(0, m_s.bandaAceita());
}

void EstornoPesagemDIF::esperaEtiquetas(double idCarcacaPesagem, const QString &banda)
{
    // A label job reads the half's weight when it prints, not when the half was
    // registered. A label of this half still waiting for the printer comes out
    // first when the printer frees within the wait; past it the label is
    // cancelled (a printer that does not answer must not hold the station, and a
    // label after the reversal would carry no weight). One that has begun to
    // print read the weight as registered: it is always waited for.
    const int n = banda == QLatin1String("A") ? 1 : 2;
    const QVariant id(idCarcacaPesagem);
    // The jobs hand their steps to this thread, so its events keep flowing.
    const auto espera = [&](QDeadlineTimer prazo) {
        while (TGeraEtiquetaTesteira::etiquetasDaBanda(id, n) > 0 && !prazo.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
            QThread::msleep(1);
        }
    };
    espera(QDeadlineTimer(InstallSettings::reversalLabelWaitMs()));
    if (TGeraEtiquetaTesteira::etiquetasDaBanda(id, n) == 0)
        return;
    if (TGeraEtiquetaTesteira::cancelaEtiquetasDaBanda(id, n) > 0)
        m_s.mostrarMensagem(false, kAguardaEtiqueta.arg(banda));
    espera(QDeadlineTimer(QDeadlineTimer::Forever));
}

void EstornoPesagemDIF::reverteBloco(const QString &banda, double possuiDuasBandas, double idCarcacaPesagem,
                                     double peso, double pesoTotal, double idEspecie)
{
    DIFStatements &st = m_s.statements();
    if (possuiDuasBandas == 2) {
        // Reclassify by the remaining half's weight.
        db::Query &cp = st.Q_ClassifPeso;
        st.abreClassifPeso(pesoTotal - peso, idEspecie, m_s.codigoEmpresa());
        cp.first();
        const double classe = cp.isEmpty() ? 0 : cp.fieldByName(col("ID_CLASSIFICACAO_PESAGEM")).asFloat();
        st.zeraPesagemBanda(banda, classe, idCarcacaPesagem);
        st.limpaBandaRegistroAbate(banda, idCarcacaPesagem);
    } else {
        st.limpaBandaRegistroAbate(banda, idCarcacaPesagem);
        st.excluiPesagem(idCarcacaPesagem);
    }
}
