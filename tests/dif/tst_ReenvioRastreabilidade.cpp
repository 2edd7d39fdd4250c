// The traceability sends of the registrations kept in the outbox, against the
// service simulator over local HTTPS and the real host database: a service
// down for twenty registrations and then up again (every classification and
// rescue weight reaches it once, in order, and only the first registration of
// the outage touched the network), a station killed with SIGKILL while sends
// wait and started again, two station processes resending one outbox, a
// reversal taking its half's sends back, and a refusal kept as refused; a
// service that answers slower than the screen waits (one station, and two
// station processes), a send whose request cannot be made, the claims of
// another station, and a plant database without the outbox table.
#include "GravadorMensagens.h"
#include "HostDbFixture.h"
#include "RegistroDIFFixture.h"
#include "TraceAmbiente.h"
#include "TrechoLog.h"
#include "VariavelAmbiente.h"
#include "dif/tela/TF_PesagemDIF.h"
#include "session/Idioma.h"
#include "trace/FilaEnviosRastreabilidade.h"
#include "trace/ReenvioRastreabilidade.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

using namespace regdif;

namespace {

const QString kAutenticacao = QStringLiteral("/Ecotrace/Autenticacao");
const QString kClassificacao = QStringLiteral("/Ecotrace/EnviaClassificacaoAbate");
const QString kResgate = QStringLiteral("/Ecotrace/AtualizaPesoResgate");

void imprime(const QString &linha)
{
    std::printf("%s\n", qPrintable(linha));
    std::fflush(stdout);
}

QString argumento(const QStringList &a, const char *nome)
{
    const qsizetype i = a.indexOf(QString::fromLatin1(nome));
    return i < 0 ? QString() : a.value(i + 1);
}

// The company sends its rescue weights too; the service takes the market
// destination as a number.
void preparaPlanta(const HostDbFixture &fx)
{
    fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = 2, "
                           "UTILIZA_CLASS_AUTO_CARCACA = 0"));
    fx.exec(QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET PROCEDENCIA_CLASSFINAL = '1'"));
}

// The halves weighed in turn: carcass 1 A, 1 B, 2 A, 2 B ...
QString metade(int i, int *carcaca = nullptr)
{
    if (carcaca)
        *carcaca = i / 2 + 1;
    return i % 2 == 0 ? QStringLiteral("A") : QStringLiteral("B");
}

// A station weighs the first `meias` halves in turn while the service cannot
// be reached, and closes: their sends wait in the outbox.
void pesaComServicoFora(teste::TraceAmbiente &amb, int meias)
{
    Estacao e(&amb.fx, true);
    amb.sim->setFault(kAutenticacao, TraceSimulator::Fault::drop());
    for (int i = 0; i < meias; ++i) {
        int c = 0;
        const QString b = metade(i, &c);
        e.pesa(cracha(c, b), b == QLatin1String("A") ? 130 : 120);
    }
}

int pendentes(const HostDbFixture &fx)
{
    return fx.count(QStringLiteral("OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE WHERE SITUACAO = 'P'"));
}

// The request texts of the outbox, in the order they were recorded.
QStringList textosDaFila(const HostDbFixture &fx, const QString &filtro = QStringLiteral("1 = 1"))
{
    QStringList out;
    QSqlQuery q(fx.db());
    q.exec(QStringLiteral("SELECT JSON_ENVIO FROM OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE WHERE %1 ORDER BY "
                          "ID_ENVIO_RASTREABILIDADE")
               .arg(filtro));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// The classification and rescue-weight requests the service received, in order.
QStringList textosRecebidos(teste::TraceAmbiente &amb)
{
    QStringList out;
    for (const TraceSimulator::JournalEntry &p : amb.sim->journal())
        if (QString::fromLatin1(p.path) == kClassificacao || QString::fromLatin1(p.path) == kResgate)
            out << QString::fromUtf8(p.body);
    return out;
}

// Texts received more or fewer times than recorded (a half B's registration
// sends band 1 again, the same text as its half A's).
QString diferencas(const QStringList &esperados, const QStringList &recebidos)
{
    QStringList out;
    for (const QString &t : esperados)
        if (recebidos.count(t) != esperados.count(t))
            out << QStringLiteral("%1x for %2x: %3").arg(recebidos.count(t)).arg(esperados.count(t)).arg(t);
    for (const QString &t : recebidos)
        if (!esperados.contains(t))
            out << QStringLiteral("not recorded: ") + t;
    return out.join(QLatin1Char('\n'));
}

// Whether seq is an interleaving of a and b (each kept in its order).
bool intercala(const QStringList &seq, const QStringList &a, const QStringList &b)
{
    if (seq.isEmpty())
        return a.isEmpty() && b.isEmpty();
    return (!a.isEmpty() && seq.first() == a.first() && intercala(seq.mid(1), a.mid(1), b)) ||
           (!b.isEmpty() && seq.first() == b.first() && intercala(seq.mid(1), a, b.mid(1)));
}

// Whether a holds every element of sub in sub's order (others may come between).
bool subsequencia(const QStringList &sub, const QStringList &a)
{
    qsizetype j = 0;
    for (const QString &t : a)
        if (j < sub.size() && t == sub[j])
            ++j;
    return j == sub.size();
}

// Every text received at least as often as recorded and at most twice that
// (a send that went out without an answer is sent once more), and each
// carcass's requests hold its recorded sends in their order.
QString conferePorCarcaca(const HostDbFixture &fx, const QStringList &recebidos, const QList<int> &carcacas)
{
    QStringList out;
    const QStringList fila = textosDaFila(fx);
    for (const QString &t : fila) {
        const auto n = recebidos.count(t), esperado = fila.count(t);
        if (n < esperado || n > 2 * esperado)
            out << QStringLiteral("%1x for %2x: %3").arg(n).arg(esperado).arg(t);
    }
    for (const QString &t : recebidos)
        if (!fila.contains(t))
            out << QStringLiteral("not recorded: ") + t;
    for (int c : carcacas) {
        const QStringList daCarcaca = textosDaFila(fx, QStringLiteral("ID_REGISTRO_ABATE = %1").arg(1000 + c));
        QStringList vistos;
        for (const QString &t : recebidos)
            if (daCarcaca.contains(t))
                vistos << t;
        if (!subsequencia(daCarcaca, vistos))
            out << QStringLiteral("carcass %1 out of order").arg(c);
    }
    out.removeDuplicates();
    return out.join(QLatin1Char('\n'));
}

// Short pauses for the resender (never 0) and a short claim.
struct PausasCurtas {
    VariavelAmbiente primeira{"PESAGEMDIF_TRACE_OUTBOX_FIRST_PAUSE_MS", "200"};
    VariavelAmbiente maxima{"PESAGEMDIF_TRACE_OUTBOX_MAX_PAUSE_MS", "800"};
    VariavelAmbiente varredura{"PESAGEMDIF_TRACE_OUTBOX_SCAN_MS", "200"};
    VariavelAmbiente reserva{"PESAGEMDIF_TRACE_OUTBOX_CLAIM_S", "2"};
};

// A station process. --registra N: weighs the first N halves (printing
// "registro <carcass> <half>" after each) and then stays; --reenvia: opens
// the station and ends ("fim") once nothing is pending.
int estacao(const QStringList &a)
{
    const HostEngine engine =
        argumento(a, "--engine") == QLatin1String("postgresql") ? HostEngine::Postgres : HostEngine::Sqlite;
    try {
        HostDbFixture fx(engine, argumento(a, "--banco"), QStringLiteral("Data_Base"));
        Estacao e(&fx, true, argumento(a, "--estacao"));
        const int n = argumento(a, "--registra").toInt();
        for (int i = 0; i < n; ++i) {
            int c = 0;
            const QString b = metade(i, &c);
            GravadorMensagens::limpa();
            e.pesa(cracha(c, b), b == QLatin1String("A") ? 130 : 120);
            if (!textosMensagens().isEmpty()) {
                imprime(QStringLiteral("erro %1").arg(textosMensagens().join(' ')));
                return 1;
            }
            imprime(QStringLiteral("registro %1 %2").arg(c).arg(b));
        }
        QElapsedTimer relogio;
        relogio.start();
        while (relogio.elapsed() < 60000) {
            if (a.contains(QStringLiteral("--reenvia")) && pendentes(fx) == 0) {
                imprime(QStringLiteral("fim"));
                return 0;
            }
            QTest::qWait(50);
        }
        imprime(QStringLiteral("erro still pending after 60 s"));
        return 1;
    } catch (const std::exception &ex) {
        imprime(QStringLiteral("erro %1").arg(QString::fromUtf8(ex.what())));
        return 1;
    }
}

QStringList argumentos(const HostDbFixture &fx, const QString &nome)
{
    return {QStringLiteral("--estacao"), nome,     QStringLiteral("--engine"), HostDbFixture::engineName(fx.engine()),
            QStringLiteral("--banco"),   fx.path()};
}

} // namespace

class tst_ReenvioRastreabilidade : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void servicoForaPorVinteRegistros_data() { HostDbFixture::addEngineRows(); }
    void servicoForaPorVinteRegistros();
    void estacaoMortaComEnviosPendentes_data() { HostDbFixture::addEngineRows(); }
    void estacaoMortaComEnviosPendentes();
    void duasEstacoesUmaFila_data() { HostDbFixture::addEngineRows(); }
    void duasEstacoesUmaFila();
    void estornoRemoveEnviosPendentes_data() { HostDbFixture::addEngineRows(); }
    void estornoRemoveEnviosPendentes();
    void recusaFicaRecusada_data() { HostDbFixture::addEngineRows(); }
    void recusaFicaRecusada();
    void contagemNaTela_data();
    void contagemNaTela();
    void enviadosAntigosSaem_data() { HostDbFixture::addEngineRows(); }
    void enviadosAntigosSaem();
    void servicoLento_data() { HostDbFixture::addEngineRows(); }
    void servicoLento();
    void duasEstacoesServicoLento_data() { HostDbFixture::addEngineRows(); }
    void duasEstacoesServicoLento();
    void envioQueNaoSeMonta_data() { HostDbFixture::addEngineRows(); }
    void envioQueNaoSeMonta();
    void reservasDeOutraEstacao_data() { HostDbFixture::addEngineRows(); }
    void reservasDeOutraEstacao();
    void semTabelaDeEnvios_data() { HostDbFixture::addEngineRows(); }
    void semTabelaDeEnvios();

private:
    std::unique_ptr<QTemporaryDir> m_logs;
    std::unique_ptr<VariavelAmbiente> m_pastaLog;
    std::unique_ptr<PausasCurtas> m_pausas;
    std::unique_ptr<teste::TraceAmbiente> m_amb;
};

void tst_ReenvioRastreabilidade::init()
{
    PESAGEM_SKIP_WITHOUT_ENGINE();
    m_logs = std::make_unique<QTemporaryDir>();
    m_pastaLog = std::make_unique<VariavelAmbiente>("PESAGEMDIF_LOG_DIR", m_logs->path().toLocal8Bit());
    m_pausas = std::make_unique<PausasCurtas>();
    m_amb = std::make_unique<teste::TraceAmbiente>();
    m_amb->fx.fixaDiaDoServidor();
    preparaPlanta(m_amb->fx);
}

void tst_ReenvioRastreabilidade::cleanup()
{
    m_amb.reset();
    m_pausas.reset();
    m_pastaLog.reset();
    m_logs.reset();
}

// The service goes down (its authentication drops every connection) for
// twenty registrations, then comes back.
void tst_ReenvioRastreabilidade::servicoForaPorVinteRegistros()
{
    teste::TraceAmbiente &amb = *m_amb;
    const TrechoLog log;
    Estacao e(&amb.fx, true);
    amb.sim->setFault(kAutenticacao, TraceSimulator::Fault::drop());
    for (int i = 0; i < 20; ++i) {
        int c = 0;
        const QString b = metade(i, &c);
        e.pesa(cracha(c, b), b == QLatin1String("A") ? 130 : 120);
        // A send that found no answer is no error for the operator: the
        // weighing is done and its label requested.
        QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
        QCOMPARE(e.etiquetas.size(), i + 1);
    }
    // Each A: classification band 1 and rescue weights; each B: bands 1 and 2
    // and rescue weights.
    const QStringList fila = textosDaFila(amb.fx);
    QCOMPARE(fila.size(), 10 * 5);
    QVERIFY(pendentes(amb.fx) > 0);
    QVERIFY(textosRecebidos(amb).isEmpty());
    // Only the first registration's first send went to the network while the
    // service was down (the screen's attempts, then the resender's): the log
    // of failed attempts names no other.
    QSet<QString> tentados;
    for (const teste::LinhaLog &l : amb.logs())
        tentados.insert(l.identificador);
    QCOMPARE(tentados, QSet<QString>{QStringLiteral("Lote 301-1 - Sequêncial 1 - Banda 1")});

    amb.sim->clearFault(kAutenticacao);
    QTRY_COMPARE_WITH_TIMEOUT(pendentes(amb.fx), 0, 30000);
    const QStringList recebidos = textosRecebidos(amb);
    QCOMPARE(diferencas(fila, recebidos), QString());
    QCOMPARE(recebidos, fila); // in the order of the registrations

    // In the order of the halves: carcass by carcass, A before B, bands in turn.
    QStringList ordem;
    for (const QString &t : recebidos) {
        const QJsonObject o = QJsonDocument::fromJson(t.toUtf8()).object();
        ordem << o.value(QStringLiteral("in_nr_sequencial")).toVariant().toString() + QLatin1Char('/') +
                     (o.contains(QStringLiteral("in_cod_barra_ind"))
                          ? o.value(QStringLiteral("in_nr_banda")).toVariant().toString()
                          : QStringLiteral("resgate"));
    }
    QStringList esperada;
    for (int c = 1; c <= 10; ++c)
        esperada << QStringLiteral("%1/1").arg(c) << QStringLiteral("%1/resgate").arg(c)
                 << QStringLiteral("%1/1").arg(c) << QStringLiteral("%1/2").arg(c)
                 << QStringLiteral("%1/resgate").arg(c);
    QCOMPARE(ordem, esperada);
    QCOMPARE(amb.fx.count(QStringLiteral("OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE WHERE SITUACAO = 'E'")), 50);

    QTRY_VERIFY_WITH_TIMEOUT(log.texto().contains(QLatin1String("sending resumed")), 5000);
    QVERIFY2(log.texto().contains(QLatin1String("traceability sends: given up for now (")), qPrintable(log.texto()));
    // The tests' claim of 2 s is shorter than a try may take: the log tells IT.
    QVERIFY2(log.texto().contains(QLatin1String("traceability sends: outbox_claim_s (2 s) is shorter than a try may "
                                                "take (a login and a request of up to 15.0 s each)")),
             qPrintable(log.texto()));
}

// A station process killed at a random moment while it registers with the
// service down, and started again with the service up.
void tst_ReenvioRastreabilidade::estacaoMortaComEnviosPendentes()
{
    teste::TraceAmbiente &amb = *m_amb;
    amb.sim->setFault(kAutenticacao, TraceSimulator::Fault::drop());
    const quint32 semente = QRandomGenerator::global()->generate();
    qInfo("seed %u", semente);
    QRandomGenerator rng(semente);

    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), argumentos(amb.fx, QStringLiteral("ESTACAO-1"))
                                                         << QStringLiteral("--registra") << QStringLiteral("12"));
    QVERIFY(p.waitForStarted());
    // From its first recorded send: during its registrations or after them.
    QTRY_VERIFY_WITH_TIMEOUT(amb.fx.count(QStringLiteral("OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE")) > 0, 30000);
    QTest::qWait(int(rng.bounded(0, 700)));
    p.kill();
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    const QString saida = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(!saida.contains(QLatin1String("erro")), qPrintable(saida));
    // Every registration the station reported is in the database, and every
    // half the database holds as weighed has its sends waiting (two for a half
    // A, three for a half B), whatever the moment of the death.
    const int registradas = int(saida.count(QLatin1String("registro ")));
    QVERIFY2(amb.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE WHERE CLASSIFICADO_DIF = 1")) +
                     amb.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE WHERE CLASSIFICADO_DIF_BANDA_B = 1")) >=
                 registradas,
             qPrintable(saida));
    QSqlQuery semEnvios(amb.fx.db());
    QVERIFY(semEnvios.exec(QStringLiteral(
        "SELECT R.ID_REGISTRO_ABATE, H.BANDA, H.ESPERADOS, (SELECT COUNT(*) FROM OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE E "
        "WHERE E.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND E.BANDA = H.BANDA) FROM OKTRA_PEC.REGISTRO_ABATE R "
        "JOIN (SELECT 'A' BANDA, 2 ESPERADOS FROM DUAL UNION ALL SELECT 'B', 3 FROM DUAL) H ON "
        "((H.BANDA = 'A' AND R.CLASSIFICADO_DIF = 1) OR (H.BANDA = 'B' AND R.CLASSIFICADO_DIF_BANDA_B = 1)) WHERE "
        "R.ID_LOTE_ABATE = 401")));
    int metades = 0;
    while (semEnvios.next()) {
        ++metades;
        QVERIFY2(semEnvios.value(3).toInt() == semEnvios.value(2).toInt(),
                 qPrintable(QStringLiteral("carcass %1 half %2: %3 sends recorded")
                                .arg(semEnvios.value(0).toString(), semEnvios.value(1).toString(),
                                     semEnvios.value(3).toString())));
    }
    QVERIFY(metades >= registradas);
    const QStringList fila = textosDaFila(amb.fx);

    amb.sim->clearFault(kAutenticacao);
    QProcess depois;
    depois.start(QCoreApplication::applicationFilePath(), argumentos(amb.fx, QStringLiteral("ESTACAO-1"))
                                                              << QStringLiteral("--reenvia"));
    QVERIFY(depois.waitForFinished(90000));
    const QString fim = QString::fromUtf8(depois.readAllStandardOutput());
    QVERIFY2(depois.exitCode() == 0 && fim.contains(QLatin1String("fim")),
             qPrintable(fim + QString::fromUtf8(depois.readAllStandardError())));
    QCOMPARE(diferencas(fila, textosRecebidos(amb)), QString());
    qInfo("%d registrations reported before the kill, %lld sends", registradas, qlonglong(fila.size()));
}

// Two station processes start on one outbox of pending sends at once, the
// service slow enough for them to meet.
void tst_ReenvioRastreabilidade::duasEstacoesUmaFila()
{
    teste::TraceAmbiente &amb = *m_amb;
    pesaComServicoFora(amb, 12);
    const QStringList fila = textosDaFila(amb.fx);
    QCOMPARE(fila.size(), 6 * 5);
    QCOMPARE(pendentes(amb.fx), 30);
    amb.sim->clearJournal();
    amb.sim->setFault(kAutenticacao, TraceSimulator::Fault::delay(40));

    QProcess p1, p2;
    p1.start(QCoreApplication::applicationFilePath(), argumentos(amb.fx, QStringLiteral("ESTACAO-1"))
                                                          << QStringLiteral("--reenvia"));
    p2.start(QCoreApplication::applicationFilePath(), argumentos(amb.fx, QStringLiteral("ESTACAO-2"))
                                                          << QStringLiteral("--reenvia"));
    for (QProcess *p : {&p1, &p2}) {
        QVERIFY(p->waitForFinished(90000));
        const QString fim = QString::fromUtf8(p->readAllStandardOutput());
        QVERIFY2(p->exitCode() == 0 && fim.contains(QLatin1String("fim")),
                 qPrintable(fim + QString::fromUtf8(p->readAllStandardError())));
    }
    QCOMPARE(diferencas(fila, textosRecebidos(amb)), QString());
    // Each half's sends still arrive in their order. The two halves of a
    // carcass share texts (band 1, the rescue weights): the carcass's requests
    // must be one interleaving of half A's sequence and half B's.
    const QStringList recebidos = textosRecebidos(amb);
    for (int c = 1; c <= 6; ++c) {
        const QString r = QStringLiteral("ID_REGISTRO_ABATE = %1 AND BANDA = '%2'").arg(1000 + c);
        const QStringList a = textosDaFila(amb.fx, r.arg(QLatin1Char('A')));
        const QStringList b = textosDaFila(amb.fx, r.arg(QLatin1Char('B')));
        QStringList daCarcaca;
        for (const QString &t : recebidos)
            if (a.contains(t) || b.contains(t))
                daCarcaca << t;
        QVERIFY2(intercala(daCarcaca, a, b), qPrintable(QStringLiteral("carcass %1").arg(c)));
    }
}

// A reversal of a half whose sends wait takes them back; the other halves'
// sends go when the service is back.
void tst_ReenvioRastreabilidade::estornoRemoveEnviosPendentes()
{
    teste::TraceAmbiente &amb = *m_amb;
    Estacao e(&amb.fx, true);
    amb.sim->setFault(kAutenticacao, TraceSimulator::Fault::drop());
    e.pesa(cracha(1, QStringLiteral("A")), 130);
    e.pesa(cracha(2, QStringLiteral("A")), 130);
    QCOMPARE(pendentes(amb.fx), 4);
    e.estorno->btnEstornarClick(); // the station's last weighing (both may carry the same second)
    QCOMPARE(e.view->mensagens.last(), QStringLiteral("Pesagem Estornada .."));
    const int estornada =
        amb.fx
            .scalar(QStringLiteral("SELECT ID_REGISTRO_ABATE FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE IN "
                                   "(1001, 1002) AND DATA_PESAGEM_BANDA_A IS NULL"))
            .toInt();
    QVERIFY(estornada == 1001 || estornada == 1002);
    QCOMPARE(
        amb.fx.count(QStringLiteral("OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE WHERE ID_REGISTRO_ABATE = %1").arg(estornada)),
        0);
    const QStringList fila = textosDaFila(amb.fx);
    QCOMPARE(fila.size(), 2);

    amb.sim->clearFault(kAutenticacao);
    QTRY_COMPARE_WITH_TIMEOUT(pendentes(amb.fx), 0, 30000);
    QCOMPARE(textosRecebidos(amb), fila);
}

// The service refuses a classification: the half's label is printed, the
// operator is told that the half is registered and why the service refused,
// the send is kept as refused and goes again only when asked to.
void tst_ReenvioRastreabilidade::recusaFicaRecusada()
{
    teste::TraceAmbiente &amb = *m_amb;
    Estacao e(&amb.fx, true);
    amb.sim->setFault(kClassificacao, TraceSimulator::Fault::jsonError(422, QStringLiteral("message"),
                                                                       QStringLiteral("Lote fechado"), 3));
    e.pesa(cracha(1, QStringLiteral("A")), 130);
    QCOMPARE(textosMensagens().size(), 1);
    QVERIFY2(textosMensagens().first().startsWith(QStringLiteral("Pesagem registrada. O serviço de rastreabilidade "
                                                                 "recusou o envio: Lote fechado.")),
             qPrintable(textosMensagens().first()));
    QCOMPARE(GravadorMensagens::registros().first().kind, MessageService::Warning);
    QVERIFY(!e.view->mensagens.contains(QStringLiteral("Erro ao Registrar Pesagem")));
    QCOMPARE(e.view->mensagens.last(), QStringLiteral("Aguardando Leitura Crachá.. "));
    QCOMPARE(e.etiquetas.size(), 1);
    QCOMPARE(amb.fx
                 .scalar(QStringLiteral("SELECT SITUACAO || '/' || MOTIVO || '/' || TENTATIVAS FROM "
                                        "OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE WHERE TIPO_ENVIO = 'CLASSIFICACAO'"))
                 .toString(),
             QStringLiteral("R/Lote fechado/3"));
    // The rescue weights of the same half went.
    QCOMPARE(amb.pedidos(kResgate).size(), 1);
    QCOMPARE(amb.pedidos(kClassificacao).size(), 3);

    // Listed for the plant's IT, and not sent again by itself while the
    // resender looks at the outbox (a second half's sends go meanwhile).
    const QList<EnvioRastreabilidade> lista =
        FilaEnviosRastreabilidade::pendentesERecusados(QStringLiteral("Data_Base"));
    QCOMPARE(lista.size(), 1);
    QCOMPARE(lista.first().situacao, QStringLiteral("R"));
    GravadorMensagens::limpa();
    e.pesa(cracha(2, QStringLiteral("A")), 130);
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    QTest::qWait(1000); // five looks of the resender at the outbox
    QCOMPARE(amb.pedidos(kClassificacao).size(), 4);

    // Asked to, it goes once.
    QVERIFY(FilaEnviosRastreabilidade::reenvia(QStringLiteral("Data_Base"), lista.first().id));
    e.registro->envio().reenvio()->acorda();
    QTRY_COMPARE_WITH_TIMEOUT(amb.fx.count(QStringLiteral("OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE WHERE SITUACAO = 'E'")),
                              4, 30000);
    QCOMPARE(amb.pedidos(kClassificacao).size(), 5);
    QCOMPARE(QString::fromUtf8(amb.pedidos(kClassificacao).last().body), lista.first().corpo);
}

// The service takes every request but answers each 1.5 s late, longer than
// the screen waits: the registrations go on (each label printed, nothing for
// the operator), every send is sent within a minute while the service is
// still slow, no request text reaches it more than twice (the one the screen
// gave up on goes once more) and each carcass's sends arrive in their order.
void tst_ReenvioRastreabilidade::servicoLento()
{
    teste::TraceAmbiente &amb = *m_amb;
    const TrechoLog log;
    amb.sim->setOperationsFault(TraceSimulator::Fault::delay(1500));
    Estacao e(&amb.fx, true);
    for (int i = 0; i < 4; ++i) {
        int c = 0;
        const QString b = metade(i, &c);
        e.pesa(cracha(c, b), b == QLatin1String("A") ? 130 : 120);
        QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
        QCOMPARE(e.etiquetas.size(), i + 1);
    }
    QCOMPARE(textosDaFila(amb.fx).size(), 2 * 5);
    QTRY_COMPARE_WITH_TIMEOUT(pendentes(amb.fx), 0, 60000);
    QCOMPARE(amb.fx.count(QStringLiteral("OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE WHERE SITUACAO = 'E'")), 10);
    QCOMPARE(conferePorCarcaca(amb.fx, textosRecebidos(amb), {1, 2}), QString());
    // Only the screen's first send found no answer: one failed attempt in the
    // integration log, and that send's row counts its two attempts.
    int falhas = 0;
    QStringList linhas;
    for (const teste::LinhaLog &l : amb.logs()) {
        if (l.situacao == QStringLiteral("Falha na Execução"))
            ++falhas;
        linhas << l.identificador + QStringLiteral(": ") + l.situacao + QStringLiteral(" ") + l.mensagem;
    }
    QVERIFY2(falhas == 1, qPrintable(linhas.join(QLatin1Char('\n'))));
    QCOMPARE(amb.fx.scalar(QStringLiteral("SELECT MAX(TENTATIVAS) FROM OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE")).toInt(),
             2);
    QVERIFY2(log.texto().contains(QLatin1String("traceability sends: service slow (")), qPrintable(log.texto()));
}

// Two station processes resend one outbox while the service answers 1.5 s
// late: every send goes, none reaches the service more than twice, each
// carcass's in its order.
void tst_ReenvioRastreabilidade::duasEstacoesServicoLento()
{
    teste::TraceAmbiente &amb = *m_amb;
    pesaComServicoFora(amb, 8);
    QCOMPARE(pendentes(amb.fx), 4 * 5);
    amb.sim->clearJournal();
    amb.sim->clearFault(kAutenticacao);
    amb.sim->setOperationsFault(TraceSimulator::Fault::delay(1500));
    // A claim outlasts a send (the default is 120 s).
    const VariavelAmbiente reserva("PESAGEMDIF_TRACE_OUTBOX_CLAIM_S", "30");

    QProcess p1, p2;
    p1.start(QCoreApplication::applicationFilePath(), argumentos(amb.fx, QStringLiteral("ESTACAO-1"))
                                                          << QStringLiteral("--reenvia"));
    p2.start(QCoreApplication::applicationFilePath(), argumentos(amb.fx, QStringLiteral("ESTACAO-2"))
                                                          << QStringLiteral("--reenvia"));
    for (QProcess *p : {&p1, &p2}) {
        QVERIFY(p->waitForFinished(90000));
        const QString fim = QString::fromUtf8(p->readAllStandardOutput());
        QVERIFY2(p->exitCode() == 0 && fim.contains(QLatin1String("fim")),
                 qPrintable(fim + QString::fromUtf8(p->readAllStandardError())));
    }
    QCOMPARE(conferePorCarcaca(amb.fx, textosRecebidos(amb), {1, 2, 3, 4}), QString());
}

// A send whose request text cannot be made (lot 401's market destination
// 'NR' is not the number the service takes): the weighing stands, its label
// prints, the operator is told that the half is registered and why the send
// could not be made, and the send is kept as not sendable for IT; the half's
// other send goes.
void tst_ReenvioRastreabilidade::envioQueNaoSeMonta()
{
    teste::TraceAmbiente &amb = *m_amb;
    amb.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET PROCEDENCIA_CLASSFINAL = 'NR' WHERE "
                               "ID_REGISTRO_ABATE = 1004"));
    Estacao e(&amb.fx, true);
    e.pesa(cracha(4, QStringLiteral("A")), 130);
    QCOMPARE(e.etiquetas.size(), 1);
    QCOMPARE(amb.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1004 AND "
                                         "CLASSIFICADO_DIF = 1")),
             1);
    QVERIFY(!e.view->mensagens.contains(QStringLiteral("Erro ao Registrar Pesagem")));
    QCOMPARE(textosMensagens().size(), 1);
    QVERIFY2(textosMensagens().first().startsWith(
                 QStringLiteral("Pesagem registrada. O envio à rastreabilidade não pôde ser montado: ")) &&
                 textosMensagens().first().contains(QLatin1String("NR")),
             qPrintable(textosMensagens().first()));
    const QList<EnvioRastreabilidade> lista =
        FilaEnviosRastreabilidade::pendentesERecusados(QStringLiteral("Data_Base"));
    QCOMPARE(lista.size(), 1);
    QCOMPARE(lista.first().situacao, QStringLiteral("N"));
    QCOMPARE(lista.first().tipo, QStringLiteral("CLASSIFICACAO"));
    QCOMPARE(lista.first().idRegistroAbate, qint64(1004));
    QVERIFY2(lista.first().motivo.contains(QLatin1String("NR")), qPrintable(lista.first().motivo));
    QCOMPARE(amb.fx.count(QStringLiteral("OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE WHERE SITUACAO = 'E' AND "
                                         "TIPO_ENVIO = 'PESO_RESGATE'")),
             1);
    QCOMPARE(amb.pedidos(kClassificacao).size(), 0);
}

// What a station may do to rows another station claims: nothing while that
// claim holds; a claim that ran out is anybody's; a reversed half's sends are
// claimed by nobody; the reversal removes only rows nobody else holds.
void tst_ReenvioRastreabilidade::reservasDeOutraEstacao()
{
    teste::TraceAmbiente &amb = *m_amb;
    const QString base = QStringLiteral("Data_Base");
    amb.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET CLASSIFICADO_DIF = 1 WHERE ID_REGISTRO_ABATE = "
                               "1001"));
    const QDateTime agora = FilaEnviosRastreabilidade::agora(base);
    EnvioRastreabilidade e;
    e.tipo = FilaEnviosRastreabilidade::kClassificacao;
    e.codigoEmpresa = 1;
    e.idRegistroAbate = 1001;
    e.banda = QStringLiteral("A");
    e.corpo = QStringLiteral("{}");
    auto envio = [&](const QString &estacao, int segundos) {
        EnvioRastreabilidade r = e;
        r.id = FilaEnviosRastreabilidade::registra(base, e, estacao, agora.addSecs(segundos));
        return r;
    };
    const EnvioRastreabilidade viva = envio(QStringLiteral("OUTRA"), 600);
    const EnvioRastreabilidade vencida = envio(QStringLiteral("OUTRA"), -60);
    const EnvioRastreabilidade livre = envio(QString(), 0);
    const QString esta = QStringLiteral("ESTA");
    const QString situacao = QStringLiteral("SELECT SITUACAO || '/' || RESERVA_ESTACAO FROM "
                                            "OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE WHERE ID_ENVIO_RASTREABILIDADE = %1");

    QVERIFY(!FilaEnviosRastreabilidade::reserva(base, viva, esta, agora, agora.addSecs(60)));
    QVERIFY(!FilaEnviosRastreabilidade::renova(base, viva, esta, agora.addSecs(60)));
    QVERIFY(!FilaEnviosRastreabilidade::marcaEnviado(base, viva.id, esta, 1));
    QVERIFY(!FilaEnviosRastreabilidade::marcaFalha(base, viva.id, esta, QStringLiteral("x"), 1, QDateTime()));
    QVERIFY(!FilaEnviosRastreabilidade::marcaRecusado(base, viva.id, esta, QStringLiteral("x"), 1));
    QCOMPARE(amb.fx.scalar(situacao.arg(viva.id)).toString(), QStringLiteral("P/OUTRA"));
    QVERIFY(FilaEnviosRastreabilidade::renova(base, viva, QStringLiteral("OUTRA"), agora.addSecs(600)));
    QVERIFY(FilaEnviosRastreabilidade::reserva(base, vencida, esta, agora, agora.addSecs(60)));
    QVERIFY(FilaEnviosRastreabilidade::renova(base, vencida, esta, agora.addSecs(60)));

    // The half reversed (its flag cleared, as the reversal does): nobody
    // claims its sends any more, nor holds on to them.
    amb.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET CLASSIFICADO_DIF = NULL WHERE "
                               "ID_REGISTRO_ABATE = 1001"));
    QVERIFY(!FilaEnviosRastreabilidade::reserva(base, livre, esta, agora, agora.addSecs(60)));
    QVERIFY(!FilaEnviosRastreabilidade::renova(base, vencida, esta, agora.addSecs(60)));
    QCOMPARE(FilaEnviosRastreabilidade::removeDaBanda(base, 1001, QStringLiteral("A"), {esta}), 2);
    QCOMPARE(amb.fx.count(QStringLiteral("OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE")), 1);
    QCOMPARE(amb.fx.scalar(situacao.arg(viva.id)).toString(), QStringLiteral("P/OUTRA"));
}

// A plant database whose outbox table was never installed: the station opens
// and says so in its log, every registration stands with its label, the
// sends go directly as before the outbox, and one that does not go is told
// to the operator as not kept.
void tst_ReenvioRastreabilidade::semTabelaDeEnvios()
{
    teste::TraceAmbiente &amb = *m_amb;
    const TrechoLog log;
    amb.fx.exec(QStringLiteral("DROP TABLE OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE"));
    Estacao e(&amb.fx, true);
    QVERIFY2(log.texto().contains(QLatin1String("docs/dif_envio_rastreabilidade.sql")), qPrintable(log.texto()));
    e.pesa(cracha(1, QStringLiteral("A")), 130);
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    QCOMPARE(e.etiquetas.size(), 1);
    QCOMPARE(amb.pedidos(kClassificacao).size(), 1);
    QCOMPARE(amb.pedidos(kResgate).size(), 1);

    amb.sim->setFault(kClassificacao,
                      TraceSimulator::Fault::jsonError(422, QStringLiteral("message"), QStringLiteral("Lote fechado")));
    e.pesa(cracha(1, QStringLiteral("B")), 120);
    QCOMPARE(e.etiquetas.size(), 2);
    QCOMPARE(amb.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1001 AND "
                                         "CLASSIFICADO_DIF_BANDA_B = 1")),
             1);
    QCOMPARE(textosMensagens().size(), 1);
    QVERIFY2(textosMensagens().first().contains(QLatin1String("Lote fechado")) &&
                 textosMensagens().first().contains(QStringLiteral("não pôde ser guardado")),
             qPrintable(textosMensagens().first()));
    QVERIFY(!e.view->mensagens.contains(QStringLiteral("Erro ao Registrar Pesagem")));
}

void tst_ReenvioRastreabilidade::contagemNaTela_data()
{
    QTest::addColumn<int>("idioma");
    QTest::addColumn<QString>("texto");
    // One half weighed: its two sends (classification, rescue weights) are one
    // half for the operator.
    QTest::newRow("português") << 1 << "Bandas com envio pendente à rastreabilidade: 1";
    QTest::newRow("español") << 2 << "Medias canales con envío pendiente a la trazabilidad: 1";
    QTest::newRow("english") << 3 << "Halves with traceability sends pending: 1";
}

// The screen opened on a database with two sends of one half waiting (a
// station that stopped with them) shows the number of halves beside its status
// line while the service is down, and nothing once they went.
void tst_ReenvioRastreabilidade::contagemNaTela()
{
    QFETCH(int, idioma);
    QFETCH(QString, texto);
    teste::TraceAmbiente &amb = *m_amb;
    QTemporaryDir tmp;
    amb.fx.exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET PORTA = '%1', TIPO_LEITOR = 'L'")
                    .arg(tmp.filePath(QStringLiteral("sem-balanca"))));
    {
        Estacao e(&amb.fx, true);
        amb.sim->setFault(kAutenticacao, TraceSimulator::Fault::drop());
        e.pesa(cracha(1, QStringLiteral("A")), 130);
    }
    QCOMPARE(pendentes(amb.fx), 2);
    MessageService::setResponder([](MessageService::Kind, const QString &, const QString &, MessageService::Buttons) {
        return MessageService::ResultOk;
    });
    DefineIdioma(idioma);
    auto t = std::make_unique<TF_PesagemDIF>();
    t->show();
    const QString antes = t->lblMensagem->text();
    QTRY_COMPARE_WITH_TIMEOUT(t->lblEnviosPendentes->text(), texto, 10000);
    QVERIFY(t->lblEnviosPendentes->isVisible());
    QCOMPARE(t->lblMensagem->text(), antes); // the status line's own text stays
    amb.sim->clearFault(kAutenticacao);
    QTRY_VERIFY_WITH_TIMEOUT(!t->lblEnviosPendentes->isVisible(), 10000);
    QCOMPARE(pendentes(amb.fx), 0);
    t.reset();
    DefineIdioma(1);
    MessageService::clearResponder();
}

// Sent rows older than the days kept (30 by default) go when a station
// starts; newer sent rows, and refused ones of any age, stay.
void tst_ReenvioRastreabilidade::enviadosAntigosSaem()
{
    teste::TraceAmbiente &amb = *m_amb;
    const QDateTime agora = FilaEnviosRastreabilidade::agora(QStringLiteral("Data_Base"));
    auto linha = [&](int id, const char *situacao, int dias) {
        const QString quando = agora.addDays(-dias).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        amb.fx.exec(QStringLiteral("INSERT INTO OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE (ID_ENVIO_RASTREABILIDADE, "
                                   "TIPO_ENVIO, CODIGO_EMPRESA, ID_REGISTRO_ABATE, BANDA, JSON_ENVIO, SITUACAO, "
                                   "TENTATIVAS, DATA_REGISTRO, DATA_ENVIO) VALUES (%1, 'CLASSIFICACAO', 1, 1001, 'A', "
                                   "'{}', '%2', 1, '%3', %4)")
                        .arg(id)
                        .arg(QLatin1String(situacao), quando,
                             QLatin1String(situacao) == QLatin1String("E") ? QStringLiteral("'%1'").arg(quando)
                                                                           : QStringLiteral("NULL")));
    };
    linha(901, "E", 31);
    linha(902, "E", 29);
    linha(903, "R", 60);
    Estacao e(&amb.fx, true);
    QTRY_COMPARE_WITH_TIMEOUT(
        amb.fx.count(QStringLiteral("OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE WHERE ID_ENVIO_RASTREABILIDADE = 901")), 0,
        10000);
    QCOMPARE(amb.fx.count(QStringLiteral("OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE")), 2);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.contains(QStringLiteral("--estacao")))
        return estacao(a);
    tst_ReenvioRastreabilidade t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_ReenvioRastreabilidade.moc"
