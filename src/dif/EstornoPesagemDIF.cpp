#include "EstornoPesagemDIF.h"

#include "DIFStatements.h"
#include "EnvioRastreabilidadeDIF.h"
#include "base/InstallSettings.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "OperadorPesagemDIF.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "session/Idioma.h"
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

// Said after the lock is gone (the transaction rolled back or committed).
QString mudou()
{
    return Traduz(QStringLiteral("A última pesagem desta estação mudou enquanto a pergunta estava aberta. Nada foi "
                                 "estornado; pressione Estornar de novo."),
                  QStringLiteral("El último pesaje de esta estación cambió mientras la pregunta estaba abierta. No "
                                 "se revirtió nada; pulse Estornar de nuevo."),
                  QStringLiteral("This station's last weighing changed while the question was open. Nothing was "
                                 "reversed; press Estornar again."));
}

QString loteEmUso(const QString &lote, const QString &erro)
{
    return Traduz(QStringLiteral("O lote %1 está em uso por outra estação e o estorno não foi feito. Tente de novo. "
                                 "(%2)"),
                  QStringLiteral("El lote %1 está en uso por otra estación y no se hizo la reversión. Intente de "
                                 "nuevo. (%2)"),
                  QStringLiteral("Lot %1 is in use by another station and nothing was reversed. Try again. (%2)"))
        .arg(lote, erro);
}

QString avisoEtiquetaPodeSair(const QString &banda)
{
    return Traduz(QStringLiteral("A etiqueta da banda %1 estava sendo impressa e ainda pode sair na impressora com o "
                                 "peso estornado."),
                  QStringLiteral("La etiqueta de la media res %1 se estaba imprimiendo y aún puede salir en la "
                                 "impresora con el peso revertido."),
                  QStringLiteral("The label of half %1 was printing and may still come out of the printer with the "
                                 "reversed weight."))
        .arg(banda);
}

using dif::col;

} // namespace

EstornoPesagemDIF::EstornoPesagemDIF(Pesagem &pesagem) : m_s(pesagem)
{
}

void EstornoPesagemDIF::btnEstornarClick()
{
    DIFStatements &st = m_s.statements();
    const auto sempre = qScopeGuard([this] {
        // The day grid again and the reading resumed, on every path.
        try {
            m_s.statements().abreGridPrincipal(m_s.diaAbate(), NomeTerminal());
        } catch (...) {
        }
        m_s.pausaLeitura(false);
    });

    const auto falha = [&] {
        const QString mensagem = m_s.operador().mensagemDe(std::current_exception());
        try {
            st.desfazTransacao();
        } catch (...) {
        }
        try {
            st.Q_OcorrenciaEstorno.cancelUpdates();
            st.Q_OcorrenciaEstorno.close();
            st.abreRegistroAbateDIF(m_s.diaAbate());
        } catch (...) {
        }
        m_s.operador().erro(mensagem);
    };

    // The station's last weighing is read before the question: the question
    // names the half it will reverse.
    Metade alvo;
    try {
        st.abreUltimoPeso(m_s.diaAbate(), NomeTerminal());
        st.Q_UltimoPeso.first();
        if (st.Q_UltimoPeso.isEmpty()) {
            // Nothing to ask about: the weighing stops as after a Yes, and the
            // operator is told.
            m_s.pausaLeitura(true);
            m_s.paraPesagem();
            m_s.operador().erro(kSemPesagem);
            return;
        }
        alvo = metadeLida();
        st.Q_UltimoPeso.close();
    } catch (...) {
        falha();
        return;
    }
    // The operator confirms the half; the reading pauses and the weighing stops.
    if (!m_s.operador().confirma(kPergunta + QLatin1Char('\n') + descricao(alvo)))
        return;
    m_s.pausaLeitura(true);
    m_s.paraPesagem();

    try {
        // The half's labels still in the printer's queue first, outside the
        // lot's lock: a label job reads and writes the database, and would wait
        // behind the lock this reversal holds while the reversal waits for it.
        const bool etiquetaPodeSair = esperaEtiquetas(alvo.idCarcacaPesagem, alvo.banda);
        if (const std::optional<Caixa> caixa = estorna(alvo, etiquetaPodeSair)) {
            if (caixa->erro)
                m_s.operador().erro(caixa->texto);
            else
                m_s.operador().aviso(caixa->texto);
        }
    } catch (...) {
        falha();
    }
}

QString EstornoPesagemDIF::descricao(const Metade &m)
{
    return Traduz(QStringLiteral("Lote %1, sequência %2, banda %3, %4 kg"),
                  QStringLiteral("Lote %1, secuencia %2, media res %3, %4 kg"),
                  QStringLiteral("Lot %1, sequence %2, half %3, %4 kg"))
        .arg(m.numeroLote, QString::number(qint64(m.sequenciaAbate)), m.banda, QString::number(m.peso, 'f', 1));
}

EstornoPesagemDIF::Metade EstornoPesagemDIF::metadeLida() const
{
    db::Query &up = m_s.statements().Q_UltimoPeso;
    Metade m;
    m.idRegistroAbate = up.fieldByName(col("ID_REGISTRO_ABATE")).asFloat();
    m.banda = up.fieldByName(col("BANDA")).asString();
    m.idCarcacaPesagem = up.fieldByName(col("ID_CARCACA_PESAGEM")).asFloat();
    m.peso = up.fieldByName(col("PESO")).asFloat();
    m.sequenciaAbate = up.fieldByName(col("SEQUENCIA_ABATE")).asFloat();
    m.numeroLote = up.fieldByName(col("NUMERO_LOTE")).asString();
    return m;
}

std::optional<EstornoPesagemDIF::Caixa> EstornoPesagemDIF::estorna(const Metade &alvo, bool etiquetaPodeSair)
{
    DIFStatements &st = m_s.statements();
    // The lot's lock, taken before anything is read for writing, as a
    // registration takes it: another station may be weighing the carcass's
    // other half, and whether the carcass keeps a weighed half decides what
    // goes. The last weighing is read again under it. The DIF row, the
    // occurrences and the weighing's reversal are one transaction, committed
    // at the end of the block; a step that ends the reversal early rolls it
    // back, which lets the lock go before its box.
    st.iniciaTransacao();
    auto desfaz = qScopeGuard([&st] {
        try {
            st.desfazTransacao();
        } catch (...) {
        }
    });
    try {
        st.travaLoteDoRegistro(alvo.idRegistroAbate);
    } catch (const DbError &e) {
        throw PesagemError(loteEmUso(alvo.numeroLote, e.message()));
    }
    db::Query &up = st.Q_UltimoPeso;
    st.abreUltimoPeso(m_s.diaAbate(), NomeTerminal());
    up.first();
    if (up.isEmpty() || !(metadeLida() == alvo)) {
        up.close();
        return Caixa{false, mudou()};
    }
    const double pesoTotal = up.fieldByName(col("PESO_TOTAL")).asFloat();
    const double idEspecie = up.fieldByName(col("ID_ESPECIE_GADO")).asFloat();
    const double duasBandas = up.fieldByName(col("POSSUI_DUAS_BANDAS")).asFloat();
    up.close();
    const QString &banda = alvo.banda;
    const double idRegistro = alvo.idRegistroAbate;

    // The carcass's DIF row: deleted when it holds this half alone, else this
    // half's exit weight cleared.
    db::Query &dif = st.Q_RegistroAbateDIF;
    st.abreRegistroAbateDIF(m_s.diaAbate());
    if (!dif.locate(col("ID_REGISTRO_ABATE"), idRegistro))
        return Caixa{false, kSemDif};
    const double idDif = dif.fieldByName(col("ID_REGISTRO_ABATE_DIF")).asFloat();
    const double difDuasBandas = dif.fieldByName(col("POSSUI_DUAS_BANDAS")).asFloat();

    if (difDuasBandas == 0)
        st.excluiRegistroDIF(idDif);
    else if (difDuasBandas == 2)
        st.limpaSaidaBandaDIF(banda, idDif);

    // The half's occurrences, each deletion written at once, through a dataset
    // of the reversal's own: the occurrences' grid holds those noted for the
    // half accepted at this moment, which stay.
    db::Query &oc = st.Q_OcorrenciaEstorno;
    oc.cancelUpdates();
    st.abreOcorrenciaEstorno(idRegistro, banda);
    oc.first();
    while (!oc.isEmpty()) {
        oc.remove();
        oc.applyUpdates();
        oc.commitUpdates();
    }
    oc.close();

    // The half leaves the weighing record and the slaughter record, and the
    // list of the halves each station weighed.
    reverteBloco(banda, duasBandas, alvo.idCarcacaPesagem, alvo.peso, pesoTotal, idEspecie);
    st.removePesagemEstacao(idRegistro, banda);
    // The service never hears of a weighing that no longer exists.
    EnvioRastreabilidadeDIF::removePendentesDaBanda(st.database(), idRegistro, banda);
    st.confirmaTransacao();
    desfaz.dismiss();

    // The status line tells the half reversed.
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
    if (etiquetaPodeSair)
        return Caixa{false, avisoEtiquetaPodeSair(banda)};
    return std::nullopt;
}

bool EstornoPesagemDIF::esperaEtiquetas(double idCarcacaPesagem, const QString &banda)
{
    // A label job reads the half's weight when it prints, not when the half was
    // registered. A label of this half still waiting for the printer comes out
    // first when the printer frees within the wait; past it the label is
    // cancelled (a printer that does not answer must not hold the station, and a
    // label after the reversal would carry no weight). One that has begun to
    // print read the weight as registered: it is waited for as long again at
    // most (a port that blocks must not freeze the screen), and the operator is
    // then told that it may still come out.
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
        return false;
    if (TGeraEtiquetaTesteira::cancelaEtiquetasDaBanda(id, n) > 0)
        m_s.mostrarMensagem(false, kAguardaEtiqueta.arg(banda));
    espera(QDeadlineTimer(InstallSettings::reversalLabelWaitMs()));
    return TGeraEtiquetaTesteira::etiquetasDaBanda(id, n) > 0;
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
