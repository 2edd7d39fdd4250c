// The box production records on the host database: the box lot with every
// column, reprocessing and its ledger exit, internal labels, automatic
// production, slaughter lots, shelves in aisle order, second copies, the
// slaughter registry mark and the undo with its reason.
#include "DiaDeTeste.h"
#include "CaixaFixture.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "labels/TLoteAbate.h"
#include "labels/caixa/TRegistrosCaixa.h"

#include "base/PesagemError.h"
#include "db/Query.h"

#include <QtTest>
#include <memory>

// These tests call TRegistrosCaixa directly, without the job around it. A CaixaDireta holds the
// request in c.e and collects the messages; the context made from it is shared with the record
// steps, so what they produce, such as idLoteEntradaGerado, is read back from c.e. The order of
// calls is the test's own duty: the lot is written first, because slaughter lots, shelf slot and
// undo all refer to it.
class TstRegistrosCaixa : public QObject
{
    Q_OBJECT

    std::unique_ptr<HostDbFixture> m_fx;
    QDate m_hoje; // the day the demo plant was made on

    QVariant valor(const QString &sql) { return m_fx->scalar(sql); }
    // The id goes into the SQL through arg(double), which writes six significant digits: 70001
    // stays 70001, but 1234567 would turn into 1.23457e+06. Test ids therefore have to stay short.
    QVariant coluna(double lote, const QString &col)
    {
        return valor(
            QStringLiteral("SELECT %1 FROM OKTRA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = %2").arg(col).arg(lote));
    }
    static double pacote(const QVariant &v) { return db::variantToDouble(v); }

    // Records one box with the given number and puts it on a shelf.
    double caixaNaPrateleira(const QString &numero, const QString &tipo = QStringLiteral("P"))
    {
        // The lot comes before the shelf because GravaPrateleira places the lot just generated.
        CaixaDireta c;
        c.e.geraLoteEntrada = true;
        c.e.atualizaPrateleira = true;
        c.e.producao = 1;
        c.e.numeroCaixa = numero;
        c.e.tipoPrateleira = tipo;
        auto ctx = c.contexto();
        TRegistrosCaixa r(ctx);
        r.GravaLoteEntrada();
        r.GravaPrateleira();
        // A helper that returns a value cannot use QVERIFY, so unexpected messages are just logged
        // and the caller's comparison of the slot shows the failure.
        if (!c.mensagens.isEmpty())
            qWarning() << c.textos();
        // Looks the slot up by the new lot rather than by box number. When no slot holds the lot
        // the result is 0, which callers use as the sign for no place found.
        return db::variantToDouble(
            valor(QStringLiteral("SELECT ID_ITEM_PRATELEIRA FROM OKTRA_PCP.ITEM_PRATELEIRA WHERE ID_LOTE_ENTRADA = %1")
                      .arg(pacote(c.e.idLoteEntradaGerado))));
    }

private slots:
    void init()
    {
        // Date checks use this day instead of asking the clock again, so they agree with the rows
        // the fixture dates relative to now.
        m_hoje = diaDeTeste();
        m_fx = std::make_unique<HostDbFixture>();
    }
    void cleanup() { m_fx.reset(); }

    // Sends a distinct value through nearly every field, so that two swapped columns cannot cancel
    // each other out.
    void loteEntradaComTodasAsColunas()
    {
        CaixaDireta c;
        c.e.producao = 1;
        c.e.numeroCaixa = QStringLiteral("00000042");
        // The times of day are there on purpose: the columns must keep the day alone, so
        // 2026-03-09 14:30 is stored as 2026-03-09 00:00:00, and 23:59 must not round up to the
        // next day.
        c.e.dataProducao = DataHoraEmDias(QDateTime(QDate(2026, 3, 9), QTime(14, 30)));
        c.e.dataValidade = DataHoraEmDias(QDateTime(QDate(2026, 4, 8), QTime(23, 59)));
        c.e.dataImpressa = DataHoraEmDias(QDateTime(QDate(2026, 3, 10), QTime(1, 0)));
        c.e.dataAbate = QDateTime(QDate(2026, 3, 7), QTime(6, 0));
        c.e.dataCongelamento = DataHoraEmDias(QDateTime(QDate(2026, 3, 8), QTime(12, 0)));
        c.e.sexo = QStringLiteral("M");
        c.e.tipoEmbalagem = 4.0;
        c.e.reimpressao = 0;
        c.e.idLoteAnteriorRep = QVariant();
        c.e.idOrdemVenda = 1501.0;
        c.e.sequencialPedido = 2.0;
        c.e.idPallet = 77.0;
        c.e.idLocalProducao = 3.0;
        // Zero means not given for this field, as for idRecipienteIndustrial and idRecepcaoOrigem
        // below, and is stored as null. Flags such as REIMPRESSAO and REPROCESSAMENTO keep their
        // zero.
        c.e.pesoPadraoReal = 0;
        c.e.idProcesso = 12;
        c.e.agruparProcesso = QStringLiteral("G1");
        c.e.utilizaProcessoProducao = true;
        c.e.qtdeVara = 2;
        c.e.idRecipienteIndustrial = 0;
        c.e.taraTotalVara = 0.8;
        c.e.pesoRecipiente = 1.25;
        c.e.idRecepcaoOrigem = 0.0;
        c.e.idRastreioOrigem = 1201.0;
        auto ctx = c.contexto();
        TRegistrosCaixa(ctx).GravaLoteEntrada();
        QVERIFY(c.mensagens.isEmpty());
        const double id = pacote(c.e.idLoteEntradaGerado);
        // The first id drawn in a fresh database, although the demo's own lot already has id
        // 70001.
        QCOMPARE(id, 1.0);
        // Written as COLUMN=value, where nothing after the sign means null. Fields not set above,
        // such as PESO=20, come with the prepared request and the demo data. TARA_TOTAL=1.5 agrees
        // with the package tare 0.5 plus the box tare 1.
        const QStringList esperado = {"NUMERO_CAIXA=00000042",
                                      "DATA_PRODUCAO=2026-03-09 00:00:00",
                                      "SEQUENCIAL_PRODUTO=1001",
                                      "PESO=20",
                                      "TIPO_MOVIMENTO=3",
                                      "ESPECIE_MOVIMENTO=PRD",
                                      "ID_PARAMETRO_LOTE=1",
                                      "DATA_VALIDADE=2026-04-08 00:00:00",
                                      "QUANTIDADE=10",
                                      "TIPO_EMBALAGEM=4",
                                      "TARA_TOTAL=1.5",
                                      "REIMPRESSAO=0",
                                      "PRODUCAO=1",
                                      "REPROCESSAMENTO=0",
                                      "TARA_EMBALAGEM=0.5",
                                      "TARA_CAIXA=1",
                                      "ID_TABELA_PCP=601",
                                      "ID_IDIOMA=1",
                                      "ID_ITEM_TABELA_PCP=801",
                                      "DATA_IMPRESSA=2026-03-10 00:00:00",
                                      "DATA_ABATE=2026-03-07 00:00:00",
                                      "ID_LOTE_ANTERIOR=",
                                      "DATA_CONGELAMENTO=2026-03-08 00:00:00",
                                      "SEXO=M",
                                      "CODIGO_SIF=4321",
                                      "ID_LOCAL_PRODUCAO=3",
                                      "ID_LINHA_PRODUCAO=2",
                                      "ID_ORDEM_VENDA=1501",
                                      "SEQUENCIAL_PEDIDO=2",
                                      "ID_PALLET=77",
                                      "NOME_TERMINAL=ESTACAO-DEMO",
                                      "PESO_PADRAO_REAL=",
                                      "ID_PROCESSO=12",
                                      "AGRUPARPROCESSO=G1",
                                      "UTILIZA_PROCESSO_PRODUCAO=1",
                                      "QTDE_VARA=2",
                                      "ID_RECIPIENTE_INDUSTRIAL=",
                                      "TARA_TOTAL_VARA=0.8",
                                      "PESO_RECIPIENTE=1.25",
                                      "ID_RECEPCAO_ORIGEM=",
                                      "ID_RASTREIO_ORIGEM=1201"};
        for (const QString &par : esperado) {
            // Cuts out the part before the sign as the column to read. The name is then put back
            // in front of the value read, so a failed comparison tells which column is wrong.
            const QString col = par.section('=', 0, 0);
            QCOMPARE(col + '=' + db::variantToText(coluna(id, col)), par);
        }
    }

    void reprocessamentoEDesfeito_data()
    {
        QTest::addColumn<bool>("almoxarifadoDoLote");
        QTest::addColumn<int>("almoxarifado");
        // The ledger exit takes the warehouse of the reprocessed lot, 30; when the lot has none it
        // falls back to the one of its material, 20.
        QTest::newRow("almoxarifado do lote") << true << 30;
        QTest::newRow("almoxarifado do material") << false << 20;
    }
    void reprocessamentoEDesfeito()
    {
        QFETCH(bool, almoxarifadoDoLote);
        QFETCH(int, almoxarifado);
        HostDbFixture &fx = *m_fx;
        // A warehouse different from the lot's own makes it visible which of the two was used.
        fx.exec("UPDATE OKTRA_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = 20 WHERE CODIGO_MATERIAL = 2");
        if (!almoxarifadoDoLote)
            fx.exec("UPDATE OKTRA_PCP.LOTE_ENTRADA SET CODIGO_ALMOXARIFADO = NULL WHERE ID_LOTE_ENTRADA = 70001");
        // Known movement values on the old lot, because the exit entry is expected to carry them
        // over as 5|REC.
        fx.exec("UPDATE OKTRA_PCP.LOTE_ENTRADA SET TIPO_MOVIMENTO = 5, ESPECIE_MOVIMENTO = 'REC' "
                "WHERE ID_LOTE_ENTRADA = 70001");
        // Someone else's ledger entry of today for the same lot: never touched.
        fx.exec("INSERT INTO OKTRA_PCP.CONTA_CORRENTE_LOTE (ID_CONTA_CORRENTE_LOTE, ID_LOTE_ENTRADA, ENTRADA_SAIDA, "
                "DATA_CRIACAO) VALUES (0, 70001, 'E', datetime('now', 'localtime'))");

        CaixaDireta c;
        c.e.geraLoteEntrada = true;
        c.e.reprocessamento = 1;
        c.e.idLoteAnteriorRep = 70001.0;
        c.e.numeroCaixa = QStringLiteral("RP-1");
        auto ctx = c.contexto();
        TRegistrosCaixa r(ctx);
        // Besides the new lot RP-1, this marks the old lot as reprocessed and cancelled and books
        // its exit in the ledger.
        r.GravaLoteEntrada();
        QCOMPARE(coluna(70001, "REPROCESSAMENTO").toInt(), 1);
        QCOMPARE(coluna(70001, "CANCELADO").toInt(), 1);
        QCOMPARE(coluna(pacote(c.e.idLoteEntradaGerado), "ID_LOTE_ANTERIOR").toInt(), 70001);
        QCOMPARE(fx.count("OKTRA_PCP.CONTA_CORRENTE_LOTE"), 2);
        // In SQL a null joined to text makes the whole text null, so the columns that may be null
        // go through IFNULL and show up as a dash.
        const QString saida =
            valor("SELECT ID_LOTE_ENTRADA || '|' || IFNULL(ID_TABELA_PCP, '-') || IFNULL(ID_PALLET, '-') "
                  "|| '|' || SEQUENCIAL_PRODUTO || '|' || CODIGO_ALMOXARIFADO || '|' || NUMERO_CAIXA "
                  "|| '|' || substr(DATA_PRODUCAO, 1, 10) || '|' || PESO || '|' || ID_DOCUMENTO || '|' "
                  "|| TIPO_MOVIMENTO || '|' || ESPECIE_MOVIMENTO || '|' || IFNULL(OBSERVACAO, '-') "
                  "|| '|' || ENTRADA_SAIDA || '|' || QUANTIDADE "
                  "FROM OKTRA_PCP.CONTA_CORRENTE_LOTE WHERE ID_CONTA_CORRENTE_LOTE = 1")
                .toString();
        // The exit is a copy of the old lot with S for the direction and quantity 0; its document
        // is the old lot's id. The two dashes after 70001 are the order and the pallet, which stay
        // null. The demo lot was produced the day before m_hoje.
        QCOMPARE(saida, QStringLiteral("70001|--|1002|%1|REC-1101-1|%2|1000|70001|5|REC|-|S|0")
                            .arg(almoxarifado)
                            .arg(m_hoje.addDays(-1).toString(Qt::ISODate)));

        // The undo has to reverse each effect of the reprocessing: both flags on the old lot, its
        // exit entry and the new lot. The foreign entry with id 0 is for the same lot and day, so
        // deleting by these alone would take it too.
        r.CancelaLoteEntrada(QStringLiteral("03-falhou"));
        QCOMPARE(coluna(70001, "REPROCESSAMENTO").toInt(), 0);
        QCOMPARE(coluna(70001, "CANCELADO").toInt(), 0);
        QCOMPARE(fx.count("OKTRA_PCP.CONTA_CORRENTE_LOTE"), 1);
        QCOMPARE(fx.count("OKTRA_PCP.CONTA_CORRENTE_LOTE WHERE ID_CONTA_CORRENTE_LOTE = 0"), 1);
        QCOMPARE(fx.count("OKTRA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = 'RP-1'"), 0);
        // A second undo of the same box finds nothing of it left.
        r.CancelaLoteEntrada(QStringLiteral("04-Falha na impressão"));
        QCOMPARE(fx.count("OKTRA_PCP.CONTA_CORRENTE_LOTE"), 1);
        // The first reason stands: the undo with 04 has no lot left to delete and so records
        // nothing.
        QCOMPARE(fx.count("OKTRA_PCP.LOTE_ENTRADA_NAO_IMPRESSO"), 1);
        QCOMPARE(valor("SELECT MOTIVO FROM OKTRA_PCP.LOTE_ENTRADA_NAO_IMPRESSO").toString(),
                 QStringLiteral("03-falhou"));
    }

    void etiquetasInternasEProducaoAutomatica()
    {
        HostDbFixture &fx = *m_fx;
        fx.exec("INSERT INTO OKTRA_PCP.ETIQUETA_INTERNA (ID_ETIQUETA_INTERNA, CODIGO_BARRAS) VALUES "
                "(1, 'I1'), (2, 'I2'), (3, 'I3')");
        db::Query internas;
        // Picks labels 1 and 2 and leaves 3 out, which later proves that just the labels of this
        // query are tied to the box. The filter on the null lot is what empties the query once
        // they are tied.
        internas.setSql(QStringLiteral("SELECT ID_ETIQUETA_INTERNA ID FROM OKTRA_PCP.ETIQUETA_INTERNA "
                                       "WHERE ID_LOTE_ENTRADA IS NULL AND ID_ETIQUETA_INTERNA < 3"));
        internas.open();
        QCOMPARE(internas.recordCount(), 2);

        CaixaDireta c;
        c.e.producao = 1;
        c.e.numeroCaixa = QStringLiteral("AUTO-1");
        // The request borrows this open query; it stays owned by the test and has to outlive the
        // call.
        c.e.Q_EtiquetaInterna = &internas;
        c.e.geraProducaoAutomatica = true;
        c.e.PreEtiquetaID = 555;
        c.e.PreEtiquetaQtdePecas = 5;
        c.e.PreEtiquetasLeitura = QStringLiteral("PRE;0555");
        c.e.pesoLiquido = 12.345;
        auto ctx = c.contexto();
        TRegistrosCaixa(ctx).GravaLoteEntrada();
        QVERIFY(c.mensagens.isEmpty());
        const double id = pacote(c.e.idLoteEntradaGerado);
        // Both labels of the query now carry the new lot, while label 3 is still free.
        QCOMPARE(fx.count(QStringLiteral("OKTRA_PCP.ETIQUETA_INTERNA WHERE ID_LOTE_ENTRADA = %1").arg(id)), 2);
        QCOMPARE(fx.count("OKTRA_PCP.ETIQUETA_INTERNA WHERE ID_ETIQUETA_INTERNA = 3 AND ID_LOTE_ENTRADA IS NULL"), 1);
        QVERIFY(internas.isOpen());
        QCOMPARE(internas.recordCount(), 0); // reopened

        // The text is built from the reading, the pieces with two digits and the weight in grams:
        // 5 pieces become 05 and 12.345 becomes 12345g, joined by percent signs.
        QCOMPARE(valor("SELECT STRING_PLC FROM OKTRA_PCP.PRODUCAO_AUTOMATICA").toString(),
                 QStringLiteral("PRE;0555%05%12345g"));
        // The longer text is built apart, so the reading in the request stays as it came and a
        // further label would not append to it again.
        QCOMPARE(c.e.PreEtiquetasLeitura, QStringLiteral("PRE;0555"));
        const QString linha =
            valor("SELECT ID_PRODUCAO_AUTOMATICA || '|' || ID_LINHA_PRODUCAO || '|' || ID_PRE_ETIQUETA "
                  "|| '|' || ID_LOTE_ENTRADA || '|' || MENSAGEM_ERRO || '|' || ID_TABELA_PCP || '|' "
                  "|| ORIGEM_AUTOMATICA || '|' || USUARIO_CRIACAO || '|' || "
                  "(DATA_CRIACAO IS NOT NULL) FROM OKTRA_PCP.PRODUCAO_AUTOMATICA")
                .toString();
        // MENSAGEM_ERRO carries a text for success too, so a filled column does not by itself mean
        // an error. The final 1 says that the creation date was set.
        QCOMPARE(linha, QStringLiteral("1|2|555|%1|Gerado Lote Entrada (Saída de Produção)|601|0|%2|1")
                            .arg(id)
                            .arg(UsuarioBanco()));
    }

    void falhaNoLoteDesfazComMotivo05()
    {
        // Without this table the insert of the automatic production fails, and that comes after
        // the lot itself was written, so there is something to undo.
        m_fx->exec("DROP TABLE OKTRA_PCP.PRODUCAO_AUTOMATICA");
        CaixaDireta c;
        c.e.geraLoteEntrada = true;
        c.e.geraProducaoAutomatica = true;
        c.e.producao = 1;
        c.e.numeroCaixa = QStringLiteral("FALHA-1");
        auto ctx = c.contexto();
        bool fim = false;
        try {
            TRegistrosCaixa(ctx).GravaLoteEntrada();
        } catch (const FimJobEtiqueta &) {
            fim = true;
        }
        QVERIFY(fim);
        QCOMPARE(c.mensagens.size(), 1);
        QVERIFY(c.mensagens[0].texto.startsWith(QStringLiteral("Problemas ao gerar Etiqueta Testeira! \n")));
        // The fixed opening is 39 characters long, so more than 40 proves that the database's own
        // error text follows it.
        QVERIFY(c.mensagens[0].texto.size() > 40);
        QCOMPARE(c.mensagens[0].fonte, 12);
        QVERIFY(c.mensagens[0].som);
        QCOMPARE(m_fx->count("OKTRA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = 'FALHA-1'"), 0);
        // The stored reason is the message shown to the user behind the step's prefix, 05- for a
        // failure while writing the lot.
        QCOMPARE(valor("SELECT MOTIVO FROM OKTRA_PCP.LOTE_ENTRADA_NAO_IMPRESSO").toString(),
                 QStringLiteral("05-") + c.mensagens[0].texto);
    }

    void lotesDeAbate()
    {
        CaixaDireta c;
        c.e.producao = 1;
        c.e.numeroCaixa = QStringLiteral("LA-1");
        c.e.atualizaLoteAbate = 1;
        auto *lista = new TListaLoteAbate;
        // Lot 401 comes twice, with 3 and 2 pieces, so the pieces must be added up in one row of 5
        // while 402 gets its own row of 4.
        for (auto [lote, qtd] : {std::pair{401, 3}, std::pair{401, 2}, std::pair{402, 4}})
            lista->append({QString::number(lote), new TLoteAbate{double(lote), double(qtd)}});
        c.e.listaLoteAbate = lista;
        auto ctx = c.contexto();
        TRegistrosCaixa r(ctx);
        r.GravaLoteEntrada();
        r.GravaLoteAbate();
        QVERIFY(c.mensagens.isEmpty());
        QVERIFY(!c.e.listaLoteAbate); // consumed: a later label adds nothing
        // Must be harmless on the emptied request: otherwise the pieces would be counted again,
        // and 401 would end at 10.
        r.GravaLoteAbate();
        const double id = pacote(c.e.idLoteEntradaGerado);
        QCOMPARE(m_fx->count(QStringLiteral("OKTRA_PCP.LOTE_ENTRADA_LOTE_ABATE WHERE ID_LOTE_ENTRADA = %1").arg(id)),
                 2);
        QCOMPARE(
            valor("SELECT QUANTIDADE_PECA FROM OKTRA_PCP.LOTE_ENTRADA_LOTE_ABATE WHERE ID_LOTE_ABATE = 401").toInt(),
            5);
        QCOMPARE(
            valor("SELECT QUANTIDADE_PECA FROM OKTRA_PCP.LOTE_ENTRADA_LOTE_ABATE WHERE ID_LOTE_ABATE = 402").toInt(),
            4);
        // An id is drawn for every item, used only by the rows inserted.
        QCOMPARE(
            valor(
                "SELECT LAST_VALUE FROM OKTRA_PCP.HOSTDB_SEQUENCE WHERE NAME = 'OKTRA_PCP.SQ_LOTE_ENTRADA_LOTE_ABATE'")
                .toInt(),
            3);
        // Lot 402 is the third item, hence id 3. Id 2 was drawn for the second 401, whose pieces
        // went into the existing row.
        QCOMPARE(
            valor("SELECT ID_LOTE_ENTRADA_LOTE_ABATE FROM OKTRA_PCP.LOTE_ENTRADA_LOTE_ABATE WHERE ID_LOTE_ABATE = 402")
                .toInt(),
            3);
    }

    void falhaNosLotesDeAbateDesfazComMotivo06()
    {
        CaixaDireta c;
        c.e.geraLoteEntrada = true;
        c.e.producao = 1;
        c.e.numeroCaixa = QStringLiteral("LA-2");
        auto *lista = new TListaLoteAbate;
        // This item is written without trouble before the next one fails, so the undo is tested
        // with one slaughter lot already tied to the box.
        lista->append({QStringLiteral("401"), new TLoteAbate{401.0, 3.0}});
        lista->append({QStringLiteral("?"), new TLoteAbate{QVariant(), 1.0}}); // no lot: refused by the table
        lista->append({QStringLiteral("402"), new TLoteAbate{402.0, 1.0}});
        c.e.listaLoteAbate = lista;
        auto ctx = c.contexto();
        TRegistrosCaixa r(ctx);
        r.GravaLoteEntrada();
        bool fim = false;
        try {
            r.GravaLoteAbate();
        } catch (const FimJobEtiqueta &) {
            fim = true;
        }
        QVERIFY(fim);
        QCOMPARE(c.mensagens.size(), 1);
        QVERIFY(c.mensagens[0].texto.startsWith(QStringLiteral("Problemas ao gerar Etiqueta Testeira! \n")));
        QCOMPARE(m_fx->count("OKTRA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = 'LA-2'"), 0);
        // A failure in the slaughter lots has its own prefix, 06, though the message opens like
        // the one for 05.
        QVERIFY(valor("SELECT MOTIVO FROM OKTRA_PCP.LOTE_ENTRADA_NAO_IMPRESSO").toString().startsWith("06-Problemas"));
        // What was not used yet stays in the list for the job to free.
        QVERIFY(c.e.listaLoteAbate);
        // Items leave the list as they are taken up: 401 was used and the one without a lot
        // failed, so of three just 402 is left.
        QCOMPARE(c.e.listaLoteAbate->size(), 1);
        // No job runs here, so the test does the freeing itself, first the items and then the
        // list.
        for (auto &i : *c.e.listaLoteAbate)
            delete i.second;
        delete c.e.listaLoteAbate;
    }

    void prateleirasEmOrdemDeCorredor()
    {
        // Shelf 1 (aisle 1) slots 1..4, shelf 2 (aisle 2) slots 5..8.
        QList<double> posicoes;
        for (int i = 1; i <= 6; ++i)
            posicoes << caixaNaPrateleira(QStringLiteral("P-%1").arg(i));
        // Four boxes fill shelf 1, so the fifth starts shelf 2 at slot 5.
        QCOMPARE(posicoes, (QList<double>{1, 2, 3, 4, 5, 6}));
        // Shelf 1 is full: a freed position there is the lowest free one of the
        // first shelf in aisle order.
        m_fx->exec("UPDATE OKTRA_PCP.ITEM_PRATELEIRA SET ID_LOTE_ENTRADA = NULL WHERE ID_ITEM_PRATELEIRA = 2");
        QCOMPARE(caixaNaPrateleira(QStringLiteral("P-7")), 2.0);
        // Shelf 1 is full again after P-7 took slot 2. On shelf 2 the highest slot in use is 6, so
        // the next is 7.
        QCOMPARE(caixaNaPrateleira(QStringLiteral("P-8")), 7.0);
        QCOMPARE(caixaNaPrateleira(QStringLiteral("P-9")), 8.0);
        QCOMPARE(caixaNaPrateleira(QStringLiteral("P-10")), 0.0); // every slot taken: no slot
        // A box without a place is still a valid box: its lot stays and nothing is undone.
        QCOMPARE(m_fx->count("OKTRA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = 'P-10'"), 1);
    }

    void prateleiraAntesDeEncher()
    {
        // Not full yet: the position after the highest one in use, even when a
        // lower one was freed.
        QCOMPARE(caixaNaPrateleira(QStringLiteral("P-1")), 1.0);
        QCOMPARE(caixaNaPrateleira(QStringLiteral("P-2")), 2.0);
        m_fx->exec("UPDATE OKTRA_PCP.ITEM_PRATELEIRA SET ID_LOTE_ENTRADA = NULL WHERE ID_ITEM_PRATELEIRA = 1");
        // Slot 1 is free but slot 2 is the highest in use, so the box goes to 3. Gaps are filled
        // once the end of the shelf has been reached, as in the test before.
        QCOMPARE(caixaNaPrateleira(QStringLiteral("P-3")), 3.0);
    }

    void prateleiraSemProdutoEOutroTipo()
    {
        // Type A has slots of its own after the eight of type P, so boxes of one type never take
        // up places of the other. For type X no shelf exists, which gives 0 and not an error.
        QCOMPARE(caixaNaPrateleira(QStringLiteral("A-1"), QStringLiteral("A")), 9.0);
        QCOMPARE(caixaNaPrateleira(QStringLiteral("A-2"), QStringLiteral("A")), 10.0);
        QCOMPARE(caixaNaPrateleira(QStringLiteral("X-1"), QStringLiteral("X")), 0.0);
    }

    void prateleiraComCaixaRepetidaDesfazComMotivo01()
    {
        // Another lot with the same box number makes the number ambiguous for the shelf step.
        m_fx->exec("INSERT INTO OKTRA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA) VALUES (80001, 'DUP')");
        CaixaDireta c;
        c.e.geraLoteEntrada = true;
        c.e.atualizaPrateleira = true;
        c.e.producao = 1;
        c.e.numeroCaixa = QStringLiteral("DUP");
        auto ctx = c.contexto();
        TRegistrosCaixa r(ctx);
        r.GravaLoteEntrada();
        r.GravaPrateleira(); // no message, the job goes on
        QVERIFY(c.mensagens.isEmpty());
        // This failure ends neither the job nor its validation, unlike 05 and 06: the shelf step
        // removes the new lot, notes the reason and returns normally.
        QVERIFY(c.validou);
        QCOMPARE(m_fx->count("OKTRA_PCP.ITEM_PRATELEIRA WHERE ID_LOTE_ENTRADA IS NOT NULL"), 0);
        QCOMPARE(m_fx->count("OKTRA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = 'DUP'"), 1); // only the other lot
        // The text for the user is missing here, so this stored reason is the one place that tells
        // why the box has no lot.
        QCOMPARE(valor("SELECT MOTIVO FROM OKTRA_PCP.LOTE_ENTRADA_NAO_IMPRESSO").toString(),
                 QStringLiteral("01-A caixa DUP pertence a mais de um lote de entrada!"));
    }

    void segundaVia()
    {
        CaixaDireta c;
        c.e.numeroCaixa = QStringLiteral("REC-1101-1");
        c.e.idLoteEntrada = 70001.0;
        c.e.idMotivoSegundaVia = 2.0;
        auto ctx = c.contexto();
        TRegistrosCaixa r(ctx);
        // Sets the flag on the lot and adds a history row with the reason and the workstation.
        r.GravaSegundaVia();
        QCOMPARE(coluna(70001, "SEGUNDA_VIA").toInt(), 1);
        QCOMPARE(
            valor("SELECT ID_LOTE_ENTRADA || '|' || ID_MOTIVO_SEGUNDA_VIA || '|' || ESTACAO FROM OKTRA_PCP.SEGUNDA_VIA")
                .toString(),
            QStringLiteral("70001|2|ESTACAO-DEMO"));
        r.DesfazSegundaVia();
        QCOMPARE(coluna(70001, "SEGUNDA_VIA").toInt(), 0);
        // The undo clears the flag but keeps the history row, so the attempt remains on record.
        QCOMPARE(m_fx->count("OKTRA_PCP.SEGUNDA_VIA"), 1);
    }

    void marcaRegistroDeAbate_data()
    {
        QTest::addColumn<bool>("segundaVia");
        QTest::addColumn<bool>("jaImpresso");
        QTest::addColumn<QString>("esperado"); // IMPRIMIU|SEGUNDA_VIA|USUARIO of 1007, 1100, 1101, 1008
        QTest::newRow("primeira via") << false << false << "1|0|-,1|0|-,0|0|-,0|0|-";
        // Row 1101 is written here as unprinted; the test corrects that entry when the rows were
        // printed beforehand.
        QTest::newRow("segunda via de impresso") << true << true << "1|1|U,1|1|U,0|0|-,0|0|-";
        QTest::newRow("segunda via sem impresso marca impresso") << true << false << "1|0|-,1|0|-,0|0|-,0|0|-";
    }
    void marcaRegistroDeAbate()
    {
        QFETCH(bool, segundaVia);
        QFETCH(bool, jaImpresso);
        QFETCH(QString, esperado);
        HostDbFixture &fx = *m_fx;
        // Same day and company, badge starting with 0007; another day; another badge.
        fx.exec("INSERT INTO OKTRA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, DATA_ABATE, ID_LOTE_ABATE, "
                "CRACHA) VALUES (1100, 1, datetime('now', 'localtime', 'start of day'), 401, '0007B'), "
                "(1101, 1, datetime('now', 'localtime', 'start of day', '-1 day'), 401, '0007')");
        // Printing row 1101 beforehand too shows that a second copy leaves a printed record of
        // another day alone.
        if (jaImpresso)
            fx.exec("UPDATE OKTRA_PEC.REGISTRO_ABATE SET IMPRIMIU = 1 WHERE ID_REGISTRO_ABATE IN (1007, 1100, 1101)");
        CaixaDireta c;
        c.e.seta2ViaImpressa = segundaVia;
        c.e.cracha = QStringLiteral("0007.015.007A");
        c.e.dataAbate = QDateTime(m_hoje, QTime(10, 0));
        auto ctx = c.contexto();
        TRegistrosCaixa(ctx).MarcaImpressaoRegistroAbate();
        QStringList linhas;
        for (int id : {1007, 1100, 1101, 1008})
            linhas << valor(QStringLiteral(
                                "SELECT IMPRIMIU || '|' || SEGUNDA_VIA || '|' || IFNULL(USUARIO_SEGUNDA_VIA, '-') "
                                "FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                                .arg(id))
                          .toString();
        // The last two entries become 1|0|-,0|0|- because 1101 starts out printed. The full
        // expectation for the second copy is then 1|1|U,1|1|U,1|0|-,0|0|-.
        if (jaImpresso)
            esperado.replace(QStringLiteral("0|0|-,0|0|-"), QStringLiteral("1|0|-,0|0|-"));
        QCOMPARE(linhas.join(','),
                 esperado.replace(QStringLiteral("|U"), QStringLiteral("|") + UsuarioBanco().trimmed()));
    }

    void variavelDePacoteZeradaQuandoAExclusaoFalha()
    {
        HostDbFixture &fx = *m_fx;
        CaixaDireta c;
        c.e.geraLoteEntrada = true;
        c.e.atualizaPrateleira = true;
        c.e.producao = 1;
        c.e.numeroCaixa = QStringLiteral("TRAVADA");
        auto ctx = c.contexto();
        TRegistrosCaixa r(ctx);
        r.GravaLoteEntrada();
        r.GravaPrateleira();
        // Confirms that slot 1 is taken before the undo, so the same check afterwards really shows
        // a rollback.
        QCOMPARE(fx.count("OKTRA_PCP.ITEM_PRATELEIRA WHERE ID_ITEM_PRATELEIRA = 1 AND ID_LOTE_ENTRADA IS NOT NULL"), 1);
        // Refuses the deletion of this one box in the middle of the undo, after its shelf slot has
        // been released.
        fx.exec("CREATE TRIGGER OKTRA_PCP.TRG_TESTE_TRAVA BEFORE DELETE ON LOTE_ENTRADA "
                "WHEN OLD.NUMERO_CAIXA = 'TRAVADA' BEGIN SELECT RAISE(ABORT, 'ORA-20001: lote em expedição'); END");
        bool falhou = false;
        try {
            r.CancelaLoteEntrada(QStringLiteral("03-teste"));
        } catch (const PesagemError &e) {
            falhou = e.message().contains(QStringLiteral("lote em expedição"));
        }
        QVERIFY(falhou);
        db::Query q;
        // The variable marks deletions that belong to a cancelled print. It outlives the statement
        // that set it, so it has to be zero again even when the deletion fails.
        q.setSql(QStringLiteral("SELECT oktra_pcp.pkg_lote_entrada.v_cancelando_impressao V FROM DUAL"));
        q.open();
        QCOMPARE(q.field(0).asFloat(), 0.0);
        // One block: the shelf slot freed before the failed deletion is back.
        QCOMPARE(fx.count("OKTRA_PCP.ITEM_PRATELEIRA WHERE ID_ITEM_PRATELEIRA = 1 AND ID_LOTE_ENTRADA IS NOT NULL"), 1);
        QCOMPARE(fx.count("OKTRA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = 'TRAVADA'"), 1);
        // And a later ordinary deletion is not taken for a cancelled print.
        fx.exec("DROP TRIGGER OKTRA_PCP.TRG_TESTE_TRAVA");
        db::Query d;
        d.setSql(QStringLiteral("DELETE FROM OKTRA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = 'TRAVADA'"));
        d.execSql();
        // Had the variable stayed set, this plain deletion would have been logged as a box that
        // was not printed.
        QCOMPARE(fx.count("OKTRA_PCP.LOTE_ENTRADA_NAO_IMPRESSO"), 0);
    }

    void pedidoSemRegistrosNaoDesfazNada()
    {
        CaixaDireta c;
        // Points at a real lot, while the test switches on none of the record flags. The id alone
        // must not make the undo delete a lot this request did not create.
        c.e.idLoteEntradaGerado = 70001.0;
        auto ctx = c.contexto();
        TRegistrosCaixa(ctx).CancelaLoteEntrada(QStringLiteral("02-nada"));
        QCOMPARE(m_fx->count("OKTRA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 70001"), 1);
    }
};

// Nothing here needs a window system, so the test runs on a plain core application.
QTEST_GUILESS_MAIN(TstRegistrosCaixa)
#include "tst_registros_caixa.moc"
