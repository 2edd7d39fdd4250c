// Request texts of the traceability service: the writer's exact output and the
// mapping of real dataset rows (queries on the host database) to JSON.
#include "HostDbFixture.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "trace/ConversaoJSON.h"
#include "trace/JsonTexto.h"
#include "trace/MapasJSON.h"
#include "trace/TFMXEcoTrace.h"
#include "trace/TFMXUtils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Checks two layers of request text: the writer that turns single values, objects and lists into
// exact JSON characters, and the mapping that lays a list of column-to-member entries over the
// records of a query. Expected texts are compared character for character where order and escaping
// matter, and parsed back where the values alone count. The mapping tests select literals from
// DUAL, so they need the host database but no stored rows. The fixture lives from before the first
// test until after the last, because the queries are built without being handed a connection. The
// last table covers the way back, from escapes to characters.
class TstTraceJson : public QObject
{
    Q_OBJECT
private:
    // Held by pointer so that its life runs from initTestCase to cleanupTestCase and not with the
    // test object itself.
    std::unique_ptr<HostDbFixture> fx;

private slots:
    void initTestCase() { fx = std::make_unique<HostDbFixture>(); }
    void cleanupTestCase() { fx.reset(); }

    void escritaDeTexto_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("letras e digitos") << "Abc09"
                                          << "\"Abc09\"";
        QTest::newRow("marcas que ficam") << "!$'()*-.@_"
                                          << "\"!$'()*-.@_\"";
        QTest::newRow("branco") << "a b"
                                << "\"a\\u0020b\"";
        QTest::newRow("a com til") << QString::fromUtf8("São") << "\"S\\u00E3o\"";
        QTest::newRow("aspas e barra invertida") << "a\"b\\c"
                                                 << "\"a\\\"b\\\\c\"";
        QTest::newRow("controles com nome") << "\b\t\n\f\r"
                                            << "\"\\b\\t\\n\\f\\r\"";
        QTest::newRow("outro controle") << QString(QChar(1)) << "\"\\u0001\"";
        // The slash is escaped here because it follows "<"; the next row has the same slash after
        // a letter, and it stays bare.
        QTest::newRow("barra depois de menor") << "</x>"
                                               << "\"\\u003C\\/x\\u003E\"";
        QTest::newRow("barra sozinha") << "a/b"
                                       << "\"a/b\"";
        QTest::newRow("dois pontos e virgula") << "a:b,c"
                                               << "\"a\\u003Ab\\u002Cc\"";
        // A QString holds this character, U+1F402, as two UTF-16 units, and each unit gets its own
        // escape: 0xF402 above 0x10000 splits into D83D and DC02.
        QTest::newRow("fora do plano basico") << QString::fromUtf8("\xF0\x9F\x90\x82") << "\"\\uD83D\\uDC02\"";
    }
    void escritaDeTexto()
    {
        QFETCH(QString, valor);
        QFETCH(QString, texto);
        QCOMPARE(JsonTexto::texto(valor).paraTexto(), texto);
    }

    // Reals go out as quoted text with two decimals, a point and no grouping, so 1234567.891
    // becomes "1234567.89" and zero keeps its decimals.
    void escritaDeReal_data()
    {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("uma decimal") << 245.3 << "\"245.30\"";
        QTest::newRow("zero") << 0.0 << "\"0.00\"";
        QTest::newRow("menor que um") << 0.5 << "\"0.50\"";
        QTest::newRow("milhar sem separador") << 1234567.891 << "\"1234567.89\"";
        QTest::newRow("negativo") << -12.0 << "\"-12.00\"";
    }
    void escritaDeReal()
    {
        QFETCH(double, valor);
        QFETCH(QString, texto);
        QCOMPARE(JsonTexto::real(valor).paraTexto(), texto);
    }

    // Members must come out in the order they were added, here z before a. QJsonObject would sort
    // them by key, which is why the expected value is a plain string and not a parsed object.
    void objetoSemEspacosNaOrdem()
    {
        JsonTexto o = JsonTexto::objeto();
        o.adiciona("z", JsonTexto::inteiro(1));
        o.adiciona("a", JsonTexto::nulo());
        o.adiciona("m", JsonTexto::booleano(true));
        JsonTexto l = JsonTexto::lista();
        l.adiciona(JsonTexto::booleano(false)).adiciona(JsonTexto::texto("x"));
        o.adiciona("l", l);
        QCOMPARE(o.paraTexto(), QStringLiteral("{\"z\":1,\"a\":null,\"m\":true,\"l\":[false,\"x\"]}"));
    }

    // One record goes through two maps. The date loses its time part, the weight 245.3 becomes the
    // text "245.30", and the sequence stays a bare number. The second map has no lot member, so
    // the lot column is simply left unused.
    void pesoDeResgate()
    {
        db::Query q;
        q.setSql("SELECT '2024-05-31 00:00:00' DATA_ABATE, 123 SEQUENCIA, 1 CARCACA, 245.3 PESO, "
                 "'4512-3' ID_LOTE_ECOTRACE FROM DUAL");
        q.open();
        QCOMPARE(TFMXEcoTrace::RegistroParaJSON(&q, MapasJSON::MapaPesoResgate()),
                 QStringLiteral("{\"in_dt_abate\":\"2024-05-31\",\"in_nr_sequencial\":123,\"in_nr_banda\":1,"
                                "\"in_peso\":\"245.30\",\"in_nr_lote_abate\":\"4512-3\"}"));
        // Reading the same values again relies on the first call having left the query on its
        // record.
        QCOMPARE(TFMXEcoTrace::RegistroParaJSON(&q, MapasJSON::MapaAtualizaPeso()),
                 QStringLiteral("{\"in_dt_abate\":\"2024-05-31\",\"in_nr_sequencial\":123,\"in_nr_banda\":1,"
                                "\"in_peso\":\"245.30\"}"));
    }

    // A null date gives null, while the lot column, which the query lacks altogether, still gives
    // its member with an empty text. The member list comes from the map and not from the columns
    // found.
    void dataNulaEColunasAusentes()
    {
        db::Query q;
        q.setSql("SELECT NULL DATA_ABATE, 7 SEQUENCIA, 2 CARCACA FROM DUAL");
        q.open();
        QCOMPARE(TFMXEcoTrace::RegistroParaJSON(&q, MapasJSON::MapaCancelaPeso()),
                 QStringLiteral(
                     "{\"in_dt_abate\":null,\"in_nr_sequencial\":7,\"in_nr_banda\":2,\"in_nr_lote_abate\":\"\"}"));
    }

    // With three columns selected, the object still has its 23 members. What stands in for a
    // missing column depends on the member's type: number 0 for the weight, empty text for the
    // chip, null for the date.
    void classificacaoSemPesoESemChip()
    {
        db::Query q;
        q.setSql("SELECT 1 id_acabamento, 2 nr_banda, 'S' st_sisbov FROM DUAL");
        q.open();
        const QJsonObject o =
            QJsonDocument::fromJson(TFMXEcoTrace::RegistroParaJSON(&q, MapasJSON::MapaClassificacaoAbate()).toUtf8())
                .object();
        QCOMPARE(o.size(), 23);
        // A bare number: a missing weight is 0, not the quoted "0.00" the writer gives for a real
        // zero.
        QCOMPARE(o.value("in_peso"), QJsonValue(0));
        QCOMPARE(o.value("in_st_chip"), QJsonValue(QString()));
        QCOMPARE(o.value("in_dt_abate"), QJsonValue(QJsonValue::Null));
        QCOMPARE(o.value("in_nr_banda"), QJsonValue(2));
        QCOMPARE(o.value("in_st_sisbov"), QJsonValue("S"));
    }

    void escalaSempreComMembrosSemColuna()
    {
        db::Query q;
        // The last column holds a single space, and its member is expected empty, the same as the
        // members next to it whose columns are missing.
        q.setSql("SELECT 'OP-1' NUMERO_ORDEM_PRODUCAO, '2024-05-31 00:00:00' DATA_ABATE, 12 QUANTIDADE, "
                 "'João da Silva' NOME_PRODUTOR, ' ' FAZ_NUM_LAR_LAU FROM DUAL");
        q.open();
        const QString texto = TFMXEcoTrace::RegistroParaJSON(&q, MapasJSON::MapaEscalaAbate(), "[]", true);
        QVERIFY(texto.startsWith("{\"nr_op\":\"OP-1\",\"dt_abate\":\"2024-05-31\","));
        QVERIFY(texto.contains(
            "\"faz_num_lar_lau\":\"\",\"faz_num_licenca_ambiental\":\"\",\"faz_num_licenca_operacao\":\"\","));
        QVERIFY(texto.contains("\"faz_num_sisbov\":\"\","));
        QVERIFY(texto.contains("\"qtde\":12,"));
        QVERIFY(texto.contains("\"prod_nome_razaosocial\":\"Jo\\u00E3o\\u0020da\\u0020Silva\","));
        // The list text passed as third argument ends up as the last member, after the ones from
        // the map.
        QVERIFY(texto.endsWith("\"dt_alteracao_escala\":null,\"id_monitoramento\":\"\",\"notas_fiscais\":[]}"));
    }

    // Text that does not convert stops the mapping with an error instead of falling back to 0,
    // which is what a missing numeric column gives.
    void valorQueNaoConverteLevantaErro()
    {
        db::Query q;
        q.setSql("SELECT 'abc' SEQUENCIA FROM DUAL");
        q.open();
        try {
            TFMXEcoTrace::RegistroParaJSON(&q, MapasJSON::MapaPesoResgate());
            QFAIL("no error");
        } catch (const PesagemError &e) {
            QCOMPARE(e.message(), QStringLiteral("'abc' is not a valid integer value"));
        }
    }

    // The notes text has to parse as JSON and also be a list: the object {"a":1} is refused just
    // as the unparsable text is.
    void notasQueNaoSaoListaLevantamErro()
    {
        db::Query q;
        q.setSql("SELECT 'x' CHAVE_ACESSO FROM DUAL");
        q.open();
        QVERIFY_THROWS_EXCEPTION(PesagemError,
                                 TFMXEcoTrace::RegistroParaJSON(&q, MapasJSON::MapaNotasFiscais(), "{\"a\":1}", true));
        QVERIFY_THROWS_EXCEPTION(PesagemError,
                                 TFMXEcoTrace::RegistroParaJSON(&q, MapasJSON::MapaNotasFiscais(), "not json", true));
    }

    // No dataset means an empty text and no exception. The operations depend on this to log a
    // generation problem instead of sending something.
    void semConjuntoDeDadosTextoVazio()
    {
        QCOMPARE(TFMXEcoTrace::RegistroParaJSON(nullptr, MapasJSON::MapaPesoResgate()), QString());
        QCOMPARE(TFMXEcoTrace::DataSetParaJSONArray(nullptr, MapasJSON::MapaNotasFiscais()), QString());
    }

    void listaDeTodosOsRegistros()
    {
        db::Query q;
        q.setSql(
            "SELECT '35240512345678000190550010000012341000012345' CHAVE_ACESSO, 1234 NUMERO_NOTA_FISCAL_PRODUTOR, "
            "'1' SERIE FROM DUAL UNION ALL SELECT 'k2', 99, '2' FROM DUAL");
        q.open();
        // Starts on the second record on purpose: the list must still hold both, so the call has
        // to go back to the first one and then run to the end.
        q.next();
        QCOMPARE(
            TFMXEcoTrace::DataSetParaJSONArray(&q, MapasJSON::MapaNotasFiscais()),
            QStringLiteral(
                "[{\"chave\":\"35240512345678000190550010000012341000012345\",\"numero\":\"1234\",\"serie\":\"1\"},"
                "{\"chave\":\"k2\",\"numero\":\"99\",\"serie\":\"2\"}]"));
        QVERIFY(q.eof());
    }

    // Pins the table sizes, so a member added or dropped by accident shows up here. Index 35 is
    // the last of 36 entries; the notes list is not in this table, since it is appended from its
    // own argument.
    void listasComoTabeladas()
    {
        QCOMPARE(MapasJSON::MapaEscalaAbate().size(), 36);
        QCOMPARE(MapasJSON::MapaEscalaAbate().at(35).NomeColunaAPI(), QStringLiteral("id_monitoramento"));
        QCOMPARE(MapasJSON::MapaClassificacaoAbate().size(), 23);
        QCOMPARE(MapasJSON::MapaClassificacaoAbate().at(5).TipoDoCampoJSON(), TJSONTipoCampo::tpNumeric);
        QCOMPARE(MapasJSON::MapaAtualizaPeso().size(), 4);
        QCOMPARE(MapasJSON::MapaCorrelacionamento().size(), 8);
        QCOMPARE(MapasJSON::MapaCodigoBarras().size(), 4);
        QCOMPARE(MapasJSON::MapaCancelaPeso().size(), 4);
        QCOMPARE(MapasJSON::MapaNotasFiscais().size(), 3);
    }

    void restauraEscapes_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("branco") << "\"a\\u0020b\""
                                << "\"a b\"";
        QTest::newRow("a com til") << "\"S\\u00E3o\"" << QString::fromUtf8("\"São\"");
        QTest::newRow("acima de 255 inteiro") << "\"\\u4E2D\"" << QString::fromUtf8("\"中\"");
        QTest::newRow("par substituto") << "\"\\uD83D\\uDC02\"" << QString::fromUtf8("\"\xF0\x9F\x90\x82\"");
        // The text holds an escaped backslash followed by the plain letters u0041. Taking the
        // second backslash as the start of an escape would turn it into "A" and change the value.
        QTest::newRow("barra invertida escapada") << "\"\\\\u0041\""
                                                  << "\"\\\\u0041\"";
        QTest::newRow("controle fica escapado") << "\"\\u0001\""
                                                << "\"\\u0001\"";
        QTest::newRow("aspas escapadas ficam") << "\"\\\"x\\\"\""
                                               << "\"\\\"x\\\"\"";
        // Fewer than four hex digits follow, so the text passes through unchanged.
        QTest::newRow("escape incompleto") << "\"\\u00\""
                                           << "\"\\u00\"";
    }
    void restauraEscapes()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        const QString r = TFMXUtils::ReplaceHexToString(texto);
        QCOMPARE(r, esperado);
    }
};

QTEST_GUILESS_MAIN(TstTraceJson)
#include "tst_trace_json.moc"
