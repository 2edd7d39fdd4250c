// The checks before a production-line box's label, on the demo plant's deboning
// line: each message with its font, the boundaries that pass, the piece and
// return balances on data counted by hand, and the order item closed by its plan.
#include "CaixaFixture.h"
#include "DiaDeTeste.h"
#include "labels/caixa/TRastreioOrigem.h"
#include "labels/caixa/TValidacaoCaixa.h"

#include "db/Query.h"

#include <QtTest>
#include <functional>
#include <memory>

namespace {

using Ajuste = std::function<void(TEtiqueta &, HostDbFixture &)>;

// %1 takes the count being asked for and %2 the balance left, printed with a decimal comma. Both
// go through one two-argument arg call in saldoDePecasNaValidacao_data, and the result is compared
// whole, line breaks included.
const QString kFatorPecas =
    QStringLiteral("Rastreabilidade Ativada para esta OP!\n\nQuantidade de Peças informada (%1) "
                   "ultrapassou a quantidade restante possível(%2) em Relação a Matéria Prima "
                   "que Entrou na Produção!");

} // namespace

// QtTest keeps table cells as meta-typed values, so addColumn and QFETCH need this registration
// for a std::function. The macro specialises a Qt template and therefore has to stand outside the
// anonymous namespace, after the alias is declared.
Q_DECLARE_METATYPE(Ajuste)

class TstValidaEtiqueta : public QObject
{
    Q_OBJECT

    std::unique_ptr<HostDbFixture> m_fx;
    // Set in init(), which QtTest runs after a test's _data function. Data functions therefore ask
    // diaDeTeste() themselves instead of reading this field.
    QDate m_hoje; // the day the demo plant was made on

    // Head count and boxes of order 601 whose remaining pieces are known:
    // in  = (10 forequarters + 3 weighed pieces of the group's own product
    //        + 3 carcasses accepted by the item's destination) x factor 2 = 32
    // out = 9 boxed pieces of the product
    //       + round((8 / 3 + 3 undivided) x 2, 2) = 11.33 from the group's other product
    //       + 5 (largest composition product total) + 1 (group composition) = 26.33
    void balancoPecas(bool comPedido)
    {
        // The rows below build both sides of the balance. With a sales order the result is 32 -
        // 26.33 = 5.67; without one it is 30 - 26.33 = 3.67. Changing a quantity here moves the
        // expected numbers in saldoDePecas_data and saldoDePecasNaValidacao_data.
        HostDbFixture &fx = *m_fx;
        // 1003 joins group 1 as the group's other product, 2001 and 2002 form the composition
        // group 2, and 3001 has no group, so it can be reached through its own composition row.
        fx.exec("INSERT INTO OKTRA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA, "
                "ID_GRUPO) VALUES (1003, '1003', 'ACÉM EM CUBOS', 'KG', 1), (2001, '2001', 'MÚSCULO', 'KG', 2), "
                "(2002, '2002', 'PEITO', 'KG', 2), (3001, '3001', 'CUPIM', 'KG', NULL)");
        fx.exec("INSERT INTO OKTRA_PCP.GRUPO (ID_GRUPO, DESCRICAO) VALUES (2, 'CORTES DE SEGUNDA')");
        // These are the 3 weighed pieces in the incoming sum; they belong to deboning order 701 of
        // order 601.
        fx.exec("INSERT INTO OKTRA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, ID_TABELA_PCP, "
                "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO) VALUES (902, 701, 601, 1003, 3, 40)");
        // A weighing of another order and one on a line that is not deboning do not count.
        fx.exec("INSERT INTO OKTRA_PCP.ORDEM_PRODUCAO VALUES (709, 609, 2, 1, NULL)");
        // The 50 pieces hang on order 609. Counted by mistake, they would raise the incoming side
        // by 50 x 2 = 100 pieces, so a lost order filter shows at once.
        fx.exec("INSERT INTO OKTRA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, ID_TABELA_PCP, "
                "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO) VALUES (903, 709, 609, 1002, 50, 900)");
        // The slaughter side of the order: today's carcasses on the slaughter line.
        fx.exec("INSERT INTO OKTRA_PCP.ORDEM_PRODUCAO VALUES (702, 601, 1, 1, datetime('now', 'localtime', 'start of "
                "day'))");
        // The two destinations differ in TIPO_DESTINO, 'D' against 'E', which is what decides the
        // count when the item has no sales order.
        fx.exec("INSERT INTO OKTRA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO, MODELO_RASTREABILIDADE, "
                "MERCADO_INTERNO, "
                "TIPO_DESTINO) VALUES (92, 'MERCADO INTERNO DESOSSA', 'N', 1, 'D'), (93, 'OUTRO', 'N', 1, 'E')");
        // Carcasses 1, 2 and 4 start at destination 92 and carcass 3 at 93. The branch without a
        // sales order later moves carcass 4 as well.
        fx.exec("INSERT INTO OKTRA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_DESTINO_ABATE) VALUES "
                "(1, 401, 92), (2, 401, 92), (3, 401, 93), (4, 401, 92)");
        // Ties slaughter records 1001 to 1004 to carcasses 1 to 4: record 1003 gets carcass 3. The
        // weighing rows carry no classification themselves, so the origin marks set next reach the
        // carcasses through this link.
        fx.exec("UPDATE OKTRA_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = ID_REGISTRO_ABATE - 1000 "
                "WHERE ID_REGISTRO_ABATE BETWEEN 1001 AND 1004");
        // Carcass 3 is accepted under destination model 'N' although it is not 'NR', while carcass
        // 4, marked 'XX' below, is refused. That leaves 1, 2 and 3, the 3 carcasses of the sum.
        fx.exec("UPDATE OKTRA_PEC.REGISTRO_ABATE SET PROCEDENCIA_CLASSFINAL = 'EX' WHERE ID_REGISTRO_ABATE = 1003");
        fx.exec("UPDATE OKTRA_PEC.REGISTRO_ABATE SET PROCEDENCIA_CLASSFINAL = 'XX' WHERE ID_REGISTRO_ABATE = 1004");
        if (comPedido) {
            // The order's own destination is 1, not 92 or 93, so with a sales order the carcasses
            // are picked by the model of that destination and their origin mark, not by where they
            // were sent.
            fx.exec("INSERT INTO OKTRA_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, CODIGO_EMPRESA, ID_DESTINO_ABATE) VALUES "
                    "(1501, 1, 1)");
            // The balance finds the sales order through the order item, so the insert above has no
            // effect until item 801 points to it.
            fx.exec("UPDATE OKTRA_PCP.ITEM_TABELA_PCP SET ID_ORDEM_VENDA = 1501 WHERE ID_ITEM_TABELA_PCP = 801");
        } else {
            // Without a sales order only the carcasses for the domestic market of
            // type 'D' count: 1 and 2 (3 and 4 go to a destination of another type).
            fx.exec("UPDATE OKTRA_PEC.CARCACA_PESAGEM SET ID_DESTINO_ABATE = 93 WHERE ID_CARCACA_PESAGEM = 4");
        }
        // Two items for the same product with different factors: the 8 pieces boxed under 802 are
        // divided by 3, while the 3 pieces under 803, whose factor is 0, are taken undivided. (8 /
        // 3 + 3) x 2 = 11.333, rounded to 11.33.
        fx.exec(
            "INSERT INTO OKTRA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, SITUACAO, "
            "FATOR_RASTREABILIDADE_DESOSSA) VALUES (802, 601, 1003, 'A', 3), (803, 601, 1003, 'A', 0)");
        // One composition is declared for product 1001 and points to a whole group, the other is
        // declared for group 1 and points to a single product. The first gives the term of 5, the
        // second the term of 1.
        fx.exec("INSERT INTO OKTRA_PCP.FAMILIA_COMPOSICAO_PRODUTO (ID_FAMILIA_COMPOSICAO_PRODUTO, SEQUENCIAL_PRODUTO, "
                "ID_GRUPO, ID_GRUPO_COMPOSICAO, SEQUENCIAL_PRODUTO_COMPOSICAO) VALUES (1, 1001, NULL, 2, NULL), "
                "(2, NULL, 1, NULL, 3001)");
        // B1 and B2 give the 9 boxed pieces of the product. In group 2, product 2001 totals 2 + 3
        // = 5 and 2002 totals 4; the larger total is used, not the sum of 9. B8 is the 1 piece of
        // the group composition. B9 belongs to order 609 and its 70 pieces must stay out.
        fx.exec(
            "INSERT INTO OKTRA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, QUANTIDADE, "
            "ID_TABELA_PCP, ID_ITEM_TABELA_PCP) VALUES "
            "(80001, 'B1', 1001, 5, 601, 801), (80002, 'B2', 1001, 4, 601, 801), "
            "(80003, 'B3', 1003, 8, 601, 802), (80004, 'B4', 1003, 3, 601, 803), "
            "(80005, 'B5', 2001, 2, 601, NULL), (80006, 'B6', 2001, 3, 601, NULL), (80007, 'B7', 2002, 4, 601, NULL), "
            "(80008, 'B8', 3001, 1, 601, NULL), (80009, 'B9', 1001, 70, 609, NULL)");
    }

private slots:
    // Runs before every data row, so a row may rename a column, drop a table or change a status
    // without disturbing the next one. Changes made to the plant belong in the test body or in an
    // Ajuste, after this point.
    void init()
    {
        m_hoje = diaDeTeste();
        m_fx = std::make_unique<HostDbFixture>();
    }
    // Destroys the old fixture before init() builds the next. Without it, the assignment in init()
    // would construct the new one while the old one was still alive.
    void cleanup() { m_fx.reset(); }

    // Each row carries a function that spoils or adjusts one aspect of a valid box. The functions
    // are merely stored here; mensagens() runs them once the fixture exists, so they take it as a
    // parameter instead of capturing it.
    void mensagens_data()
    {
        QTest::addColumn<Ajuste>("ajuste");
        QTest::addColumn<QString>("mensagem"); // empty: the box passes
        // Compared on failing rows; rows that pass carry 0 as a filler.
        QTest::addColumn<int>("fonte");

        // Captured by value in the rows that need a date, because the lambdas run after this
        // function has returned.
        const QDate hoje = diaDeTeste();
        // The baseline: an untouched CaixaDireta passes, so a failure in another row comes from
        // that row's adjustment.
        QTest::newRow("caixa valida") << Ajuste([](TEtiqueta &, HostDbFixture &) {}) << QString() << 0;
        // An order number that finds nothing gets the same message as the null order in the next
        // row.
        QTest::newRow("ordem inexistente")
            << Ajuste([](TEtiqueta &e, HostDbFixture &) { e.idTabelaPcp = 999.0; })
            << QStringLiteral("Ordem de Produção não informada!\nÉ necessário Informar!") << 24;
        QTest::newRow("ordem nula") << Ajuste([](TEtiqueta &e, HostDbFixture &) { e.idTabelaPcp = QVariant(); })
                                    << QStringLiteral("Ordem de Produção não informada!\nÉ necessário Informar!") << 24;
        // The lot number is filled in, yet the message is the one for a missing lot: 99 has to
        // exist, not just be non-zero.
        QTest::newRow("lote inexistente") << Ajuste([](TEtiqueta &e, HostDbFixture &) { e.numeroLote = 99; })
                                          << QStringLiteral("Informe o Lote!") << 35;
        // Two spaces count as no product, so the check looks past blanks instead of testing for an
        // empty string.
        QTest::newRow("produto em branco")
            << Ajuste([](TEtiqueta &e, HostDbFixture &) { e.codigoProduto = QStringLiteral("  "); })
            << QStringLiteral("Informe o Produto!") << 35;
        QTest::newRow("sem pecas") << Ajuste([](TEtiqueta &e, HostDbFixture &) { e.qtdPC = 0; })
                                   << QStringLiteral("Informe a Quantidade de Peças!") << 35;
        // One gram below zero is enough to fail. The following two rows show that the flag
        // switches the check on and that a tare of exactly 0 is accepted.
        QTest::newRow("tara negativa") << Ajuste([](TEtiqueta &e, HostDbFixture &) {
            e.validaTara = true;
            e.tara = -0.001;
        }) << QStringLiteral("Tara inválida, não pode ser negativa!")
                                       << 30;
        QTest::newRow("tara negativa sem validar")
            << Ajuste([](TEtiqueta &e, HostDbFixture &) { e.tara = -1; }) << QString() << 0;
        QTest::newRow("tara zero") << Ajuste([](TEtiqueta &e, HostDbFixture &) {
            e.validaTara = true;
            e.tara = 0;
        }) << QString() << 0;
        // The weight is tested because validaPeso is set; the RP row further down sets the same
        // flag and weight and still passes.
        QTest::newRow("peso zerado") << Ajuste([](TEtiqueta &e, HostDbFixture &) {
            e.validaPeso = true;
            e.pesoLiquido = 0;
        }) << QStringLiteral("Peso inválido!\nPeso 0(zerado)!")
                                     << 30;
        // The fixture's box holds 10 pieces, so a minimum of 11 misses by one and a minimum of 10
        // is met exactly. The limit itself is allowed.
        QTest::newRow("uma peca abaixo do minimo") << Ajuste([](TEtiqueta &e, HostDbFixture &) {
            e.validaQtdMinima = true;
            e.qtdPcMinima = 11;
        }) << QStringLiteral("Quantidade inferior à quantidade mínima exigida para cada caixa!\n( Mínimo: 11 )")
                                                   << 20;
        QTest::newRow("exatamente o minimo") << Ajuste([](TEtiqueta &e, HostDbFixture &) {
            e.validaQtdMinima = true;
            e.qtdPcMinima = 10;
        }) << QString() << 0;
        // The same 10 pieces against a maximum of 9 and then of 10: again the limit itself passes.
        QTest::newRow("uma peca acima do maximo") << Ajuste([](TEtiqueta &e, HostDbFixture &) {
            e.validaQtdMaxima = true;
            e.qtdPcMaxima = 9;
        }) << QStringLiteral("Quantidade superior à quantidade máxima permitida para cada caixa! ( Máximo: 9 )")
                                                  << 20;
        QTest::newRow("exatamente o maximo") << Ajuste([](TEtiqueta &e, HostDbFixture &) {
            e.validaQtdMaxima = true;
            e.qtdPcMaxima = 10;
        }) << QString() << 0;
        // The label is left alone and the plant is changed, which proves that validation reads the
        // item's status from the database.
        QTest::newRow("item em pausa") << Ajuste([](TEtiqueta &, HostDbFixture &fx) {
            fx.exec("UPDATE OKTRA_PCP.ITEM_TABELA_PCP SET SITUACAO = 'P' WHERE ID_ITEM_TABELA_PCP = 801");
        }) << QStringLiteral("Item em Pausa!")
                                       << 35;
        QTest::newRow("item concluido") << Ajuste([](TEtiqueta &, HostDbFixture &fx) {
            fx.exec("UPDATE OKTRA_PCP.ITEM_TABELA_PCP SET SITUACAO = 'C' WHERE ID_ITEM_TABELA_PCP = 801");
        }) << QStringLiteral("Item já concluído!")
                                        << 35;
        // A quantity already posted on the item blocks labelling of boxes for it. The message
        // names both the product and the order, so the fixture's 1001 and 601 appear in the
        // expected text.
        QTest::newRow("producao manual lancada")
            << Ajuste([](TEtiqueta &, HostDbFixture &fx) {
                   fx.exec(
                       "UPDATE OKTRA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIDA = 3 WHERE ID_ITEM_TABELA_PCP = 801");
               })
            << QStringLiteral(
                   "Operação não permitida! Já existe lançamento de produção manual para este produto 1001 e "
                   "OP 601 !")
            << 18;
        // Renaming the column makes the item query fail. The database's wording varies, so the
        // asterisks tell mensagens() to look for the column name inside the text rather than
        // compare it whole.
        QTest::newRow("erro ao ler o item") << Ajuste([](TEtiqueta &, HostDbFixture &fx) {
            fx.exec("ALTER TABLE OKTRA_PCP.ITEM_TABELA_PCP RENAME COLUMN QUANTIDADE_PRODUZIDA TO QTD_OUTRA");
        }) << QStringLiteral("*QUANTIDADE_PRODUZIDA*")
                                            << 12;
        // Item 801 is paused, as in the failing row above, but the box is for product 1002. It
        // passes because the item is looked up by product as well as by order.
        QTest::newRow("item de outro produto nao e lido") << Ajuste([](TEtiqueta &e, HostDbFixture &fx) {
            fx.exec("UPDATE OKTRA_PCP.ITEM_TABELA_PCP SET SITUACAO = 'P' WHERE ID_ITEM_TABELA_PCP = 801");
            e.codigoProduto = QStringLiteral("1002");
        }) << QString() << 0;
        // Language 3 has no description for the product and language 2 has one; the pair shows
        // that the check depends on the stored description, not on the language being filled in.
        QTest::newRow("idioma sem descricao") << Ajuste([](TEtiqueta &e, HostDbFixture &) {
            e.validaIdiomaProduto = true;
            e.idIdioma = 3.0;
        }) << QStringLiteral("Idioma não cadastrado para o produto selecionado!")
                                              << 20;
        QTest::newRow("idioma com descricao") << Ajuste([](TEtiqueta &e, HostDbFixture &) {
            e.validaIdiomaProduto = true;
            e.idIdioma = 2.0;
        }) << QString() << 0;
        // The box weighs 20 kg, so a minimum of 20.001 is missed by one gram. The limits are
        // printed with three decimals and a decimal comma.
        QTest::newRow("peso abaixo do minimo") << Ajuste([](TEtiqueta &e, HostDbFixture &) {
            e.validaPesoMinimoMaximo = true;
            e.pesoMinimo = 20.001;
            e.pesoMaximo = 25;
        }) << QStringLiteral("Peso inválido!\nDeve estar entre 20,001 Kg e 25,000 Kg")
                                               << 23;
        // Together with the next row this fixes both ends of the range as inclusive: 20 kg passes
        // with 20 as the minimum and with 20 as the maximum.
        QTest::newRow("peso igual ao minimo") << Ajuste([](TEtiqueta &e, HostDbFixture &) {
            e.validaPesoMinimoMaximo = true;
            e.pesoMinimo = 20;
            e.pesoMaximo = 25;
        }) << QString() << 0;
        QTest::newRow("peso igual ao maximo") << Ajuste([](TEtiqueta &e, HostDbFixture &) {
            e.validaPesoMinimoMaximo = true;
            e.pesoMinimo = 15;
            e.pesoMaximo = 20;
        }) << QString() << 0;
        // 20 kg is above the maximum of 19.999. The large minimum is there for the text: 1234.5
        // must print as 1234,500, without a thousands separator, unlike the weights in the return
        // balance message.
        QTest::newRow("peso acima do maximo") << Ajuste([](TEtiqueta &e, HostDbFixture &) {
            e.validaPesoMinimoMaximo = true;
            e.pesoMinimo = 1234.5;
            e.pesoMaximo = 19.999;
        }) << QStringLiteral("Peso inválido!\nDeve estar entre 1234,500 Kg e 19,999 Kg")
                                              << 23;
        // An expiry equal to today's midnight is already refused.
        QTest::newRow("validade hoje a meia-noite") << Ajuste([hoje](TEtiqueta &e, HostDbFixture &) {
            e.dataValidade = DataHoraEmDias(QDateTime(hoje, QTime(0, 0)));
        }) << QStringLiteral("Data de Validade(%1) inválida!!").arg(dataBr(hoje))
                                                    << 20;
        // Dates are day counts, and a count of 0 prints as 30/12/1899. An expiry that was never
        // filled in therefore shows up as that date.
        QTest::newRow("sem validade") << Ajuste([](TEtiqueta &e, HostDbFixture &) { e.dataValidade = 0; })
                                      << QStringLiteral("Data de Validade(30/12/1899) inválida!!") << 20;
        // Order, lot, product, pieces and weight are all unusable here, each of which fails alone
        // in a normal operation, yet RP passes.
        QTest::newRow("RP dispensa ordem e quantidades") << Ajuste([](TEtiqueta &e, HostDbFixture &) {
            e.operacaoProcessoTela = QStringLiteral("RP");
            e.idTabelaPcp = QVariant();
            e.numeroLote = 0;
            e.codigoProduto.clear();
            e.qtdPC = 0;
            e.validaPeso = true;
            e.pesoLiquido = 0;
        }) << QString() << 0;
        // RP does not waive the expiry check: one minute before today is still refused.
        QTest::newRow("RP ainda exige validade futura") << Ajuste([hoje](TEtiqueta &e, HostDbFixture &) {
            e.operacaoProcessoTela = QStringLiteral("RP");
            e.idTabelaPcp = QVariant();
            e.qtdPC = 0;
            e.dataValidade = DataHoraEmDias(QDateTime(hoje.addDays(-1), QTime(23, 59)));
        }) << QStringLiteral("Data de Validade(%1) inválida!!").arg(dataBr(hoje.addDays(-1)))
                                                        << 20;
        // Lot 99 fails in "lote inexistente" above; the sole difference here is the RE operation.
        QTest::newRow("RE dispensa a ordem") << Ajuste([](TEtiqueta &e, HostDbFixture &) {
            e.operacaoProcessoTela = QStringLiteral("RE");
            e.numeroLote = 99;
        }) << QString() << 0;
        // A single space counts as an empty factory code. The 2 at the end of the message is the
        // production line code of the fixture's label.
        QTest::newRow("T sem codigo de fabrica")
            << Ajuste([](TEtiqueta &e, HostDbFixture &) {
                   e.origemProcessoLinha = QStringLiteral("T");
                   e.imprimeCodigoFabricaCodBar = true;
                   e.codigoFabricaCodBar = QStringLiteral(" ");
               })
            << QStringLiteral("É necessário parametrizar o Código de Fábrica no Cadastro de Linhas de Produção! Linha "
                              "código => 2")
            << 20;
        // With the factory code present, a 'T' line passes without product, pieces or order, so
        // those checks do not apply to it.
        QTest::newRow("T sem produto nem quantidade passa") << Ajuste([](TEtiqueta &e, HostDbFixture &) {
            e.origemProcessoLinha = QStringLiteral("T");
            e.imprimeCodigoFabricaCodBar = true;
            e.codigoFabricaCodBar = QStringLiteral("002");
            e.codigoProduto.clear();
            e.qtdPC = 0;
            e.idTabelaPcp = QVariant();
        }) << QString() << 0;
        // The horizon in the demo plant is 30 days, so day 31 is one too many and the message
        // offers day 30 as the latest date. The expiry is pushed to day 60 so that the production
        // date alone is at fault.
        QTest::newRow("producao alem do horizonte de estoque")
            << Ajuste([hoje](TEtiqueta &e, HostDbFixture &) {
                   e.validarDataValidade = true;
                   e.dataProducao = DataHoraEmDias(QDateTime(hoje.addDays(31), QTime(8, 0)));
                   e.dataValidade = DataHoraEmDias(QDateTime(hoje.addDays(60), QTime(0, 0)));
               })
            << QStringLiteral(
                   "Data de Produção(%1) inválida!!\nA maior data possível setada nos parâmetros de Materiais "
                   "(parâmetro \"Dias Futuro Estoque\") é %2.\nAltere o parâmetro ou modifique a data de "
                   "produção na Ordem de Produção.")
                   .arg(dataBr(hoje.addDays(31)), dataBr(hoje.addDays(30)))
            << 20;
        // At 23:00 on day 30 the box still passes: the horizon is compared by day, not by the time
        // within it.
        QTest::newRow("producao no ultimo dia do horizonte") << Ajuste([hoje](TEtiqueta &e, HostDbFixture &) {
            e.validarDataValidade = true;
            e.dataProducao = DataHoraEmDias(QDateTime(hoje.addDays(30), QTime(23, 0)));
        }) << QString() << 0;
        // Here the order's status is checked for a yield-controlled 'D' line.
        // retornoComOrdemNaoIniciada reaches the same message through a return label, without
        // setting these two fields.
        QTest::newRow("ordem nao iniciada") << Ajuste([](TEtiqueta &e, HostDbFixture &fx) {
            fx.exec("UPDATE OKTRA_PCP.TABELA_PCP SET SITUACAO = 'Programada' WHERE ID_TABELA_PCP = 601");
            e.utilizaRendimento = true;
            e.origemProcessoLinha = QStringLiteral("D");
        }) << QStringLiteral("Ordem de Produção não Iniciada pelo Controle de Produção!")
                                            << 25;
        // The same unstarted order and yield settings as above; switching the operation to RE is
        // what lets the box through.
        QTest::newRow("ordem nao iniciada em RE passa") << Ajuste([](TEtiqueta &e, HostDbFixture &fx) {
            fx.exec("UPDATE OKTRA_PCP.TABELA_PCP SET SITUACAO = 'Programada' WHERE ID_TABELA_PCP = 601");
            e.utilizaRendimento = true;
            e.origemProcessoLinha = QStringLiteral("D");
            e.operacaoProcessoTela = QStringLiteral("RE");
        }) << QString() << 0;
        // The trailing space in the code must not reach the message, which prints "Produto 1001
        // não" with one space. Emptying the table removes the yield parameter that the next row
        // relies on.
        QTest::newRow("produto sem rendimento")
            << Ajuste([](TEtiqueta &e, HostDbFixture &fx) {
                   fx.exec("DELETE FROM OKTRA_PCP.FAMILIA_MATERIA_PRIMA");
                   e.utilizaRendimento = true;
                   e.origemProcessoLinha = QStringLiteral("D");
                   e.producao = 1;
                   e.codigoProduto = QStringLiteral("1001 ");
               })
            << QStringLiteral("Rendimento ativado!!!\nProduto 1001 não possui \"parâmetro de rendimento\" "
                              "cadastrado.\nProcesso abortado!")
            << 25;
        QTest::newRow("produto com rendimento") << Ajuste([](TEtiqueta &e, HostDbFixture &) {
            e.utilizaRendimento = true;
            e.origemProcessoLinha = QStringLiteral("D");
            e.producao = 1;
        }) << QString() << 0;
        // The 20 kg box is added to what was already produced: 980.005 + 20 = 1000.005, above the
        // 1000 kg received. The text shows two decimals, hence 980,01, and gives the reception's
        // date, which is yesterday in the demo plant.
        QTest::newRow("saldo rastreado insuficiente")
            << Ajuste([hoje](TEtiqueta &e, HostDbFixture &fx) {
                   fx.exec(
                       "INSERT INTO OKTRA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, PESO, ID_TABELA_PCP, ID_RASTREIO_ORIGEM) "
                       "VALUES (80001, 980.005, 601, 1201)");
                   e.idRastreioOrigem = 1201.0;
                   Q_UNUSED(hoje);
               })
            << QStringLiteral("Atenção! Saldo a produzir insuficiente! Quantidade recepcionada: 1000,00 Kg, Quantidade "
                              "Produzida 980,01 Kg. Ordem de Recebimento 1101 de %1 ID. Rastreio: 1201")
                   .arg(dataBr(hoje.addDays(-1)))
            << 18;
        // 980 + 20 = 1000 uses up the reception exactly and is allowed.
        QTest::newRow("saldo rastreado exato") << Ajuste([](TEtiqueta &e, HostDbFixture &fx) {
            fx.exec("INSERT INTO OKTRA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, PESO, ID_TABELA_PCP, ID_RASTREIO_ORIGEM) "
                    "VALUES (80001, 980, 601, 1201)");
            e.idRastreioOrigem = 1201.0;
        }) << QString() << 0;
        // 999 + 20 = 1019 would exceed the 1000 kg received, but with product 1002 measured in
        // 'CX' the weight balance is not applied.
        QTest::newRow("saldo rastreado de produto em unidades nao conta") << Ajuste([](TEtiqueta &e,
                                                                                       HostDbFixture &fx) {
            fx.exec("UPDATE OKTRA_VEN.PRODUTO SET CODIGO_UNIDADE_MEDIDA = 'CX' WHERE SEQUENCIAL_PRODUTO = 1002");
            fx.exec("INSERT INTO OKTRA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, PESO, ID_TABELA_PCP, ID_RASTREIO_ORIGEM) "
                    "VALUES (80001, 999, 601, 1201)");
            e.idRastreioOrigem = 1201.0;
        }) << QString() << 0;
    }
    // The adjustment must run before contexto() and the validation so that they see the changed
    // label and plant. The outcome is read back from the box: validou for the verdict, mensagens
    // for what the operator would be shown.
    void mensagens()
    {
        QFETCH(Ajuste, ajuste);
        QFETCH(QString, mensagem);
        QFETCH(int, fonte);
        CaixaDireta c;
        ajuste(c.e, *m_fx);
        auto ctx = c.contexto();
        TValidacaoCaixa(ctx).ValidaEtiqueta();
        // A box that passes must also be silent; the second argument prints any unexpected
        // messages when the check fails.
        if (mensagem.isEmpty()) {
            QVERIFY2(c.mensagens.isEmpty(), qPrintable(c.textos().join('|')));
            QVERIFY(c.validou);
            return;
        }
        QVERIFY(!c.validou);
        // Exactly one message: these failures end the validation. The return balance is the
        // exception, as saldoDeRetornoDepoisDeOutraFalha shows.
        QCOMPARE(c.mensagens.size(), 1);
        // mid(1).chopped(1) strips the two asterisks, leaving the fragment to look for. A pattern
        // needs both, or its last letter is lost.
        if (mensagem.startsWith('*'))
            QVERIFY2(c.mensagens[0].texto.contains(mensagem.mid(1).chopped(1)), qPrintable(c.mensagens[0].texto));
        else
            QCOMPARE(c.mensagens[0].texto, mensagem);
        QCOMPARE(c.mensagens[0].fonte, fonte);
        // Failing messages in this table are also expected to sound.
        QVERIFY(c.mensagens[0].som);
    }

    // Calls the balance directly, so the expected values are pieces left after all terms, before
    // any comparison with a box.
    void saldoDePecas_data()
    {
        QTest::addColumn<bool>("comPedido");
        QTest::addColumn<QString>("semCaixas"); // boxes of order 601 taken away first
        // Computed by hand as incoming minus outgoing; the first row is 32 - 26.33 = 5.67.
        QTest::addColumn<double>("restante");
        // With the sales order (destination model 'N'): 'NR', 'NR', 'EX' count,
        // 'XX' does not -> 3 carcasses; in = (10 + 3 + 3) x 2 = 32.
        QTest::newRow("pedido modelo N") << true << QString() << 5.67;
        // Without it: carcasses 1 and 2 go to the domestic market of type 'D';
        // 3 and 4 to another type -> 2; in = (10 + 3 + 2) x 2 = 30.
        QTest::newRow("sem pedido mercado interno") << false << QString() << 3.67;
        // No box of the group's other product: that term counts 0.
        // 32 - (9 + 0 + 5 + 1) = 17.
        QTest::newRow("produto sozinho no grupo") << true << QStringLiteral("SEQUENCIAL_PRODUTO = 1003") << 17.0;
        // The order's first box: nothing boxed yet, every piece in remains.
        QTest::newRow("primeira caixa da ordem") << true << QStringLiteral("1 = 1") << 32.0;
    }
    void saldoDePecas()
    {
        QFETCH(bool, comPedido);
        QFETCH(QString, semCaixas);
        QFETCH(double, restante);
        balancoPecas(comPedido);
        // semCaixas is a raw SQL condition. "SEQUENCIAL_PRODUTO = 1003" removes B3 and B4, and "1
        // = 1" removes all boxes of order 601 while B9 of order 609 stays.
        if (!semCaixas.isEmpty())
            m_fx->exec("DELETE FROM OKTRA_PCP.LOTE_ENTRADA WHERE ID_TABELA_PCP = 601 AND " + semCaixas);
        CaixaDireta c;
        auto ctx = c.contexto();
        // QCOMPARE compares doubles with a tiny relative tolerance, so values such as 5.67 need
        // not match bit for bit.
        QCOMPARE(TValidacaoCaixa(ctx).QuantidadePcRestante(), restante);
    }

    // All rows share the balance of 5.67 pieces, so 5 fits and 6 does not.
    void saldoDePecasNaValidacao_data()
    {
        QTest::addColumn<bool>("retorno");
        QTest::addColumn<int>("etiquetas");
        QTest::addColumn<int>("pecas");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("cabe") << false << 1 << 5 << QString();
        QTest::newRow("uma peca a mais") << false << 1 << 6
                                         << kFatorPecas.arg(QStringLiteral("6"), QStringLiteral("5,67"));
        // For a return label the number of labels is tested against the balance: 6 labels fail
        // although the box has a single piece.
        QTest::newRow("retorno compara etiquetas")
            << true << 6 << 1 << kFatorPecas.arg(QStringLiteral("6"), QStringLiteral("5,67"));
        // 5 labels fit, and the 6 pieces are then refused, so a return label has to satisfy both
        // comparisons.
        QTest::newRow("retorno depois compara pecas")
            << true << 5 << 6 << kFatorPecas.arg(QStringLiteral("6"), QStringLiteral("5,67"));
    }
    void saldoDePecasNaValidacao()
    {
        QFETCH(bool, retorno);
        QFETCH(int, etiquetas);
        QFETCH(int, pecas);
        QFETCH(QString, mensagem);
        // Built with the sales order, since the expected messages quote the 5,67 of that case.
        balancoPecas(true);
        // The return balance of these labels is covered: 650 kg of forequarters.
        m_fx->exec("INSERT INTO OKTRA_PCP.PARAMETROS_PRODUTO_RETORNO VALUES (1, 1, 1001, 'DIANTEIRO')");
        CaixaDireta c;
        c.e.validaPcPrdRastreabilidade = true;
        c.e.etiquetaRetornoMateriaPrima = retorno;
        // 10 kg is far below the 650 kg available, so a failing return row can be blamed on the
        // pieces.
        c.e.pesoRetornoMateriaPrima = 10;
        c.e.qtdEtiquetas = etiquetas;
        c.e.qtdPC = pecas;
        auto ctx = c.contexto();
        TValidacaoCaixa(ctx).ValidaEtiqueta();
        if (mensagem.isEmpty()) {
            QVERIFY2(c.mensagens.isEmpty(), qPrintable(c.textos().join('|')));
            QVERIFY(c.validou);
            return;
        }
        QVERIFY(!c.validou);
        QCOMPARE(c.textos(), QStringList{mensagem});
        QCOMPARE(c.mensagens[0].fonte, 18);
    }

    // Without the weighing table the balance query cannot run. The box must then be refused, even
    // for one piece, and no message is added; the failed item query in mensagens_data, by
    // contrast, does report its error.
    void saldoDePecasComErroFalhaSemMensagem()
    {
        m_fx->exec("DROP TABLE OKTRA_PEC.PESAGEM_DESOSSA");
        CaixaDireta c;
        c.e.validaPcPrdRastreabilidade = true;
        c.e.qtdPC = 1;
        auto ctx = c.contexto();
        TValidacaoCaixa(ctx).ValidaEtiqueta();
        QVERIFY(!c.validou);
        QVERIFY(c.mensagens.isEmpty());
    }

    // falta is the shortage printed in the message: 499.501 - 499.5 = 0,001 and 2000 - 499.5 =
    // 1.500,500, here with a thousands separator.
    void saldoDeRetorno_data()
    {
        QTest::addColumn<bool>("porProduto");
        QTest::addColumn<double>("retorno");
        QTest::addColumn<QString>("falta"); // empty: enough balance
        // Order 701: 650 kg in, 150.5 kg already returned -> 499.5;
        // order 703: 200 kg in, nothing returned -> 200. The largest is 499.5.
        QTest::newRow("exatamente o saldo") << true << 499.5 << QString();
        QTest::newRow("um grama a mais") << true << 499.501 << QStringLiteral("0,001");
        QTest::newRow("milhares") << true << 2000.0 << QStringLiteral("1.500,500");
        // 600 kg would fit if the balances of the two orders were added, 499.5 + 200 = 699.5. It
        // fails by 100.5 because a return must fit in a single order.
        QTest::newRow("tipo de peca da empresa") << false << 600.0 << QStringLiteral("100,500");
    }
    void saldoDeRetorno()
    {
        QFETCH(bool, porProduto);
        QFETCH(double, retorno);
        QFETCH(QString, falta);
        HostDbFixture &fx = *m_fx;
        // The return piece type can come from a product row or from the company's parameters. Both
        // name the same type, so both paths must give the same balance.
        if (porProduto)
            fx.exec("INSERT INTO OKTRA_PCP.PARAMETROS_PRODUTO_RETORNO VALUES (1, 1, 1001, 'DIANTEIRO')");
        else
            fx.exec("UPDATE OKTRA_PCP.PARAMETROS SET TIPO_PECA_RETORNO = 'DIANTEIRO' WHERE CODIGO_EMPRESA = 1");
        fx.exec("INSERT INTO OKTRA_PCP.ORDEM_PRODUCAO VALUES (703, 601, 2, 1, NULL)");
        // Weighing 905 is the trap: if its 999 kg counted, order 701 would show 1498.5 kg instead
        // of 499.5.
        fx.exec("INSERT INTO OKTRA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, ID_TABELA_PCP, "
                "SEQUENCIAL_PRODUTO, QUANTIDADE, PESO) VALUES (904, 703, 601, 1002, 3, 200), "
                "(905, 701, 601, 1001, 1, 999)"); // not the return piece type
        // Two partial returns, 100 + 50.5 = 150.5, so the balance has to sum them before
        // subtracting from the 650 kg.
        fx.exec("INSERT INTO OKTRA_PEC.ENTRADA_DESOSSA_RETORNO (ID_ENTRADA_DESOSSA_RETORNO, ID_TABELA_PCP, "
                "ID_ORDEM_PRODUCAO, PESO_RETORNO) VALUES (1, 601, 701, 100), (2, 601, 701, 50.5)");
        CaixaDireta c;
        c.e.etiquetaRetornoMateriaPrima = true;
        c.e.pesoRetornoMateriaPrima = retorno;
        {
            // The figure is checked on its own first, in a separate scope, so the validation below
            // starts with a fresh context and a wrong balance is told apart from a wrong message.
            auto ctx = c.contexto();
            QCOMPARE(TValidacaoCaixa(ctx).SaldoRetorno(), 499.5);
        }
        auto ctx = c.contexto();
        TValidacaoCaixa(ctx).ValidaEtiqueta();
        if (falta.isEmpty()) {
            QVERIFY2(c.mensagens.isEmpty(), qPrintable(c.textos().join('|')));
            QVERIFY(c.validou);
            return;
        }
        QVERIFY(!c.validou);
        QCOMPARE(c.textos(),
                 QStringList{QStringLiteral("Atenção! Não há saldo para realizar o Retorno de Estoque. Para "
                                            "esta operação é necessário que exista ao menos ") +
                             falta + QStringLiteral("Kg lançados na Entrada da Produção !")});
        QCOMPARE(c.mensagens[0].fonte, 25);
    }

    // The one case with two messages: an earlier failure does not keep the return balance from
    // being checked and reported.
    void saldoDeRetornoDepoisDeOutraFalha()
    {
        // No return piece type configured: nothing entered, so no balance; the
        // message still follows the expiry failure.
        CaixaDireta c;
        c.e.etiquetaRetornoMateriaPrima = true;
        c.e.pesoRetornoMateriaPrima = 12;
        // Day 1 of the count is 31/12/1899, long expired.
        c.e.dataValidade = 1;
        auto ctx = c.contexto();
        TValidacaoCaixa(ctx).ValidaEtiqueta();
        QVERIFY(!c.validou);
        QCOMPARE(c.mensagens.size(), 2);
        QVERIFY(c.mensagens[0].texto.startsWith(QLatin1String("Data de Validade(")));
        // With a balance of 0 the shortage equals the whole return, 12 - 0 = 12,000 kg.
        QVERIFY2(c.mensagens[1].texto.contains(QStringLiteral("ao menos 12,000Kg lançados")),
                 qPrintable(c.mensagens[1].texto));
    }

    // A closed order gets the same "not started" text as a scheduled one, so the check asks for a
    // started status instead of listing refused ones.
    void retornoComOrdemNaoIniciada()
    {
        m_fx->exec("UPDATE OKTRA_PCP.TABELA_PCP SET SITUACAO = 'Encerrada' WHERE ID_TABELA_PCP = 601");
        m_fx->exec("INSERT INTO OKTRA_PCP.PARAMETROS_PRODUTO_RETORNO VALUES (1, 1, 1001, 'DIANTEIRO')");
        CaixaDireta c;
        c.e.etiquetaRetornoMateriaPrima = true;
        // Well within the 650 kg of the product's return piece type, so no balance message joins
        // the one expected.
        c.e.pesoRetornoMateriaPrima = 100;
        auto ctx = c.contexto();
        TValidacaoCaixa(ctx).ValidaEtiqueta();
        QVERIFY(!c.validou);
        QCOMPARE(c.textos(), QStringList{QStringLiteral("Ordem de Produção não Iniciada pelo Controle de Produção!")});
        QCOMPARE(c.mensagens[0].fonte, 25);
    }

    // situacao and passa are separate results: going over the plan closes the item, but whether
    // the box passes depends on it being a return.
    void fechamentoDoItem_data()
    {
        QTest::addColumn<QString>("lotes"); // weights of the item's existing boxes, ';'-separated
        QTest::addColumn<QString>("unidade");
        QTest::addColumn<double>("produzir");
        QTest::addColumn<bool>("retorno");
        QTest::addColumn<double>("peso");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<bool>("passa");
        // Plan: 500 + 5 % = 525 kg.
        QTest::newRow("sem caixas nunca fecha") << QString() << "KG" << 500.0 << false << 5000.0 << "A" << true;
        // 300 + 200 + 25 = 525, exactly the plan, so the item stays open.
        QTest::newRow("no limite do plano") << "300;200"
                                            << "KG" << 500.0 << false << 25.0 << "A" << true;
        // 500 + 25.5 = 525.5 is above 525: the item is closed, yet this box is still accepted. A
        // later box for the item would meet the "Item já concluído!" check.
        QTest::newRow("caixa acima do plano fecha e passa") << "300;200"
                                                            << "KG" << 500.0 << false << 25.5 << "C" << true;
        // The same 525.5, but reached with return weight: the item is closed and the label is
        // refused.
        QTest::newRow("retorno acima do plano fecha e falha") << "500"
                                                              << "KG" << 500.0 << true << 25.5 << "C" << false;
        // With unit 'U' boxes are counted instead of weighed: 2 existing + 1 new = 3, the plan.
        // The 999 kg must have no influence.
        QTest::newRow("por unidade dentro") << "1;1"
                                            << "U" << 3.0 << false << 999.0 << "A" << true;
        // 3 + 1 = 4 boxes exceed the plan of 3, although the weight is just 1 kg.
        QTest::newRow("por unidade acima") << "1;1;1"
                                           << "U" << 3.0 << false << 1.0 << "C" << true;
    }
    void fechamentoDoItem()
    {
        QFETCH(QString, lotes);
        QFETCH(QString, unidade);
        QFETCH(double, produzir);
        QFETCH(bool, retorno);
        QFETCH(double, peso);
        QFETCH(QString, situacao);
        QFETCH(bool, passa);
        // Unit rows get a NULL tolerance, which must act as no tolerance: the limit stays at 3.
        // Weight rows get the 5 percent.
        m_fx->exec(QStringLiteral("UPDATE OKTRA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = %1, TOLERANCIA = %2 "
                                  "WHERE ID_ITEM_TABELA_PCP = 801")
                       .arg(produzir)
                       .arg(unidade == QLatin1String("U") ? QStringLiteral("NULL") : QStringLiteral("5")));
        // Plenty of return balance, so only the plan decides.
        m_fx->exec("INSERT INTO OKTRA_PCP.PARAMETROS_PRODUTO_RETORNO VALUES (1, 1, 1001, 'DIANTEIRO')");
        int id = 80001;
        // Skipping empty parts matters for the row without boxes: an empty string would otherwise
        // yield one part and an insert with no weight.
        for (const QString &p : lotes.split(';', Qt::SkipEmptyParts))
            m_fx->exec(QStringLiteral("INSERT INTO OKTRA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, SEQUENCIAL_PRODUTO, PESO, "
                                      "ID_TABELA_PCP, ID_ITEM_TABELA_PCP) VALUES (%1, 1001, %2, 601, 801)")
                           .arg(id++)
                           .arg(p));
        CaixaDireta c;
        c.e.OrdemProducaoGenerica = true;
        c.e.unidadeMedidaProduto = unidade;
        c.e.etiquetaRetornoMateriaPrima = retorno;
        // peso feeds the field under test: the net weight for a normal box, the return weight for
        // a return label, whose net weight is then a small 1 kg.
        c.e.pesoLiquido = retorno ? 1.0 : peso;
        c.e.pesoRetornoMateriaPrima = retorno ? peso : 0;
        // One label means one new box, which the counts in the unit rows depend on.
        c.e.qtdEtiquetas = 1;
        auto ctx = c.contexto();
        TValidacaoCaixa(ctx).ValidaEtiqueta();
        // Read back from the database because closing the item is a side effect of the validation,
        // and it must be there even when the label is refused.
        QCOMPARE(
            m_fx->scalar("SELECT SITUACAO FROM OKTRA_PCP.ITEM_TABELA_PCP WHERE ID_ITEM_TABELA_PCP = 801").toString(),
            situacao);
        QCOMPARE(c.validou, passa);
        if (passa) {
            QVERIFY2(c.mensagens.isEmpty(), qPrintable(c.textos().join('|')));
        } else {
            QCOMPARE(c.textos(), QStringList{QStringLiteral(
                                     "Peso do retorno Matéria-Prima, ultrapassou o item programado na OP!")});
            QCOMPARE(c.mensagens[0].fonte, 35);
        }
    }

    // Checks the figures behind the traced balance message directly, then the two cases that yield
    // an empty result.
    void rastreioOrigem()
    {
        // Reception 1101 brought 1000 kg; production took 120.5 kg; a return lot,
        // a lot of no order and a second reception lot count as described.
        HostDbFixture &fx = *m_fx;
        // Produced weight is 100 + 20.5 = 120.5. The 7 kg lot is left out as a return and the 9 kg
        // lot for having no order. The 250 kg lot has no order either, but it names a reception
        // item and so adds to the received side.
        fx.exec("INSERT INTO OKTRA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, PESO, ID_TABELA_PCP, ID_RASTREIO_ORIGEM, "
                "ID_ITEM_RECEPCAO_PRODUTO, ID_ITEM_LOTE_DEVOLUCAO) VALUES "
                "(80001, 100, 601, 1201, NULL, NULL), (80002, 20.5, 601, 1201, NULL, NULL), "
                "(80003, 7, 601, 1201, NULL, 55), (80004, 9, NULL, 1201, NULL, NULL), "
                "(80005, 250, NULL, 1201, 1201, NULL)");
        TRastreioOrigem r = BuscaRastreioOrigem(1201);
        QCOMPARE(r.idOrdemRecebimento, 1101.0);
        QCOMPARE(r.idRastreioOrigem, 1201.0);
        QCOMPARE(r.dataRecebimento, QDateTime(m_hoje.addDays(-1), QTime(0, 0)));
        // 1000 kg of the reception plus the 250 kg lot; the balance is then 1250 - 120.5 = 1129.5.
        QCOMPARE(r.pesoRecepcionado, 1250.0);
        QCOMPARE(r.pesoProduzido, 120.5);
        QCOMPARE(r.saldoProduzir, 1129.5);
        QCOMPARE(r.unidadeMedida, QStringLiteral("KG"));

        // Marking the reception as ignored must blank the whole result, although its lots are
        // still in the table.
        fx.exec("UPDATE OKTRA_PCP.RECEPCAO_ITEM_RASTREADO SET IGNORAR_RECEPCAO = 1 WHERE ID_RECEPCAO_ITEM_RASTREADO = "
                "1201");
        const TRastreioOrigem ignorado = BuscaRastreioOrigem(1201);
        QCOMPARE(ignorado.pesoRecepcionado, 0.0);
        QCOMPARE(ignorado.saldoProduzir, 0.0);
        QVERIFY(ignorado.unidadeMedida.isEmpty());
        // An item with no traced lots yet.
        fx.exec("INSERT INTO OKTRA_PCP.RECEPCAO_ITEM_RASTREADO (ID_RECEPCAO_ITEM_RASTREADO, ID_RECEPCAO_PRODUTO, "
                "SEQUENCIAL_PRODUTO) VALUES (1202, 1101, 1002)");
        // Reception 1101 exists and the item points to it, but without lots the result stays at
        // its empty values, the reception number included. Callers cannot tell this case from an
        // ignored reception by these fields.
        const TRastreioOrigem novo = BuscaRastreioOrigem(1202);
        QCOMPARE(novo.idOrdemRecebimento, 0.0);
        QCOMPARE(novo.saldoProduzir, 0.0);
        QVERIFY(novo.unidadeMedida.isEmpty());
    }
};

// Generates a main without a graphical application, so the test needs no display. The moc output
// is included after it because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TstValidaEtiqueta)
#include "tst_valida_etiqueta.moc"
