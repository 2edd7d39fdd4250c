// A headless shift of one weighing, as a new user tries it first (badge, hang,
// the registration, remove, stop): the shift ends while the half's label is
// still on its way to the printer. The host releases the module before it
// stops the simulated line, and answers message boxes until the module is
// released, so the run ends by itself with 0, every time, and the label is
// printed. (PESAGEM_FIM_DO_TURNO_VEZES runs it more times: 20 for a report.)
#include "HostDeTeste.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstFimDoTurno : public QObject
{
    Q_OBJECT
private slots:
    void umaPesagemTerminaSozinha();
    void passoDeBalancaErradoFalha();
};

void TstFimDoTurno::umaPesagemTerminaSozinha()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString roteiro = dir.filePath(QStringLiteral("uma-pesagem.txt"));
    {
        QFile f(roteiro);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("start\n"
                "badge-next\n"
                "expect-status Aguardando Pesagem..\n"
                "hang 130.0\n"
                "expect-status Aguardando Leitura Crach\xc3\xa1.. \n"
                "remove\n"
                "stop\n");
    }
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(tmp));
    const QString db = dir.filePath(QStringLiteral("planta.db"));
    const int vezes = qEnvironmentVariableIsSet("PESAGEM_FIM_DO_TURNO_VEZES")
                          ? qEnvironmentVariableIntValue("PESAGEM_FIM_DO_TURNO_VEZES")
                          : 3;
    QStringList tempos;
    for (int i = 1; i <= vezes; ++i) {
        const QString linha = dir.filePath(QStringLiteral("linha-%1").arg(i));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp); // PORT.INI of its own
        env.remove(QStringLiteral("ClientName"));
        HostDeTeste host(env);
        QProcess &p = host.processo;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(PESAGEM_HOST),
                {QStringLiteral("--module"), QStringLiteral(PESAGEM_MODULE), QStringLiteral("--db"), db,
                 QStringLiteral("--create"), QStringLiteral("--demo-shift"), QStringLiteral("--script"), roteiro,
                 QStringLiteral("--line-dir"), linha});
        // A run that hangs waits in a message box for ever: 60 s is far beyond
        // a run's few seconds even on a loaded machine.
        const bool terminou = p.waitForFinished(60000);
        const qint64 ms = t.elapsed();
        if (!terminou)
            host.mata();
        const QString saida = QString::fromUtf8(p.readAll());
        QVERIFY2(terminou, qPrintable(QStringLiteral("run %1 did not end in 60 s:\n%2").arg(i).arg(saida)));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 qPrintable(QStringLiteral("run %1 ended with %2:\n%3").arg(i).arg(p.exitCode()).arg(saida)));
        // The module went before the line: the label came out on the printer,
        // and no operator message was left to answer.
        QVERIFY2(saida.indexOf(QStringLiteral("Module released")) < saida.indexOf(QStringLiteral("Simulators stopped")),
                 qPrintable(saida));
        QVERIFY2(!saida.contains(QStringLiteral("Message shown")), qPrintable(saida));
        QCOMPARE(QDir(linha + QStringLiteral("/etiquetas")).entryList({QStringLiteral("etiqueta-*.zpl")}).size(), 1);
        tempos << QString::number(double(ms) / 1000.0, 'f', 1);
    }
    qInfo("%d run(s), seconds each: %s", vezes, qPrintable(tempos.join(QLatin1Char(' '))));
}

void TstFimDoTurno::passoDeBalancaErradoFalha()
{
    // A mistyped scale command is refused by the simulator, and its step fails
    // the shift (exit 8) instead of passing with a warning nobody reads.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString roteiro = dir.filePath(QStringLiteral("erro.txt"));
    {
        QFile f(roteiro);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("scale hnag 12\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    env.remove(QStringLiteral("ClientName"));
    HostDeTeste host(env);
    QProcess &p = host.processo;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(PESAGEM_HOST),
            {QStringLiteral("--module"), QStringLiteral(PESAGEM_MODULE), QStringLiteral("--db"),
             dir.filePath(QStringLiteral("planta.db")), QStringLiteral("--create"), QStringLiteral("--demo-shift"),
             QStringLiteral("--script"), roteiro});
    QVERIFY(p.waitForFinished(120000));
    const QString saida = QString::fromUtf8(p.readAll());
    QVERIFY2(p.exitCode() == 8, qPrintable(saida));
    QVERIFY2(saida.contains(QStringLiteral("[1] scale hnag 12\n    scale simulator: error: unknown command: hnag 12\n"
                                           "    FAILED: step could not be played")),
             qPrintable(saida));
}

QTEST_MAIN(TstFimDoTurno)
#include "tst_fimDoTurno.moc"
