// The nine operations against the service simulator: request texts byte for
// byte, attempts with fresh tokens, the integration log rows, stored barcodes.
#include "TraceAmbiente.h"
#include "base/PesagemError.h"
#include "db/Query.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

using namespace teste;
using Fault = TraceSimulator::Fault;

namespace {
// The same path sets the fault in the simulator and picks this operation's requests out of its
// journal, which keeps logins out of the counts.
const QString kResgate = "/Ecotrace/AtualizaPesoResgate";
// The text expected for the record that resgate() selects. Its values and that query have to
// change together, since the body and log checks compare it byte for byte; the prepared-text test
// also sends it as it stands.
const QString kCorpoResgate = "{\"in_dt_abate\":\"2024-05-31\",\"in_nr_sequencial\":123,\"in_nr_banda\":1,\"in_peso\":"
                              "\"245.30\",\"in_nr_lote_abate\":\"4512-3\"}";
} // namespace

// Runs each operation of the client against the simulator and then looks at three places: the
// requests the simulator journaled, the integration log rows, and the value or error the caller
// got. One environment serves the whole class and is reset before each test, so the counts start
// from zero. Faults set on a path decide how the service answers there, login paths included. The
// operations differ in how they report failure: some return false, some raise an error, and some
// go on to the next record.
class TstTraceOperacoes : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TraceAmbiente> amb;
    // The caller owns the returned query and passes the client a bare pointer, so the query has to
    // stay alive until the operation has returned.
    std::unique_ptr<db::Query> resgate();

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void pesoDeResgateEnviadoERegistrado();
    void tresTentativasTresTokensTresRegistros();
    void respostasRuinsDoServico_data();
    void respostasRuinsDoServico();
    void recursoAusenteLevantaErro();
    void semConjuntoDeDadosRegistraProblema();

    void classificacaoAPartirDoRegistroAtual();
    void correlacionamentoLevantaAposTerceiraFalha();
    void correlacionamentoSemRecursoRegistraEDevolveFalso();
    void atualizaECancelaPeso();

    void codigoDeBarrasGravado();
    void codigoDeBarrasSemPesoCarcacaESemCodigo();
    void codigoDeBarrasAutenticacaoFalhando();
    void codigoDeBarrasDataEmOutraForma();

    void escalaComNotasEAcentos();
    void escalaVaziaRegistraProblema();

    void cancelaPesoMorto();
    void cancelaPesoMortoSemToken();

    void consultaSequencial();
    void consultaSequencialComAutenticacaoFalhando();
    void consultaSequencialRespostaSemMensagem_data();
    void consultaSequencialRespostaSemMensagem();

    void textoPreparado_data();
    void textoPreparado();
};

void TstTraceOperacoes::initTestCase()
{
    amb = std::make_unique<TraceAmbiente>();
}

// QtTest calls this before each test function and also before each row of a data table. The tests
// count log rows, requests and stored barcodes from zero and leave their faults set, so they
// depend on this reset.
void TstTraceOperacoes::init()
{
    amb->reinicia();
}

void TstTraceOperacoes::cleanupTestCase()
{
    amb.reset();
}

std::unique_ptr<db::Query> TstTraceOperacoes::resgate()
{
    auto q = std::make_unique<db::Query>();
    q->setSql("SELECT '2024-05-31 00:00:00' DATA_ABATE, 123 SEQUENCIA, 1 CARCACA, 245.3 PESO, "
              "'4512-3' ID_LOTE_ECOTRACE FROM DUAL");
    q->open();
    return q;
}

// The plain successful case, followed from the request to the log: one request, one log row, and
// the same body and answer in both places.
void TstTraceOperacoes::pesoDeResgateEnviadoERegistrado()
{
    const bool https = true;
    auto c = amb->cliente();
    auto q = resgate();
    QVERIFY(c->AtualizaPesoResgateEcotraceMETODO(q.get()));
    const auto ops = amb->pedidos(kResgate);
    QCOMPARE(ops.size(), 1);
    QCOMPARE(ops[0].https, https);
    QCOMPARE(ops[0].method, QByteArray("POST"));
    QCOMPARE(ops[0].body, kCorpoResgate.toUtf8());
    QCOMPARE(ops[0].header("Cache-Control"), QByteArray("no-cache"));
    QCOMPARE(ops[0].header("Content-type"), QByteArray("application/json"));
    // The request must carry the token issued last, which ties it to the login made for this very
    // operation.
    QCOMPARE(ops[0].header("x-access-token"), amb->sim->issuedTokens().constLast().toUtf8());
    QCOMPARE(c->MSGRetorno(), QStringLiteral("{\"msg\":\"Peso de resgate recebido\",\"success\":true}"));

    const auto logs = amb->logs();
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs[0].idRecurso, 4);
    // The resource id 4 shows up again as the log row's key; it is the id of the
    // INTEGRACAO_RECURSO row that holds this operation's path.
    QCOMPARE(logs[0].chave, 4);
    // Two spaces separate the date from the time in the stored text, and the pattern asks for
    // both.
    QVERIFY(QRegularExpression("^\\d\\d/\\d\\d/\\d{4}  \\d\\d:\\d\\d:\\d\\d$").match(logs[0].datahora).hasMatch());
    // Built from the record's own values: lot 4512-3, sequence 123 and side 1.
    QCOMPARE(logs[0].identificador, QStringLiteral("Lote 4512-3 - Sequêncial 123 - Banda 1"));
    QCOMPARE(logs[0].situacao, QStringLiteral("Executada"));
    QCOMPARE(logs[0].jsonEnvio, kCorpoResgate);
    QCOMPARE(logs[0].jsonRetorno, c->MSGRetorno());
    QCOMPARE(logs[0].mensagem, QStringLiteral("Peso de resgate recebido"));
}

// The fault is set without a count and so meets each attempt. Three attempts mean three logins,
// three requests and three log rows, and the caller gets false once they are used up.
void TstTraceOperacoes::tresTentativasTresTokensTresRegistros()
{
    amb->sim->setFault(kResgate, Fault::jsonError(500, "error", "Falha interna"));
    auto c = amb->cliente();
    auto q = resgate();
    // Remembers how many tokens exist beforehand, so that mid() below leaves just those issued
    // during the call.
    const auto antes = amb->sim->issuedTokens().size();
    QVERIFY(!c->AtualizaPesoResgateEcotraceMETODO(q.get()));
    const QStringList novos = amb->sim->issuedTokens().mid(antes);
    QCOMPARE(novos.size(), 3);
    // A set drops duplicates, so a size of three proves that no token was used twice.
    QCOMPARE(QSet<QString>(novos.begin(), novos.end()).size(), 3);
    const auto ops = amb->pedidos(kResgate);
    QCOMPARE(ops.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Attempt i must carry token i: the login comes right before its own request, not three
        // logins ahead of the first.
        QCOMPARE(ops[i].header("x-access-token"), novos[i].toUtf8());
        QCOMPARE(ops[i].body, kCorpoResgate.toUtf8());
    }
    const auto logs = amb->logs();
    QCOMPARE(logs.size(), 3);
    for (const auto &l : logs) {
        QCOMPARE(l.situacao, QStringLiteral("Falha na Execução"));
        QCOMPARE(l.mensagem, QStringLiteral("Falha interna"));
        // The service's text is put into a msg/success envelope for the log, so a failed attempt
        // is stored in the same shape as a good answer.
        QCOMPARE(l.jsonRetorno, QStringLiteral("{\"msg\":\"Falha interna\",\"success\":false}"));
        QCOMPARE(l.jsonEnvio, kCorpoResgate);
        QCOMPARE(l.idRecurso, 4);
    }
}

// The status decides the result and the body decides the log. A 2xx answer gives true after one
// attempt, whatever it holds; it leaves a row if it is plain text or has both a text and
// "success", and none if either is missing or the body is blank. The other rows, error statuses
// and a dropped connection, end in false after three attempts with one row each.
void TstTraceOperacoes::respostasRuinsDoServico_data()
{
    QTest::addColumn<Fault>("falha");
    QTest::addColumn<bool>("resultado");
    QTest::addColumn<int>("linhas");
    QTest::addColumn<QString>("situacao");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("jsonRetorno");
    // Text that is not JSON goes to the message column, and the column for the JSON answer stays
    // empty.
    QTest::newRow("2xx texto puro") << Fault::plainText(200, "recebido") << true << 1 << "Falha na Execução"
                                    << "recebido"
                                    << "";
    QTest::newRow("2xx json sem success") << Fault::status_(200, "{\"msg\":\"ok\"}") << true << 0 << ""
                                          << ""
                                          << "";
    QTest::newRow("2xx json sem msg nem error") << Fault::status_(200, "{\"success\":true}") << true << 0 << ""
                                                << ""
                                                << "";
    QTest::newRow("2xx vazio") << Fault::status_(200, "") << true << 0 << ""
                               << ""
                               << "";
    QTest::newRow("2xx so brancos") << Fault::status_(200, "   ") << true << 0 << ""
                                    << ""
                                    << "";
    // "success" false marks the log row as failed, yet the call returns true and does not try
    // again, because the status was 2xx.
    QTest::newRow("2xx error e success false")
        << Fault::status_(200, "{\"error\":\"Lote fechado\",\"success\":false}") << true << 1 << "Falha na Execução"
        << "Lote fechado"
        << "{\"error\":\"Lote fechado\",\"success\":false}";
    QTest::newRow("2xx success False maiusculo")
        << Fault::status_(200, "{\"msg\":\"m\",\"success\":\"False\"}") << true << 1 << "Executada"
        << "m"
        << "{\"msg\":\"m\",\"success\":\"False\"}";
    QTest::newRow("500 texto puro") << Fault::plainText(500, "Erro no servidor") << false << 3 << "Falha na Execução"
                                    << "Erro no servidor"
                                    << "{\"msg\":\"Erro no servidor\",\"success\":false}";
    // The text is also found under "code", just as it is under "error" and "msg" in the other
    // rows.
    QTest::newRow("400 com code") << Fault::jsonError(400, "code", "E-17") << false << 3 << "Falha na Execução"
                                  << "E-17"
                                  << "{\"msg\":\"E-17\",\"success\":false}";
    QTest::newRow("erro com aspas quebra o envelope")
        << Fault::plainText(500, "campo \"x\" invalido") << false << 3 << "Falha na Execução"
        << "{\"msg\":\"campo \"x\" invalido\",\"success\":false}"
        << "";
    // Nothing came back, so the client supplies the text itself. A drop here is tried three times,
    // unlike the prepared text further down, which stops after one attempt.
    QTest::newRow("conexao derrubada") << Fault::drop() << false << 3 << "Falha na Execução"
                                       << "O servidor encerrou a conexão sem responder"
                                       << "{\"msg\":\"O servidor encerrou a conexão sem responder\",\"success\":false}";
}

void TstTraceOperacoes::respostasRuinsDoServico()
{
    QFETCH(Fault, falha);
    QFETCH(bool, resultado);
    QFETCH(int, linhas);
    QFETCH(QString, situacao);
    QFETCH(QString, mensagem);
    QFETCH(QString, jsonRetorno);
    amb->sim->setFault(kResgate, falha);
    auto c = amb->cliente();
    auto q = resgate();
    QCOMPARE(c->AtualizaPesoResgateEcotraceMETODO(q.get()), resultado);
    const auto logs = amb->logs();
    QCOMPARE(logs.size(), linhas);
    // Rows that expect no log entry skip this loop, so their last three columns are mere
    // placeholders.
    for (const auto &l : logs) {
        QCOMPARE(l.situacao, situacao);
        QCOMPARE(l.mensagem, mensagem);
        QCOMPARE(l.jsonRetorno, jsonRetorno);
    }
}

// A path made of blanks counts as a missing resource. This operation raises the error to the
// caller, where the correlation below logs the same message and returns false.
void TstTraceOperacoes::recursoAusenteLevantaErro()
{
    amb->fx.exec("UPDATE OKTRA_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = '  ' WHERE ID_INTEGRACAO_RECURSO = 4");
    auto c = amb->cliente();
    auto q = resgate();
    try {
        c->AtualizaPesoResgateEcotraceMETODO(q.get());
        QFAIL("no error");
    } catch (const PesagemError &e) {
        QCOMPARE(e.message(), QStringLiteral("AtualizaPesoResgate , Recurso não encontrado/não cadastrado"));
    }
    // The database outlives this test and the following ones use resource 4 again, so the path is
    // put back.
    amb->fx.exec("UPDATE OKTRA_MAT.INTEGRACAO_RECURSO SET STORED_PROCEDURE = '/Ecotrace/AtualizaPesoResgate' "
                 "WHERE ID_INTEGRACAO_RECURSO = 4");
    // An empty journal means that not even a login was made: the resource is looked up before
    // anything is sent.
    QCOMPARE(amb->sim->journal().size(), 0);
}

// Without a dataset the mapping gives an empty text. The operation then returns false and writes
// one log row under its own resource id, 4 or 5, and never contacts the service.
void TstTraceOperacoes::semConjuntoDeDadosRegistraProblema()
{
    auto c = amb->cliente();
    QVERIFY(!c->AtualizaPesoResgateEcotraceMETODO(nullptr));
    QVERIFY(!c->AtualizaPesoEcotraceMETODO(nullptr));
    const auto logs = amb->logs();
    QCOMPARE(logs.size(), 2);
    QCOMPARE(logs[0].jsonEnvio, QStringLiteral("Problema com a geração do JSON em AtualizaPesoResgateMETODO"));
    QCOMPARE(logs[0].mensagem, QStringLiteral("Não foi possível gerar o JSON em AtualizaPesoResgateMETODO."));
    QCOMPARE(logs[0].idRecurso, 4);
    QCOMPARE(logs[1].jsonEnvio, QStringLiteral("Problema com a geração do JSON em AtualizaPesoMETODO"));
    QCOMPARE(logs[1].idRecurso, 5);
    QCOMPARE(amb->sim->journal().size(), 0);
}

// The classification is sent from the current record to the end, one request per record. Record 1
// lies before the cursor and is not sent, record 2 uses up its three attempts, and record 3 goes
// through at once: 3 + 1 = 4 requests and as many log rows.
void TstTraceOperacoes::classificacaoAPartirDoRegistroAtual()
{
    db::Query q;
    q.setSql("SELECT 1 nr_sequencial, 1 nr_banda, 10.5 peso FROM DUAL UNION ALL "
             "SELECT 2, 2, 20.25 FROM DUAL UNION ALL SELECT 3, 1, 30 FROM DUAL");
    q.open();
    q.next(); // on the second of three
    // The first record sent fails all three attempts; the next is still sent.
    amb->sim->setFault("/Ecotrace/EnviaClassificacaoAbate", Fault::jsonError(503, "message", "Indisponível", 3));
    auto c = amb->cliente();
    // True although record 2 was not accepted: one record's failure neither stops the run nor
    // turns the result to false here.
    QVERIFY(c->EnviaClassificaoAbateEcotraceMETODO(&q));
    QVERIFY(q.eof());
    const auto ops = amb->pedidos("/Ecotrace/EnviaClassificacaoAbate");
    QCOMPARE(ops.size(), 4);
    // The comma after the number belongs to the match; without it, 2 would also match 20 or 21.
    for (int i = 0; i < 3; ++i)
        QVERIFY(ops[i].body.contains("\"in_nr_sequencial\":2,"));
    QVERIFY(ops[3].body.contains("\"in_nr_sequencial\":3,"));
    QVERIFY(ops[3].body.contains("\"in_peso\":\"30.00\","));
    const auto logs = amb->logs();
    QCOMPARE(logs.size(), 4);
    QCOMPARE(logs[0].mensagem, QStringLiteral("Indisponível"));
    QCOMPARE(logs[3].situacao, QStringLiteral("Executada"));
    QCOMPARE(logs[3].idRecurso, 2);
}

// After the third failed attempt the service's text is raised as an error, where the rescue weight
// would return false. The three log rows are written before that.
void TstTraceOperacoes::correlacionamentoLevantaAposTerceiraFalha()
{
    db::Query q;
    q.setSql("SELECT '2024-05-31 00:00:00' data_abate, '123.456.789-00' st_forn_cpf_cnpj, 9 nr_sequencial FROM DUAL");
    q.open();
    amb->sim->setFault("/Ecotrace/EnviaCorrelacionamentoAbate", Fault::jsonError(500, "error", "Escala inexistente"));
    auto c = amb->cliente();
    try {
        c->EnviaCorrelacionamentoAbateEcotraceMETODO(&q);
        QFAIL("no error");
    } catch (const PesagemError &e) {
        QCOMPARE(e.message(), QStringLiteral("Escala inexistente"));
    }
    const auto ops = amb->pedidos("/Ecotrace/EnviaCorrelacionamentoAbate");
    QCOMPARE(ops.size(), 3);
    // Columns missing from the query still give their members, empty text for the text ones and 0
    // for the numeric ones, in the order of the map.
    QCOMPARE(ops[0].body,
             QByteArray("{\"v_dt_abate\":\"2024-05-31\",\"v_forn_cpf_cnpj\":\"123.456.789-00\",\"v_forn_ie\":\"\","
                        "\"v_forn_nfes\":\"\",\"v_nr_lote_abate\":\"\",\"v_nr_sequencial\":9,"
                        "\"v_nr_sequencial_final\":0,\"v_nr_escala_abate\":0}"));
    QCOMPARE(amb->logs().size(), 3);
    amb->sim->clearFaults();
    // The same client and query are used again after the error: the exception leaves the client
    // usable and the query on a record that can be sent.
    QVERIFY(c->EnviaCorrelacionamentoAbateEcotraceMETODO(&q));
}

// Three calls that give three log rows, in order: resource missing with a dataset, resource and
// dataset both missing, resource back but no dataset. A missing resource is logged and answered
// with false here, not raised.
void TstTraceOperacoes::correlacionamentoSemRecursoRegistraEDevolveFalso()
{
    amb->fx.exec("DELETE FROM OKTRA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 1");
    auto c = amb->cliente();
    db::Query q;
    q.setSql("SELECT 1 nr_sequencial FROM DUAL");
    q.open();
    QVERIFY(!c->EnviaCorrelacionamentoAbateEcotraceMETODO(&q));
    QVERIFY(!c->EnviaCorrelacionamentoAbateEcotraceMETODO(nullptr));
    // Put back under the same ids, because the third call needs the lookup to succeed and later
    // tests share this database.
    amb->fx.exec(
        "INSERT INTO OKTRA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
        "STORED_PROCEDURE) VALUES (1, 1, 'EnviaCorrelacionamentoAbate', '/Ecotrace/EnviaCorrelacionamentoAbate')");
    QVERIFY(!c->EnviaCorrelacionamentoAbateEcotraceMETODO(nullptr));
    const auto logs = amb->logs();
    // Without the resource: the lookup's error; without a dataset (resource
    // back): the fixed text. The first entry's "success" is the text "false".
    QCOMPARE(logs.size(), 3);
    QCOMPARE(logs[0].jsonEnvio, QStringLiteral("Problema com a geração do JSON em EnviaCorrelacionamentoAbateMETODO"));
    QCOMPARE(logs[0].mensagem, QStringLiteral("EnviaCorrelacionamentoAbate , Recurso não encontrado/não cadastrado"));
    QCOMPARE(logs[0].situacao, QStringLiteral("Falha na Execução"));
    // No resource row was found, so there is no id to log and 0 takes its place. The third row
    // below has the real id again.
    QCOMPARE(logs[0].idRecurso, 0);
    QCOMPARE(logs[2].mensagem, QStringLiteral("Não foi possível gerar o JSON em EnviaCorrelacionamentoAbateMETODO."));
    QCOMPARE(
        logs[2].jsonRetorno,
        QStringLiteral(
            "{\"msg\":\"Não foi possível gerar o JSON em EnviaCorrelacionamentoAbateMETODO.\",\"success\":\"false\"}"));
    QCOMPARE(logs[2].idRecurso, 1);
    QCOMPARE(amb->sim->journal().size(), 0);
}

// Two operations share one query, and the test does not move it between them. The cancel request
// carries record 2, so the first operation must have left the cursor there.
void TstTraceOperacoes::atualizaECancelaPeso()
{
    db::Query q;
    q.setSql(
        "SELECT '2024-05-31 00:00:00' DATA_ABATE, 1 SEQUENCIA, 1 CARCACA, 100 PESO, 'L1' ID_LOTE_ECOTRACE FROM DUAL "
        "UNION ALL SELECT '2024-05-31 00:00:00', 2, 2, 200.126, 'L2' FROM DUAL");
    q.open();
    auto c = amb->cliente();
    QVERIFY(c->AtualizaPesoEcotraceMETODO(&q));
    QCOMPARE(
        amb->pedidos("/Ecotrace/AtualizaPeso").constFirst().body,
        QByteArray("{\"in_dt_abate\":\"2024-05-31\",\"in_nr_sequencial\":1,\"in_nr_banda\":1,\"in_peso\":\"100.00\"}"));
    auto c2 = amb->cliente();
    QVERIFY(c2->CancelaPesoEcotraceMETODO(&q));
    // The cancel body has the lot and no weight, while the weight body above has the weight and no
    // lot. Both come from queries with the same columns; the map alone makes the difference.
    QCOMPARE(
        amb->pedidos("/Ecotrace/CancelaPeso").constFirst().body,
        QByteArray(
            "{\"in_dt_abate\":\"2024-05-31\",\"in_nr_sequencial\":2,\"in_nr_banda\":2,\"in_nr_lote_abate\":\"L2\"}"));
}

// Asks for one barcode per record and stores each answer under the record's own
// ID_CARCACA_PESAGEM. The query is put on its last record first, to show that the operation does
// not begin at the cursor as the classification does.
void TstTraceOperacoes::codigoDeBarrasGravado()
{
    db::Query q;
    q.setSql(
        "SELECT 501 ID_CARCACA_PESAGEM, '2024-05-31 00:00:00' dt_abate, 123 nr_sequencial, '4512-3' nr_lote_abate, "
        "1 nr_lado FROM DUAL UNION ALL SELECT 502, '2024-05-31 00:00:00', 123, '4512-3', 2 FROM DUAL");
    q.open();
    q.last();
    auto c = amb->cliente();
    QVERIFY(c->SolicitaCodigoBarrasEcotraceMETODO(&q));
    const auto ops = amb->pedidos("/Ecotrace/SolicitaCodigoBarras");
    QCOMPARE(ops.size(), 2); // walks from the first record
    QCOMPARE(ops[0].method, QByteArray("GET"));
    // This operation is a GET: the mapped values travel in the address as name=value pairs and the
    // body stays empty. The same pair text is what the log keeps as the sent content.
    QCOMPARE(
        ops[0].target,
        QByteArray(
            "/Ecotrace/"
            "SolicitaCodigoBarras?in_dt_abate=2024-05-31&in_nr_sequencial=123&in_nr_lote_abate=4512-3&in_nr_lado=1"));
    QCOMPARE(ops[0].body, QByteArray());

    // Reads the table directly through the fixture's connection. The order by id makes the first
    // row record 501 and the second 502.
    QSqlQuery s(amb->fx.db());
    QVERIFY(s.exec("SELECT ID_CARCACA_PESAGEM, CODIGO_BARRA, DATA_ABATE, SEQUENCIAL, NUMERO_LOTE_ABATE, TIPO_SELO, "
                   "PESO_VIVO, PESO_CARCACA, PESO_PAGADORIA, NUMERO_LADO FROM OKTRA_PEC.CARCACA_PESAGEM_ECOTRACE "
                   "ORDER BY ID_CARCACA_PESAGEM"));
    QVERIFY(s.next());
    QCOMPARE(s.value(0).toInt(), 501);
    // Compares just the beginning of the barcode and leaves the rest open.
    QVERIFY(s.value(1).toString().startsWith("7890001231"));
    // Stored as text with the day first: 2024-05-31 from the service becomes 31/05/2024.
    QCOMPARE(s.value(2).toString(), QStringLiteral("31/05/2024"));
    QCOMPARE(s.value(3).toString(), QStringLiteral("123"));
    QCOMPARE(s.value(4).toString(), QStringLiteral("4512-3"));
    QCOMPARE(s.value(5).toString(), QStringLiteral("SISBOV"));
    // Weights are compared as text, with a point and no padding, so 262 stays "262" and does not
    // become "262.00" as it would in a request.
    QCOMPARE(s.value(6).toString(), QStringLiteral("480.5"));
    QCOMPARE(s.value(7).toString(), QStringLiteral("265.25"));
    QCOMPARE(s.value(8).toString(), QStringLiteral("262"));
    QCOMPARE(s.value(9).toString(), QStringLiteral("1"));
    QVERIFY(s.next());
    QCOMPARE(s.value(0).toInt(), 502);
    QCOMPARE(s.value(9).toString(), QStringLiteral("2"));

    const auto logs = amb->logs();
    QCOMPARE(logs.size(), 2);
    // The log names a barcode record by sequence, side and lot, in another wording than the rescue
    // weight uses.
    QCOMPARE(logs[0].identificador, QStringLiteral("Sequência: 123 Banda: 1 Lote: 4512-3"));
    QCOMPARE(logs[0].mensagem, QStringLiteral("Código Solicitado com Sucesso"));
    QCOMPARE(logs[0].situacao, QStringLiteral("Executada"));
    QCOMPARE(logs[0].jsonEnvio,
             QStringLiteral("in_dt_abate=2024-05-31&in_nr_sequencial=123&in_nr_lote_abate=4512-3&in_nr_lado=1"));
    QCOMPARE(logs[0].idRecurso, 3);
    QCOMPARE(logs[1].identificador, QStringLiteral("Sequência: 123 Banda: 2 Lote: 4512-3"));
}

// Two members missing from the answer, with different weight. Without pesoCarcaca the barcode is
// still stored, with 0 in that column; without cod_barra there is nothing worth storing, so the
// attempt fails and is repeated.
void TstTraceOperacoes::codigoDeBarrasSemPesoCarcacaESemCodigo()
{
    db::Query q;
    q.setSql("SELECT 601 ID_CARCACA_PESAGEM, '2024-05-31 00:00:00' dt_abate, 7 nr_sequencial, 'L' nr_lote_abate, "
             "1 nr_lado FROM DUAL");
    q.open();
    amb->sim->setBarcodeOmittedMembers({"pesoCarcaca"});
    QVERIFY(amb->cliente()->SolicitaCodigoBarrasEcotraceMETODO(&q));
    QCOMPARE(
        amb->fx.scalar("SELECT PESO_CARCACA FROM OKTRA_PEC.CARCACA_PESAGEM_ECOTRACE WHERE ID_CARCACA_PESAGEM = 601")
            .toString(),
        QStringLiteral("0"));

    // Clears the log rows, the journal and the barcode stored just before, all of which the counts
    // below need to be gone. The query needs no reopening, since the operation goes back to the
    // first record.
    amb->reinicia();
    amb->sim->setBarcodeOmittedMembers({"cod_barra"});
    QVERIFY(!amb->cliente()->SolicitaCodigoBarrasEcotraceMETODO(&q));
    QCOMPARE(amb->pedidos("/Ecotrace/SolicitaCodigoBarras").size(), 3);
    // A failed answer leaves no partial row behind.
    QCOMPARE(amb->fx.count("OKTRA_PEC.CARCACA_PESAGEM_ECOTRACE"), 0);
    const auto logs = amb->logs();
    QCOMPARE(logs.size(), 3);
    for (const auto &l : logs) {
        QCOMPARE(l.mensagem, QStringLiteral("Membro cod_barra não encontrado na resposta do serviço"));
        QVERIFY(l.jsonEnvio.startsWith("{\"msg\":")); // the answer that had arrived
        QCOMPARE(l.identificador, QStringLiteral("Sequência: 7 Banda: 1 Lote: L"));
    }
}

// A failed login of a barcode request is logged as that record's, with the
// barcode request's resource: two records, the second's login refused.
void TstTraceOperacoes::codigoDeBarrasAutenticacaoFalhando()
{
    db::Query q;
    q.setSql("SELECT 601 ID_CARCACA_PESAGEM, '2024-05-31 00:00:00' dt_abate, 7 nr_sequencial, 'L' nr_lote_abate, "
             "1 nr_lado FROM DUAL UNION ALL SELECT 602, '2024-05-31 00:00:00', 8, 'M', 2 FROM DUAL");
    q.open();
    auto c = amb->cliente();
    // The first record's login and request go; every later login is refused.
    const QMetaObject::Connection conexao = connect(
        amb->sim.simulator(), &TraceSimulator::requestJournaled, this,
        [this](int i) {
            if (i == 1)
                amb->sim->setFault("/Ecotrace/Autenticacao", Fault::jsonError(401, "error", "Senha expirada"));
        },
        Qt::DirectConnection);
    // A failed QCOMPARE returns early, and the guard disconnects on that path too. The simulator
    // outlives this test, so a connection left behind would set the login fault in the tests that
    // follow.
    const auto desliga = qScopeGuard([&] { disconnect(conexao); });
    // The result is true although the second record got no barcode, because the first one did its
    // part.
    QVERIFY(c->SolicitaCodigoBarrasEcotraceMETODO(&q));
    QCOMPARE(amb->pedidos("/Ecotrace/SolicitaCodigoBarras").size(), 1);
    const auto logs = amb->logs();
    // One row for the first record and three for the refused logins of the second.
    QCOMPARE(logs.size(), 4);
    QCOMPARE(logs[0].identificador, QStringLiteral("Sequência: 7 Banda: 1 Lote: L"));
    for (int i = 1; i < 4; ++i) {
        QCOMPARE(logs[i].identificador, QStringLiteral("Sequência: 8 Banda: 2 Lote: M"));
        QCOMPARE(logs[i].mensagem, QStringLiteral("Senha expirada"));
        QCOMPARE(logs[i].idRecurso, logs[0].idRecurso);
        QCOMPARE(logs[i].jsonEnvio,
                 QStringLiteral("in_dt_abate=2024-05-31&in_nr_sequencial=8&in_nr_lote_abate=M&in_nr_lado=2"));
    }
}

// The service's date-time in another form than the ISO one ("2024-05-31
// 00:00:00"): its characters rearranged as always, the barcode stored, and no
// second barcode asked for.
void TstTraceOperacoes::codigoDeBarrasDataEmOutraForma()
{
    db::Query q;
    q.setSql("SELECT 701 ID_CARCACA_PESAGEM, '2024-05-31 00:00:00' dt_abate, 9 nr_sequencial, 'N' nr_lote_abate, "
             "1 nr_lado FROM DUAL");
    q.open();
    // The record travels as JSON text inside the "msg" string of the outer JSON, so its quotes
    // need a backslash on the wire. That is why each quote appears here as an escaped backslash
    // plus an escaped quote.
    const QByteArray registro =
        "{\\\"cod_barra\\\":\\\"7890000091001\\\",\\\"dt_abate\\\":\\\"2024-05-31 "
        "00:00:00\\\",\\\"nr_sequencial\\\":9,\\\"nr_lote_abate\\\":\\\"N\\\",\\\"tipo_selo\\\":"
        "\\\"SISBOV\\\",\\\"pesoVivo\\\":480.5,\\\"pesoCarcaca\\\":265.25,\\\"pesoPagadoria\\\":262,"
        "\\\"nr_lado\\\":1}";
    // The fault mechanism is used here to put a chosen answer with status 200 in place of the
    // simulator's own, not to make the request fail.
    amb->sim->setFault("/Ecotrace/SolicitaCodigoBarras",
                       Fault::status_(200, "{\"msg\":\"" + registro + "\",\"success\":true}"));
    QVERIFY(amb->cliente()->SolicitaCodigoBarrasEcotraceMETODO(&q));
    QCOMPARE(amb->pedidos("/Ecotrace/SolicitaCodigoBarras").size(), 1);
    // Joining both columns with a space lets one scalar query check the barcode and the rearranged
    // date together.
    QCOMPARE(amb->fx
                 .scalar("SELECT CODIGO_BARRA || ' ' || DATA_ABATE FROM OKTRA_PEC.CARCACA_PESAGEM_ECOTRACE WHERE "
                         "ID_CARCACA_PESAGEM = 701")
                 .toString(),
             QStringLiteral("7890000091001 31/05/2024"));
}

// The whole schedule goes out as one request: a list with an object per schedule record, each
// carrying the full list of notes. Two records and three notes therefore give two objects with
// three notes each.
void TstTraceOperacoes::escalaComNotasEAcentos()
{
    db::Query esc;
    esc.setSql("SELECT 'OP 1' NUMERO_ORDEM_PRODUCAO, '2024-05-31 00:00:00' DATA_ABATE, 'João da Silva' NOME_PRODUTOR, "
               "10 QUANTIDADE FROM DUAL UNION ALL SELECT 'OP 2', NULL, 'Ana', 5 FROM DUAL");
    esc.open();
    db::Query nf;
    nf.setSql("SELECT 'K1' CHAVE_ACESSO, 1 NUMERO_NOTA_FISCAL_PRODUTOR, '1' SERIE FROM DUAL UNION ALL "
              "SELECT 'K2', 2, '1' FROM DUAL UNION ALL SELECT 'K3', 3, '2' FROM DUAL");
    nf.open();
    auto c = amb->cliente();
    QVERIFY(c->EscalaAbateEcotraceMETODO(&esc, &nf));
    const auto ops = amb->pedidos("/Ecotrace/EscalaAbate");
    QCOMPARE(ops.size(), 1);
    const QString corpo = QString::fromUtf8(ops[0].body);
    QVERIFY(corpo.startsWith("[{\"nr_op\":\"OP 1\",\"dt_abate\":\"2024-05-31\","));
    QVERIFY(corpo.contains("\"prod_nome_razaosocial\":\"João da Silva\","));
    QVERIFY(!corpo.contains("\\u"));
    const QJsonArray a = QJsonDocument::fromJson(ops[0].body).array();
    QCOMPARE(a.size(), 2);
    for (const QJsonValue &v : a) {
        const QJsonArray notas = v.toObject().value("notas_fiscais").toArray();
        QCOMPARE(notas.size(), 3);
        // Looks at the last note in each object, which would be missing from the second one if the
        // notes could be read through just once.
        QCOMPARE(notas[2].toObject().value("chave").toString(), QStringLiteral("K3"));
        QCOMPARE(v.toObject().value("faz_num_sisbov").toString(), QString());
        QVERIFY(v.toObject().value("dt_alteracao_escala").isNull());
    }
    QVERIFY(a[1].toObject().value("dt_abate").isNull());
    // The log keeps the text as it was sent, after the escapes were restored, and not the escaped
    // form.
    QCOMPARE(amb->logs().constFirst().jsonEnvio, corpo);
}

// Covers two ways to fail. A schedule without records is logged as a generation problem in one
// row; a schedule the service refuses goes through the three attempts, with a row for each.
void TstTraceOperacoes::escalaVaziaRegistraProblema()
{
    db::Query esc;
    esc.setSql("SELECT 'OP' NUMERO_ORDEM_PRODUCAO FROM DUAL WHERE 1 = 0");
    esc.open();
    db::Query nf;
    nf.setSql("SELECT 'K' CHAVE_ACESSO FROM DUAL");
    nf.open();
    QVERIFY(!amb->cliente()->EscalaAbateEcotraceMETODO(&esc, &nf));
    const auto logs = amb->logs();
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs[0].jsonEnvio, QStringLiteral("Problema com a geração do JSON em EscalaAbateEcotraceMETODO"));
    QCOMPARE(logs[0].idRecurso, 6);

    amb->reinicia();
    // The same query object gets a new statement and is opened again, now with one record, while
    // the notes query is simply passed a second time.
    esc.setSql("SELECT 'OP' NUMERO_ORDEM_PRODUCAO FROM DUAL");
    esc.open();
    amb->sim->setFault("/Ecotrace/EscalaAbate", Fault::jsonError(500, "error", "Lote inexistente"));
    QVERIFY(!amb->cliente()->EscalaAbateEcotraceMETODO(&esc, &nf));
    const auto falhas = amb->logs();
    QCOMPARE(falhas.size(), 3);
    // The schedule's prefix goes before the service's text, after a carriage return.
    QCOMPARE(falhas[0].mensagem,
             QStringLiteral("Não foi possível fechar a Escala de Abate porque houve falha na comunicação! "
                            "Por favor, contacte o Setor de TI!\rLote inexistente"));
    QCOMPARE(falhas[0].situacao, QStringLiteral("Falha na Execução"));
}

// A POST without a body and without a dataset. An error answer from the service is raised to the
// caller, whereas the failed login in the next test returns false.
void TstTraceOperacoes::cancelaPesoMorto()
{
    auto c = amb->cliente();
    QVERIFY(c->CancelaPesoMortoEcotraceMETODO());
    const auto ops = amb->pedidos("/Ecotrace/CancelaPesoMorto");
    QCOMPARE(ops.size(), 1);
    QCOMPARE(ops[0].method, QByteArray("POST"));
    QCOMPARE(ops[0].body, QByteArray());
    QCOMPARE(amb->logs().size(), 0); // its answer is not logged
    amb->sim->setFault("/Ecotrace/CancelaPesoMorto", Fault::jsonError(500, "error", "Animal não encontrado"));
    auto c2 = amb->cliente();
    QVERIFY_THROWS_EXCEPTION(PesagemError, c2->CancelaPesoMortoEcotraceMETODO());
}

// With no token the operation itself is never requested: three logins, no cancel request, and a
// log row per login under resource 8, the operation's own.
void TstTraceOperacoes::cancelaPesoMortoSemToken()
{
    amb->sim->setFault("/Ecotrace/Autenticacao", Fault::jsonError(401, "error", "Senha expirada"));
    auto c = amb->cliente();
    QVERIFY(!c->CancelaPesoMortoEcotraceMETODO());
    QCOMPARE(amb->pedidos("/Ecotrace/Autenticacao").size(), 3);
    QCOMPARE(amb->pedidos("/Ecotrace/CancelaPesoMorto").size(), 0);
    const auto logs = amb->logs();
    QCOMPARE(logs.size(), 3);
    for (const auto &l : logs) {
        QCOMPARE(l.jsonEnvio,
                 QStringLiteral("Não foi possível autenticar o serviço. Verifique as credenciais cadastradas. "));
        // The failure's own message (the status line), not the service's answer.
        QCOMPARE(l.jsonRetorno, QStringLiteral("{\"msg\": \"HTTP/1.1 401 Unauthorized\", \"success\": false}"));
        QCOMPARE(l.mensagem, QStringLiteral("HTTP/1.1 401 Unauthorized"));
        QCOMPARE(l.idRecurso, 8);
    }
}

// This client sends its token as an Authorization Bearer header instead of x-access-token. The
// answer comes back through the last argument, which a success fills and a failure empties.
void TstTraceOperacoes::consultaSequencial()
{
    amb->sim->setGrade("123", 2, 3, "Ótima");
    auto c = amb->cliente(2);
    // Starts with unrelated text, so the checks below prove that the call replaced it and did not
    // leave or extend it.
    QString retorno = "lixo";
    // The time of day is dropped: 15:30 on 31 May is sent as slaughterDt=2024-05-31.
    QVERIFY(c->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 5, 31), QTime(15, 30)), "123", 2, retorno));
    const auto ops = amb->pedidos("/grading/consulta-sequencial");
    QCOMPARE(ops.size(), 1);
    QCOMPARE(ops[0].method, QByteArray("GET"));
    QCOMPARE(ops[0].query, QByteArray("sequenceNr=123&sideNr=2&slaughterDt=2024-05-31"));
    QCOMPARE(ops[0].header("Authorization"), "Bearer " + amb->sim->issuedTokens().constLast().toUtf8());
    const QJsonObject o = QJsonDocument::fromJson(retorno.toUtf8()).object();
    QCOMPARE(o.value("code").toBool(), false);
    QCOMPARE(o.value("data").toObject().value("gradingName").toString(), QStringLiteral("Ótima"));
    QCOMPARE(retorno, c->MSGRetorno());

    amb->sim->setFault("/grading/consulta-sequencial", Fault::jsonError(404, "message", "Sequencial inexistente"));
    QVERIFY(!c->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 5, 31), QTime()), "999", 1, retorno));
    // The variable still held the previous grading before this call, so an empty value shows that
    // a failure clears it and the caller cannot take old data for a new answer.
    QVERIFY(retorno.isEmpty());
    const auto logs = amb->logs();
    // Three rows for the three failed attempts. The successful query before them left none.
    QCOMPARE(logs.size(), 3);
    // The logged message joins the path, the status and the text found under "message".
    QCOMPARE(logs[0].mensagem,
             QStringLiteral(
                 "O Serviço (/grading/consulta-sequencial) falhou. Código: 404 Mensagem: Sequencial inexistente"));
    QCOMPARE(logs[0].jsonEnvio, QStringLiteral("sequenceNr=999&sideNr=1&slaughterDt=2024-05-31"));
    QCOMPARE(logs[0].idRecurso, 10);
}

// The login of this client uses another path than the other operations, and the fault goes there.
// Its empty body has no text to quote, so the message ends in a fixed phrase after the status
// code.
void TstTraceOperacoes::consultaSequencialComAutenticacaoFalhando()
{
    amb->sim->setFault("/auth/get-token", Fault::status_(500, ""));
    auto c = amb->cliente(2);
    QString retorno;
    QVERIFY(!c->ConsultaSequencialMETODO_IA(QDateTime::currentDateTime(), "1", 1, retorno));
    QVERIFY(retorno.isEmpty());
    const auto logs = amb->logs();
    QCOMPARE(logs.size(), 3);
    for (const auto &l : logs)
        QCOMPARE(l.mensagem, QStringLiteral("Autenticação falhou. Código: 500 Mensagem:  Erro desconhecido"));
    // No grading request may go out while the login is failing.
    QCOMPARE(amb->pedidos("/grading/consulta-sequencial").size(), 0);
}

// A grading answer with an error status is read for its "message": an answer
// without one gives the reader's error, not the whole body.
void TstTraceOperacoes::consultaSequencialRespostaSemMensagem_data()
{
    QTest::addColumn<Fault>("falha");
    QTest::addColumn<QString>("mensagem");
    // The answer has its text under "error", which the other operations would accept; the grading
    // reader looks for "message" alone.
    QTest::newRow("JSON without message") << Fault::jsonError(500, "error", "Falha interna")
                                          << QStringLiteral("Membro message não encontrado na resposta do serviço");
    QTest::newRow("not JSON") << Fault::plainText(502, "Bad gateway")
                              << QStringLiteral("Resposta do serviço não é JSON válido");
}

void TstTraceOperacoes::consultaSequencialRespostaSemMensagem()
{
    QFETCH(Fault, falha);
    QFETCH(QString, mensagem);
    amb->sim->setFault("/grading/consulta-sequencial", falha);
    auto c = amb->cliente(2);
    QString retorno;
    QVERIFY(!c->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 5, 31), QTime()), "999", 1, retorno));
    const auto logs = amb->logs();
    QCOMPARE(logs.size(), 3);
    for (const auto &l : logs)
        QVERIFY2(l.mensagem.startsWith(mensagem), qPrintable(l.mensagem));
}

// A request text kept by the registration's outbox, sent again: taken, refused
// by the service (a 4xx answer to the operation: the send is not tried again
// later), or not answered (worth trying again later), with the usual attempts
// and log rows.
void TstTraceOperacoes::textoPreparado_data()
{
    using R = TFMXEcoTrace::ResultadoEnvio;
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<Fault>("falha");
    QTest::addColumn<int>("limiteMs");
    QTest::addColumn<int>("esperado");
    QTest::addColumn<int>("pedidos");
    QTest::addColumn<int>("tentativas");
    QTest::addColumn<QString>("motivo");
    const int limite = TraceAmbiente::kLimiteTesteMs;
    QTest::newRow("aceito") << QString() << Fault() << limite << int(R::Enviado) << 1 << 1 << QString();
    // The status alone settles the outcome: a 2xx answer counts as delivered even if its body says
    // success false, so the text is not sent again.
    QTest::newRow("2xx com falha no corpo")
        << kResgate << Fault::status_(200, "{\"msg\":\"lote desconhecido\",\"success\":false}") << limite
        << int(R::Enviado) << 1 << 1 << QString();
    // A refusal still goes through its three attempts before it is reported; the outcome then
    // tells the outbox that trying later is pointless.
    QTest::newRow("recusa 400") << kResgate << Fault::jsonError(400, "message", "Peso inválido") << limite
                                << int(R::Recusado) << 3 << 3 << "Peso inválido";
    QTest::newRow("recusa 422") << kResgate << Fault::jsonError(422, "error", "Lote fechado") << limite
                                << int(R::Recusado) << 3 << 3 << "Lote fechado";
    // Same attempts as for a refusal, but a 5xx says nothing about the request itself, so the
    // outcome leaves it open for another try later.
    QTest::newRow("erro do servidor 500") << kResgate << Fault::status_(500, "{\"msg\":\"indisponivel\"}") << limite
                                          << int(R::SemResposta) << 3 << 3 << "indisponivel";
    QTest::newRow("503 de um proxy") << kResgate << Fault::plainText(503, "Service Unavailable") << limite
                                     << int(R::SemResposta) << 3 << 3 << "Service Unavailable";
    // 408 and 429 are the service asking for time, not a refusal.
    QTest::newRow("408 pedido expirado") << kResgate << Fault::jsonError(408, "message", "Tempo esgotado") << limite
                                         << int(R::SemResposta) << 3 << 3 << "Tempo esgotado";
    QTest::newRow("429 pedidos demais") << kResgate << Fault::jsonError(429, "message", "Aguarde") << limite
                                        << int(R::SemResposta) << 3 << 3 << "Aguarde";
    // A request that went out and found no answer (the service may have taken
    // it) is not sent again at once: one attempt. The network layer tries a
    // dropped request again on its own: -1, not counted.
    QTest::newRow("conexão derrubada") << kResgate << Fault::drop() << limite << int(R::SemResposta) << -1 << 1
                                       << QString();
    // The answer is held back for 3000 ms while the client waits 500 ms, so the limit runs out
    // first. The request did arrive, hence one request and one attempt.
    QTest::newRow("sem resposta no prazo")
        << kResgate << Fault::delay(3000) << 500 << int(R::SemResposta) << 1 << 1 << QString();
    // A refused login is the plant's settings, not the request: nothing
    // delivered, kept to try again.
    QTest::newRow("autenticação recusada") << QString::fromLatin1(TraceSimulator::kTraceAuthPath)
                                           << Fault::jsonError(401, "error", "Credenciais inválidas") << limite
                                           << int(R::NaoEntregue) << 0 << 3 << "Credenciais inválidas";
    // A login answered 2xx without a token is a failed login: the request is
    // not sent with an empty token (it would be refused for it).
    QTest::newRow("autenticação sem token")
        << QString::fromLatin1(TraceSimulator::kTraceAuthPath) << Fault::status_(200, "") << limite
        << int(R::NaoEntregue) << 0 << 3 << "sem token";
}

// Runs one row of the table: sets the fault if the row names a path, sends the kept text with at
// most three attempts, then compares outcome, requests, reason and log.
void TstTraceOperacoes::textoPreparado()
{
    QFETCH(QString, caminho);
    QFETCH(Fault, falha);
    QFETCH(int, limiteMs);
    QFETCH(int, esperado);
    QFETCH(int, pedidos);
    QFETCH(int, tentativas);
    QFETCH(QString, motivo);
    if (!caminho.isEmpty())
        amb->sim->setFault(caminho, falha);
    // The waiting limit is the client's, which is how the timeout row can use a shorter one than
    // the rest.
    auto c = amb->cliente(0, limiteMs);
    QString visto;
    // Starts at a value that no row expects, so a call that did not fill it in would be noticed.
    int feitas = -1;
    const auto r = c->EnviaTextoPreparadoMETODO(TIntegracao::tiPesoResgate, kCorpoResgate, &visto, 3, &feitas);
    QCOMPARE(int(r), esperado);
    // A negative count means that the number of requests is not checked for this row; the bodies
    // that did arrive are still compared below.
    if (pedidos >= 0)
        QCOMPARE(amb->pedidos(kResgate).size(), pedidos);
    for (const auto &p : amb->pedidos(kResgate))
        QCOMPARE(p.body, kCorpoResgate.toUtf8()); // the text as kept, unchanged
    QVERIFY2(visto.contains(motivo), qPrintable(visto));
    // One log row per attempt, as for the operation itself.
    QCOMPARE(feitas, tentativas);
    QCOMPARE(amb->logs().size(), tentativas);
}

QTEST_GUILESS_MAIN(TstTraceOperacoes)
#include "tst_trace_operacoes.moc"
