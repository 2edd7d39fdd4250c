// The scripted shift of the host program: the real screen loaded from the
// module, the scale and reader simulators on real pseudo-terminals, the
// traceability service over real HTTPS, the label printer's device file, a new
// demo-plant database; what the script weighed must be in the database once,
// with its weight and half, and a refused badge must write nothing. Faults of
// the line while it runs (service gone, printer gone, reader garbage) leave the
// database whole and the station working.
#include "HostDeTeste.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>

namespace {

const char *kPreparo = "setup-sql UPDATE OKTRA_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = 0, "
                       "LOCAL_IMP_ETQ_RASTREABILIDADE = 0\n"
                       "setup-sql UPDATE OKTRA_MAT.INTEGRACAO_API SET NOME = 'ECOTRACE-DESLIGADA' WHERE NOME = "
                       "'ECOTRACE'\n";

} // namespace

class TstTurno : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void turnoGravaCadaMeiaCarcacaUmaVez();
    void falhas_data();
    void falhas();
    void turnoPadraoCurto();
    void falhasDaLinha_data();
    void falhasDaLinha();
    void sinalEncerraTudo();

private:
    // The whole test's time for its host runs; ctest's limit (CMakeLists.txt) is
    // this and a minute.
    static constexpr qint64 kOrcamentoMs = 840000;
    QTemporaryDir dir;
    QElapsedTimer m_relogio;
    QString tmp() const { return dir.filePath("tmp"); }
    struct Run {
        int code;
        QString out;
        QString err;
    };
    Run host(const QString &db, const QString &roteiro, const QStringList &extra = {});
    // The select's single value as text, or "error: ..." when the database
    // cannot be opened or the select fails or gives no row: never a value that
    // could pass for a count of 0.
    QString valor(const QString &db, const QString &select);
};

void TstTurno::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(tmp()));
    m_relogio.start();
}

TstTurno::Run TstTurno::host(const QString &db, const QString &roteiro, const QStringList &extra)
{
    QStringList args = {
        "--module",    QStringLiteral(PESAGEM_MODULE), "--db", db, "--create", "--demo-shift", "--terminal",
        "ESTACAO-DEMO"};
    if (!roteiro.isEmpty()) {
        const QString arquivo = db + ".roteiro";
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly))
            return {-3, {}, "cannot write the script"};
        f.write(roteiro.toUtf8());
        f.close();
        args << "--script" << arquivo;
    }
    args << extra;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("ClientName");
    env.insert("TMPDIR", tmp()); // PORT.INI and the line's folders of this test's own
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PESAGEM_HOST), args);
    // Every run shares the test's time (ctest's limit is a little longer), so a
    // slow run is stopped here with its output rather than killed without a word.
    const int limite = int(std::clamp<qint64>(kOrcamentoMs - m_relogio.elapsed(), 1000, 150000));
    if (!p.waitForFinished(limite)) {
        p.kill();
        p.waitForFinished(5000);
        return {-1, QString::fromUtf8(p.readAllStandardOutput()),
                QStringLiteral("timeout: the run was stopped after %1 s").arg(limite / 1000)};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString TstTurno::valor(const QString &db, const QString &select)
{
    QString v;
    {
        QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "check");
        d.setDatabaseName(db);
        d.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (!QFile::exists(db) || !d.open()) {
            v = QStringLiteral("error: cannot open %1 %2").arg(db, d.lastError().text());
        } else {
            QSqlQuery q(d);
            if (!q.exec(QString("ATTACH DATABASE '%1' AS OKTRA_PEC").arg(db + ".OKTRA_PEC")))
                v = QStringLiteral("error: ") + q.lastError().text();
            else if (!q.exec(select))
                v = QStringLiteral("error: %1 in %2").arg(q.lastError().text(), select);
            else if (!q.next())
                v = QStringLiteral("error: no row from ") + select;
            else
                v = q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString();
        }
        d.close();
    }
    QSqlDatabase::removeDatabase("check");
    return v;
}

void TstTurno::turnoGravaCadaMeiaCarcacaUmaVez()
{
    const QString db = dir.filePath("turno.db");
    const QString roteiro =
        QString::fromLatin1(kPreparo) +
        "start\n"
        "badge 0004.015.004A\n"
        "expect-status Aguardando Pesagem..\n"
        "hang 150.0\n"
        "expect-status Aguardando Leitura Crachá.. \n"
        "remove\n"
        "wait 500\n"
        "# already through the DIF: refused\n"
        "stop\n"
        "badge 0102.016.042A\n"
        "expect-message Classificada no DIF\n"
        "start\n"
        "badge 0004.015.004B\n"
        "expect-status Aguardando Pesagem..\n"
        "hang 140.0\n"
        "expect-sql SELECT COUNT(*) FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 401 AND PESO2 > 0 = 1\n"
        "expect-status Aguardando Leitura Crachá.. \n"
        "remove\n"
        "stop\n";
    const Run r = host(db, roteiro);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains("Scripted shift played: 20 step(s), 0 failed"), qPrintable(r.out));
    QVERIFY2(r.out.contains(QRegularExpression("Message shown: .*Classificada no DIF")), qPrintable(r.out));

    // Each half once, with its net weight (gross less the 2.5 kg tare) and its half.
    QCOMPARE(valor(db, "SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE < 2000"),
             QStringLiteral("1"));
    QCOMPARE(valor(db, "SELECT PESO_BANDA1_SAIDA || '/' || PESO_BANDA2_SAIDA FROM OKTRA_PEC.REGISTRO_ABATE_DIF "
                       "WHERE ID_REGISTRO_ABATE = 1004"),
             QStringLiteral("147.5/137.5"));
    QCOMPARE(valor(db, "SELECT COUNT(*) FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 401"),
             QStringLiteral("1"));
    QCOMPARE(valor(db,
                   "SELECT CP.PESO1 || '/' || CP.PESO2 || '/' || CP.NOME_TERMINAL FROM OKTRA_PEC.CARCACA_PESAGEM CP "
                   "JOIN OKTRA_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM "
                   "WHERE R.ID_REGISTRO_ABATE = 1004"),
             QStringLiteral("147.5/137.5/ESTACAO-DEMO"));
    QCOMPARE(valor(db, "SELECT CLASSIFICADO_DIF || '/' || CLASSIFICADO_DIF_BANDA_B || '/' || "
                       "ULTIMA_BANDA_CLASSIFICADA FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1004"),
             QStringLiteral("1/1/B"));
    // The refused badge wrote nothing: its carcass is as the demo plant left it.
    QCOMPARE(valor(db, "SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 2102 AND "
                       "ID_CARCACA_PESAGEM IS NULL AND DATA_PESAGEM_BANDA_A IS NULL"),
             QStringLiteral("1"));
    QCOMPARE(
        valor(db, "SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE IN (1004, 2102)"),
        QStringLiteral("0"));

    // The simulators were started and have ended before the host exits. (Their
    // pseudo-terminals' names are no evidence: another program running beside
    // this test may be given the same /dev/pts number at once.)
    const QRegularExpressionMatch m =
        QRegularExpression("Scale simulator on (\\S+), reader simulator on (\\S+)").match(r.out);
    QVERIFY(m.hasMatch());
    QVERIFY2(r.out.contains("Simulators stopped"), qPrintable(r.out));
}

void TstTurno::falhas_data()
{
    QTest::addColumn<QString>("roteiro");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("texto");
    QTest::newRow("status never shown") << "timeout 300\nexpect-status Nunca Mostrado\n" << 8 << "FAILED";
    QTest::newRow("count never reached")
        << "timeout 300\nexpect-sql SELECT COUNT(*) FROM OKTRA_PEC.CARCACA_PESAGEM = 99\n"
        << 8 << "FAILED: ";
    QTest::newRow("bad statement") << "timeout 300\nexpect-sql SELECT nada FROM lugar_nenhum = 1\n" << 8 << "FAILED";
    QTest::newRow("message never shown") << "timeout 300\nexpect-message Nenhuma\n" << 8 << "FAILED: no such message";
    QTest::newRow("unknown button") << "click btnNaoExiste\n" << 8 << "no button btnNaoExiste";
    QTest::newRow("unknown step") << "pula 3\n" << 1 << "script line 1: unknown step 'pula'";
    QTest::newRow("weight not a number") << "hang muito\n" << 1 << "script line 1: bad argument";
    QTest::newRow("weight not a finite number") << "hang nan\n" << 1 << "script line 1: bad argument";
    QTest::newRow("weight infinite") << "timeout 300\nhang inf\n" << 1 << "script line 2: bad argument";
    QTest::newRow("setup statement refused") << "setup-sql UPDATE TABELA_NENHUMA SET X = 1\n" << 7 << "script line 1";
}

void TstTurno::falhas()
{
    QFETCH(QString, roteiro);
    QFETCH(int, codigo);
    QFETCH(QString, texto);
    const QString db = dir.filePath(QStringLiteral("falhas.db"));
    const Run r = host(db, roteiro);
    QVERIFY2(r.code == codigo, qPrintable(QString::number(r.code) + r.out + r.err));
    QVERIFY2((r.out + r.err).contains(texto), qPrintable(r.out + r.err));
}

void TstTurno::turnoPadraoCurto()
{
    // The built-in shift, shorter: 6 carcasses of the demo lot with a refused
    // badge, a half recorded without weighing, a reversal and occurrences.
    const QString db = dir.filePath("padrao.db");
    const QString linha = dir.filePath("padrao-linha");
    const Run r = host(db, {}, {"--halves", "12", "--line-dir", linha});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QRegularExpression("Scripted shift played: \\d+ step\\(s\\), 0 failed")),
             qPrintable(r.out));

    // Each carcass once, each half with the weight the script hung (less the tare).
    QCOMPARE(valor(db, "SELECT COUNT(*) FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 403"),
             QStringLiteral("6"));
    QCOMPARE(valor(db, "SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 403 AND "
                       "CLASSIFICADO_DIF = 1 AND CLASSIFICADO_DIF_BANDA_B = 1"),
             QStringLiteral("6"));
    QCOMPARE(valor(db, "SELECT COUNT(*) FROM (SELECT ID_CARCACA_PESAGEM FROM OKTRA_PEC.REGISTRO_ABATE WHERE "
                       "ID_CARCACA_PESAGEM IS NOT NULL GROUP BY ID_CARCACA_PESAGEM HAVING COUNT(*) > 1)"),
             QStringLiteral("0"));
    // Carcass 2 banda B went without weighing; carcass 4 banda B was reversed
    // and weighed again 1.5 kg heavier.
    QCOMPARE(valor(db, "SELECT PESO_BANDA2_SAIDA FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = 3002"),
             QStringLiteral("0"));
    QCOMPARE(valor(db, "SELECT PESO2 FROM OKTRA_PEC.CARCACA_PESAGEM CP JOIN OKTRA_PEC.REGISTRO_ABATE R ON "
                       "R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM WHERE R.ID_REGISTRO_ABATE = 3004"),
             QStringLiteral("111.2"));
    // The quality of every half came from the grading service.
    QCOMPARE(valor(db, "SELECT COUNT(*) FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 403 AND "
                       "(ID_QUALIDADE_CARCACA IS NULL OR ID_QUALIDADE_CARCACA_B IS NULL)"),
             QStringLiteral("0"));
    // Occurrences of carcass 1 (and 6): one on banda A, two on banda B each.
    QCOMPARE(valor(db, "SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE IN "
                       "(3001, 3006)"),
             QStringLiteral("6"));
    // The refused badge wrote nothing.
    QCOMPARE(valor(db, "SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = 2101"),
             QStringLiteral("0"));

    // One label per registration (13: 12 halves and the reversed one again), as
    // printed by the label job on the port; each is a whole ZPL label.
    const QStringList etiquetas = QDir(linha + "/etiquetas").entryList({"etiqueta-*.zpl"}, QDir::Files, QDir::Name);
    QCOMPARE(etiquetas.size(), 13);
    // Only the half recorded without weighing carries 0.0 KG: the reversed
    // half's first label was printed with the weight it had.
    int semPeso = 0;
    for (const QString &e : etiquetas) {
        QFile f(linha + "/etiquetas/" + e);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray z = f.readAll();
        QVERIFY2(z.startsWith("^XA") && z.endsWith("^XZ\r\n") && z.contains("^FDPESO: "), z.constData());
        semPeso += z.contains("^FDPESO: 0.0 KG^FS");
    }
    QCOMPARE(semPeso, 1);
    QVERIFY2(r.out.contains("Labels printed to " + linha + "/impressora/lp0 (13 label(s)"), qPrintable(r.out));
    // The traceability sends reached the service: the printed journal.
    QVERIFY2(r.out.contains(QRegularExpression("POST /Ecotrace/EnviaClassificacaoAbate \\[?\\{\"in_id_acabamento\"")),
             qPrintable(r.out));
    QVERIFY2(!r.out.contains("demo-ecotrace"), "the service password was printed");
    QVERIFY2(r.out.contains("Simulators stopped"), qPrintable(r.out));
    QVERIFY(!QFile::exists(linha + "/impressora/lp0"));
}

void TstTurno::falhasDaLinha_data()
{
    QTest::addColumn<QString>("roteiro");
    QTest::addColumn<QStringList>("conferencias"); // "SELECT ... => value" after the run
    QTest::addColumn<int>("etiquetas");

    const QString meia = "badge %1\nexpect-status Aguardando Pesagem..\nhang %2\n"
                         "expect-status Aguardando Leitura Crachá.. \nremove\n";
    // The service is gone while a half is registered: the weighing is committed,
    // its label printed; its first send's three attempts fail and are written to
    // the integration log without troubling the operator, and its sends wait in
    // the outbox. With the service back, they and the next half's go, in order.
    QTest::newRow("service down during a registration")
        << QString("timeout 30000\nstart\n"
                   "badge 2001.017.101A\nexpect-status Aguardando Pesagem..\n"
                   "service down\n"
                   "hang 130.0\n"
                   "expect-status Aguardando Leitura Crachá.. \n"
                   "expect-sql SELECT COUNT(*) FROM OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE WHERE SITUACAO = 'P' = 2\n"
                   "expect-labels 1\n"
                   "remove\nservice up\n") +
               meia.arg("2001.017.101B", "120.0") +
               "expect-labels 2\nexpect-label BANDA: B\n"
               "expect-sql SELECT COUNT(*) FROM OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE WHERE SITUACAO = 'E' = 5\n"
               "expect-calls /Ecotrace/EnviaClassificacaoAbate = 3\n"
               "expect-sql SELECT COUNT(*) FROM OKTRA_MAT.INTEGRACAO_LOG WHERE SITUACAO = 'Executada' = 5\nstop\n"
        << QStringList{"SELECT PESO1 || '/' || PESO2 FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 403 => "
                       "127.5/117.5",
                       "SELECT CLASSIFICADO_DIF || '/' || CLASSIFICADO_DIF_BANDA_B FROM OKTRA_PEC.REGISTRO_ABATE WHERE "
                       "ID_REGISTRO_ABATE = 3001 => 1/1"}
        << 2;
    // In quality mode 2 the grade is asked when the badge is read: with the
    // service gone the operator is told, the half is not accepted and nothing is
    // written; the service back, the same badge is weighed with its grade.
    QTest::newRow("service down during grading")
        << QString("setup-sql UPDATE OKTRA_PEC.PARAMETROS SET UTILIZA_CLASS_AUTO_CARCACA = 2\n"
                   "timeout 30000\nstart\nservice down\n"
                   "badge 2001.017.101A\n"
                   "expect-message Falha ao obter a Qualidade Automática! Verifique a integração 2\n"
                   "expect-sql SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = 3001 = 0\n"
                   "service up\ngrade 2001 1 4\n") +
               meia.arg("2001.017.101A", "125.0") + "expect-labels 1\nexpect-label QUALIDADE: 4 - UNIFORME\nstop\n"
        << QStringList{"SELECT PESO1 || '/' || ID_QUALIDADE_CARCACA FROM OKTRA_PEC.CARCACA_PESAGEM WHERE "
                       "ID_LOTE_ABATE = 403 => 122.5/4"}
        << 1;
    // A send whose request cannot be made (a market destination that is not a
    // number, as the demo plant's lot 15 holds): the weighing stays, its label
    // prints, the operator is told that the half is registered and why, and
    // the send is kept as not sendable for IT.
    QTest::newRow("send that cannot be made")
        << QString("timeout 30000\nstart\nbadge 0004.015.004A\nexpect-status Aguardando Pesagem..\nhang 150.0\n"
                   "expect-message Pesagem registrada. O envio à rastreabilidade não pôde ser montado: 'NR' is not "
                   "a valid floating point value\n"
                   "expect-status Aguardando Leitura Crachá.. \nexpect-labels 1\n"
                   "expect-sql SELECT COUNT(*) FROM OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE WHERE SITUACAO = 'N' AND "
                   "ID_REGISTRO_ABATE = 1004 = 1\nremove\nstop\n")
        << QStringList{"SELECT PESO_BANDA1_SAIDA FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = 1004 => "
                       "147.5",
                       "SELECT CLASSIFICADO_DIF FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1004 => 1"}
        << 1;
    // The service takes every request but answers 1.5 s late, longer than the
    // screen waits, for four halves: each is registered and labelled at the
    // line's pace, every send is sent within a minute while the service is
    // still slow, and no request reaches it more than twice (only the screen's
    // first send, given up on, goes once more).
    QTest::newRow("service slow")
        << QString("timeout 60000\nstart\nservice slow 1500\n") + meia.arg("2001.017.101A", "130.0") +
               meia.arg("2001.017.101B", "120.0") + meia.arg("2002.017.102A", "131.0") +
               meia.arg("2002.017.102B", "121.0") +
               "expect-labels 4\n"
               "expect-sql SELECT COUNT(*) FROM OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE WHERE SITUACAO = 'E' = 10\n"
               "expect-sql SELECT MAX(TENTATIVAS) FROM OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE = 2\n"
               "expect-calls /Ecotrace/EnviaClassificacaoAbate = 7\n"
               "expect-calls /Ecotrace/AtualizaPesoResgate = 4\nservice up\nstop\n"
        << QStringList{"SELECT COUNT(*) FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 403 => 2"} << 4;
    // The service refuses every request (422): each half's label prints, the
    // operator is told that the half is registered and that the service
    // refused the send, and every send is kept as refused for IT.
    QTest::newRow("service refusing")
        << QString("timeout 30000\nstart\nservice refuse 422\n") +
               "badge 2001.017.101A\nexpect-status Aguardando Pesagem..\nhang 130.0\n"
               "expect-message Pesagem registrada. O serviço de rastreabilidade recusou o envio: Requisição "
               "recusada pelo serviço (422)\n"
               "expect-status Aguardando Leitura Crachá.. \nexpect-labels 1\nremove\n" +
               meia.arg("2001.017.101B", "120.0") +
               "expect-labels 2\n"
               "expect-sql SELECT COUNT(*) FROM OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE WHERE SITUACAO = 'R' = 5\n"
               "expect-sql SELECT COUNT(*) FROM OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE WHERE SITUACAO <> 'R' = 0\n"
               "service up\nstop\n"
        << QStringList{"SELECT CLASSIFICADO_DIF || '/' || CLASSIFICADO_DIF_BANDA_B FROM OKTRA_PEC.REGISTRO_ABATE "
                       "WHERE ID_REGISTRO_ABATE = 3001 => 1/1"}
        << 2;
    // The printer is gone: the registration stands, the operator is told the
    // port cannot be opened; with the printer back the next label prints.
    QTest::newRow("printer gone")
        << QString("timeout 30000\nprinter off\nstart\n") + meia.arg("2001.017.101A", "140.0") +
               "expect-message Problemas ao abrir conexão com a porta\n"
               "expect-labels 0\nprinter on\n" +
               meia.arg("2001.017.101B", "141.0") + "expect-labels 1\nexpect-label PESO: 138.5 KG\nstop\n"
        << QStringList{"SELECT PESO1 || '/' || PESO2 FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 403 => "
                       "137.5/138.5"}
        << 1;
    // The reader sends garbage: refused with the station's messages (the text
    // as the badge field shows it, in capitals), nothing written, the next good
    // badge is weighed.
    QTest::newRow("reader garbage")
        << QString("timeout 30000\nstart\nbadge #?@!%&*)(~\nexpect-message Não foi localizado o Registro Abate "
                   "para o Crachá\n"
                   "badge 1234567890123456789012345\nexpect-message Crachá (\"1234567890123456789012345\")\n"
                   "badge RZ9?x\nexpect-message 'Z9?X' não é um número válido.\nstop\nstart\n") +
               QString("badge-next\nexpect-status Aguardando Pesagem..\nhang 150.0\nexpect-status Aguardando Leitura "
                       "Crachá.. \nremove\n") +
               "expect-labels 1\nstop\n"
        << QStringList{"SELECT COUNT(*) FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 403 => 1",
                       "SELECT PESO1 FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 403 => 147.5"}
        << 1;
}

void TstTurno::falhasDaLinha()
{
    QFETCH(QString, roteiro);
    QFETCH(QStringList, conferencias);
    QFETCH(int, etiquetas);
    const QString nome = QString(QTest::currentDataTag()).replace(' ', '-');
    const QString db = dir.filePath(nome + ".db");
    const QString linha = dir.filePath(nome + "-linha");
    const Run r = host(db, roteiro, {"--line-dir", linha});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    for (const QString &c : conferencias) {
        const QStringList partes = c.split(" => ");
        QCOMPARE(valor(db, partes[0]), partes[1]);
    }
    QCOMPARE(QDir(linha + "/etiquetas").entryList({"etiqueta-*.zpl"}, QDir::Files).size(), etiquetas);
    // Whole: of the carcasses the scripts weigh (the demo lot and 1004), no DIF
    // record without its weighing record, no weighing record without its carcass,
    // no slaughter flag without its DIF weight.
    QCOMPARE(valor(db, "SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE_DIF D JOIN OKTRA_PEC.REGISTRO_ABATE R ON "
                       "R.ID_REGISTRO_ABATE = D.ID_REGISTRO_ABATE WHERE (R.ID_LOTE_ABATE = 403 OR "
                       "R.ID_REGISTRO_ABATE = 1004) AND R.ID_CARCACA_PESAGEM IS NULL"),
             QStringLiteral("0"));
    QCOMPARE(valor(db, "SELECT COUNT(*) FROM OKTRA_PEC.CARCACA_PESAGEM CP WHERE NOT EXISTS (SELECT 1 FROM "
                       "OKTRA_PEC.REGISTRO_ABATE R WHERE R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM)"),
             QStringLiteral("0"));
    QCOMPARE(valor(db, "SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE R LEFT JOIN OKTRA_PEC.REGISTRO_ABATE_DIF D ON "
                       "D.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE WHERE (R.ID_LOTE_ABATE = 403 OR "
                       "R.ID_REGISTRO_ABATE = 1004) AND R.CLASSIFICADO_DIF = 1 AND D.PESO_BANDA1_SAIDA IS NULL"),
             QStringLiteral("0"));
}

void TstTurno::sinalEncerraTudo()
{
    // SIGTERM in the middle of a shift: the host ends with 130 and nothing it
    // started is left running.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp());
    HostDeTeste host(env);
    QProcess &p = host.processo;
    p.start(QStringLiteral(PESAGEM_HOST),
            {"--module", QStringLiteral(PESAGEM_MODULE), "--db", dir.filePath("sinal.db"), "--create", "--demo-shift",
             "--terminal", "ESTACAO-DEMO", "--line-dir", dir.filePath("sinal-linha")});
    QVERIFY(p.waitForStarted(10000));
    QVERIFY2(host.esperaSaida("DIF screen opened", 60000), host.saida.constData());
    QList<qint64> filhos;
    QFile f(QString("/proc/%1/task/%1/children").arg(p.processId()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    for (const QByteArray &id : f.readAll().simplified().split(' '))
        if (!id.isEmpty())
            filhos << id.toLongLong();
    QVERIFY2(filhos.size() >= 2, "the scale and reader simulators run as children of the host");
    QVERIFY(host.terminaCom(SIGTERM, 30000));
    QCOMPARE(p.exitCode(), 130);
    QVERIFY2(host.saida.contains("Simulators stopped"), host.saida.constData());
    for (qint64 id : filhos) {
        QFile cmd(QString("/proc/%1/cmdline").arg(id));
        const QByteArray c = cmd.open(QIODevice::ReadOnly) ? cmd.readAll() : QByteArray();
        QVERIFY2(!c.contains("scalesim") && !c.contains("readersim"), c.constData());
    }
    QVERIFY(!QFile::exists(dir.filePath("sinal-linha/impressora/lp0")));
}

QTEST_MAIN(TstTurno)
#include "tst_turno.moc"
