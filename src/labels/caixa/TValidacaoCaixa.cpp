/*
 * Checks a box label against its production order, product, dates and balances, and refuses it by
 * clearing validouEtq in the shared context and showing a message. ValidaEtiqueta runs the checks
 * in a fixed order and picks them by the line's origin and the screen's operation. The checks from
 * codigoFabrica to rastreioOrigem start by testing the flag, so one refusal silences those that
 * follow. Nothing here sets the flag back to true, so the caller must do that before a run.
 * QuantidadePcRestante and SaldoRetorno compute balances and let their errors out; saldoPecas and
 * retornoSaldo catch them and judge the result. The SQL only reads, except for one UPDATE in
 * quantidadeProgramada.
 */
#include "TValidacaoCaixa.h"

#include "FormatoCaixa.h"
#include "TRastreioOrigem.h"

#include "base/PesagemError.h"
#include "db/Query.h"
#include "session/RotinasSessao.h"

#include <cmath>

namespace {

const QString kQuebra = QStringLiteral("\n");

// Remaining pieces of an order item: pieces that entered production (head count
// times the item's traceability factor) minus the pieces its order has boxed.
// Head count: deboning weighings of the order's raw materials, and the carcasses
// of the order's slaughter day whose destination and classification the item's
// sales order (or the domestic market) accepts. Pieces out: the product's boxes,
// the boxes of the other products of its group brought to this item's factor
// (none when the order has no such box: the grouped sum then has no row), and
// the boxes of its composition.
const char *const kSqlPecaRestante = R"SQL(SELECT /*PECAS RASTREABILIDADE*/ ROUND(
  ( (SELECT NVL(SUM(PD.QUANTIDADE), 0)
       FROM OKTRA_PEC.PESAGEM_DESOSSA PD
      INNER JOIN OKTRA_PCP.ORDEM_PRODUCAO OP ON OP.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO
      INNER JOIN OKTRA_PCP.LINHA_PRODUCAO L ON L.ID_LINHA_PRODUCAO = OP.ID_LINHA_PRODUCAO AND L.TIPO_PROCESSO = 'D'
      INNER JOIN OKTRA_PCP.ITEM_TABELA_PCP I ON I.ID_TABELA_PCP = OP.ID_TABELA_PCP
      WHERE I.ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP
        AND EXISTS (SELECT 1
                      FROM OKTRA_PCP.GRUPO_MATERIA_PRIMA G
                     INNER JOIN OKTRA_VEN.PRODUTO PP ON PP.ID_GRUPO = G.ID_GRUPO
                     WHERE PP.CODIGO_PRODUTO = :CODIGO_PRODUTO
                       AND G.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO))
  + (SELECT NVL(SUM(PD.QUANTIDADE), 0)
       FROM OKTRA_PEC.PESAGEM_DESOSSA PD
      INNER JOIN OKTRA_PCP.ORDEM_PRODUCAO OP ON OP.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO
      INNER JOIN OKTRA_PCP.LINHA_PRODUCAO L ON L.ID_LINHA_PRODUCAO = OP.ID_LINHA_PRODUCAO AND L.TIPO_PROCESSO = 'D'
      INNER JOIN OKTRA_PCP.ITEM_TABELA_PCP I ON I.ID_TABELA_PCP = OP.ID_TABELA_PCP
      INNER JOIN OKTRA_VEN.PRODUTO PM ON PM.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO
      INNER JOIN OKTRA_VEN.PRODUTO PP ON PP.ID_GRUPO = PM.ID_GRUPO
      WHERE I.ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP
        AND PP.CODIGO_PRODUTO = :CODIGO_PRODUTO
        AND NOT EXISTS (SELECT 1 FROM OKTRA_PCP.GRUPO_MATERIA_PRIMA G
                         WHERE G.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO))
  + (SELECT COUNT(DISTINCT CP.ID_CARCACA_PESAGEM)
       FROM OKTRA_PEC.CARCACA_PESAGEM CP
      INNER JOIN OKTRA_PEC.REGISTRO_ABATE RA ON RA.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM
      INNER JOIN OKTRA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = CP.ID_LOTE_ABATE
      INNER JOIN OKTRA_PEC.ORDEM_COMPRA_GADO OCG ON OCG.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO
      INNER JOIN OKTRA_PCP.ITEM_TABELA_PCP I ON I.ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP
      INNER JOIN OKTRA_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = I.ID_TABELA_PCP
      INNER JOIN OKTRA_PCP.ORDEM_PRODUCAO OP ON OP.ID_TABELA_PCP = T.ID_TABELA_PCP
      INNER JOIN OKTRA_PCP.LINHA_PRODUCAO L ON L.ID_LINHA_PRODUCAO = OP.ID_LINHA_PRODUCAO AND L.TIPO_PROCESSO = 'M'
      INNER JOIN OKTRA_VEN.ORDEM_VENDA OV ON OV.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA
      INNER JOIN OKTRA_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = OV.ID_DESTINO_ABATE
      WHERE OCG.DATA_ABATE = OP.DATA_PROGRAMACAO
        AND OCG.CODIGO_EMPRESA = T.CODIGO_EMPRESA
        AND (   (D.MODELO_RASTREABILIDADE = 'N' AND RA.PROCEDENCIA_CLASSFINAL IN ('EX', 'NR'))
             OR (D.MODELO_RASTREABILIDADE IN ('S', 'B') AND RA.PROCEDENCIA_CLASSFINAL = 'EX')))
  + (SELECT COUNT(DISTINCT CP.ID_CARCACA_PESAGEM)
       FROM OKTRA_PEC.CARCACA_PESAGEM CP
      INNER JOIN OKTRA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = CP.ID_LOTE_ABATE
      INNER JOIN OKTRA_PEC.ORDEM_COMPRA_GADO OCG ON OCG.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO
      INNER JOIN OKTRA_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = NVL(CP.ID_DESTINO_ABATE, LA.ID_DESTINO_ABATE)
      INNER JOIN OKTRA_PCP.ITEM_TABELA_PCP I ON I.ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP
      INNER JOIN OKTRA_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = I.ID_TABELA_PCP
      INNER JOIN OKTRA_PCP.ORDEM_PRODUCAO OP ON OP.ID_TABELA_PCP = T.ID_TABELA_PCP
      INNER JOIN OKTRA_PCP.LINHA_PRODUCAO L ON L.ID_LINHA_PRODUCAO = OP.ID_LINHA_PRODUCAO AND L.TIPO_PROCESSO = 'M'
      WHERE I.ID_ORDEM_VENDA IS NULL
        AND OCG.DATA_ABATE = OP.DATA_PROGRAMACAO
        AND OCG.CODIGO_EMPRESA = T.CODIGO_EMPRESA
        AND D.MERCADO_INTERNO = 1
        AND D.TIPO_DESTINO = 'D')
  ) * NVL((SELECT I.FATOR_RASTREABILIDADE_DESOSSA FROM OKTRA_PCP.ITEM_TABELA_PCP I
            WHERE I.ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP), 1)
  - (SELECT NVL(SUM(LE.QUANTIDADE), 0)
       FROM OKTRA_PCP.LOTE_ENTRADA LE
      INNER JOIN OKTRA_PCP.ITEM_TABELA_PCP I ON I.ID_TABELA_PCP = LE.ID_TABELA_PCP
      INNER JOIN OKTRA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = LE.SEQUENCIAL_PRODUTO
      WHERE I.ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP
        AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO)
  - ROUND(NVL((SELECT NVL(SUM(LE.QUANTIDADE / DECODE(NVL(IL.FATOR_RASTREABILIDADE_DESOSSA, 1), 0, 1,
                                                  NVL(IL.FATOR_RASTREABILIDADE_DESOSSA, 1))), 0)
                  * NVL(I.FATOR_RASTREABILIDADE_DESOSSA, 1)
             FROM OKTRA_PCP.LOTE_ENTRADA LE
            INNER JOIN OKTRA_PCP.ITEM_TABELA_PCP I ON I.ID_TABELA_PCP = LE.ID_TABELA_PCP
            INNER JOIN OKTRA_VEN.PRODUTO PL ON PL.SEQUENCIAL_PRODUTO = LE.SEQUENCIAL_PRODUTO
            INNER JOIN OKTRA_VEN.PRODUTO PP ON PP.ID_GRUPO = PL.ID_GRUPO
             LEFT JOIN OKTRA_PCP.ITEM_TABELA_PCP IL ON IL.ID_ITEM_TABELA_PCP = LE.ID_ITEM_TABELA_PCP
            WHERE I.ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP
              AND PP.CODIGO_PRODUTO = :CODIGO_PRODUTO
              AND PL.SEQUENCIAL_PRODUTO <> PP.SEQUENCIAL_PRODUTO
            GROUP BY I.FATOR_RASTREABILIDADE_DESOSSA), 0), 2)
  - (SELECT NVL(MAX(X.TOTAL), 0)
       FROM (SELECT LE.SEQUENCIAL_PRODUTO, SUM(LE.QUANTIDADE) TOTAL
               FROM OKTRA_PCP.LOTE_ENTRADA LE
              INNER JOIN OKTRA_PCP.ITEM_TABELA_PCP I ON I.ID_TABELA_PCP = LE.ID_TABELA_PCP
              INNER JOIN OKTRA_VEN.PRODUTO PL ON PL.SEQUENCIAL_PRODUTO = LE.SEQUENCIAL_PRODUTO
              WHERE I.ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP
                AND PL.ID_GRUPO IN (SELECT FC.ID_GRUPO_COMPOSICAO
                                      FROM OKTRA_PCP.FAMILIA_COMPOSICAO_PRODUTO FC
                                     INNER JOIN OKTRA_VEN.PRODUTO PP ON PP.SEQUENCIAL_PRODUTO = FC.SEQUENCIAL_PRODUTO
                                     WHERE PP.CODIGO_PRODUTO = :CODIGO_PRODUTO)
              GROUP BY LE.SEQUENCIAL_PRODUTO) X)
  - (SELECT NVL(SUM(LE.QUANTIDADE), 0)
       FROM OKTRA_PCP.LOTE_ENTRADA LE
      INNER JOIN OKTRA_PCP.ITEM_TABELA_PCP I ON I.ID_TABELA_PCP = LE.ID_TABELA_PCP
      WHERE I.ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP
        AND LE.SEQUENCIAL_PRODUTO IN (SELECT FC.SEQUENCIAL_PRODUTO_COMPOSICAO
                                        FROM OKTRA_PCP.FAMILIA_COMPOSICAO_PRODUTO FC
                                       INNER JOIN OKTRA_VEN.PRODUTO PP ON PP.ID_GRUPO = FC.ID_GRUPO
                                       WHERE PP.CODIGO_PRODUTO = :CODIGO_PRODUTO))
  , 2) QUANTIDADE_PC_RESTANTE
  FROM DUAL)SQL";

// Per production order of the request's order: the weight of its deboning
// weighings of the return piece type (the product's own setting, else the
// company's) minus what was already returned to stock for it.
const char *const kSqlSaldoRetorno = R"SQL(SELECT /*SALDO RETORNO*/ OP.ID_ORDEM_PRODUCAO,
       NVL((SELECT SUM(PD.PESO)
              FROM OKTRA_PEC.PESAGEM_DESOSSA PD
             INNER JOIN OKTRA_VEN.PRODUTO PM ON PM.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO
             WHERE PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO
               AND PM.TIPO_PECA = NVL((SELECT MAX(PPR.TIPO_PECA_RETORNO)
                                         FROM OKTRA_PCP.PARAMETROS_PRODUTO_RETORNO PPR
                                        WHERE PPR.CODIGO_EMPRESA = T.CODIGO_EMPRESA
                                          AND PPR.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO),
                                      (SELECT MAX(PA.TIPO_PECA_RETORNO)
                                         FROM OKTRA_PCP.PARAMETROS PA
                                        WHERE PA.CODIGO_EMPRESA = T.CODIGO_EMPRESA))), 0)
     - NVL((SELECT SUM(EDR.PESO_RETORNO)
              FROM OKTRA_PEC.ENTRADA_DESOSSA_RETORNO EDR
             WHERE EDR.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO), 0) SALDO
  FROM OKTRA_PCP.ORDEM_PRODUCAO OP
 INNER JOIN OKTRA_PCP.TABELA_PCP T ON T.ID_TABELA_PCP = OP.ID_TABELA_PCP
 WHERE OP.ID_TABELA_PCP = :ID_TABELA_PCP
 ORDER BY SALDO DESC, OP.ID_ORDEM_PRODUCAO)SQL";

} // namespace

TValidacaoCaixa::TValidacaoCaixa(TContextoCaixa &contexto) : m_ctx(contexto), m_e(contexto.etiqueta)
{
}

// Common exit for refusals that carry a message. It does not throw or stop the run: control
// returns to the check and then to ValidaEtiqueta, so a check with further tests must return by
// itself after calling it.
void TValidacaoCaixa::falha(const QString &texto, int tamanhoFonte)
{
    // Cleared before the message call, so the label already counts as refused whatever happens
    // while the message is shown.
    m_ctx.validouEtq = false;
    m_ctx.mensagem(texto, tamanhoFonte, true);
}

// The order matters in two ways: the clock must be read before the date checks, and the first
// failing check decides which message the operator sees. Refusals are reported through validouEtq,
// not through a return value, so the caller has to read the flag afterwards.
void TValidacaoCaixa::ValidaEtiqueta()
{
    // Taken once from the database server, so dataProducao and dataValidade judge the label
    // against the same instant and do not depend on the workstation's clock.
    m_agora = DataServidor(m_ctx.conexao);

    // The piece balance comes first and for every origin and operation, because it stands outside
    // the branches below.
    if (m_e.validaPcPrdRastreabilidade)
        saldoPecas();

    // Both codes are trimmed because the comparisons below are exact; a padded value such as "T "
    // would otherwise miss its branch.
    const QString origem = m_e.origemProcessoLinha.trimmed();
    const QString operacao = m_e.operacaoProcessoTela.trimmed();
    if (origem == QLatin1String("T")) {
        // Origin T needs only the factory code here; the order, item, language and weight checks
        // are skipped for it, whatever the operation.
        codigoFabrica();
    } else if (operacao != QLatin1String("RE") && operacao != QLatin1String("RP")) {
        // dadosOrdem goes first in this group: it confirms the order, lot and product that the
        // following queries use as keys, so a missing one gets its own message instead of a
        // misleading one later. Operations RE and RP skip the whole group.
        dadosOrdem();
        situacaoItem();
        quantidadeProgramada();
        idiomaProduto();
        pesoMinimoMaximo();
    }

    // From here on the checks apply to all origins, including the operations that skipped the
    // order group; their own settings decide whether they act.
    dataProducao();
    dataValidade();
    if (m_e.utilizaRendimento && origem == QLatin1String("D") && operacao != QLatin1String("RE"))
        ordemIniciada();
    // The yield check has no exception for operation RE, unlike the started-order check above, but
    // it needs producao to be 1.
    if (m_e.utilizaRendimento && origem == QLatin1String("D") && m_e.producao == 1)
        rendimento();
    rastreioOrigem();
    // A return label must belong to a started order even when the yield setting is off. With that
    // setting on and origin D the same check may already have run; repeating it only reads the
    // situation again, or does nothing if the label was refused.
    if (m_e.etiquetaRetornoMateriaPrima) {
        ordemIniciada();
        retornoSaldo();
    }
}

// Example of the balance: 40 head at an item factor of 2 give 80 pieces. With 50 pieces of the
// product boxed, 30 remain. If another product of the group has 12 pieces boxed at factor 4, they
// count as 12 / 4 * 2 = 6, leaving 24. A box item's missing or zero factor is read as 1 in that
// division. The result has two decimals and can be negative when more was boxed than entered.
double TValidacaoCaixa::QuantidadePcRestante()
{
    db::Query q(m_ctx.conexao);
    q.setSql(QString::fromUtf8(kSqlPecaRestante));
    BindNumero(q.paramByName(QStringLiteral("ID_ITEM_TABELA_PCP")), m_e.idItemTabelaPcp);
    q.paramByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(m_e.codigoProduto);
    q.open();
    // A missing or null result is an error and not a balance of zero, so a caller can tell "could
    // not be calculated" from "nothing left".
    if (q.eof() || q.field(0).isNull())
        throw PesagemError(QStringLiteral("Saldo de peças não calculado."));
    return q.field(0).asFloat();
}

// Has no flag test at the start, since ValidaEtiqueta calls it before the other checks. A balance
// equal to the request passes: with 10 pieces left, a box of 10 is accepted and a box of 11 is
// refused.
void TValidacaoCaixa::saldoPecas()
{
    double restante = 0;
    try {
        restante = QuantidadePcRestante();
    } catch (...) {
        // Without the balance the box cannot be shown to be covered.
        m_ctx.validouEtq = false;
        return;
    }
    // Shared text for both refusals below; it reads restante by reference, so it must be used only
    // after the balance has been loaded.
    const auto mensagem = [&](const QString &quantidade) {
        return QStringLiteral("Rastreabilidade Ativada para esta OP!") + kQuebra + kQuebra +
               QStringLiteral("Quantidade de Peças informada (") + quantidade +
               QStringLiteral(") ultrapassou a quantidade restante possível(") + TextoNumeroCaixa(restante) +
               QStringLiteral(") em Relação a Matéria Prima que Entrou na Produção!");
    };
    // A return label is first measured by its number of labels. If that fits, it still goes on to
    // the piece count below, so both figures must be covered; the return here avoids two messages
    // for one label.
    if (m_e.etiquetaRetornoMateriaPrima && restante < m_e.qtdEtiquetas) {
        falha(mensagem(QString::number(m_e.qtdEtiquetas)), 18);
        return;
    }
    if (restante < m_e.qtdPC)
        falha(mensagem(QString::number(m_e.qtdPC)), 18);
}

// A blank code matters only when the label is set to carry the factory code in its bar code. The
// code is trimmed first, so a value made only of spaces counts as missing.
void TValidacaoCaixa::codigoFabrica()
{
    if (!m_ctx.validouEtq)
        return;
    if (m_e.imprimeCodigoFabricaCodBar && m_e.codigoFabricaCodBar.trimmed().isEmpty())
        falha(QStringLiteral("É necessário parametrizar o Código de Fábrica no Cadastro de Linhas de Produção! "
                             "Linha código => ") +
                  TextoNumeroCaixa(double(m_e.idLinhaProducao)),
              20);
}

// Confirms that the order and lot exist in the database, then tests the values on the label
// itself. The tests run one at a time and stop at the first failure, from the most basic data to
// the piece limits, so the operator gets a single message to act on.
void TValidacaoCaixa::dadosOrdem()
{
    if (!m_ctx.validouEtq)
        return;
    // These stay null unless a row is found. A failed query also leaves them null, so it leads to
    // the same refusal as a missing order or lot.
    QVariant ordem;
    QVariant lote;
    try {
        db::Query q(m_ctx.conexao);
        q.setSql(QStringLiteral("SELECT ID_TABELA_PCP FROM OKTRA_PCP.TABELA_PCP WHERE ID_TABELA_PCP = :ID_TABELA_PCP"));
        BindNumero(q.paramByName(QStringLiteral("ID_TABELA_PCP")), m_e.idTabelaPcp);
        q.open();
        if (!q.eof())
            ordem = q.field(0).value();
    } catch (...) {
    }
    // Kept in its own try block so that an error while reading the order does not prevent the lot
    // from being looked up. The order is still reported first if both are missing.
    try {
        db::Query q(m_ctx.conexao);
        q.setSql(QStringLiteral("SELECT Numero_Lote FROM OKTRA_PCP.PARAMETRO_LOTE WHERE Numero_Lote = :NUMERO_LOTE"));
        q.paramByName(QStringLiteral("NUMERO_LOTE")).setAsFloat(m_e.numeroLote);
        q.open();
        if (!q.eof())
            lote = q.field(0).value();
    } catch (...) {
    }

    if (ordem.isNull()) {
        falha(QStringLiteral("Ordem de Produção não informada!") + kQuebra + QStringLiteral("É necessário Informar!"),
              24);
        return;
    }
    if (lote.isNull()) {
        falha(QStringLiteral("Informe o Lote!"), 35);
        return;
    }
    if (m_e.codigoProduto.trimmed().isEmpty()) {
        falha(QStringLiteral("Informe o Produto!"), 35);
        return;
    }
    // Zero pieces is refused regardless of the minimum and maximum settings below, which may both
    // be off.
    if (m_e.qtdPC == 0) {
        falha(QStringLiteral("Informe a Quantidade de Peças!"), 35);
        return;
    }
    // A tare of exactly zero is accepted; only a negative one is refused, and only when the tare
    // setting is on.
    if (m_e.validaTara && m_e.tara < 0) {
        falha(QStringLiteral("Tara inválida, não pode ser negativa!"), 30);
        return;
    }
    if (m_e.validaPeso && m_e.pesoLiquido == 0) {
        falha(QStringLiteral("Peso inválido!") + kQuebra + QStringLiteral("Peso 0(zerado)!"), 30);
        return;
    }
    // Both limits are inclusive and have separate switches: with a minimum of 10 and a maximum of
    // 20, boxes of 10 and 20 pass, while 9 and 21 are refused.
    if (m_e.validaQtdMinima && m_e.qtdPC < m_e.qtdPcMinima) {
        falha(QStringLiteral("Quantidade inferior à quantidade mínima exigida para cada caixa!") + kQuebra +
                  QStringLiteral("( Mínimo: ") + QString::number(m_e.qtdPcMinima) + QStringLiteral(" )"),
              20);
        return;
    }
    if (m_e.validaQtdMaxima && m_e.qtdPC > m_e.qtdPcMaxima)
        falha(QStringLiteral("Quantidade superior à quantidade máxima permitida para cada caixa! ( Máximo: ") +
                  QString::number(m_e.qtdPcMaxima) + QStringLiteral(" )"),
              20);
}

// Refuses a paused (P) or completed (C) item, and one that already has a manually entered
// quantity. Only a PesagemError is turned into a message here; other exceptions leave the method
// and reach the caller of ValidaEtiqueta.
void TValidacaoCaixa::situacaoItem()
{
    if (!m_ctx.validouEtq)
        return;
    QString situacao;
    double produzida = 0;
    try {
        db::Query q(m_ctx.conexao);
        q.setSql(QStringLiteral("SELECT I.SITUACAO, I.QUANTIDADE_PRODUZIDA\n"
                                "  FROM OKTRA_PCP.ITEM_TABELA_PCP I\n"
                                " INNER JOIN OKTRA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
                                " WHERE I.ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP\n"
                                "   AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO"));
        BindNumero(q.paramByName(QStringLiteral("ID_ITEM_TABELA_PCP")), m_e.idItemTabelaPcp);
        q.paramByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(m_e.codigoProduto);
        q.open();
        // The query matches item and product code together. When the pair is not found there is no
        // situation to judge, and the check ends without a refusal.
        if (q.eof())
            return;
        situacao = q.fieldByName(QStringLiteral("SITUACAO")).asString();
        produzida = q.fieldByName(QStringLiteral("QUANTIDADE_PRODUZIDA")).asFloat();
    } catch (const PesagemError &e) {
        falha(e.message(), 12);
        return;
    }
    if (situacao == QLatin1String("P"))
        falha(QStringLiteral("Item em Pausa!"), 35);
    else if (situacao == QLatin1String("C"))
        falha(QStringLiteral("Item já concluído!"), 35);
    else if (produzida > 0)
        falha(QStringLiteral("Operação não permitida! Já existe lançamento de produção manual para este produto ") +
                  m_e.codigoProduto + QStringLiteral(" e OP ") + TextoNumeroCaixa(m_e.idTabelaPcp) +
                  QStringLiteral(" !"),
              18);
}

// Adds the current label to what the item has already boxed and closes the item when the total
// passes the programmed quantity. For an ordinary box this does not refuse the label: the item
// becomes C, and situacaoItem stops the next one. A return label is refused at once. It must run
// after situacaoItem, or the box that closes the item would be refused by its own update.
void TValidacaoCaixa::quantidadeProgramada()
{
    if (!m_ctx.validouEtq || !m_e.OrdemProducaoGenerica)
        return;
    try {
        db::Query q(m_ctx.conexao);
        // The programmed quantity includes the tolerance as a percentage: 1000 to produce with a
        // tolerance of 5 gives 1050, and a null tolerance adds nothing. The GROUP BY means an item
        // without boxes returns no row at all, which ends the check below.
        q.setSql(QStringLiteral(
            "SELECT COUNT(LE.ID_LOTE_ENTRADA) QUANTIDADE, SUM(LE.PESO) PESO, I.SITUACAO,\n"
            "       I.QUANTIDADE_PRODUZIR + I.QUANTIDADE_PRODUZIR * NVL(I.TOLERANCIA, 0) / 100 PROGRAMADO\n"
            "  FROM OKTRA_PCP.LOTE_ENTRADA LE\n"
            " INNER JOIN OKTRA_PCP.ITEM_TABELA_PCP I ON I.ID_ITEM_TABELA_PCP = LE.ID_ITEM_TABELA_PCP\n"
            " WHERE LE.ID_TABELA_PCP = :ID_TABELA_PCP\n"
            "   AND LE.ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP\n"
            "   AND LE.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO\n"
            " GROUP BY I.SITUACAO, I.QUANTIDADE_PRODUZIR, I.TOLERANCIA"));
        BindNumero(q.paramByName(QStringLiteral("ID_TABELA_PCP")), m_e.idTabelaPcp);
        BindNumero(q.paramByName(QStringLiteral("ID_ITEM_TABELA_PCP")), m_e.idItemTabelaPcp);
        q.paramByName(QStringLiteral("SEQUENCIAL_PRODUTO")).setAsFloat(m_e.sequencialProduto);
        q.open();
        // Only an item in situation A is compared and closed, so the update cannot overwrite
        // another situation seen by this query.
        if (q.eof() || q.fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("A"))
            return;
        const double programado = q.fieldByName(QStringLiteral("PROGRAMADO")).asFloat();
        double previsto = 0;
        // Products in unit U are compared by number of box lots, the others by weight. With a
        // limit of 1050 kg and 1040 kg boxed, a 10 kg box reaches exactly 1050 and leaves the item
        // open; a 15 kg box makes 1055 and closes it. In unit U an ordinary box adds 1, and a
        // return adds its number of labels.
        if (m_e.unidadeMedidaProduto != QLatin1String("U"))
            previsto = q.fieldByName(QStringLiteral("PESO")).asFloat() +
                       (m_e.etiquetaRetornoMateriaPrima ? m_e.pesoRetornoMateriaPrima : double(m_e.pesoLiquido));
        else
            previsto = q.fieldByName(QStringLiteral("QUANTIDADE")).asFloat() +
                       (m_e.etiquetaRetornoMateriaPrima ? double(m_e.qtdEtiquetas) : 1.0);
        if (!(programado < previsto))
            return;
        // The status changes while the label is still being validated, so it is written even if a
        // later check refuses this label.
        db::Query u(m_ctx.conexao);
        u.setSql(QStringLiteral("UPDATE OKTRA_PCP.ITEM_TABELA_PCP SET SITUACAO = 'C'\n"
                                " WHERE ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP\n"
                                "   AND SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO"));
        BindNumero(u.paramByName(QStringLiteral("ID_ITEM_TABELA_PCP")), m_e.idItemTabelaPcp);
        u.paramByName(QStringLiteral("SEQUENCIAL_PRODUTO")).setAsFloat(m_e.sequencialProduto);
        u.execSql();
        if (m_e.etiquetaRetornoMateriaPrima)
            falha(QStringLiteral("Peso do retorno Matéria-Prima, ultrapassou o item programado na OP!"), 35);
    } catch (const PesagemError &) {
    }
}

// Requires a description of the product in the label's language. A row whose description is null
// is treated like a missing row, since only a non-null text passes.
void TValidacaoCaixa::idiomaProduto()
{
    if (!m_ctx.validouEtq || !m_e.validaIdiomaProduto)
        return;
    QVariant descricao;
    try {
        db::Query q(m_ctx.conexao);
        q.setSql(QStringLiteral("SELECT DESCRICAO FROM OKTRA_VEN.PRODUTO_PCP\n"
                                " WHERE SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO AND ID_IDIOMA = :ID_IDIOMA"));
        q.paramByName(QStringLiteral("SEQUENCIAL_PRODUTO")).setAsFloat(m_e.sequencialProduto);
        BindNumero(q.paramByName(QStringLiteral("ID_IDIOMA")), m_e.idIdioma);
        q.open();
        if (!q.eof())
            descricao = q.field(0).value();
    } catch (...) {
        // A failed read counts as no description and the label is refused, whereas dataProducao
        // and ordemIniciada let a label pass when their query fails.
        descricao.clear();
    }
    if (descricao.isNull())
        falha(QStringLiteral("Idioma não cadastrado para o produto selecionado!"), 20);
}

// Both limits are inclusive: with a range of 10.000 to 25.000 kg, a box of exactly 25.000 passes.
// The message shows three decimals so that a box only a few grams outside can be understood.
void TValidacaoCaixa::pesoMinimoMaximo()
{
    if (!m_ctx.validouEtq || !m_e.validaPesoMinimoMaximo)
        return;
    if (m_e.pesoLiquido > m_e.pesoMaximo || m_e.pesoLiquido < m_e.pesoMinimo)
        falha(QStringLiteral("Peso inválido!") + kQuebra + QStringLiteral("Deve estar entre ") +
                  FormataFloatCaixa(QStringLiteral("0.000"), m_e.pesoMinimo) + QStringLiteral(" Kg e ") +
                  FormataFloatCaixa(QStringLiteral("0.000"), m_e.pesoMaximo) + QStringLiteral(" Kg"),
              23);
}

// Limits how far ahead the production date may lie, using the number of future days set for the
// company that owns the product's warehouse. A date in the past is not questioned here. A product
// without that setting, or a failed query, leaves the label as it was.
void TValidacaoCaixa::dataProducao()
{
    if (!m_ctx.validouEtq || !m_e.validarDataValidade)
        return;
    double dias = 0;
    try {
        db::Query q(m_ctx.conexao);
        q.setSql(
            QStringLiteral("SELECT NVL(PM.DIAS_FUTUROS_ESTOQUE, 0) DIAS_FUTUROS_ESTOQUE\n"
                           "  FROM OKTRA_VEN.PRODUTO P\n"
                           " INNER JOIN OKTRA_MAT.ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = P.CODIGO_ALMOXARIFADO\n"
                           " INNER JOIN OKTRA_MAT.PARAMETRO_MATERIAIS PM ON PM.CODIGO_EMPRESA = A.CODIGO_EMPRESA\n"
                           " WHERE P.CODIGO_PRODUTO = :CODIGO_PRODUTO"));
        q.paramByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(m_e.codigoProduto);
        q.open();
        if (q.eof())
            return;
        dias = q.field(0).asFloat();
    } catch (...) {
        return;
    }
    // The days are converted to milliseconds so that a fractional setting keeps its part of a day;
    // only then is the time dropped. With 0.5 days at 22:00 on the 10th the result is 10:00 on the
    // 11th, so production dated the 11th is allowed. With 0 days, today is the last date accepted.
    const QDate limite = m_agora.addMSecs(qint64(std::llround(dias * 86400000.0))).date();
    const QDateTime producao = DiasEmDataHora(m_e.dataProducao);
    if (limite < producao.date())
        falha(QStringLiteral("Data de Produção(") + TextoDataCaixa(producao) + QStringLiteral(") inválida!!") +
                  kQuebra +
                  QStringLiteral("A maior data possível setada nos parâmetros de Materiais (parâmetro \"Dias Futuro "
                                 "Estoque\") é ") +
                  limite.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(".") + kQuebra +
                  QStringLiteral("Altere o parâmetro ou modifique a data de produção na Ordem de Produção."),
              20);
}

// Runs without a setting of its own, so an expired date is refused for every origin and operation
// that reaches it.
void TValidacaoCaixa::dataValidade()
{
    if (!m_ctx.validouEtq)
        return;
    // Compares date and time, not just the day: an expiry of today at 00:00 is already behind the
    // server clock and is refused, while one later today passes.
    const QDateTime validade = DiasEmDataHora(m_e.dataValidade);
    if (validade < m_agora)
        falha(QStringLiteral("Data de Validade(") + TextoDataCaixa(validade) + QStringLiteral(") inválida!!"), 20);
}

// Asks the database package for the order's situation and accepts only the exact text "Iniciada";
// a different spelling or letter case, or an empty result, is refused.
void TValidacaoCaixa::ordemIniciada()
{
    if (!m_ctx.validouEtq)
        return;
    QString situacao;
    try {
        db::Query q(m_ctx.conexao);
        q.setSql(QStringLiteral("SELECT SUBSTR(oktra_pcp.pkg_historico_horas_tabela_pcp.situacao_tabela_pcp("
                                ":ID_TABELA_PCP), 1, 30) SITUACAO FROM DUAL"));
        BindNumero(q.paramByName(QStringLiteral("ID_TABELA_PCP")), m_e.idTabelaPcp);
        q.open();
        if (!q.eof())
            situacao = q.field(0).asString();
    } catch (...) {
        // An error in the package call is not taken as "not started": the label keeps the state it
        // had.
        return;
    }
    if (situacao != QLatin1String("Iniciada"))
        falha(QStringLiteral("Ordem de Produção não Iniciada pelo Controle de Produção!"), 25);
}

// Passes as soon as one row links the product, through its group and family, to a raw material
// that is itself registered as a product. The joins are inner joins, so a gap at any step of that
// chain gives no row and leads to the refusal at the end.
void TValidacaoCaixa::rendimento()
{
    if (!m_ctx.validouEtq)
        return;
    try {
        db::Query q(m_ctx.conexao);
        q.setSql(QStringLiteral("SELECT P.SEQUENCIAL_PRODUTO\n"
                                "  FROM OKTRA_VEN.PRODUTO P\n"
                                " INNER JOIN OKTRA_PCP.GRUPO G ON G.ID_GRUPO = P.ID_GRUPO\n"
                                " INNER JOIN OKTRA_PCP.FAMILIA F ON F.ID_FAMILIA = G.ID_FAMILIA\n"
                                " INNER JOIN OKTRA_PCP.FAMILIA_MATERIA_PRIMA FMP ON FMP.ID_FAMILIA = F.ID_FAMILIA\n"
                                " INNER JOIN OKTRA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = FMP.CODIGO_MATERIAL\n"
                                " INNER JOIN OKTRA_VEN.PRODUTO PM ON PM.CODIGO_MATERIAL = M.CODIGO_MATERIAL\n"
                                " WHERE P.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO"));
        q.paramByName(QStringLiteral("SEQUENCIAL_PRODUTO")).setAsFloat(m_e.sequencialProduto);
        q.open();
        if (!q.eof())
            return;
    } catch (...) {
        return;
    }
    falha(QStringLiteral("Rendimento ativado!!!") + kQuebra + QStringLiteral("Produto ") + m_e.codigoProduto.trimmed() +
              QStringLiteral(" não possui \"parâmetro de rendimento\" cadastrado.") + kQuebra +
              QStringLiteral("Processo abortado!"),
          25);
}

// Applies only to labels that carry an origin tracking id; a null or unset id means there is no
// received quantity to compare with.
void TValidacaoCaixa::rastreioOrigem()
{
    if (!m_ctx.validouEtq || !m_e.idRastreioOrigem.isValid() || m_e.idRastreioOrigem.isNull())
        return;
    TRastreioOrigem r;
    try {
        r = BuscaRastreioOrigem(db::variantToDouble(m_e.idRastreioOrigem), m_ctx.conexao);
    } catch (...) {
        return;
    }
    // The label's weight is in kilograms, so a balance held in another unit cannot be compared and
    // is left alone. Upper-casing lets "kg" and "Kg" count as the same unit.
    if (r.unidadeMedida.toUpper() != QLatin1String("KG"))
        return;
    // A return label is measured by the returned weight and an ordinary box by its net weight. A
    // weight equal to the balance is accepted: with 50 kg left, 50 passes and 50.5 is refused.
    const double caixa = m_e.etiquetaRetornoMateriaPrima ? m_e.pesoRetornoMateriaPrima : double(m_e.pesoLiquido);
    if (caixa > r.saldoProduzir)
        falha(QStringLiteral("Atenção! Saldo a produzir insuficiente! Quantidade recepcionada: ") +
                  FormataFloatCaixa(QStringLiteral("#####0.00"), r.pesoRecepcionado) +
                  QStringLiteral(" Kg, Quantidade Produzida ") +
                  FormataFloatCaixa(QStringLiteral("#####0.00"), r.pesoProduzido) +
                  QStringLiteral(" Kg. Ordem de Recebimento ") + TextoNumeroCaixa(r.idOrdemRecebimento) +
                  QStringLiteral(" de ") + TextoDataHoraCaixa(r.dataRecebimento) + QStringLiteral(" ID. Rastreio: ") +
                  TextoNumeroCaixa(r.idRastreioOrigem),
              18);
}

// Gives the largest balance of one production order, not the sum: orders with 120 and 80 kg give
// 120. Both parts of the balance replace null by zero in the query, so no null can sort ahead of
// the real figures in the descending order. Errors reach the caller.
double TValidacaoCaixa::SaldoRetorno()
{
    db::Query q(m_ctx.conexao);
    q.setSql(QString::fromUtf8(kSqlSaldoRetorno));
    BindNumero(q.paramByName(QStringLiteral("ID_TABELA_PCP")), m_e.idTabelaPcp);
    q.paramByName(QStringLiteral("SEQUENCIAL_PRODUTO")).setAsFloat(m_e.sequencialProduto);
    q.open();
    // The order with the largest balance; none at all leaves nothing to return.
    return q.eof() ? 0.0 : q.fieldByName(QStringLiteral("SALDO")).asFloat();
}

// The return has to fit within a single production order. With a largest balance of 120 kg, a
// return of 150 kg is refused and the message asks for the missing 30.000 kg. Rounding to grams
// lets a shortfall of 0.0004 kg pass, while 0.001 kg short is refused.
void TValidacaoCaixa::retornoSaldo()
{
    double saldo = 0;
    try {
        saldo = SaldoRetorno();
    } catch (...) {
        // Without a balance there is nothing to compare, so the flag stays as the earlier checks
        // left it; saldoPecas, in contrast, refuses the label when its balance cannot be read.
        return;
    }
    // Compared in grams: weights carry three decimals and the difference of two
    // doubles would otherwise refuse an exact return.
    if (std::llround((saldo - m_e.pesoRetornoMateriaPrima) * 1000.0) < 0)
        falha(
            QStringLiteral("Atenção! Não há saldo para realizar o Retorno de Estoque. Para esta operação é necessário "
                           "que exista ao menos ") +
                FormataFloatCaixa(QStringLiteral("#,##0.000"), m_e.pesoRetornoMateriaPrima - saldo) +
                QStringLiteral("Kg lançados na Entrada da Produção !"),
            25);
}
