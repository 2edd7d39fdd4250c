// Settings, channels and authentication of the traceability client, over real
// sockets against the service simulator (HTTP and HTTPS on 127.0.0.1).
#include "SelfSignedCertificate.h"
#include "TraceAmbiente.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "db/SqlTrace.h"
#include "trace/TFMXAutenticacao.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

using namespace teste;
using Fault = TraceSimulator::Fault;

// Exercises the traceability client against a simulated service and checks it from three sides:
// the error text it raises, the requests in the simulator's journal and the rows in the
// integration log. One TraceAmbiente holds the database, the simulator and the trust settings for
// the whole run, and is put back to its starting state before each test and data row. A test first
// changes settings or plants a fault, then creates the client, then reads the results. Some tests
// start a second service with a certificate of its own.
class TstTraceCliente : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TraceAmbiente> amb;
    QString erroDe(const std::function<void()> &f);
    bool enviaPesoResgate(TFMXEcoTrace &c);

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void separaUrl_data();
    void separaUrl();
    void cnpjSoComDigitos();
    void urlEmBrancoLevantaErro();
    void urlComBrancosNoFimMantidos();

    void autenticacaoEnviaCorpoExato();
    void somenteHttps();
    void autenticacaoComErro_data();
    void autenticacaoComErro();
    void servidorForaDoAr();
    void respostaVaziaDaTokenVazio();
    void certificadoNaoConfiavelRecusadoERegistrado();
    void certificadoInvalidoRecusadoERegistrado_data();
    void certificadoInvalidoRecusadoERegistrado();
    void servicoLentoFalhaATentativa();
    void servicoQueGotejaFalhaNoPrazo();
    void respostaGrandeDemaisRecusada();

    void autenticacaoClassificacao_data();
    void autenticacaoClassificacao();
    void classificacaoUsaLinhaDoIdMasRastreabilidadeUsaEcotrace();

    void senhaETokenNuncaVaoParaLogs();
};

void TstTraceCliente::initTestCase()
{
    amb = std::make_unique<TraceAmbiente>();
}

void TstTraceCliente::init()
{
    // Tests leave their changes to the URL, the faults and the scheme in place and count on this
    // call: urlComBrancosNoFimMantidos, for one, leaves an address that the next test could not
    // reach.
    amb->reinicia();
}

void TstTraceCliente::cleanupTestCase()
{
    amb.reset();
}

// Turns an expected exception into a value to compare. The marker text makes a call that did not
// fail differ from every expected message. Exceptions of other types pass through and are not
// taken for the expected one.
QString TstTraceCliente::erroDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const PesagemError &e) {
        return e.message();
    }
    return QStringLiteral("<sem erro>");
}

// Sends one carcass weight from a one-row query, so no production table has to be filled. A failed
// send comes back as false with its reasons in the log, unlike the authentication methods, which
// throw.
bool TstTraceCliente::enviaPesoResgate(TFMXEcoTrace &c)
{
    db::Query q;
    q.setSql("SELECT '2024-05-31 00:00:00' DATA_ABATE, 123 SEQUENCIA, 1 CARCACA, 245.3 PESO, "
             "'4512-3' ID_LOTE_ECOTRACE FROM DUAL");
    q.open();
    return c.AtualizaPesoResgateEcotraceMETODO(&q);
}

void TstTraceCliente::separaUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("porta");
    QTest::newRow("com porta") << "https://ecotrace.example:8443"
                               << "ecotrace.example"
                               << "8443";
    QTest::newRow("porta e caminho") << "https://ecotrace.example:8443/api/list"
                                     << "ecotrace.example"
                                     << "8443/api/l";
    // Without a port the path stays with the host and the port is an empty text, not a default
    // number.
    QTest::newRow("sem porta") << "https://ecotrace.example/api"
                               << "ecotrace.example/api"
                               << "";
    QTest::newRow("sem barras duplas") << "ecotrace.example"
                                       << "cotrace.example"
                                       << "";
}

void TstTraceCliente::separaUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, host);
    QFETCH(QString, porta);
    QString h, p;
    TFMXAutenticacao::SeparaURL(url, h, p);
    QCOMPARE(h, host);
    QCOMPARE(p, porta);
}

void TstTraceCliente::cnpjSoComDigitos()
{
    // The object reads its settings from the database when it is built, so host and port come from
    // the URL stored there, which points at the simulator's HTTPS listener.
    const TFMXAutenticacao a("Data_Base", 1, "ECOTRACE", 0);
    QCOMPARE(a.CNPJ(), kCnpj); // stored as 45.987.321/0001-60
    QCOMPARE(a.EMAIL(), kEmail);
    QCOMPARE(a.HOST(), QStringLiteral("127.0.0.1"));
    QCOMPARE(a.PORTA(), QString::number(amb->sim->httpsPort()));
}

void TstTraceCliente::urlEmBrancoLevantaErro()
{
    // Three blanks count as no URL at all, and the constructor itself throws, before any request
    // could be made.
    amb->fx.exec("UPDATE OKTRA_MAT.INTEGRACAO_API SET URL = '   ' WHERE ID_INTEGRACAO_API = 1");
    QCOMPARE(erroDe([] { TFMXAutenticacao a("Data_Base", 1, "ECOTRACE", 0); }),
             QStringLiteral("Atenção! URL não informada na API ECOTRACE"));
    QCOMPARE(erroDe([] { TFMXAutenticacao a("Data_Base", 1, "ECOTRACE", 99); }),
             QStringLiteral("Atenção! URL não informada na API ECOTRACE"));
}

void TstTraceCliente::urlComBrancosNoFimMantidos()
{
    // Blanks after a real address are kept, unlike in the all-blank case: the two spaces show up
    // both in the base URL and in the port, which is therefore six characters long.
    amb->fx.exec("UPDATE OKTRA_MAT.INTEGRACAO_API SET URL = 'https://h.example:9443  ' WHERE ID_INTEGRACAO_API = 1");
    const TFMXAutenticacao a("Data_Base", 1, "ECOTRACE", 0);
    QCOMPARE(a.BASEURL(), QStringLiteral("https://h.example:9443  "));
    QCOMPARE(a.PORTA(), QStringLiteral("9443  "));
}

void TstTraceCliente::autenticacaoEnviaCorpoExato()
{
    const bool https = true;
    auto c = amb->cliente();
    const QString token = c->AutenticacaoExceptionEcoTraceMETODO();
    QCOMPARE(token, amb->sim->issuedTokens().constLast());
    const auto pedidos = amb->pedidos("/Ecotrace/Autenticacao");
    // The size is compared first because a failed QCOMPARE leaves the test, so the indexing below
    // cannot run on an empty list.
    QCOMPARE(pedidos.size(), 1);
    QCOMPARE(pedidos[0].https, https);
    QCOMPARE(pedidos[0].method, QByteArray("POST"));
    QCOMPARE(pedidos[0].header("Cache-Control"), QByteArray("no-cache"));
    QCOMPARE(pedidos[0].header("Content-Type"), QByteArray("application/json"));
    // The body is compared byte for byte, so the order of the members and the absence of spaces
    // count too. The CNPJ goes out as digits only, although it is stored with punctuation.
    QCOMPARE(pedidos[0].body,
             ("{\"cnpj\":\"45987321000160\",\"email\":\"integracao@riosclaro.demo\",\"password\":\"" + kSenha + "\"}")
                 .toUtf8());
}

// The requests carry the login, the password and the tokens: a URL of any other
// scheme is refused before a byte leaves, with the reason in the integration log.
void TstTraceCliente::somenteHttps()
{
    amb->usaHttps(false); // the simulator's real plain-HTTP listener
    const QString url = amb->sim->httpUrl();
    auto c = amb->cliente();
    const QString recusa =
        QStringLiteral("Endereço do serviço recusado: %1/Ecotrace/Autenticacao não usa HTTPS").arg(url);
    QCOMPARE(erroDe([&] { c->AutenticacaoExceptionEcoTraceMETODO(); }),
             QStringLiteral("Autenticação falhou: ") + recusa);
    QVERIFY(!enviaPesoResgate(*c));
    const auto logs = amb->logs();
    // The three rows come from the three attempts of the send; the direct authentication call
    // before it threw its error and logged nothing.
    QCOMPARE(logs.size(), 3);
    for (const auto &l : logs) {
        QCOMPARE(l.situacao, QStringLiteral("Falha na Execução"));
        QCOMPARE(l.mensagem, QStringLiteral("Autenticação falhou: ") + recusa);
    }
    // The grading channel alike.
    auto g = amb->cliente(2);
    // The grading channel gives the refusal without the "Autenticação falhou: " that the
    // traceability channel puts in front.
    QCOMPARE(erroDe([&] { g->AutenticacaoExceptionEcoTraceMETODO_IA(); }),
             QStringLiteral("Endereço do serviço recusado: %1/auth/get-token não usa HTTPS").arg(url));
    QCOMPARE(amb->sim->journal().size(), 0); // nothing was sent in the clear
}

void TstTraceCliente::autenticacaoComErro_data()
{
    QTest::addColumn<Fault>("falha");
    QTest::addColumn<QString>("erro");
    // The rows show the order in which the text is chosen: error wins over message, and either one
    // is used alone. With neither, the raw body follows "Autenticação falhou: ".
    QTest::newRow("error e message") << Fault::status_(401, "{\"message\":\"m\",\"error\":\"Usuário bloqueado\"}")
                                     << "Usuário bloqueado";
    QTest::newRow("so message") << Fault::jsonError(403, "message", "Sem permissão") << "Sem permissão";
    QTest::newRow("texto puro") << Fault::plainText(502, "Bad gateway") << "Autenticação falhou: Bad gateway";
    QTest::newRow("json sem membro") << Fault::jsonError(500, "code", "E42")
                                     << "Autenticação falhou: {\"code\":\"E42\"}";
    QTest::newRow("conexao derrubada") << Fault::drop()
                                       << "Autenticação falhou: O servidor encerrou a conexão sem responder";
    // A success status is not enough: the answer must also be JSON and hold a token member, and
    // each of the two failures has its own text.
    QTest::newRow("2xx que nao e json") << Fault::status_(200, "<html>ok</html>")
                                        << "Resposta do serviço não é JSON válido (illegal value na posição 1)";
    QTest::newRow("2xx sem token") << Fault::status_(200, "{\"tok\":\"x\"}")
                                   << "Membro token não encontrado na resposta do serviço";
}

void TstTraceCliente::autenticacaoComErro()
{
    QFETCH(Fault, falha);
    QFETCH(QString, erro);
    amb->sim->setFault("/Ecotrace/Autenticacao", falha);
    auto c = amb->cliente();
    QCOMPARE(erroDe([&] { c->AutenticacaoExceptionEcoTraceMETODO(); }), erro);
}

void TstTraceCliente::servidorForaDoAr()
{
    // Listening for a moment gets a port number the system considers free; after the close nobody
    // answers there, so the connection is refused.
    QTcpServer livre;
    QVERIFY(livre.listen(QHostAddress::LocalHost));
    const quint16 porta = livre.serverPort();
    livre.close();
    // Without a WHERE clause every API row gets the dead address, so neither channel could reach
    // the simulator by another row.
    amb->fx.exec(QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET URL = 'https://127.0.0.1:%1'").arg(porta));
    auto c = amb->cliente();
    QCOMPARE(erroDe([&] { c->AutenticacaoExceptionEcoTraceMETODO(); }),
             QStringLiteral("Autenticação falhou: Socket Error - Servidor não Localizado"));
    // The operation tries three times and logs each failure with the envelope.
    QVERIFY(!enviaPesoResgate(*c));
    const auto logs = amb->logs();
    QCOMPARE(logs.size(), 3);
    for (const auto &l : logs) {
        QCOMPARE(l.situacao, QStringLiteral("Falha na Execução"));
        QCOMPARE(l.mensagem, QStringLiteral("Autenticação falhou: Socket Error - Servidor não Localizado"));
        // The logged answer is made by the client itself, as no server sent one: the same message
        // in an envelope with success set to false.
        QCOMPARE(l.jsonRetorno,
                 QStringLiteral(
                     "{\"msg\":\"Autenticação falhou: Socket Error - Servidor não Localizado\",\"success\":false}"));
    }
}

void TstTraceCliente::respostaVaziaDaTokenVazio()
{
    // The fault holds for one request. An empty 200 answer is taken as an empty token and not as
    // an error, so the first operation is really sent, gets refused, and the retry authenticates
    // again.
    amb->sim->setFault("/Ecotrace/Autenticacao", Fault::status_(200, "", 1));
    auto c = amb->cliente();
    QVERIFY(enviaPesoResgate(*c)); // the second attempt gets a real token
    const auto ops = amb->pedidos("/Ecotrace/AtualizaPesoResgate");
    QCOMPARE(ops.size(), 2);
    // An empty value alone could also mean that the header was missing; this check makes sure it
    // was sent, with nothing in it.
    QVERIFY(ops[0].hasHeader("x-access-token"));
    QCOMPARE(ops[0].header("x-access-token"), QByteArray());
    QCOMPARE(ops[1].header("x-access-token"), amb->sim->issuedTokens().constLast().toUtf8());
    const auto logs = amb->logs();
    QCOMPARE(logs.size(), 2);
    QCOMPARE(logs[0].mensagem, QStringLiteral("Token inválido ou expirado"));
    QCOMPARE(logs[1].situacao, QStringLiteral("Executada"));
}

void TstTraceCliente::certificadoNaoConfiavelRecusadoERegistrado()
{
    // The simulator keeps its certificate and only the station stops trusting it, so the failure
    // comes in the TLS handshake, before any HTTP request exists.
    amb->confiaNoSimulador(false);
    auto c = amb->cliente();
    QVERIFY(!enviaPesoResgate(*c));
    QCOMPARE(amb->pedidos("/Ecotrace/Autenticacao").size(), 0); // nothing reached the service
    const auto logs = amb->logs();
    QCOMPARE(logs.size(), 3);
    for (const auto &l : logs) {
        // Only the beginning is compared, since the rest of the message is the TLS library's own
        // reason.
        QVERIFY2(l.mensagem.startsWith("Autenticação falhou: Falha na conexão segura (TLS): "), qPrintable(l.mensagem));
        QCOMPARE(l.situacao, QStringLiteral("Falha na Execução"));
        QCOMPARE(l.idRecurso, 4);
    }
    // Trusting the plant's CA file lets the same exchange through.
    amb->confiaNoSimulador(true);
    // A new client is created after the change of trust instead of reusing c.
    auto c2 = amb->cliente();
    QVERIFY(enviaPesoResgate(*c2));
}

// A certificate the station trusts as its CA but made for another host name, or
// out of its dates; or a server's certificate out of its dates although the CA
// that issued it is trusted and valid: refused like an untrusted one, and logged
// with the TLS library's reason.
void TstTraceCliente::certificadoInvalidoRecusadoERegistrado_data()
{
    QTest::addColumn<QByteArray>("nomes");
    QTest::addColumn<qint64>("validoDe"); // seconds from now
    QTest::addColumn<qint64>("validoAte");
    QTest::addColumn<bool>("emitidoPorCA"); // else it is its own CA
    QTest::addColumn<QString>("motivo");
    // Valid from an hour ago until a day from now and trusted as its own CA, so the host name is
    // the one thing wrong: the client connects to 127.0.0.1.
    QTest::newRow("certificate for another host name")
        << QByteArray("DNS:ecotrace.exemplo.com.br") << qint64(-3600) << qint64(86400) << false
        << QStringLiteral("The host name did not match any of the valid hosts for this certificate");
    // An expired CA is no trust anchor: the TLS library leaves it out of the
    // trusted ones, and the certificate is then one that signed itself.
    QTest::newRow("expired certificate, its own CA")
        << QByteArray("IP:127.0.0.1,DNS:localhost") << qint64(-2 * 86400) << qint64(-86400) << false
        << QStringLiteral("The certificate is self-signed, and untrusted");
    // The same dates as in the row above, two days ago to one day ago, but signed by a CA that is
    // still valid. The chain can be followed this time, and the library gives the expiry itself as
    // the reason.
    QTest::newRow("expired certificate issued by a valid CA")
        << QByteArray("IP:127.0.0.1,DNS:localhost") << qint64(-2 * 86400) << qint64(-86400) << true
        << QStringLiteral("The certificate has expired");
    QTest::newRow("certificate of a valid CA not valid yet")
        << QByteArray("IP:127.0.0.1,DNS:localhost") << qint64(86400) << qint64(2 * 86400) << true
        << QStringLiteral("The certificate is not yet valid");
}

void TstTraceCliente::certificadoInvalidoRecusadoERegistrado()
{
    QFETCH(QByteArray, nomes);
    QFETCH(qint64, validoDe);
    QFETCH(qint64, validoAte);
    QFETCH(bool, emitidoPorCA);
    QFETCH(QString, motivo);
    QString erro;
    // The plant's CA: valid, trusted by the station.
    const SelfSignedCertificate autoridade =
        SelfSignedCertificate::generate(QStringLiteral("CA da planta"), SelfSignedCertificate::Options(), &erro);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    SelfSignedCertificate::Options opcoes;
    opcoes.subjectAltNames = nomes;
    opcoes.validFromSecs = long(validoDe);
    opcoes.validToSecs = long(validoAte);
    // With no issuer the certificate signs itself. The pointer refers to a local object that has
    // to outlive the generate() call below, as it does here.
    opcoes.issuer = emitidoPorCA ? &autoridade : nullptr;
    const SelfSignedCertificate cert = SelfSignedCertificate::generate(QStringLiteral("Simulador"), opcoes, &erro);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    // A service of its own for each row, on its own thread, so the shared simulator keeps its good
    // certificate. The certificate is set before the start.
    TraceSimulatorThread servico;
    servico->setCertificate(cert.certificatePem, cert.keyPem);
    servico->setTraceCredentials(kCnpj, kEmail, kSenha);
    servico->setOperationPath(TraceSimulator::Operation::PesoResgate, "/Ecotrace/AtualizaPesoResgate");
    QVERIFY2(servico.start(&erro), qPrintable(erro));
    const QString ca = amb->dir.filePath(QStringLiteral("ca-invalido.pem"));
    {
        QFile f(ca);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The trust file gets whichever certificate acts as the CA, so that the refusal comes from
        // the fault described in the row and not from an unknown issuer.
        f.write(emitidoPorCA ? autoridade.certificatePem : cert.certificatePem);
    }
    // The trust file and the address are both in place before the client is created below; the
    // file was closed, and so flushed, at the end of the block above.
    qputenv("PESAGEMDIF_TRACE_CA_FILE", ca.toLocal8Bit());
    amb->fx.exec(QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET URL = '%1'").arg(servico->httpsUrl()));

    auto c = amb->cliente();
    QVERIFY(!enviaPesoResgate(*c));
    QCOMPARE(servico->journalFor("/Ecotrace/Autenticacao").size(), 0); // nothing reached the service
    const auto logs = amb->logs();
    QCOMPARE(logs.size(), 3);
    for (const auto &l : logs) {
        // The full text is compared, including the library's wording, so that one kind of refusal
        // cannot pass for another.
        QCOMPARE(l.mensagem,
                 QStringLiteral("Autenticação falhou: Falha na conexão segura (TLS): SSL handshake failed: ") + motivo);
        QCOMPARE(l.situacao, QStringLiteral("Falha na Execução"));
    }
}

void TstTraceCliente::servicoLentoFalhaATentativa()
{
    // The limit is the test's: long enough for the retry's answer on a loaded
    // machine, well below the delay of the first answer.
    amb->sim->setFault("/Ecotrace/AtualizaPesoResgate", Fault::delay(6000, 1));
    const auto antes = amb->sim->issuedTokens().size();
    auto c = amb->cliente(0, 2000);
    QVERIFY(enviaPesoResgate(*c));
    const auto logs = amb->logs();
    QCOMPARE(logs.size(), 2);
    QCOMPARE(logs[0].mensagem, QStringLiteral("Tempo limite de 2000 ms esgotado sem resposta do servidor"));
    QCOMPARE(logs[0].situacao, QStringLiteral("Falha na Execução"));
    QCOMPARE(logs[1].situacao, QStringLiteral("Executada"));
    // Two more tokens, because the retry does not reuse the first attempt's token but
    // authenticates again.
    QCOMPARE(amb->sim->issuedTokens().size(), antes + 2);
}

// A byte every 900 ms never lets the channel's silence limit run out: the
// request's overall deadline ends it.
void TstTraceCliente::servicoQueGotejaFalhaNoPrazo()
{
    qputenv("PESAGEMDIF_TRACE_REQUEST_DEADLINE_MS", "3000");
    // The guard removes the variable even when a failed comparison leaves the test early, so later
    // tests do not inherit the short deadline.
    auto restaura = qScopeGuard([] { qunsetenv("PESAGEMDIF_TRACE_REQUEST_DEADLINE_MS"); });
    // The numbers have to keep this order: 900 ms between bytes is below the silence limit of 2000
    // ms, so only the deadline of 3000 ms can end the request, after a few bytes.
    amb->sim->setFault("/Ecotrace/Autenticacao", Fault::trickle(900));
    auto c = amb->cliente(0, 2000);
    QElapsedTimer relogio;
    relogio.start();
    QCOMPARE(erroDe([&] { c->AutenticacaoExceptionEcoTraceMETODO(); }),
             QStringLiteral("Autenticação falhou: Resposta do servidor não concluída em 3000 ms"));
    // The margin is wide for a loaded machine, yet far below the time the whole answer would need
    // at that pace.
    QVERIFY2(relogio.elapsed() < 10000, qPrintable(QString::number(relogio.elapsed())));
    // Called directly, the authentication is not retried; the three attempts belong to the
    // operations.
    QCOMPARE(amb->pedidos("/Ecotrace/Autenticacao").size(), 1);
}

void TstTraceCliente::respostaGrandeDemaisRecusada()
{
    qputenv("PESAGEMDIF_TRACE_MAX_ANSWER_KB", "64");
    auto restaura = qScopeGuard([] { qunsetenv("PESAGEMDIF_TRACE_MAX_ANSWER_KB"); });
    // 64 KB is 65536 bytes. This body has 204800 bytes of token plus 12 around it, well above the
    // limit; the one further down has 61440 plus 12, which is 61452 and still fits.
    const QByteArray enorme = "{\"token\":\"" + QByteArray(200 * 1024, 'x') + "\"}";
    amb->sim->setFault("/Ecotrace/Autenticacao", Fault::status_(200, enorme));
    auto c = amb->cliente();
    QCOMPARE(erroDe([&] { c->AutenticacaoExceptionEcoTraceMETODO(); }),
             QStringLiteral("Autenticação falhou: Resposta do servidor maior que o limite de 65536 bytes"));
    // Just below the limit the answer is read.
    amb->sim->setFault("/Ecotrace/Autenticacao",
                       Fault::status_(200, "{\"token\":\"" + QByteArray(60 * 1024, 'y') + "\"}"));
    auto c2 = amb->cliente();
    QCOMPARE(c2->AutenticacaoExceptionEcoTraceMETODO(), QString(60 * 1024, QLatin1Char('y')));
}

void TstTraceCliente::autenticacaoClassificacao_data()
{
    QTest::addColumn<Fault>("falha");
    QTest::addColumn<QString>("erro");
    QTest::newRow("401 com message") << Fault::jsonError(401, "message", "Credenciais inválidas")
                                     << "Autenticação falhou. Código: 401 Mensagem: Credenciais inválidas";
    // With an empty body a fallback text takes the place of the message; the two spaces before it
    // are part of the expected result.
    QTest::newRow("500 vazio") << Fault::status_(500, "")
                               << "Autenticação falhou. Código: 500 Mensagem:  Erro desconhecido";
    // On this channel only status 200 is a success: even a 201 is reported as a failed
    // authentication, with its code.
    QTest::newRow("201 nao e 200") << Fault::jsonError(201, "message", "criado")
                                   << "Autenticação falhou. Código: 201 Mensagem: criado";
    // Here the message comes without the prefix that the traceability channel adds for the same
    // dropped connection.
    QTest::newRow("conexao derrubada") << Fault::drop() << "O servidor encerrou a conexão sem responder";
}

void TstTraceCliente::autenticacaoClassificacao()
{
    QFETCH(Fault, falha);
    QFETCH(QString, erro);
    auto c = amb->cliente(2);
    // The good path comes first. The same client is then asked again with the fault in place, and
    // the error shows that it goes back to the service instead of returning the token it already
    // had.
    const QString token = c->AutenticacaoExceptionEcoTraceMETODO_IA();
    QCOMPARE(token, amb->sim->issuedTokens().constLast());
    // This login carries no CNPJ, unlike the one of the traceability channel.
    QCOMPARE(amb->pedidos("/auth/get-token").constFirst().body,
             ("{\"email\":\"integracao@riosclaro.demo\",\"password\":\"" + kSenha + "\"}").toUtf8());
    amb->sim->setFault("/auth/get-token", falha);
    QCOMPARE(erroDe([&] { c->AutenticacaoExceptionEcoTraceMETODO_IA(); }), erro);
}

void TstTraceCliente::classificacaoUsaLinhaDoIdMasRastreabilidadeUsaEcotrace()
{
    // Another service of its own certificate, which the plant's CA file lists too.
    QString erro;
    const SelfSignedCertificate cert = SelfSignedCertificate::generate(QStringLiteral("Outro"), &erro);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    TraceSimulatorThread outro;
    outro->setCertificate(cert.certificatePem, cert.keyPem);
    QVERIFY(outro.start());
    const QString ca = amb->dir.filePath(QStringLiteral("ca-dois.pem"));
    {
        QFile f(ca);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Both certificates go into one file because the same client talks to both services in
        // this test.
        f.write(amb->sim->certificatePem() + "\n" + cert.certificatePem);
    }
    qputenv("PESAGEMDIF_TRACE_CA_FILE", ca.toLocal8Bit());
    outro->setGradingCredentials(kEmail, kSenha);
    outro->setOperationPath(TraceSimulator::Operation::ConsultaSequencial, "/grading/consulta-sequencial");
    // The grade 4 for sequence 123 and carcass side 2 is set in this service alone, so finding it
    // in the answer below shows who answered.
    outro->setGrade("123", 2, 4, "Boa");
    amb->fx.exec(QStringLiteral("INSERT INTO OKTRA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, USUARIO, SENHA, URL) "
                                "VALUES (7, 'CLASSIFICACAO 7', '%1', '%2', '%3')")
                     .arg(kEmail, kSenha, outro->httpsUrl()));
    // The path is stored with a blank at each end while the service knows it without them, so the
    // query succeeds only if the client trims it.
    amb->fx.exec("INSERT INTO OKTRA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
                 "STORED_PROCEDURE) VALUES (70, 7, 'ConsultaSequencial', ' /grading/consulta-sequencial ')");
    auto c = amb->cliente(7);
    QString retorno;
    QVERIFY(c->ConsultaSequencialMETODO_IA(QDateTime(QDate(2024, 5, 31), QTime(0, 0)), "123", 2, retorno));
    QCOMPARE(QJsonDocument::fromJson(retorno.toUtf8()).object().value("data").toObject().value("gradingId").toInt(), 4);
    QCOMPARE(outro->journalFor("/auth/get-token").size(), 1);
    QCOMPARE(amb->pedidos("/auth/get-token").size(), 0);
    // The same client, created for row 7, still authenticates for traceability with the ECOTRACE
    // row: the request arrives at the shared simulator and not at the second service.
    c->AutenticacaoExceptionEcoTraceMETODO();
    QCOMPARE(amb->pedidos("/Ecotrace/Autenticacao").size(), 1);
    QCOMPARE(outro->journalFor("/Ecotrace/Autenticacao").size(), 0);
    // The resource row refers to the API row, so it is deleted first.
    amb->fx.exec("DELETE FROM OKTRA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_API = 7");
    amb->fx.exec("DELETE FROM OKTRA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 7");
}

void TstTraceCliente::senhaETokenNuncaVaoParaLogs()
{
    // A mix of successes and failures, on both channels.
    amb->sim->setFault("/Ecotrace/AtualizaPesoResgate", Fault::jsonError(500, "error", "Falha interna", 1));
    auto c = amb->cliente();
    QVERIFY(enviaPesoResgate(*c));
    auto g = amb->cliente(2);
    QString retorno;
    amb->sim->setFault("/grading/consulta-sequencial", Fault::status_(500, "", 1));
    QVERIFY(g->ConsultaSequencialMETODO_IA(QDateTime::currentDateTime(), "1", 1, retorno));
    // This fault makes the authentication itself fail, so the cancellation reports false and its
    // failed login is logged as well.
    amb->sim->setFault("/Ecotrace/Autenticacao", Fault::status_(401, "{\"error\":\"x\"}"));
    QVERIFY(!c->CancelaPesoMortoEcotraceMETODO());

    const QStringList tokens = amb->sim->issuedTokens();
    // The send needed two tokens and the grading query at least one. With an empty list the
    // searches below would find nothing and prove nothing.
    QVERIFY(tokens.size() >= 3);
    // Trace lines may still be waiting in memory; they have to be in the file before it is read.
    db::SqlTrace::flush();
    QFile trace(db::SqlTrace::logFile());
    QVERIFY2(trace.open(QIODevice::ReadOnly), qPrintable(trace.fileName()));
    const QString textoTrace = QString::fromUtf8(trace.readAll());
    // Shows that the trace did record the calls that write the integration log, so that not
    // finding a secret in it means something.
    QVERIFY(textoTrace.contains("inserir_log_ecotrace"));
    QVERIFY(!textoTrace.contains(kSenha));
    for (const QString &t : tokens)
        QVERIFY(!textoTrace.contains(t));
    const auto logs = amb->logs();
    QVERIFY(logs.size() >= 5);
    for (const auto &l : logs) {
        // The four text fields of a log row are searched, for the password and for each token
        // issued during the test.
        for (const QString &campo : {l.identificador, l.jsonEnvio, l.jsonRetorno, l.mensagem}) {
            QVERIFY(!campo.contains(kSenha));
            for (const QString &t : tokens)
                QVERIFY(!campo.contains(t));
        }
    }
}

QTEST_GUILESS_MAIN(TstTraceCliente)
#include "tst_trace_cliente.moc"
