#include "RegistroPesagemDIF.h"

#include "DIFStatements.h"
#include "CrachaPesagemDIF.h"
#include "base/PesagemError.h"
#include "db/Database.h"
#include "db/Query.h"
#include "OperadorPesagemDIF.h"
#include "PesagemDIFView.h"
#include "labels/TEtiqueta.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "session/RotinasSessao.h"

#include <QSet>
#include <QThread>

namespace {

const QString kInformeEtiqueta = QStringLiteral("Informe a Etiqueta.");
const QString kTerminalDif = QStringLiteral("É Necessário informar o terminal do DIF nos parâmetros de produção.");
const QString kSemClassificacao = QStringLiteral("Classificação Pesagem não cadastrada para a empresa selecionada.");
const QString kPesoMinimo = QStringLiteral("Peso miníno inválido para está espécie!");
const QString kAguardandoCracha = QStringLiteral("Aguardando Leitura Crachá.. ");
const QString kErroRegistrar = QStringLiteral("Erro ao Registrar Pesagem");
const QString kLoteEmUso = QStringLiteral("O lote %1 está em uso por outra estação e a pesagem não foi registrada. "
                                          "Pese a banda novamente. (%2)");
const QString kPesagemIlegivel = QStringLiteral("O registro de pesagem %1 da carcaça existe mas não pôde ser lido. "
                                                "Por favor verifique.");

using dif::col;

// The value of a column of the list's current row; null when the list has no row.
QVariant selecionado(db::Query &lista, const char *coluna)
{
    if (!lista.isOpen() || lista.isEmpty() || lista.recNo() < 0)
        return {};
    return lista.fieldByName(col(coluna)).value();
}

void define(db::Query &q, const char *coluna, const QVariant &valor)
{
    q.fieldByName(col(coluna)).setValue(valor);
}

// Sets a column that some datasets carry twice (the weight under its alias and
// its own name): the one that exists is set, both when both do.
void defineSeExistir(db::Query &q, const char *coluna, const QVariant &valor)
{
    if (auto f = q.findField(col(coluna)))
        f->setValue(valor);
}

bool vazioOuZero(const db::Field &f)
{
    return f.isNull() || f.asFloat() == 0;
}

} // namespace

RegistroPesagemDIF::RegistroPesagemDIF(Pesagem &pesagem, EnvioRastreabilidadeDIF &envio) : m_s(pesagem), m_envio(envio)
{
}

RegistroPesagemDIF::~RegistroPesagemDIF() = default;

void RegistroPesagemDIF::RegistraPesagemDIF(double w)
{
    PesagemDIFView &v = m_s.view();
    DIFStatements &st = m_s.statements();
    // What the session held when the registration began: put back when the
    // registration fails before its commit, since the half stays accepted.
    Pesagem::Cracha entrada = m_s.cracha();
    bool confirmado = false;
    try {
        registra(w, entrada, confirmado);
    } catch (...) {
        const QString mensagem = m_s.operador().mensagemDe(std::current_exception());
        bool incerto = false;
        try {
            std::rethrow_exception(std::current_exception());
        } catch (const db::CommitOutcomeUnknown &) {
            incerto = true;
        } catch (...) {
        }
        if (!confirmado) {
            try {
                st.desfazTransacao();
            } catch (...) {
            }
            const bool comCarcaca = st.Q_RegistroAbate.isOpen();
            descartaDatasets();
            if (incerto || (comCarcaca && !st.Q_RegistroAbate.isOpen())) {
                // The connection fell during the commit and nobody could say
                // whether the weighing is in the database, or the carcass could
                // not be read again: the half is not registered again until its
                // badge is read again, and the lookup then reads what the
                // database kept.
                m_s.liberaCracha();
                m_s.pausaLeitura(true);
            } else {
                // The half stays accepted and the weighing disarmed.
                m_s.restauraCracha(entrada);
            }
        }
        m_s.operador().erro(mensagem);
        m_s.mostrarMensagem(true, kErroRegistrar);
        v.TocaSomErro();
        try {
            st.abreGridPrincipal(m_s.diaAbate(), NomeTerminal());
        } catch (...) {
        }
        v.habilitaBanda();
    }
}

void RegistroPesagemDIF::registra(double w, Pesagem::Cracha &entrada, bool &confirmado)
{
    PesagemDIFView &v = m_s.view();
    DIFStatements &st = m_s.statements();
    db::Query &ra = st.Q_RegistroAbate;

    // The whole registration is one transaction. No badge read, or a station
    // that is not a DIF station: refused before anything is written.
    st.iniciaTransacao();
    if (!m_s.temEtiqueta())
        throw PesagemError(kInformeEtiqueta);
    if (!m_s.estacaoDIF())
        throw PesagemError(kTerminalDif);

    QString banda;
    double idRegistro = 0;
    double idLote = 0;
    // The badge named a carcass: its half is written.
    const bool temCarcaca = ra.isOpen() && !ra.isEmpty();
    if (temCarcaca) {
        banda = ra.fieldByName(col("BANDA")).asString();
        idRegistro = ra.fieldByName(col("ID_REGISTRO_ABATE")).asFloat();
        idLote = ra.fieldByName(col("ID_LOTE_ABATE")).asFloat();

        // The lot's lock comes first, before anything is read for writing: the
        // registrations and reversals of a lot, at every station, run one at a
        // time from here to their commit, so the lot's count of weighed halves
        // and the carcass's rows are read as the last one left them.
        try {
            st.travaLote(idLote);
        } catch (const DbError &e) {
            throw PesagemError(kLoteEmUso.arg(ra.fieldByName(col("NUMERO_LOTE")).asString(), e.message()));
        }
        // The carcass as it is now: another station may have weighed its other
        // half since the lookup (and made its weighing record), or this half
        // (the lookup's refusals again).
        st.abreCarcacaAtual(idRegistro);
        db::Query &atual = st.Q_CarcacaAtual;
        if (atual.isEmpty())
            throw PesagemError(m_s.mensagemNaoLocalizado(false));
        const QString recusa = CrachaPesagemDIF::recusaBandaClassificada(atual, banda);
        if (!recusa.isEmpty())
            throw PesagemError(recusa);
        m_pesagemLigada = atual.fieldByName(col("ID_CARCACA_PESAGEM")).asFloat();
        atual.close();
        // Only this half's columns are written.
        st.defineBandaGravada(banda);

        // The carcass's DIF row with the half's exit weight; the badge read
        // is cleared; the weighing record with the half's weight, number and
        // class; the half's classification on the slaughter record; the
        // half's occurrences.
        gravaRegistroDIF(w, banda);
        m_s.liberaCracha();
        gravaPesagem(w, banda);
        gravaRegistroAbate(banda);
        gravaOcorrencias(banda);
        // The half as this station's: its reversal is this station's alone.
        st.registraPesagemEstacao(idRegistro, banda, m_s.idCarcacaPesagemAtual(), NomeTerminal());

        // The pause before the commit; then the reading pauses and the status
        // line asks for the next badge.
        if (m_esperaMs > 0)
            QThread::msleep(ulong(m_esperaMs));
        m_s.pausaLeitura(true);
        m_s.mostrarMensagem(false, kAguardandoCracha);
        v.TocaSomOK();
    }

    // The half's traceability sends, recorded in the same transaction: a
    // weighing that commits has them, one that fails has none.
    if (temCarcaca)
        m_envio.registraEnvios(banda, idRegistro, idLote);

    if (st.emTransacao())
        st.confirmaTransacao();
    confirmado = true;
    confirmaDatasets();
    // The occurrence list starts empty for the next half. Reopened only now: a
    // failed commit must still find the half's occurrences pending.
    if (temCarcaca)
        st.abreOcorrenciaGrid(0, m_s.bandaAceita());
    entrada = Pesagem::Cracha{};

    // The half's label first: it does not depend on the sends, which may
    // wait for the network.
    if (temCarcaca)
        ImprimeEtiquetaBanda(banda, m_s.idCarcacaPesagemAtual());

    // The traceability sends never undo the registration; what became of one
    // that did not go is told as such.
    const QString avisoEnvios = temCarcaca ? m_envio.enviaRegistrados() : QString();

    // The day grid shows the new half; the station waits for the next badge.
    st.abreGridPrincipal(m_s.diaAbate(), NomeTerminal());
    m_s.liberaCracha();
    v.focaEtiqueta();
    v.habilitaBanda();
    if (!avisoEnvios.isEmpty())
        m_s.operador().aviso(avisoEnvios);
}

void RegistroPesagemDIF::gravaRegistroDIF(double w, const QString &banda)
{
    DIFStatements &st = m_s.statements();
    db::Query &dif = st.Q_RegistroAbateDIFCarcaca;
    const QVariant idRegistro = st.Q_RegistroAbate.fieldByName(col("ID_REGISTRO_ABATE")).value();

    // The carcass's DIF row as it is now (under the lot's lock).
    st.abreRegistroAbateDIFCarcaca(db::variantToDouble(idRegistro));
    if (!dif.isEmpty()) {
        dif.first();
        dif.edit();
    } else {
        dif.append();
        define(dif, "ID_REGISTRO_ABATE_DIF", ProximoSequencial(DIFStatements::kSqRegistroAbateDif, st.database()));
        define(dif, "ID_REGISTRO_ABATE", idRegistro);
    }
    define(dif, "ID_TIPIFICACAO", selecionado(st.Q_SiglaTipificacao, "ID_TIPIFICACAO_GADO"));
    define(dif, "ID_MOTIVO_ENTRADA_DIF", selecionado(st.Q_MotivoDIF, "ID_MOTIVO_ENTRADA_DIF"));
    define(dif, "MUTILACAO", 0.0);
    define(dif, "CONTUSAO", 0.0);
    define(dif, "ID_GRAU_MUTILACAO", QVariant());
    define(dif, "ID_QUARTO_MUTILACAO", QVariant());
    define(dif, "ID_GRAU_CONTUSAO", QVariant());
    define(dif, "ID_QUARTO_CONTUSAO", QVariant());
    if (banda == QLatin1String("A"))
        define(dif, "PESO_BANDA1_SAIDA", w);
    else
        define(dif, "PESO_BANDA2_SAIDA", w);
    dif.post();
    dif.applyUpdates();
}

void RegistroPesagemDIF::Q_GravaPesagemAfterInsert()
{
    DIFStatements &st = m_s.statements();
    db::Query &gp = st.Q_GravaPesagem;
    db::Query &ra = st.Q_RegistroAbate;
    const double id = ProximoSequencial(DIFStatements::kSqCarcacaPesagem, st.database());
    m_s.defineIdCarcacaPesagem(id);
    define(gp, "ID_CARCACA_PESAGEM", id);
    define(gp, "ID_LOTE_ABATE", ra.fieldByName(col("ID_LOTE_ABATE")).value());
    define(gp, "ID_ESPECIE_GADO", ra.fieldByName(col("ID_ESPECIE_GADO")).value());
    define(gp, "ID_IDADE", ra.fieldByName(col("ID_IDADE")).value());
    define(gp, "IMPRESSO", 0.0);
    define(gp, "NOME_TERMINAL", NomeTerminal());
    define(gp, "TARA", m_s.taraAceita());
    define(gp, "ID_TIPIFICACAO_CARCACA", selecionado(st.Q_TipificacaoCarcaca, "ID_TIPIFICACAO_CARCACA"));
    define(gp, "LOCAL_PESAGEM_DIF", QStringLiteral("D"));
    define(gp, "Número Carcaça1", 0.0);
    define(gp, "Número Carcaça2", 0.0);
    define(gp, "Peso", 0.0);
    defineSeExistir(gp, "PESO1", 0.0);
    define(gp, "PESO2", 0.0);
    define(gp, "SEQUENCIA1", 0.0);
    define(gp, "SEQUENCIA2", 0.0);
}

void RegistroPesagemDIF::gravaPesagem(double w, const QString &banda)
{
    DIFStatements &st = m_s.statements();
    db::Query &gp = st.Q_GravaPesagem;
    db::Query &ra = st.Q_RegistroAbate;

    // The carcass's weighing record, made when its first half is weighed.
    const double ligada = m_pesagemLigada;
    st.abreGravaPesagem(ligada);
    m_pesagemNova = gp.isEmpty();
    // A record that exists but does not read must not be started again beside
    // it: the carcass would leave its first half's weight in an orphan.
    if (m_pesagemNova && ligada > 0 && st.existePesagem(ligada))
        throw PesagemError(kPesagemIlegivel.arg(qint64(ligada)));
    if (m_pesagemNova) {
        gp.append();
        Q_GravaPesagemAfterInsert();
    } else {
        gp.first();
        gp.edit();
    }

    // The half's number follows the lot's halves already weighed, this one not counted (under the
    // lot's lock): their count, or their highest number when a reversal left
    // a gap below it.
    st.abreTotalCarcaca(ra.fieldByName(col("ID_LOTE_ABATE")).asFloat());
    const double n = st.Q_TotalCarcaca.isEmpty() ? 0 : st.maiorNumeroDoLote();

    // The half's weight, weighing factor, quality, destination, storage
    // address and number.
    const QVariant qualidade = selecionado(st.Q_QualidadeCarcaca, "ID_QUALIDADE_CARCACA");
    const QVariant destino = selecionado(st.Q_SiglaTipificacao, "ID_TIPIFICACAO_GADO");
    const QVariant endereco = selecionado(st.Q_Endereco, "ID_ENDERECO_ALMOXARIFADO");
    if (banda == QLatin1String("A")) {
        define(gp, "Peso", w);
        defineSeExistir(gp, "PESO1", w);
        define(gp, "SEQUENCIA1", double(m_s.fatorAceito()));
        define(gp, "ID_QUALIDADE_CARCACA", qualidade);
        define(gp, "ID_TIPIFICACAO_GADO", destino);
        define(gp, "ID_ENDERECO_ALMOXARIFADO", endereco);
        define(gp, "Número Carcaça1", n + 1);
    } else {
        define(gp, "PESO2", w);
        define(gp, "SEQUENCIA2", double(m_s.fatorAceito()));
        define(gp, "ID_QUALIDADE_CARCACA_B", qualidade);
        define(gp, "ID_TIPIFICACAO_GADO_B", destino);
        define(gp, "ID_ENDERECO_ALMOXARIFADO_B", endereco);
        define(gp, "Número Carcaça2", n + 1);
    }

    // The scale's reading paused; the record is the carcass's from now on.
    m_s.pausaLeitura(true);
    m_s.defineIdCarcacaPesagem(gp.fieldByName(col("ID_CARCACA_PESAGEM")).asFloat());

    // The carcass's total: as read, plus this half.
    const double total = gp.fieldByName(col("Total")).asFloat() + w;
    define(gp, "Total", total);

    // The weight class of the total, less the company's default price
    // discount where it applies; a destination weighed without the scale is
    // classed too.
    db::Query &par = st.Q_Parametro;
    const double perc = selecionado(par, "PERC_DESCONTO_ACERTO_PRECO").toDouble();
    const QVariant pesagemDif = selecionado(st.Q_SiglaTipificacao, "PESAGEM_CARCACA_DIF");
    const double semPesagem = db::variantToDouble(pesagemDif);
    db::Query &cp = st.Q_ClassifPeso;
    if (total > 0 || semPesagem == 1) {
        double d = 0;
        if (db::variantToDouble(selecionado(par, "UTILIZA_DESCONTO_DEFAULT_PRECO")) == 1 && perc > 0 && semPesagem == 0)
            d = total * perc / 100.0;
        st.abreClassifPeso(total - d, ra.fieldByName(col("ID_ESPECIE_GADO")).asFloat(), m_s.codigoEmpresa());
        if (cp.isEmpty())
            throw PesagemError(kSemClassificacao);
    }
    // The class and the discount; without a lookup the class of the previous
    // half stands.
    define(gp, "ID_CLASSIFICACAO_PESAGEM", selecionado(cp, "ID_CLASSIFICACAO_PESAGEM"));
    define(gp, "PERCENTUAL_DESCONTO_PESO", selecionado(par, "PERC_DESCONTO_ACERTO_PRECO"));

    // A weight at or under the species' minimum is refused.
    if (w > 0 && w <= m_s.pesoMinimoAceito()) {
        m_s.view().TocaSomErro();
        throw PesagemError(kPesoMinimo);
    }

    // The record written.
    gp.post();
    gp.applyUpdates();
}

void RegistroPesagemDIF::gravaRegistroAbate(const QString &banda)
{
    DIFStatements &st = m_s.statements();
    db::Query &ra = st.Q_RegistroAbate;
    const QString base = st.database();
    const QVariant destino = selecionado(st.Q_SiglaTipificacao, "ID_TIPIFICACAO_GADO");
    const QVariant qualidade = selecionado(st.Q_QualidadeCarcaca, "ID_QUALIDADE_CARCACA");
    const QVariant endereco = selecionado(st.Q_Endereco, "ID_ENDERECO_ALMOXARIFADO");

    ra.edit();
    define(ra, "ID_TIPIFICACAO_CARCACA", selecionado(st.Q_TipificacaoCarcaca, "ID_TIPIFICACAO_CARCACA"));
    if (banda == QLatin1String("A")) {
        define(ra, "CLASSIFICADO", 1.0);
        define(ra, "CLASSIFICADO_DIF", 1.0);
        define(ra, "DATA_CLASSIFICACAO", DataServidor(base));
        define(ra, "DATA_PESAGEM_BANDA_A", DataServidor(base));
        define(ra, "USUARIO_CLASSIFICACAO", UsuarioBanco(base));
        define(ra, "ID_TIPIFICACAO", destino);
        define(ra, "ID_QUALIDADE", qualidade);
        define(ra, "ID_ENDERECO_ALMOXARIFADO", endereco);
    } else {
        define(ra, "CLASSIFICADO_BANDA_B", 1.0);
        define(ra, "CLASSIFICADO_DIF_BANDA_B", 1.0);
        define(ra, "DATA_CLASS_BANDA_B", DataServidor(base));
        define(ra, "DATA_PESAGEM_BANDA_B", DataServidor(base));
        define(ra, "USUARIO_CLASS_BANDA_B", UsuarioBanco(base));
        define(ra, "ID_TIPIFICACAO_B", destino);
        define(ra, "ID_QUALIDADE_B", qualidade);
        define(ra, "ID_ENDERECO_ALMOXARIFADO_B", endereco);
    }
    define(ra, "ULTIMO_PONTO_ATUALIZADO", QStringLiteral("DIF"));
    define(ra, "ULTIMA_BANDA_CLASSIFICADA", banda);
    // The carcass points at its weighing record, as the lot's lock found it
    // (the lookup's may be older). A record started anew takes the link over
    // only when the one it pointed at no longer exists (deleted by a reversal;
    // gravaPesagem refuses one that exists), or the new weighing would belong
    // to no carcass.
    define(ra, "ID_CARCACA_PESAGEM", m_s.idCarcacaPesagemAtual());
    ra.post();
    ra.applyUpdates();
}

void RegistroPesagemDIF::gravaOcorrencias(const QString &banda)
{
    DIFStatements &st = m_s.statements();
    db::Query &oc = st.Q_OcorrenciaGrid;
    if (!oc.isOpen())
        return;
    const QVariant idRegistro = st.Q_RegistroAbate.fieldByName(col("ID_REGISTRO_ABATE")).value();
    // One row per half and code: a code noted for "AB" before the badge and
    // again for the half after it is the same occurrence of the weighed half.
    QSet<double> codigos;
    for (int i = 0; i < oc.recordCount(); ++i) {
        oc.moveTo(i);
        const bool semCarcaca = vazioOuZero(oc.fieldByName(col("ID_REGISTRO_ABATE")));
        const double codigo = oc.fieldByName(col("ID_OCORRENCIA_QUALIDADE")).asFloat();
        if (semCarcaca || oc.fieldByName(col("BANDA")).asString() == banda) {
            if (codigos.contains(codigo)) {
                oc.remove();
                --i;
                continue;
            }
            codigos.insert(codigo);
        }
        if (!semCarcaca)
            continue;
        if (oc.updateStatus() == db::UpdateStatus::Inserted) {
            oc.edit();
            define(oc, "ID_REGISTRO_ABATE", idRegistro);
            define(oc, "BANDA", banda);
            oc.post();
            continue;
        }
        // A note already stored without its carcass: the list has no modify
        // statement, so it is completed by its key (the list is read again
        // after the commit).
        st.completaOcorrencia(oc.fieldByName(col("ID_REGISTRO_ABATE_OCORRENCIA")).asFloat(),
                              db::variantToDouble(idRegistro), banda);
    }
    oc.applyUpdates();
}

void RegistroPesagemDIF::confirmaDatasets()
{
    DIFStatements &st = m_s.statements();
    for (db::Query *q : {&st.Q_RegistroAbateDIFCarcaca, &st.Q_GravaPesagem, &st.Q_RegistroAbate, &st.Q_OcorrenciaGrid})
        if (q->isOpen())
            q->commitUpdates();
}

void RegistroPesagemDIF::descartaDatasets()
{
    // The transaction is gone: nothing the datasets applied exists any more.
    // Rows they hold as inserted are dropped, edited rows go back to their
    // values as read, and the sets whose rows the transaction changed are read
    // again. The occurrences noted for the half stay pending for the retry.
    DIFStatements &st = m_s.statements();
    auto tenta = [](const std::function<void()> &f) {
        try {
            f();
        } catch (...) {
        }
    };
    tenta([&] {
        st.Q_RegistroAbate.cancelUpdates();
        if (st.Q_RegistroAbate.isOpen()) {
            const int linha = st.Q_RegistroAbate.recNo();
            st.Q_RegistroAbate.close();
            st.Q_RegistroAbate.open();
            if (linha > 0 && linha < st.Q_RegistroAbate.recordCount())
                st.Q_RegistroAbate.moveTo(linha);
        }
    });
    tenta([&] {
        st.Q_RegistroAbateDIFCarcaca.cancelUpdates();
        st.Q_RegistroAbateDIFCarcaca.close();
        st.abreRegistroAbateDIF(m_s.diaAbate());
    });
    tenta([&] {
        st.Q_GravaPesagem.cancelUpdates();
        st.Q_GravaPesagem.close();
    });
    tenta([&] { st.Q_OcorrenciaGrid.cancel(); });
}

bool RegistroPesagemDIF::UsaEtiquetaRastreabilidade()
{
    return db::variantToDouble(selecionado(m_s.statements().Q_ParametroCompraGado, "LOCAL_IMP_ETQ_RASTREABILIDADE")) ==
           1;
}

void RegistroPesagemDIF::ImprimeEtiquetaBanda(const QString &banda, double idCarcacaPesagem)
{
    if (!(idCarcacaPesagem > 0) || !UsaEtiquetaRastreabilidade())
        return;
    db::Query &pcg = m_s.statements().Q_ParametroCompraGado;
    TEtiqueta etq;
    etq.geraLoteEntrada = false;
    etq.validaTesteira = false;
    etq.atualizaPrateleira = false;
    etq.usaSpoolImpressora = false;
    etq.imprimeTesteira = true;
    etq.qtdEtiquetas = 1;
    etq.numeroCaixa = QStringLiteral("ISENTO");
    etq.idCarcacaPesagem = idCarcacaPesagem;
    etq.dataAbate = m_s.momentoAbate();
    etq.idLayoutImpressao = db::variantToDouble(selecionado(pcg, "ID_LAYOUT_ETQ_ABATE"));
    etq.portaImpressora = db::variantToText(selecionado(pcg, "PORTA_IMPRESSAO_ETQ_ABATE"));
    etq.banda = banda == QLatin1String("A") ? 1 : 2;
    if (m_iniciaEtiqueta)
        m_iniciaEtiqueta(etq);
    else
        TGeraEtiquetaTesteira::CriarEtq(etq, false);
}
