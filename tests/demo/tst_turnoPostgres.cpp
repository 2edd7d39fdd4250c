// The headless shift on a PostgreSQL plant database (the private cluster of
// scripts/pg-cluster.sh), reached through the station command's options
// (--driver QPSQL --host SOCKET-FOLDER --user --password-env --dbname): the
// built-in shift, and several hosts at once, each its own station, sharing
// one plant database and the demo lot, which one of them creates under a lock
// while the others wait and use it as it is.
#include "HostDbFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>
#include <pwd.h>

namespace {

QString pastaCluster()
{
    const QString dir = qEnvironmentVariable("PESAGEM_PG_DIR");
    if (!dir.isEmpty())
        return dir;
    const passwd *pw = getpwuid(getuid());
    return QStringLiteral("/tmp/pesagem-pg-") + QString::fromLocal8Bit(pw ? pw->pw_name : "user");
}

} // namespace

class TstTurnoPostgres : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void turnoPadrao();
    void variosHostsAoMesmoTempo();

private:
    QProcess *inicia(const QString &banco, const QString &terminal, const QStringList &extra);
    static QString termina(QProcess *p, int *codigo);
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
};

void TstTurnoPostgres::initTestCase()
{
    // Fails instead of skipping when the test command declared the engine.
    PESAGEM_SKIP_WITHOUT_ENGINE_OF(HostEngine::Postgres);
    QVERIFY(m_dir.isValid());
    QFile senha(pastaCluster() + QStringLiteral("/password"));
    QVERIFY2(senha.open(QIODevice::ReadOnly), qPrintable(senha.fileName()));
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("PESAGEM_TESTE_PG_SENHA"), QString::fromUtf8(senha.readAll()).trimmed());
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_env.insert(QStringLiteral("TMPDIR"), m_dir.path()); // PORT.INI of its own
    m_env.remove(QStringLiteral("ClientName"));
}

QProcess *TstTurnoPostgres::inicia(const QString &banco, const QString &terminal, const QStringList &extra)
{
    auto *p = new QProcess(this);
    p->setProcessEnvironment(m_env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QStringLiteral(PESAGEM_HOST),
             QStringList{QStringLiteral("--module"), QStringLiteral(PESAGEM_MODULE), QStringLiteral("--driver"),
                         QStringLiteral("QPSQL"), QStringLiteral("--host"), pastaCluster(), QStringLiteral("--user"),
                         QStringLiteral("pesagem"), QStringLiteral("--password-env"),
                         QStringLiteral("PESAGEM_TESTE_PG_SENHA"), QStringLiteral("--dbname"), banco,
                         QStringLiteral("--demo-shift"), QStringLiteral("--terminal"), terminal,
                         QStringLiteral("--line-dir"), m_dir.filePath(banco + QLatin1Char('-') + terminal)} +
                 extra);
    return p;
}

QString TstTurnoPostgres::termina(QProcess *p, int *codigo)
{
    if (!p->waitForFinished(150000)) {
        p->kill();
        p->waitForFinished(5000);
        *codigo = -1;
        return QString::fromUtf8(p->readAll()) + QStringLiteral("\n(killed after 150 s)");
    }
    *codigo = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2;
    return QString::fromUtf8(p->readAll());
}

void TstTurnoPostgres::turnoPadrao()
{
    // The built-in shift (8 halves: occurrences, a half without weighing, a
    // refused badge, a reversal) with its own checks of rows, labels and sends.
    HostDbFixture fx(true, QStringLiteral("Turno_PG"), HostEngine::Postgres);
    int codigo = 0;
    const QString saida = termina(inicia(fx.path(), QStringLiteral("ESTACAO-DEMO"), {"--halves", "8"}), &codigo);
    QVERIFY2(codigo == 0, qPrintable(saida));
    QVERIFY2(saida.contains(QRegularExpression(QStringLiteral("Scripted shift played: \\d+ step\\(s\\), 0 failed"))),
             qPrintable(saida));
    QCOMPARE(
        fx.scalar(QStringLiteral("SELECT COUNT(*) FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_LOTE_ABATE = 403")).toInt(),
        4);
}

void TstTurnoPostgres::variosHostsAoMesmoTempo()
{
    HostDbFixture fx(true, QStringLiteral("Varios_PG"), HostEngine::Postgres);
    // Three stations of the plant, set up as the demo station is.
    const int kHosts = 3;
    for (int k = 1; k <= kHosts; ++k) {
        fx.exec(QStringLiteral(
                    "INSERT INTO OKTRA_PCP.PARAMETRO_BALANCA SELECT "
                    "(jsonb_populate_record(NULL::OKTRA_PCP.PARAMETRO_BALANCA, "
                    "to_jsonb(P) || jsonb_build_object('id_parametro_balanca', %1, 'estacao', 'ESTACAO-0%2'))).* FROM "
                    "OKTRA_PCP.PARAMETRO_BALANCA P WHERE P.ESTACAO = 'ESTACAO-DEMO'")
                    .arg(9000 + k)
                    .arg(k));
        fx.exec(QStringLiteral(
                    "INSERT INTO OKTRA_PCP.PARAMETRO_BALANCA_ITEM SELECT (jsonb_populate_record(NULL::"
                    "OKTRA_PCP.PARAMETRO_BALANCA_ITEM, to_jsonb(I) || jsonb_build_object('id_parametro_balanca_item', "
                    "90000 + 10 * %1 + I.ID_PARAMETRO_BALANCA_ITEM, 'id_parametro_balanca', 9000 + %1))).* FROM "
                    "OKTRA_PCP.PARAMETRO_BALANCA_ITEM I JOIN OKTRA_PCP.PARAMETRO_BALANCA P ON P.ID_PARAMETRO_BALANCA = "
                    "I.ID_PARAMETRO_BALANCA WHERE P.ESTACAO = 'ESTACAO-DEMO'")
                    .arg(k));
    }
    // Station k weighs carcasses k and k + 3 of the demo lot, both halves, each
    // at a weight of its own; no labels or sends (the company's label port and
    // the service's address are one each for the plant).
    auto peso = [](int carcaca, int banda) { return 120.0 + carcaca * 2.0 + banda * 0.5; };
    QList<QProcess *> hosts;
    for (int k = 1; k <= kHosts; ++k) {
        QString roteiro = QStringLiteral(
            "setup-sql UPDATE OKTRA_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = 0, LOCAL_IMP_ETQ_RASTREABILIDADE = "
            "0\n"
            "setup-sql UPDATE OKTRA_MAT.INTEGRACAO_API SET NOME = 'ECOTRACE-DESLIGADA' WHERE NOME = 'ECOTRACE'\n"
            "timeout 60000\nstart\n");
        for (int c : {k, k + kHosts})
            for (int b = 0; b < 2; ++b)
                roteiro += QStringLiteral("badge %1.017.%2%3\nexpect-status Aguardando Pesagem..\nhang %4\n"
                                          "expect-status Aguardando Leitura Crach\u00e1.. \nremove\n")
                               .arg(2000 + c, 4, 10, QLatin1Char('0'))
                               .arg(100 + c, 3, 10, QLatin1Char('0'))
                               .arg(b == 0 ? QLatin1Char('A') : QLatin1Char('B'))
                               .arg(peso(c, b) + 2.5, 0, 'f', 1);
        roteiro += QStringLiteral("stop\n");
        const QString arquivo = m_dir.filePath(QStringLiteral("estacao-%1.txt").arg(k));
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(roteiro.toUtf8());
        f.close();
        hosts << inicia(fx.path(), QStringLiteral("ESTACAO-0%1").arg(k), {"--script", arquivo});
    }
    for (int k = 1; k <= kHosts; ++k) {
        int codigo = 0;
        const QString saida = termina(hosts[k - 1], &codigo);
        QVERIFY2(codigo == 0, qPrintable(QStringLiteral("ESTACAO-0%1:\n%2").arg(k).arg(saida)));
    }
    // One lot, made once: its carcasses are numbered without a gap or a twin.
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM OKTRA_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = 403")).toInt(),
             1);
    const int carcacas =
        fx.scalar(QStringLiteral("SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 403")).toInt();
    QVERIFY2(carcacas >= 22, qPrintable(QString::number(carcacas)));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(DISTINCT CRACHA) || '/' || COUNT(DISTINCT SEQUENCIA_ABATE) || '/' "
                                      "|| MIN(SEQUENCIA_ABATE) || '/' || MAX(SEQUENCIA_ABATE) FROM "
                                      "OKTRA_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 403"))
                 .toString(),
             QStringLiteral("%1/%1/101/%2").arg(carcacas).arg(100 + carcacas));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT QUANTIDADE FROM OKTRA_PEC.LOTE_ABATE_CURRAL WHERE ID_LOTE_ABATE = 403"))
                 .toInt(),
             carcacas);
    // Each carcass with the weights (in tenths of a kg) and the station that hung them.
    for (int k = 1; k <= kHosts; ++k)
        for (int c : {k, k + kHosts})
            QCOMPARE(
                fx.scalar(QStringLiteral("SELECT ROUND(CP.PESO1 * 10) || '/' || ROUND(CP.PESO2 * 10) || '/' || "
                                         "CP.NOME_TERMINAL FROM "
                                         "OKTRA_PEC.CARCACA_PESAGEM CP JOIN OKTRA_PEC.REGISTRO_ABATE R ON "
                                         "R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM WHERE "
                                         "R.ID_REGISTRO_ABATE = %1")
                              .arg(3000 + c))
                    .toString(),
                QStringLiteral("%1/%2/ESTACAO-0%3").arg(qRound(peso(c, 0) * 10)).arg(qRound(peso(c, 1) * 10)).arg(k));

    // A host started now finds the lot with enough carcasses left and writes
    // nothing to it.
    int codigo = 0;
    const QString arquivo = m_dir.filePath(QStringLiteral("nada.txt"));
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("memory\n");
    f.close();
    const int livresAntes = fx.scalar(QStringLiteral("SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE WHERE "
                                                     "ID_LOTE_ABATE = 403 AND ID_CARCACA_PESAGEM IS NULL"))
                                .toInt();
    QVERIFY(livresAntes >= 22 - 2 * kHosts);
    const QString saida = termina(inicia(fx.path(), QStringLiteral("ESTACAO-01"), {"--script", arquivo}), &codigo);
    QVERIFY2(codigo == 0, qPrintable(saida));
    const int depois =
        fx.scalar(QStringLiteral("SELECT COUNT(*) FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 403")).toInt();
    QCOMPARE(depois, livresAntes >= 22 ? carcacas : carcacas + 22 - livresAntes);
}

QTEST_MAIN(TstTurnoPostgres)
#include "tst_turnoPostgres.moc"
