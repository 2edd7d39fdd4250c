// End to end without hardware: simulator process -> pseudo-terminal -> the
// station's port routines and splitter -> TBalanca -> weight.
#include "base/AvisoOperador.h"
#include "devices/DataPacket.h"
#include "devices/PortasSeriais.h"
#include "devices/TBalanca.h"
#include "SimuladorPty.h"
#include "TraceSimulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QSet>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using teste::iniciaSimulador;

namespace {

// One frame as TBalanca decoded it: the weight and whether it was reported stable.
struct Leitura {
    double peso;
    bool estavel;
};

// Weights the simulator's journal says it sent (whole frames and cut ones); an
// empty platform's frames are journalled like any other, 0 included.
QSet<QString> pesosEnviados(const QString &journal, int casas)
{
    // Weights are kept as text with casas decimals, the form the caller gives its readings, so no
    // doubles are compared: "frame 123.4" with one decimal becomes "123.4". A journal that cannot
    // be opened gives an empty set, and then any reading counts as never sent.
    QSet<QString> pesos;
    QFile f(journal);
    if (!f.open(QIODevice::ReadOnly))
        return pesos;
    for (const QByteArray &l : f.readAll().split('\n')) {
        const QList<QByteArray> w = l.split(' ');
        // The size check skips the empty piece after the last newline; lines of other kinds add no
        // weight.
        if (w.size() >= 2 && (w[0] == "frame" || w[0] == "partial"))
            pesos << QString::number(w[1].toDouble(), 'f', casas);
    }
    return pesos;
}

} // namespace

// Drives the scale and reader simulators as child processes and reads their pseudo-terminals
// through serial ports, some of them opened by the station's own routines. iniciaSimulador returns
// the device name, which a test checks before it opens a port; commands and badges then go in
// through standard input. Serial data is delivered by the event loop, so the waits are ones that
// keep it turning. The last test differs: its TraceSimulator runs inside this process, on the same
// thread as the client socket.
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
    void comandoDaBalanca_data();
    void comandoDaBalanca();
    void linkAlheio_data();
    void linkAlheio();
    void servicoContentLength_data();
    void servicoContentLength();

private:
    QTemporaryDir m_tmp;
};

void tst_Simuladores::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // Child processes inherit the environment, so this has to be set before the first simulator
    // starts.
    qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
    // A notice meant for the operator fails the running test with its text. QFAIL returns from the
    // lambda only, so the port routine that raised the notice still goes on.
    DefineAvisoPeriferico([](const QString &, const QString &texto) { QFAIL(qPrintable(texto)); });
}

void tst_Simuladores::balanca_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("protocolo");
    QTest::addColumn<int>("inicio");
    QTest::addColumn<int>("fim");
    QTest::addColumn<int>("casas");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QList<double>>("estaveis");

    // The load goes from empty to 123.4, through a noisy stretch, then back to empty and on to
    // 87.6, with garbage and cut frames on the way. The expected list names only the settled
    // loads; readings taken during the noise need only appear in the journal.
    const QString roteiro = QStringLiteral("empty\nframes 3\nhang 123.4\nframes 5\nnoise 0.3\nframes 10\nnoise 0\n"
                                           "garbage 15\npartial 15\nframes 3\nremove\nframes 3\nhang 87.6\n"
                                           "frames 5\nquit\n");
    QTest::newRow("generic with start and end characters")
        << QStringList{} << 0 << 2 << 3 << 1 << roteiro << QList<double>{0.0, 123.4, 87.6};
    // The two sides have to agree: --end 0 tells the simulator to send no end character, and the 0
    // in the fim column tells the splitter not to expect one.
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

// Plays a whole script through the line and then checks two things: no reading shows a weight that
// was never sent, and each settled load was read as stable at least once. The number and order of
// the readings are left open, as they depend on timing.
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
    QVERIFY2(dispositivo.startsWith(QLatin1String("/dev/")), qPrintable(sim.readAllStandardError()));

    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    // The upper-case name, such as /DEV/PTS/3 for /dev/pts/3, makes the port routine find the real
    // device: file names are case-sensitive here, and the open is verified below.
    p.PortaComunicacao = dispositivo.toUpper();
    p.BitsSegundos = 9600;
    p.BitsDados = 8;
    p.BitsParada = 1;
    p.CaracterInicio = inicio;
    p.CaracterFim = fim;
    QSerialPort porta;
    porta.setObjectName(QStringLiteral("ComPortBalanca"));
    DataPacket separador;
    // The splitter learns its frame characters before the port opens, so the first bytes that
    // arrive are already cut by them.
    ConfiguraSeparadorBalanca(&separador, &porta, p);
    QVERIFY(AbrePortaBalanca(&porta, p));

    TBalanca b;
    b.setProtocoloCapturaPeso(qint16(protocolo));
    // These positions have to match the frame the simulator sends: six characters of weight from
    // position 3, with the stability character at position 2, just before them. All the rows share
    // this layout and differ in decimals, protocol and frame characters.
    b.setPosicaoInicioPeso(3);
    b.setTamanhoPeso(6);
    b.setCasasDecimaisPeso(qint16(casas));
    b.setUtilizaEstabilizacaoBalanca(1);
    b.setPosicaoCaracterEstabilizacao(2);
    b.setCaracterPesoEstavel(QStringLiteral("S"));
    QList<Leitura> leituras;
    // Runs for each frame the splitter cuts out, while the event loop turns below. A frame that
    // TBalanca reports as not processed adds no reading, which is how damaged input may pass
    // without failing the test.
    connect(&separador, &DataPacket::packet, this, [&](const QString &quadro) {
        b.processarString(quadro);
        if (b.StringProcessada())
            leituras.append({b.Peso(), b.PesoEstavel()});
    });

    sim.write(script.toUtf8());
    // Closing the channel lets the bytes already queued go out first, so the script still arrives
    // whole.
    sim.closeWriteChannel();
    // The script ends with "quit": the simulator must be gone, and gone well.
    // The frames are read meanwhile (a full line would hold the simulator up).
    QTRY_VERIFY2_WITH_TIMEOUT(sim.state() == QProcess::NotRunning, "the simulator did not quit", 15000);
    // The kind of exit is checked first because an exit code means nothing after a crash.
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    QTest::qWait(50); // the last bytes already on the line
    FechaPorta(&porta);

    // Without this check a line that carried nothing would pass the loop below.
    QVERIFY(!leituras.isEmpty());
    const QSet<QString> enviados = pesosEnviados(journal, casas);
    QSet<QString> estaveisLidos;
    for (const Leitura &l : leituras) {
        const QString peso = QString::number(l.peso, 'f', casas);
        // This is where a cut or glued frame shows: if 123.4 lost its last digits and were read as
        // 12.3, that text would not be in the journal's set.
        QVERIFY2(enviados.contains(peso), qPrintable(QStringLiteral("weight never sent: ") + peso));
        if (l.estavel)
            estaveisLidos << peso;
    }
    // Both sides go through the same rounding to text, so 12.345 with three decimals is looked up
    // as "12.345".
    for (double e : estaveis)
        QVERIFY2(estaveisLidos.contains(QString::number(e, 'f', casas)), qPrintable(QString::number(e)));
}

// Reads two badges sent back to back and expects them apart, in order and without their start and
// stop characters.
void tst_Simuladores::leitor()
{
    QProcess sim;
    // The doubled backslashes hand the simulator the escape as text, to be decoded there, while
    // the parameters below hold the real characters. Both have to describe the same framing.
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

    sim.write("010203040506A\nCRACHA 2\n");
    // One wait may end with one badge or with both, so the count decides; up to 50 waits of 100 ms
    // give about five seconds.
    for (int i = 0; i < 50 && spy.count() < 2; ++i)
        spy.wait(100);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("010203040506A"));
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("CRACHA 2"));
    FechaPorta(&porta);
    // The reader has no quit command, so it is killed and its exit code is not looked at.
    sim.kill();
    sim.waitForFinished(2000);
}

// The scale's cable pulled out and put back ("unplug now", "plug now"): the
// open port sees the line go away, the fixed name disappears, and after "plug"
// the same name opens a new line that carries frames again.
void tst_Simuladores::tomadaBalanca()
{
    const QString nome = m_tmp.filePath(QStringLiteral("ttyBALANCA"));
    QProcess sim;
    const QString dispositivo =
        iniciaSimulador(sim, QStringLiteral(SCALESIM_PATH),
                        {QStringLiteral("--rate"), QStringLiteral("50"), QStringLiteral("--link"), nome});
    QVERIFY2(dispositivo.startsWith(QLatin1String("/dev/")), qPrintable(sim.readAllStandardError()));
    QCOMPARE(QFileInfo(nome).symLinkTarget(), dispositivo);

    // Opens the line by its fixed name and not by the device behind it, since that device changes
    // when the cable is put back.
    auto abre = [&](QSerialPort &porta) {
        porta.setPortName(nome);
        return porta.open(QIODevice::ReadWrite);
    };
    QSerialPort porta;
    QVERIFY(abre(porta));
    // The spy starts after the open, so it records only what happens to a port that is already
    // working.
    QSignalSpy erros(&porta, &QSerialPort::errorOccurred);
    sim.write("hang 50\n");
    // Bytes must flow before the cable is pulled; otherwise the error below would say nothing
    // about a working line.
    QTRY_VERIFY_WITH_TIMEOUT(porta.bytesAvailable() > 0, 5000);

    sim.write("unplug now\n");
    QTRY_VERIFY_WITH_TIMEOUT(!erros.isEmpty(), 5000);
    const auto erro = erros.last().at(0).value<QSerialPort::SerialPortError>();
    QVERIFY2(erro == QSerialPort::ResourceError || erro == QSerialPort::ReadError, qPrintable(porta.errorString()));
    // exists() follows links and is already false for one whose target is gone, so isSymLink() is
    // needed to show that the link itself was removed.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(nome) && !QFileInfo(nome).isSymLink(), 5000);
    porta.close();
    QSerialPort ausente;
    QVERIFY(!abre(ausente));

    sim.write("plug now\nhang 60\n");
    // Since exists() follows the link, it turns true only once the new link leads to a device that
    // is there.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(nome), 5000);
    QSerialPort devolta;
    QVERIFY2(abre(devolta), qPrintable(devolta.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(devolta.bytesAvailable() > 0, 5000);
    devolta.close();
    teste::encerraSimulador(sim);
    QCOMPARE(sim.exitCode(), 0);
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
    const QString dispositivo = iniciaSimulador(
        sim, QStringLiteral(READERSIM_PATH),
        {QStringLiteral("--link"), nome, QStringLiteral("--journal"), journal, QStringLiteral("--exit-at-end")});
    QVERIFY2(dispositivo.startsWith(QLatin1String("/dev/")), qPrintable(sim.readAllStandardError()));

    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacaoLeitor = nome;
    p.BitsSegundosLeitor = 9600;
    p.BitsParadaLeitor = 1;
    // The simulator gets no --start or --stop here, so this has to match the ending it uses by
    // default.
    p.StringFimLeitor = QStringLiteral("\r\n");
    QSerialPort porta;
    porta.setObjectName(QStringLiteral("ComPortLeitor"));
    DataPacket separador;
    QVERIFY(AbrePortaLeitor(&porta, &separador, p));
    QSignalSpy lidos(&separador, &DataPacket::packet);
    QSignalSpy erros(&porta, &QSerialPort::errorOccurred);

    sim.write("ANTES\n");
    // ANTES must have arrived before the unplug line is sent, or it could be lost with the cable.
    QTRY_COMPARE_WITH_TIMEOUT(lidos.count(), 1, 5000);
    // Both lines go in one write and are taken in turn, so PERDIDO is read while the line is
    // already unplugged.
    sim.write("unplug\nPERDIDO\n");
    QTRY_VERIFY_WITH_TIMEOUT(!erros.isEmpty(), 5000);
    porta.close();
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo(nome).isSymLink(), 5000);

    sim.write("plug\n");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(nome), 5000);
    // The same port and splitter are used again after the close, and the spy keeps counting: one
    // badge before, two after.
    QVERIFY(AbrePortaLeitor(&porta, &separador, p));
    sim.write("DEPOIS\n");
    QTRY_COMPARE_WITH_TIMEOUT(lidos.count(), 2, 5000);
    QCOMPARE(lidos.at(0).at(0).toString(), QStringLiteral("ANTES"));
    QCOMPARE(lidos.at(1).at(0).toString(), QStringLiteral("DEPOIS"));
    FechaPorta(&porta);
    // With --exit-at-end the end of standard input ends the simulator, and the journal is read
    // only after that, when it is complete.
    sim.closeWriteChannel();
    QVERIFY(sim.waitForFinished(5000));

    QFile f(journal);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Five inputs give five lines: ANTES, unplug, the lost badge, plug and DEPOIS. trimmed() takes
    // off the last newline, which would otherwise make a sixth, empty entry.
    const QList<QByteArray> linhas = f.readAll().trimmed().split('\n');
    QCOMPARE(linhas.size(), 5);
    QCOMPARE(linhas.at(1), QByteArray("unplug"));
    QCOMPARE(linhas.at(2), QByteArray("lost PERDIDO"));
    QVERIFY(linhas.at(3).startsWith("plug /dev/"));
}

void tst_Simuladores::comandoDaBalanca_data()
{
    QTest::addColumn<QString>("comando");
    QTest::addColumn<QString>("resposta");
    QTest::newRow("a weight hung") << "hang 123.4"
                                   << "ok";
    QTest::newRow("the hook emptied") << "remove"
                                      << "ok";
    QTest::newRow("a mistyped command") << "hnag 123.4"
                                        << "error: unknown command: hnag 123.4";
    QTest::newRow("a weight that is no number") << "hang muito"
                                                << "error: not a number in: hang muito";
    QTest::newRow("unplug with a word of its own") << "unplug later"
                                                   << "error: only \"now\" may follow: unplug later";
}

void tst_Simuladores::comandoDaBalanca()
{
    // Each command on standard input is answered, so that whoever drives the
    // scale learns of a mistyped one instead of a warning nobody reads.
    QFETCH(QString, comando);
    QFETCH(QString, resposta);
    QProcess sim;
    const QString dispositivo = iniciaSimulador(sim, QStringLiteral(SCALESIM_PATH), {});
    QVERIFY2(dispositivo.startsWith(QLatin1String("/dev/")), qPrintable(sim.readAllStandardError()));
    sim.write(comando.toUtf8() + '\n');
    // Data may arrive in pieces, so the loop goes on until a whole line can be read, for up to
    // about five seconds.
    for (int i = 0; i < 50 && !sim.canReadLine(); ++i)
        sim.waitForReadyRead(100);
    QCOMPARE(QString::fromUtf8(sim.readLine()).trimmed(), resposta);
    teste::encerraSimulador(sim);

    // The same line in a command file: the whole file is refused.
    const QString arquivo = m_tmp.filePath(QStringLiteral("roteiro-balanca"));
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("empty\n" + comando.toUtf8() + "\nquit\n");
    f.close();
    QProcess comArquivo;
    comArquivo.start(QStringLiteral(SCALESIM_PATH),
                     {QStringLiteral("--script"), arquivo, QStringLiteral("--exit-at-end")});
    QVERIFY(comArquivo.waitForFinished(10000));
    if (resposta == QLatin1String("ok")) {
        QCOMPARE(comArquivo.exitCode(), 0);
    } else {
        QCOMPARE(comArquivo.exitCode(), 2);
        // mid(7) drops the seven characters of "error: ", so "error: unknown command: hnag 123.4"
        // is expected as "unknown command: hnag 123.4" after the file name and line.
        QCOMPARE(QString::fromUtf8(comArquivo.readAllStandardError()).trimmed(),
                 QStringLiteral("scalesim: %1 line 2: %2").arg(arquivo, resposta.mid(7)));
    }
}

void tst_Simuladores::linkAlheio_data()
{
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QString>("oQueHa"); // what is at the link's path before the simulator starts
    QTest::addColumn<bool>("aceito");
    // Five states of the path for each of the two programs make ten rows; the program's file name
    // keeps their tags apart.
    for (const QString &programa : {QStringLiteral(SCALESIM_PATH), QStringLiteral(READERSIM_PATH)}) {
        const QString nome = QFileInfo(programa).fileName();
        QTest::newRow(qPrintable(nome + ": a file")) << programa << "file" << false;
        QTest::newRow(qPrintable(nome + ": a folder")) << programa << "folder" << false;
        QTest::newRow(qPrintable(nome + ": a link to a file")) << programa << "link" << false;
        QTest::newRow(qPrintable(nome + ": a simulator's link left behind")) << programa << "old-link" << true;
        QTest::newRow(qPrintable(nome + ": nothing")) << programa << "nothing" << true;
    }
}

void tst_Simuladores::linkAlheio()
{
    // --link replaces only a simulator's own link (to a pseudo-terminal, as a
    // killed simulator leaves it): a file a person keeps there is never deleted.
    QFETCH(QString, programa);
    QFETCH(QString, oQueHa);
    QFETCH(bool, aceito);
    // A folder of its own for each row, so that a link left by one run cannot be what the next one
    // finds.
    QTemporaryDir pasta(m_tmp.filePath(QStringLiteral("link-XXXXXX")));
    QVERIFY(pasta.isValid());
    const QString nome = pasta.filePath(QStringLiteral("ttyDEMO"));
    const QString alheio = pasta.filePath(QStringLiteral("notas.txt"));
    QFile notas(alheio);
    QVERIFY(notas.open(QIODevice::WriteOnly));
    notas.write("notas do turno\n");
    notas.close();
    if (oQueHa == QLatin1String("file"))
        QVERIFY(QFile::copy(alheio, nome));
    else if (oQueHa == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(nome));
    else if (oQueHa == QLatin1String("link"))
        QVERIFY(QFile::link(alheio, nome));
    else if (oQueHa == QLatin1String("old-link"))
        QVERIFY(QFile::link(QStringLiteral("/dev/pts/9999"), nome));

    QProcess sim;
    const QString dispositivo = iniciaSimulador(sim, programa, {QStringLiteral("--link"), nome});
    if (aceito) {
        QVERIFY2(dispositivo.startsWith(QLatin1String("/dev/pts/")), qPrintable(sim.readAllStandardError()));
        QCOMPARE(QFileInfo(nome).symLinkTarget(), dispositivo);
        teste::encerraSimulador(sim);
        // The scale quits on its command and takes its link away (the reader,
        // which has no quit, is ended by a signal and leaves it for the next).
        if (programa == QLatin1String(SCALESIM_PATH))
            QVERIFY(!QFileInfo(nome).isSymLink());
        return;
    }
    // waitForFinished() returns false for a process that has already ended, so the state is asked
    // first. The exit code is valid only once the process is gone.
    if (sim.state() != QProcess::NotRunning)
        QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 1);
    QVERIFY(dispositivo.isEmpty());
    const QString erro = QString::fromUtf8(sim.readAllStandardError());
    QVERIFY2(erro.contains(QStringLiteral("cannot link %1: %1 is there and is not a simulator's link").arg(nome)),
             qPrintable(erro));
    // What was there is as it was.
    if (oQueHa == QLatin1String("folder")) {
        QVERIFY(QFileInfo(nome).isDir());
    } else {
        // Opening goes through a link, so this reads notas.txt in the link's case and the copy in
        // the file's case; the check below then tells which of the two is still at the path.
        QFile f(nome);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("notas do turno\n"));
        QCOMPARE(QFileInfo(nome).isSymLink(), oQueHa == QLatin1String("link"));
    }
}

void tst_Simuladores::servicoContentLength_data()
{
    QTest::addColumn<QByteArray>("comprimento");
    QTest::newRow("negative") << QByteArray("-5");
    QTest::newRow("not a number") << QByteArray("doze");
    // The number fits in 64 bits but not in 32, and it is far more than the two bytes that follow.
    QTest::newRow("beyond any body") << QByteArray("99999999999999");
}

void tst_Simuladores::servicoContentLength()
{
    // A request whose length is no count of bytes is answered 400 and its
    // connection closed; the service goes on answering others.
    QFETCH(QByteArray, comprimento);
    TraceSimulator servico;
    QString erro;
    // Port 0 lets the system choose free ports; httpPort() tells which one was given.
    QVERIFY2(servico.start(0, 0, &erro), qPrintable(erro));
    auto pede = [&](const QByteArray &pedido) {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), servico.httpPort());
        if (!s.waitForConnected(5000))
            return QByteArray("no connection");
        s.write(pedido);
        s.flush();
        QByteArray resposta;
        QElapsedTimer t;
        t.start();
        // The socket's wait does not run the service, so events are processed by hand between
        // short waits. The loop ends at the blank line after the headers, or after ten seconds
        // with whatever has come; the body may be missing from the result.
        while (t.elapsed() < 10000 && !resposta.contains("\r\n\r\n")) {
            QCoreApplication::processEvents(); // the service lives on this thread
            if (s.waitForReadyRead(20))
                resposta += s.readAll();
        }
        return resposta;
    };
    const QByteArray ruim =
        pede("POST /Ecotrace/AtualizaPeso HTTP/1.1\r\nHost: x\r\nContent-Length: " + comprimento + "\r\n\r\n{}");
    QVERIFY2(ruim.startsWith("HTTP/1.1 400 Bad Request\r\n"), ruim.constData());
    // The length matches the two bytes of {}. The status itself is left open, because no
    // credentials were set up: what matters is that the service still answers and does not call
    // the request malformed.
    const QByteArray bom = pede("POST /Ecotrace/AtualizaPeso HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}");
    QVERIFY2(bom.startsWith("HTTP/1.1 ") && !bom.startsWith("HTTP/1.1 400"), bom.constData());
}

QTEST_GUILESS_MAIN(tst_Simuladores)
#include "tst_Simuladores.moc"
