/*
 * Checks what CarregaParametrizacaoPeriferico returns for a company, a station name and an item
 * id. Qt Test runs initTestCase once before the other slots; it builds the fixture and inserts the
 * scale model, stations and items that most of them load. An item id of 0 asks for the station's
 * default item, another id for that item itself. The expected values show how the item, the
 * station and the scale model are merged into one record, and what the record holds when no row
 * matches. The last slot checks the SQL text itself through the statement trace.
 */
#include "HostDbFixture.h"
#include "devices/TParametrizacaoPeriferico.h"

#include "db/SqlTrace.h"

#include <QTest>

#include <memory>

class tst_CarregaParametrizacaoPeriferico : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void estacaoDemo();
    void itemSobreEstacao();
    void estacaoSemItem();
    void semLinha_data();
    void semLinha();
    void itemEscolhido();
    void textoDaConsulta();

private:
    // Held by the test object and not by initTestCase, so the fixture stays alive while the later
    // slots run.
    std::unique_ptr<HostDbFixture> m_fx;
};

void tst_CarregaParametrizacaoPeriferico::initTestCase()
{
    m_fx = std::make_unique<HostDbFixture>();
    const HostDbFixture &fx = *m_fx;
    // The name and the routine are stored in small letters so that the capitals expected later
    // prove a conversion. The sequence size 5 has to lose to the 9 of item 61, while the sending
    // form 1 has to win because that item leaves it null.
    fx.exec("INSERT INTO OKTRA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA, FORMA_ENVIO_PESO, "
            "POSICAO_INICIO_SEQ_PESAGEM, TAMANHO_SEQ_PESAGEM) VALUES (50, 'modelo seq', 'x', 1, 2, 5)");
    // A station with two items: the default overrides the port only when it has one.
    fx.exec("INSERT INTO OKTRA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, CODIGO_EMPRESA, ESTACAO, BALANCA, "
            "PORTA, SLEEP, CARACTER_ESTAB, PARIDADE, CONTROLE_FLUXO, VARIACAO_VERIFICACAO_PESO, BITS_PARADA, "
            "UTILIZA_ESTABILIZACAO_BALANCA, PORTA_LEITOR, TIPO_LEITOR, EQUIP_CLAS_BITS_PARADA, TERMINAL_DIF, "
            "USA_SPOOL_IMPRESSAO_ETIQUETA) VALUES (60, 1, 'ESTACAO-ITENS', 'estação', 'com3', 10, 'Q', 'par', "
            "'hardware', 7, 1.5, 0, 'com7', 'S', 2.5, 1, 1)");
    // Item 61 is the default of station 60 and points to model 50. Its nulls are deliberate cases:
    // port and flow control fall back to the station, the sending form to the model.
    fx.exec("INSERT INTO OKTRA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
            "ID_BALANCA, PADRAO, PORTA, SLEEP, CARACTER_ESTAB, PARIDADE, CONTROLE_FLUXO, VARIACAO_VERIFICACAO_PESO, "
            "TAMANHO_BUFFER, FORMA_ENVIO_PESO, TAMANHO_SEQ_PESAGEM, PROTOCOLO_CAPTURA_PESO, COMUNICACAO, IP, "
            "IP_PORTA, DETECTAR_PORTA_SERIAL, COMANDO_LEITURA_BALANCA) VALUES (61, 60, 50, 1, NULL, 50, 'MX', "
            "'ímpar', NULL, 0.5, 12, NULL, 9, 2, 'TCP', '10.0.0.5', 4001, 1, 3)");
    // Item 62 is not the default and has no scale model, so it is reached only by its id. The
    // empty parity text tests the same fallback as a null.
    fx.exec("INSERT INTO OKTRA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
            "ID_BALANCA, PADRAO, PORTA, VARIACAO_VERIFICACAO_PESO, PARIDADE) VALUES (62, 60, NULL, 0, '/dev/ttyusb1', "
            "1.5, '')");
    // A station without items, and one whose items are none of them the default.
    fx.exec("INSERT INTO OKTRA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, CODIGO_EMPRESA, ESTACAO, BALANCA, "
            "PORTA, SLEEP, UTILIZA_ESTABILIZACAO_BALANCA, UTILIZA_ESTABILIZACAO_BALANCAO, PARIDADE) "
            "VALUES (70, 1, 'ESTACAO-SOLO', 'modelo próprio', 'com4', 20, 1, 0, NULL)");
    fx.exec("INSERT INTO OKTRA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, CODIGO_EMPRESA, ESTACAO) "
            "VALUES (80, 1, 'ESTACAO-SEM-PADRAO')");
    // The only item of station 80 has PADRAO 0, so asking for the default finds no row for that
    // station.
    fx.exec("INSERT INTO OKTRA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, "
            "PADRAO) VALUES (81, 80, 0)");
}

void tst_CarregaParametrizacaoPeriferico::estacaoDemo()
{
    // This station is not among the rows inserted above; its values have to be in the database
    // once the fixture is built.
    const TParametrizacaoPeriferico p = CarregaParametrizacaoPeriferico(1, QStringLiteral("ESTACAO-DEMO"), 0);
    QVERIFY(p.Parametrizado);
    QCOMPARE(p.Balanca, QStringLiteral("BALANÇA TRILHAGEM GENÉRICA"));
    QCOMPARE(p.TipoRotinaBalanca, QStringLiteral("G"));
    QCOMPARE(p.PortaComunicacao, QStringLiteral("/DEV/PESAGEM-DIF/BALANCA"));
    QCOMPARE(p.CaracterEstab, QStringLiteral("E"));
    QCOMPARE(p.CaracterOsc, QStringLiteral("Z"));
    QCOMPARE(p.UtilizaEstabilizacaoBalanca, 1);
    QCOMPARE(p.TamanhoString, 7);
    QCOMPARE(p.NumeroDecimais, 1);
    QCOMPARE(p.CaracterInicio, 2);
    QCOMPARE(p.CaracterFim, 3);
    QCOMPARE(p.PosicoesInicioPeso, 3);
    QCOMPARE(p.PosicoesInicioEstab, 2);
    QCOMPARE(p.QuantidadeVerificacaoPeso, 3);
    QCOMPARE(p.BitsSegundos, 9600);
    QCOMPARE(p.BitsDados, 8);
    QCOMPARE(p.BitsParada, 1.0);
    QCOMPARE(p.Paridade, ppNenhum);
    QCOMPARE(p.ControleFluxo, cfNenhum);
    QCOMPARE(p.IntervaloPeso, 1);
    QCOMPARE(p.TipoLeitor, QStringLiteral("S"));
    QCOMPARE(p.StringInicioLeitor, QStringLiteral("\x02"));
    QCOMPARE(p.StringFimLeitor, QStringLiteral("\r"));
    // The cast gives QCOMPARE two operands of the same type, since the field is a 16-bit integer
    // and a plain 1 is an int.
    QCOMPARE(p.terminalDIF, qint16(1));
    QCOMPARE(p.balancaComunicacao, QStringLiteral("SERIAL"));
    QCOMPARE(p.id_parametro_balanca, 1.0);
    QCOMPARE(p.id_parametro_balanca_item, 1.0);
    // Stays in small letters, so the conversion to capitals seen in the communication ports does
    // not apply to the printer's path.
    QCOMPARE(p.portaImpressora1, QStringLiteral("/tmp/pesagem-dif-etiquetas.zpl"));
}

void tst_CarregaParametrizacaoPeriferico::itemSobreEstacao()
{
    // Item 0 selects item 61, the one with PADRAO 1; item 62 of the same station is left out.
    const TParametrizacaoPeriferico p = CarregaParametrizacaoPeriferico(1, QStringLiteral("ESTACAO-ITENS"), 0);
    QVERIFY(p.Parametrizado);
    QCOMPARE(p.PortaComunicacao, QStringLiteral("COM3")); // item's PORTA null: the station's, in capitals
    QCOMPARE(p.TempoEspera, 50);                          // the item's
    QCOMPARE(p.CaracterEstab, QStringLiteral("M"));       // first character only
    QCOMPARE(p.Paridade, ppImpar);                        // 'ímpar' in capitals
    QCOMPARE(p.ControleFluxo, cfHardware);                // item null: the station's
    QCOMPARE(p.VariacaoVerificacaoPeso, 0.0);             // 0.5 to the even neighbour
    // Keeps its fraction, unlike EquipClasBitsParada below, where 2.5 becomes 2.0.
    QCOMPARE(p.BitsParada, 1.5);
    // The station's stored 0 must survive: a load that finds no row leaves 1 in this field, as
    // semLinha shows.
    QCOMPARE(p.UtilizaEstabilizacaoBalanca, 0);
    QCOMPARE(p.TamanhoBuffer, 12);
    QCOMPARE(p.Balanca, QStringLiteral("MODELO SEQ")); // the model's name over the station's
    QCOMPARE(p.TipoRotinaBalanca, QStringLiteral("X"));
    QCOMPARE(p.FormaEnvioPeso, 1); // item null: the model's
    QCOMPARE(p.PosicaoInicioIndicadorPesagem, 2);
    QCOMPARE(p.TamanhoIndicadorPesagem, 9); // the item's over the model's
    // The item was inserted with one protocol column, PROTOCOLO_CAPTURA_PESO = 2, and both
    // protocol fields are expected to carry that value.
    QCOMPARE(p.protocoloCapturaPeso, qint16(2));
    QCOMPARE(p.protocoloBalancaPrix, qint16(2));
    QCOMPARE(p.ComandoLeituraPrix, qint16(3));
    QCOMPARE(p.balancaIP, QStringLiteral("10.0.0.5"));
    QCOMPARE(p.balancaIpPorta, qint16(4001));
    QCOMPARE(p.detectar_porta_serial, qint16(1));
    QCOMPARE(p.PortaComunicacaoLeitor, QStringLiteral("COM7"));
    QCOMPARE(p.EquipClasBitsParada, 2.0); // 2.5 to the even neighbour
    QCOMPARE(p.UsaSpoolImpressaoEtiqueta, true);
    QCOMPARE(p.id_parametro_balanca_item, 61.0);
    QCOMPARE(p.id_parametro_balanca, 60.0);
}

// A station without items still gives a record, because the outer join keeps its row and the null
// PADRAO counts as 1 in the default filter. Fields that come from the item are then zero or empty.
void tst_CarregaParametrizacaoPeriferico::estacaoSemItem()
{
    const TParametrizacaoPeriferico p = CarregaParametrizacaoPeriferico(1, QStringLiteral("ESTACAO-SOLO"), 0);
    QVERIFY(p.Parametrizado);
    QCOMPARE(p.PortaComunicacao, QStringLiteral("COM4"));
    QCOMPARE(p.TempoEspera, 20);
    QCOMPARE(p.TamanhoBuffer, 0);
    QCOMPARE(p.Balanca, QStringLiteral("MODELO PRÓPRIO"));
    // Without a scale model the routine is G; the same result is expected for item 62, which has
    // no model either.
    QCOMPARE(p.TipoRotinaBalanca, QStringLiteral("G"));
    QCOMPARE(p.UtilizaEstabilizacaoBalanca, 1);
    QCOMPARE(p.UtilizaEstabilizacaoBalancao, 0);
    QCOMPARE(p.Paridade, ppEspaco); // null parity
    QCOMPARE(p.ControleFluxo, cfNenhum);
    QCOMPARE(p.ComandoLeituraPrix, qint16(0));
    QCOMPARE(p.protocoloCapturaPeso, qint16(0));
    // A null QString compares equal to an empty one, so this line accepts both.
    QCOMPARE(p.balancaComunicacao, QString());
    QCOMPARE(p.balancaIP, QString());
    QCOMPARE(p.balancaIpPorta, qint16(0));
    QCOMPARE(p.detectar_porta_serial, qint16(0));
    QCOMPARE(p.id_parametro_balanca_item, 0.0);
    QCOMPARE(p.id_parametro_balanca, 70.0);
}

// Each row breaks one condition of the search. Item 81 does exist, but it belongs to station 80,
// so the item id must match together with the station and not replace it.
void tst_CarregaParametrizacaoPeriferico::semLinha_data()
{
    QTest::addColumn<int>("empresa");
    QTest::addColumn<QString>("estacao");
    QTest::addColumn<int>("item");
    QTest::newRow("unknown station") << 1 << "NINGUEM" << 0;
    QTest::newRow("another company") << 2 << "ESTACAO-ITENS" << 0;
    QTest::newRow("station name compared exactly") << 1 << "estacao-itens" << 0;
    QTest::newRow("no default item") << 1 << "ESTACAO-SEM-PADRAO" << 0;
    QTest::newRow("item of another station") << 1 << "ESTACAO-ITENS" << 81;
}

// With no matching row the caller gets a record with Parametrizado false, not an error. It is not
// all zeros: both stabilisation flags are 1.
void tst_CarregaParametrizacaoPeriferico::semLinha()
{
    QFETCH(int, empresa);
    QFETCH(QString, estacao);
    QFETCH(int, item);
    const TParametrizacaoPeriferico p = CarregaParametrizacaoPeriferico(empresa, estacao, item);
    QVERIFY(!p.Parametrizado);
    QCOMPARE(p.UtilizaEstabilizacaoBalanca, 1);
    QCOMPARE(p.UtilizaEstabilizacaoBalancao, 1);
    QCOMPARE(p.PortaComunicacao, QString());
    QCOMPARE(p.TipoRotinaBalanca, QString());
    QCOMPARE(p.BitsSegundos, 0);
    // Differs from a found row with a null parity, which gives ppEspaco in estacaoSemItem.
    QCOMPARE(p.Paridade, ppNenhum);
    QCOMPARE(p.ControleFluxo, cfNenhum);
    QCOMPARE(p.id_parametro_balanca, 0.0);
}

// An id given by the caller bypasses the default filter: item 62 has PADRAO 0 and is still loaded.
void tst_CarregaParametrizacaoPeriferico::itemEscolhido()
{
    const TParametrizacaoPeriferico p = CarregaParametrizacaoPeriferico(1, QStringLiteral("ESTACAO-ITENS"), 62);
    QVERIFY(p.Parametrizado);
    QCOMPARE(p.PortaComunicacao, QStringLiteral("/DEV/TTYUSB1"));
    QCOMPARE(p.VariacaoVerificacaoPeso, 2.0);       // 1.5 to the even neighbour
    QCOMPARE(p.Paridade, ppPar);                    // an empty text is null to the ERP's database: the station's
    QCOMPARE(p.TempoEspera, 10);                    // item null: the station's
    QCOMPARE(p.Balanca, QStringLiteral("ESTAÇÃO")); // no model: the station's scale name
    QCOMPARE(p.TipoRotinaBalanca, QStringLiteral("G"));
    QCOMPARE(p.id_parametro_balanca_item, 62.0);
}

void tst_CarregaParametrizacaoPeriferico::textoDaConsulta()
{
    // The returned record is ignored; the call is made only so that its query is the last
    // statement in the trace. Another query run before the log is read would break the check.
    CarregaParametrizacaoPeriferico(1, QStringLiteral("ESTACAO-DEMO"), 0);
    const QStringList statements = db::SqlTrace::readStatements(db::SqlTrace::logFile());
    // Must come before last(), which may not be called on an empty list.
    QVERIFY(!statements.isEmpty());
    const QString sql = statements.last();
    QVERIFY2(sql.startsWith(QStringLiteral("/*ROTINASBALANCA*/")), qPrintable(sql.left(80)));
    QVERIFY(sql.contains(QStringLiteral("NVL(PBI.PADRAO,1) = 1")));
    // With item 0 the bind name stays in the text but selects nothing: a non-null value compared
    // with itself is true for each row.
    QVERIFY(sql.contains(QStringLiteral(":ITEM_BALANCA = :ITEM_BALANCA")));
    QVERIFY(sql.contains(QStringLiteral("LEFT OUTER JOIN OKTRA_PCP.PARAMETRO_BALANCA_ITEM PBI")));
    // Without an ORDER BY the row order is up to the database, so the tests can't rely on one; the
    // stations inserted here have at most one default item each.
    QVERIFY(!sql.contains(QStringLiteral("ORDER BY")));
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(tst_CarregaParametrizacaoPeriferico)
#include "tst_CarregaParametrizacaoPeriferico.moc"
