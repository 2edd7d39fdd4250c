// The scripted shift of the host program: the real screen loaded from the
// module, the scale and reader simulators on real pseudo-terminals, a new
// demo-plant database; what the script weighed must be in the database once,
// with its weight and half, and a refused badge must write nothing.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Both lines end in \n because the script is read line by line and the caller puts its own steps
// directly behind them. They count as steps too, which matters for the total the shift test looks
// for.
const char *kPreparo = "setup-sql UPDATE OKTRA_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = 0, "
                       "LOCAL_IMP_ETQ_RASTREABILIDADE = 0\n"
                       "setup-sql UPDATE OKTRA_MAT.INTEGRACAO_API SET NOME = 'ECOTRACE-DESLIGADA' WHERE NOME = "
                       "'ECOTRACE'\n";

} // namespace

class TstTurno : public QObject
{
    Q_OBJECT
private slots:
    void turnoGravaCadaMeiaCarcacaUmaVez();
    void falhas_data();
    void falhas();

private:
    QTemporaryDir dir;
    // The code is the host's own exit code, or a negative value made up here: -1 for a timeout, -2
    // for a crash, -3 when the script could not be written. The tests expect 0, 1, 7 or 8, so a
    // negative one always fails them.
    struct Run {
        int code;
        QString out;
        QString err;
    };
    Run host(const QString &db, const QString &roteiro);
    QVariant valor(const QString &db, const QString &select);
};

// Plays one script from start to end: it is saved beside the database, the host program runs as a
// child process, and the call blocks until that exits or 90 seconds pass. Callers read the
// database only afterwards.
TstTurno::Run TstTurno::host(const QString &db, const QString &roteiro)
{
    const QString arquivo = db + ".roteiro";
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        return {-3, {}, "cannot write the script"};
    f.write(roteiro.toUtf8());
    // Closing flushes the buffered text to disk; the child opens the file by name and could
    // otherwise read half a script.
    f.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The child inherits this environment, so a ClientName set on the test machine is dropped; the
    // station is the one given with --terminal.
    env.remove("ClientName");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PESAGEM_HOST), {"--module", QStringLiteral(PESAGEM_MODULE), "--db", db, "--demo-shift",
                                           "--terminal", "ESTACAO-DEMO", "--script", arquivo});
    if (!p.waitForFinished(90000)) {
        // The second wait collects the killed process, so the QProcess is not destroyed while its
        // child still runs. The output so far is returned to show how far the script got.
        p.kill();
        p.waitForFinished(5000);
        return {-1, QString::fromUtf8(p.readAllStandardOutput()), "timeout"};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QVariant TstTurno::valor(const QString &db, const QString &select)
{
    // The inner block ends the life of the query and the connection handle before
    // removeDatabase(), which Qt wants called with no handle on that connection left. The value is
    // copied out into v, which outlives the block.
    QVariant v;
    {
        QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "check");
        d.setDatabaseName(db);
        if (d.open()) {
            QSqlQuery q(d);
            // The selects qualify their tables with OKTRA_PEC, a schema kept in a file of its own
            // next to the main one, so that file is attached under the same name.
            q.exec(QString("ATTACH DATABASE '%1' AS OKTRA_PEC").arg(db + ".OKTRA_PEC"));
            if (q.exec(select) && q.next())
                v = q.value(0);
            else
                v = QStringLiteral("error: ") + select;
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
    // The two setup lines plus the 18 steps written above make 20; the line starting with # is not
    // counted. Adding or removing a step means changing this number.
    QVERIFY2(r.out.contains("Scripted shift played: 20 step(s), 0 failed"), qPrintable(r.out));
    QVERIFY2(r.out.contains(QRegularExpression("Message shown: .*Classificada no DIF")), qPrintable(r.out));

    // Each half once, with its net weight (gross less the 2.5 kg tare) and its half.
    QCOMPARE(valor(db, "SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE < 2000").toInt(), 1);
    QCOMPARE(valor(db, "SELECT PESO_BANDA1_SAIDA || '/' || PESO_BANDA2_SAIDA FROM OKTRA_PEC.REGISTRO_ABATE_DIF "
                       "WHERE ID_REGISTRO_ABATE = 1004")
                 .toString(),
             QStringLiteral("147.5/137.5"));
    // Both halves share one carcass row: the first weighing creates it and the second must fill
    // PESO2 in it, not add another.
    QCOMPARE(valor(db, "SELECT COUNT(*) FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 401").toInt(), 1);
    QCOMPARE(valor(db,
                   "SELECT CP.PESO1 || '/' || CP.PESO2 || '/' || CP.NOME_TERMINAL FROM OKTRA_PEC.CARCACA_PESAGEM CP "
                   "JOIN OKTRA_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM "
                   "WHERE R.ID_REGISTRO_ABATE = 1004")
                 .toString(),
             QStringLiteral("147.5/137.5/ESTACAO-DEMO"));
    QCOMPARE(valor(db, "SELECT CLASSIFICADO_DIF || '/' || CLASSIFICADO_DIF_BANDA_B || '/' || "
                       "ULTIMA_BANDA_CLASSIFICADA FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1004")
                 .toString(),
             QStringLiteral("1/1/B"));
    // The refused badge wrote nothing: its carcass is as the demo plant left it.
    QCOMPARE(valor(db, "SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 2102 AND "
                       "ID_CARCACA_PESAGEM IS NULL AND DATA_PESAGEM_BANDA_A IS NULL")
                 .toInt(),
             1);
    QCOMPARE(
        valor(db, "SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE IN (1004, 2102)")
            .toInt(),
        0);

    // The simulators were started and have ended before the host exits. (Their
    // pseudo-terminals' names are no evidence: another program running beside
    // this test may be given the same /dev/pts number at once.)
    const QRegularExpressionMatch m =
        QRegularExpression("Scale simulator on (\\S+), reader simulator on (\\S+)").match(r.out);
    QVERIFY(m.hasMatch());
    QVERIFY2(r.out.contains("Simulators stopped"), qPrintable(r.out));
}

// The exit code tells the kind of failure: 8 for a step that was played and failed, 1 for a line
// that could not be understood, 7 for a setup statement the database refused. The timeout step
// bounds the wait for something that never comes.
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

QTEST_MAIN(TstTurno)
#include "tst_turno.moc"
