// End to end without hardware: simulator process -> pseudo-terminal -> the
// station's port routines and splitter -> TBalanca -> weight.
#include "base/AvisoOperador.h"
#include "devices/DataPacket.h"
#include "devices/PortasSeriais.h"
#include "devices/TBalanca.h"
#include "SimuladorPty.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using teste::iniciaSimulador;

namespace {

// What the station made of one frame that could be processed: the weight and whether it was
// flagged as stable.
struct Leitura {
    double peso;
    bool estavel;
};

// Weights the simulator's journal says it sent (whole frames and cut ones); an
// empty platform's frames are journalled like any other, 0 included.
QSet<QString> pesosEnviados(const QString &journal, int casas)
{
    // Weights are compared as text with a fixed number of decimals, so 123.4 is "123.4" on both
    // sides and no floating point equality is involved. A weight sent many times is kept once.
    QSet<QString> pesos;
    QFile f(journal);
    // An unreadable journal gives an empty set, and each reading then fails as a weight never
    // sent.
    if (!f.open(QIODevice::ReadOnly))
        return pesos;
    for (const QByteArray &l : f.readAll().split('\n')) {
        // The first word of a line is the event and the second the weight. The size check skips
        // lines without a second word, such as the empty piece after the last newline.
        const QList<QByteArray> w = l.split(' ');
        if (w.size() >= 2 && (w[0] == "frame" || w[0] == "partial"))
            pesos << QString::number(w[1].toDouble(), 'f', casas);
    }
    return pesos;
}

} // namespace

class tst_Simuladores : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void balanca_data();
    void balanca();
    void leitor();
    void tomadaBalanca();
    void tomadaLeitor();

private:
    // One folder for the whole run, unlike a folder per test; the journals and links of the tests
    // therefore have names of their own.
    QTemporaryDir m_tmp;
};

void tst_Simuladores::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // Set before any port routine runs, so the settings stored on closing land in the test's
    // folder.
    qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
    // No operator message is expected in these tests, so any that appears is recorded as a failure
    // with its text.
    DefineAvisoPeriferico([](const QString &, const QString &texto) { QFAIL(qPrintable(texto)); });
}

// args goes to the simulator, while protocolo, inicio, fim and casas configure the station; the
// two sides of a row must describe the same frame format. estaveis lists the weights that must be
// read as stable at least once.
void tst_Simuladores::balanca_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("protocolo");
    QTest::addColumn<int>("inicio");
    QTest::addColumn<int>("fim");
    QTest::addColumn<int>("casas");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QList<double>>("estaveis");

    // Mixes steady weights with noise, garbage and cut frames, and follows the damage with good
    // frames so that recovery is tested too. The closing "quit" is required, because the test
    // waits for the process to end.
    const QString roteiro = QStringLiteral("empty\nframes 3\nhang 123.4\nframes 5\nnoise 0.3\nframes 10\nnoise 0\n"
                                           "garbage 15\npartial 15\nframes 3\nremove\nframes 3\nhang 87.6\n"
                                           "frames 5\nquit\n");
    QTest::newRow("generic with start and end characters")
        << QStringList{} << 0 << 2 << 3 << 1 << roteiro << QList<double>{0.0, 123.4, 87.6};
    // Both sides get 0 as the end character, so only the next start character can mark the end of
    // a frame.
    QTest::newRow("generic with a start character only")
        << QStringList{QStringLiteral("--end"), QStringLiteral("0")} << 0 << 2 << 0 << 1 << roteiro
        << QList<double>{0.0, 123.4, 87.6};
    QTest::newRow("bracket") << QStringList{QStringLiteral("--convention"), QStringLiteral("bracket"),
                                            QStringLiteral("--decimals"), QStringLiteral("3")}
                             << 2 << int('[') << int(']') << 3
                             << QStringLiteral(
                                    "hang 12.345\nframes 5\ngarbage 10\npartial 10\nframes 4\nremove\nframes 4\nquit\n")
                             << QList<double>{12.345, 0.0};
}

void tst_Simuladores::balanca()
{
    QFETCH(QStringList, args);
    QFETCH(int, protocolo);
    QFETCH(int, inicio);
    QFETCH(int, fim);
    QFETCH(int, casas);
    QFETCH(QString, script);
    QFETCH(QList<double>, estaveis);

    const QString journal = m_tmp.filePath(QStringLiteral("balanca.journal"));
    QProcess sim;
    const QString dispositivo = iniciaSimulador(
        sim, QStringLiteral(SCALESIM_PATH),
        args + QStringList{QStringLiteral("--rate"), QStringLiteral("200"), QStringLiteral("--journal"), journal});
    // Anything but a device path means the simulator did not start properly; its error output then
    // becomes the failure text.
    QVERIFY2(dispositivo.startsWith(QLatin1String("/dev/")), qPrintable(sim.readAllStandardError()));

    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacao = dispositivo.toUpper();
    p.BitsSegundos = 9600;
    p.BitsDados = 8;
    p.BitsParada = 1;
    p.CaracterInicio = inicio;
    p.CaracterFim = fim;
    QSerialPort porta;
    porta.setObjectName(QStringLiteral("ComPortBalanca"));
    DataPacket separador;
    // Same order as at the station: the splitter is set up first, then the port is opened.
    ConfiguraSeparadorBalanca(&separador, &porta, p);
    QVERIFY(AbrePortaBalanca(&porta, p));

    TBalanca b;
    b.setProtocoloCapturaPeso(qint16(protocolo));
    // Counted from 1 with the start character included: status at 2, weight at 3 to 8. The same
    // layout serves all rows; only the protocol and the decimals change.
    b.setPosicaoInicioPeso(3);
    b.setTamanhoPeso(6);
    b.setCasasDecimaisPeso(qint16(casas));
    b.setUtilizaEstabilizacaoBalanca(1);
    b.setPosicaoCaracterEstabilizacao(2);
    b.setCaracterPesoEstavel(QStringLiteral("S"));
    QList<Leitura> leituras;
    // Frames that TBalanca could not process are left out, so damage on the line shows up only if
    // it produces a wrong weight. Connected before the script is sent, so its frames are not
    // missed.
    connect(&separador, &DataPacket::packet, this, [&](const QString &quadro) {
        b.processarString(quadro);
        if (b.StringProcessada())
            leituras.append({b.Peso(), b.PesoEstavel()});
    });

    sim.write(script.toUtf8());
    // QProcess closes the channel once the pending script has been written, so no command is cut
    // off.
    sim.closeWriteChannel();
    // The script ends with "quit": the simulator must be gone, and gone well.
    // The frames are read meanwhile (a full line would hold the simulator up).
    QTRY_VERIFY2_WITH_TIMEOUT(sim.state() == QProcess::NotRunning, "the simulator did not quit", 15000);
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    QTest::qWait(50); // the last bytes already on the line
    FechaPorta(&porta);

    // With no readings the loop below would have nothing to check.
    QVERIFY(!leituras.isEmpty());
    const QSet<QString> enviados = pesosEnviados(journal, casas);
    QSet<QString> estaveisLidos;
    // First direction: whatever was read, stable or not, must be a weight the simulator sent, so a
    // damaged frame may be lost but must not turn into another weight.
    for (const Leitura &l : leituras) {
        const QString peso = QString::number(l.peso, 'f', casas);
        QVERIFY2(enviados.contains(peso), qPrintable(QStringLiteral("weight never sent: ") + peso));
        if (l.estavel)
            estaveisLidos << peso;
    }
    // Second direction: each expected weight must have been read as stable at least once; how
    // often does not matter.
    for (double e : estaveis)
        QVERIFY2(estaveisLidos.contains(QString::number(e, 'f', casas)), qPrintable(QString::number(e)));
}

void tst_Simuladores::leitor()
{
    QProcess sim;
    // The doubled backslashes hand the simulator the escapes as text, "\x02" and "\r", for it to
    // decode. The station's parameters below hold the characters themselves.
    const QString dispositivo = iniciaSimulador(
        sim, QStringLiteral(READERSIM_PATH),
        {QStringLiteral("--start"), QStringLiteral("\\x02"), QStringLiteral("--stop"), QStringLiteral("\\r")});
    QVERIFY2(dispositivo.startsWith(QLatin1String("/dev/")), qPrintable(sim.readAllStandardError()));

    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacaoLeitor = dispositivo;
    p.BitsSegundosLeitor = 9600;
    p.BitsParadaLeitor = 1;
    p.StringInicioLeitor = QStringLiteral("\x02");
    p.StringFimLeitor = QStringLiteral("\r");
    QSerialPort porta;
    porta.setObjectName(QStringLiteral("ComPortLeitor"));
    DataPacket separador;
    QVERIFY(AbrePortaLeitor(&porta, &separador, p));
    QSignalSpy spy(&separador, &DataPacket::packet);

    // Each input line is one badge. The second contains a space, which must come through
    // unchanged.
    sim.write("010203040506A\nCRACHA 2\n");
    for (int i = 0; i < 50 && spy.count() < 2; ++i)
        spy.wait(100);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("010203040506A"));
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("CRACHA 2"));
    FechaPorta(&porta);
    // The simulator's input is still open, so it is stopped by force; the wait lets it end before
    // sim is destroyed.
    sim.kill();
    sim.waitForFinished(2000);
}

// The scale's cable pulled out and put back ("unplug now", "plug now"): the
// open port sees the line go away, the fixed name disappears, and after "plug"
// the same name opens a new line that carries frames again.
void tst_Simuladores::tomadaBalanca()
{
    // The terminal behind it may change when the cable is put back, so the test opens the port by
    // this link.
    const QString nome = m_tmp.filePath(QStringLiteral("ttyBALANCA"));
    QProcess sim;
    const QString dispositivo =
        iniciaSimulador(sim, QStringLiteral(SCALESIM_PATH),
                        {QStringLiteral("--rate"), QStringLiteral("50"), QStringLiteral("--link"), nome});
    QVERIFY2(dispositivo.startsWith(QLatin1String("/dev/")), qPrintable(sim.readAllStandardError()));
    QCOMPARE(QFileInfo(nome).symLinkTarget(), dispositivo);

    // Opens the link with a plain QSerialPort, without the station's routines, so the test sees
    // the line itself. It is used for each of the three ports.
    auto abre = [&](QSerialPort &porta) {
        porta.setPortName(nome);
        return porta.open(QIODevice::ReadWrite);
    };
    QSerialPort porta;
    QVERIFY(abre(porta));
    // Started after the port is open, so what it records comes from the line and not from opening.
    QSignalSpy erros(&porta, &QSerialPort::errorOccurred);
    sim.write("hang 50\n");
    // Proves that frames were flowing before the cable is pulled.
    QTRY_VERIFY_WITH_TIMEOUT(porta.bytesAvailable() > 0, 5000);

    sim.write("unplug now\n");
    QTRY_VERIFY_WITH_TIMEOUT(!erros.isEmpty(), 5000);
    // The loss may surface as either of two errors, so both are accepted.
    const auto erro = erros.last().at(0).value<QSerialPort::SerialPortError>();
    QVERIFY2(erro == QSerialPort::ResourceError || erro == QSerialPort::ReadError, qPrintable(porta.errorString()));
    // exists() follows the link and is also false when just its target is gone; isSymLink() checks
    // that the link itself was removed.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(nome) && !QFileInfo(nome).isSymLink(), 5000);
    porta.close();
    QSerialPort ausente;
    QVERIFY(!abre(ausente));

    sim.write("plug now\nhang 60\n");
    // True only once the link is back and leads to an existing device, so opening it cannot come
    // too early.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(nome), 5000);
    QSerialPort devolta;
    QVERIFY2(abre(devolta), qPrintable(devolta.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(devolta.bytesAvailable() > 0, 5000);
    devolta.close();
    teste::encerraSimulador(sim);
    QCOMPARE(sim.exitCode(), 0);
    // Checked after the process has ended, since removing the link is part of its exit.
    QVERIFY2(!QFileInfo(nome).isSymLink(), "the simulator left its link behind");
}

// The reader's "unplug" and "plug" lines, taken in turn with the badges: a
// badge read while unplugged is lost, the ones after "plug" arrive on the line
// that the same name opens again.
void tst_Simuladores::tomadaLeitor()
{
    const QString nome = m_tmp.filePath(QStringLiteral("ttyLEITOR"));
    const QString journal = m_tmp.filePath(QStringLiteral("leitor.journal"));
    QProcess sim;
    // With --exit-at-end the simulator ends by itself when its input is closed, which the end of
    // the test relies on.
    const QString dispositivo = iniciaSimulador(
        sim, QStringLiteral(READERSIM_PATH),
        {QStringLiteral("--link"), nome, QStringLiteral("--journal"), journal, QStringLiteral("--exit-at-end")});
    QVERIFY2(dispositivo.startsWith(QLatin1String("/dev/")), qPrintable(sim.readAllStandardError()));

    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    // The link rather than the terminal, so the same parameters also reach the new line after
    // "plug".
    p.PortaComunicacaoLeitor = nome;
    p.BitsSegundosLeitor = 9600;
    p.BitsParadaLeitor = 1;
    p.StringFimLeitor = QStringLiteral("\r\n");
    QSerialPort porta;
    porta.setObjectName(QStringLiteral("ComPortLeitor"));
    DataPacket separador;
    QVERIFY(AbrePortaLeitor(&porta, &separador, p));
    QSignalSpy lidos(&separador, &DataPacket::packet);
    QSignalSpy erros(&porta, &QSerialPort::errorOccurred);

    sim.write("ANTES\n");
    // The first badge must have arrived before the cable is pulled, or it could be lost with the
    // line.
    QTRY_COMPARE_WITH_TIMEOUT(lidos.count(), 1, 5000);
    sim.write("unplug\nPERDIDO\n");
    QTRY_VERIFY_WITH_TIMEOUT(!erros.isEmpty(), 5000);
    // The old line is dead, and the same port object is opened again below, so it has to be closed
    // first.
    porta.close();
    // Waiting for the link to go keeps the check after "plug" from being satisfied by the old one.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo(nome).isSymLink(), 5000);

    sim.write("plug\n");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(nome), 5000);
    // Port and splitter are reused, so the spy on the splitter keeps counting across the
    // interruption.
    QVERIFY(AbrePortaLeitor(&porta, &separador, p));
    sim.write("DEPOIS\n");
    // A count of two, with the texts below, shows that the badge sent while unplugged never
    // reached the station.
    QTRY_COMPARE_WITH_TIMEOUT(lidos.count(), 2, 5000);
    QCOMPARE(lidos.at(0).at(0).toString(), QStringLiteral("ANTES"));
    QCOMPARE(lidos.at(1).at(0).toString(), QStringLiteral("DEPOIS"));
    FechaPorta(&porta);
    sim.closeWriteChannel();
    QVERIFY(sim.waitForFinished(5000));

    QFile f(journal);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // trimmed() removes the final newline, which would otherwise add an empty sixth entry. The
    // five lines match the five inputs: a badge, unplug, the lost badge, plug, a badge.
    const QList<QByteArray> linhas = f.readAll().trimmed().split('\n');
    QCOMPARE(linhas.size(), 5);
    QCOMPARE(linhas.at(1), QByteArray("unplug"));
    QCOMPARE(linhas.at(2), QByteArray("lost PERDIDO"));
    QVERIFY(linhas.at(3).startsWith("plug /dev/"));
}

QTEST_GUILESS_MAIN(tst_Simuladores)
#include "tst_Simuladores.moc"
