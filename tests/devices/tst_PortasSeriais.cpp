// The serial port routines on real pseudo-terminals: the test plays the device
// on the master side, the routines open the slave side as the station would.
#include "base/AvisoOperador.h"
#include "devices/ConfiguracaoPorta.h"
#include "devices/DataPacket.h"
#include "devices/IniFile.h"
#include "devices/PortasSeriais.h"
#include "PtyDevice.h"
#include "VariavelAmbiente.h"
#include "devices/TBalanca.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One operator message as the handler installed in initTestCase receives it. The handler fills it
// by position as {title, text}, so the field order must stay.
struct Aviso {
    QString titulo;
    QString texto;
};

// Waits for packets as they come off the line (no timing is asserted: the
// wait only bounds a test that would otherwise hang).
bool esperaPacotes(QSignalSpy &spy, int n)
{
    // At most 50 waits of 100 ms, about 5 s in total. wait() returns as soon as a packet arrives,
    // and the count is tested again because one wait may bring several packets or none.
    for (int i = 0; i < 50 && spy.count() < n; ++i)
        spy.wait(100);
    // More packets than asked for also pass here; callers that need an exact list compare
    // pacotes() afterwards.
    return spy.count() >= n;
}

// Takes the first argument of each recorded signal, so the list holds the packet texts in order of
// arrival.
QStringList pacotes(const QSignalSpy &spy)
{
    QStringList r;
    for (const QList<QVariant> &args : spy)
        r << args.at(0).toString();
    return r;
}

// A file that cannot be opened reads as empty, the same as an empty file, so comparisons against
// expected content fail instead of crashing.
QByteArray le(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content, since WriteOnly truncates. The file is closed when f goes out of
// scope, so the bytes are there for whoever reads next. QVERIFY returns from this helper only: a
// failed open marks the test as failed, but the caller carries on.
void escreve(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Each test runs against its own temporary folder and its own pseudo-terminal, so no PORT.INI,
// port lock or operator message carries over from one test to the next.
class tst_PortasSeriais : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, and init and cleanup around each test function, and around
    // each data row too.
    void initTestCase();
    void init();
    void cleanup();

    void pastaConfiguracao();
    void portaExiste();
    void balancaComParametros_data();
    void balancaComParametros();
    void balancaRecebePacotes();
    void balancaGuardaSoOQuadroMaisNovo();
    void balancaOcupada();
    void dispositivoDesconhecido();
    void balancaSemParametros();
    void fechaPortaGravaArquivo_data();
    void fechaPortaGravaArquivo();
    void fechaPortaFechada();
    void leitorRecebePacotes();
    void leitorSemParametros();
    void leitorVelocidade_data();
    void leitorVelocidade();
    void leitorInexistente();

private:
    // Where the port routines are expected to keep their settings once TMPDIR points at m_tmp. It
    // dereferences m_tmp, so it can be used only between init and cleanup.
    QString arquivo() const { return m_tmp->path() + QStringLiteral("/TERVANOX/PORT.INI"); }
    TParametrizacaoPeriferico balanca(const QString &porta) const;

    // Held by pointer so that init can build fresh ones and cleanup can release them in a chosen
    // order.
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<VariavelAmbiente> m_tmpdir;
    QString m_pastaTemporaria; // the program's, at its start
    std::unique_ptr<PtyDevice> m_pty;
    // Filled by the message handler and emptied in init, so the counts checked in a test are that
    // test's own.
    QList<Aviso> m_avisos;
    AvisoPeriferico m_anterior;
};

void tst_PortasSeriais::initTestCase()
{
    // Must be read before init redirects TMPDIR, because QDir::tempPath() follows that variable on
    // Unix.
    m_pastaTemporaria = QDir::tempPath();
    // Operator messages are collected here, so a test can check both how many were raised and
    // their exact wording.
    m_anterior = DefineAvisoPeriferico([this](const QString &t, const QString &m) { m_avisos.append({t, m}); });
}

void tst_PortasSeriais::init()
{
    // Made while TMPDIR still has the program's value. Only afterwards is the variable pointed at
    // this folder, which sends the routines' settings there instead of to the real temporary
    // folder.
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    // Where the program's temporary folders belong, not under the last test's.
    QVERIFY2(QFileInfo(m_tmp->path()).absolutePath() == m_pastaTemporaria, qPrintable(m_tmp->path()));
    m_tmpdir = std::make_unique<VariavelAmbiente>("TMPDIR", m_tmp->path().toLocal8Bit());
    m_pty = std::make_unique<PtyDevice>();
    QVERIFY(m_pty->open());
    m_avisos.clear();
}

void tst_PortasSeriais::cleanup()
{
    // The order matters: the terminal goes first, then the variable, and the folder last, so
    // TMPDIR does not name a folder that is already deleted.
    m_pty.reset();
    m_tmpdir.reset(); // the next test's folder is made where the program's were
    m_tmp.reset();
}

// A complete scale setup, 9600 8N1, with frames running from character 2 to character 3. Tests
// change only the fields they are about.
TParametrizacaoPeriferico tst_PortasSeriais::balanca(const QString &porta) const
{
    TParametrizacaoPeriferico p;
    // Without this flag the scale routine takes its settings from PORT.INI and does not open the
    // port, as balancaSemParametros shows.
    p.Parametrizado = true;
    p.PortaComunicacao = porta;
    p.BitsSegundos = 9600;
    p.BitsDados = 8;
    p.BitsParada = 1;
    p.Paridade = ppNenhum;
    p.ControleFluxo = cfNenhum;
    p.CaracterInicio = 2;
    p.CaracterFim = 3;
    return p;
}

void tst_PortasSeriais::pastaConfiguracao()
{
    const QString pasta = PastaConfiguracao();
    QCOMPARE(pasta, m_tmp->path() + QStringLiteral("/TERVANOX/"));
    // The call creates the folder as well as naming it; other tests rely on that before they write
    // PORT.INI by hand.
    QVERIFY(QFileInfo(pasta).isDir());

    // A temporary folder that cannot hold the settings folder reaches the caller.
    escreve(m_tmp->path() + QStringLiteral("/arquivo"), "x");
    // TMPDIR now names a regular file, under which no subfolder can be made. If this value
    // outlived the test, the folder check in the next init would fail.
    qputenv("TMPDIR", (m_tmp->path() + QStringLiteral("/arquivo")).toLocal8Bit());
    QVERIFY_THROWS_EXCEPTION(std::exception, PastaConfiguracao());
}

void tst_PortasSeriais::portaExiste()
{
    const QString dev = m_pty->devicePath();
    QVERIFY(PortaExiste(dev));
    // Station parameters keep names in capitals; the device is still found.
    QVERIFY(PortaExiste(dev.toUpper()));
    // A name with no device behind it.
    QVERIFY(!PortaExiste(QStringLiteral("/dev/pts/no-such-port")));
    // A link to the device under a hidden folder, as a home's ".local" is.
    QVERIFY(QDir(m_tmp->path()).mkpath(QStringLiteral(".linha")));
    const QString link = m_tmp->path() + QStringLiteral("/.linha/ttyBalanca");
    QVERIFY(QFile::link(dev, link));
    // The whole path is in capitals, temporary folder included, so each part has to be matched
    // without regard to case, the hidden folder too.
    QVERIFY(PortaExiste(link.toUpper()));
    QVERIFY(!PortaExiste(QString()));
    // The file exists, but it is not a terminal, so existence alone must not be enough.
    escreve(m_tmp->path() + QStringLiteral("/plain"), "not a tty");
    QVERIFY(!PortaExiste(m_tmp->path() + QStringLiteral("/plain")));

    // QSerialPort opens a device for exclusive use, so while this one holds it a second opening
    // fails.
    QSerialPort outra;
    outra.setPortName(dev);
    QVERIFY(outra.open(QIODevice::ReadWrite));
    QVERIFY2(!PortaExiste(dev), "a port in use counts as not existing");
    outra.close();
    // Once released, the same name is accepted again, which shows that the refusal came from the
    // port being in use.
    QVERIFY(PortaExiste(dev));
}

// The first five columns are the station's parameters, the last five are what the port must report
// after opening. Enums travel as int so that they need no metatype registration.
void tst_PortasSeriais::balancaComParametros_data()
{
    QTest::addColumn<int>("bitsSegundos");
    QTest::addColumn<int>("bitsDados");
    QTest::addColumn<double>("bitsParada");
    QTest::addColumn<int>("paridade");
    QTest::addColumn<int>("fluxo");
    QTest::addColumn<int>("velocidade");
    QTest::addColumn<int>("dados");
    QTest::addColumn<int>("parada");
    QTest::addColumn<int>("paridadePorta");
    QTest::addColumn<int>("fluxoPorta");

    QTest::newRow("9600 8N1") << 9600 << 8 << 1.0 << int(ppNenhum) << int(cfNenhum) << 9600 << 8
                              << int(QSerialPort::OneStop) << int(QSerialPort::NoParity)
                              << int(QSerialPort::NoFlowControl);
    QTest::newRow("stop bits 1.5 give one and a half")
        << 19200 << 7 << 1.5 << int(ppPar) << int(cfHardware) << 19200 << 7 << int(QSerialPort::OneAndHalfStop)
        << int(QSerialPort::EvenParity) << int(QSerialPort::HardwareControl);
    QTest::newRow("stop bits 0 give two")
        << 4800 << 8 << 0.0 << int(ppImpar) << int(cfSoftware) << 4800 << 8 << int(QSerialPort::TwoStop)
        << int(QSerialPort::OddParity) << int(QSerialPort::SoftwareControl);
    // 31250 and 9 are not taken over, so 1200 and 6, set on the port before opening, must remain.
    // The other parameters still apply: 2.0 gives two stop bits.
    QTest::newRow("unknown speed and data bits keep the port's")
        << 31250 << 9 << 2.0 << int(ppMarca) << int(cfNenhum) << 1200 << 6 << int(QSerialPort::TwoStop)
        << int(QSerialPort::MarkParity) << int(QSerialPort::NoFlowControl);
    QTest::newRow("space parity, 115200")
        << 115200 << 5 << 1.0 << int(ppEspaco) << int(cfNenhum) << 115200 << 5 << int(QSerialPort::OneStop)
        << int(QSerialPort::SpaceParity) << int(QSerialPort::NoFlowControl);
}

void tst_PortasSeriais::balancaComParametros()
{
    QFETCH(int, bitsSegundos);
    QFETCH(int, bitsDados);
    QFETCH(double, bitsParada);
    QFETCH(int, paridade);
    QFETCH(int, fluxo);

    QSerialPort porta;
    porta.setObjectName(QStringLiteral("ComPortBalanca"));
    // 1200 and 6 differ from QSerialPort's defaults and from the values the other rows expect, so
    // a value that was kept cannot be mistaken for one that was set.
    porta.setBaudRate(1200);
    porta.setDataBits(QSerialPort::Data6);
    // The name is passed in capitals, so opening has to find the real device just as PortaExiste
    // does.
    TParametrizacaoPeriferico p = balanca(m_pty->devicePath().toUpper());
    p.BitsSegundos = bitsSegundos;
    p.BitsDados = bitsDados;
    p.BitsParada = bitsParada;
    p.Paridade = TParidadePeriferico(paridade);
    p.ControleFluxo = TControleFluxo(fluxo);

    QVERIFY(AbrePortaBalanca(&porta, p));
    QVERIFY(porta.isOpen());
    // mid(5) drops "/dev/": "/dev/pts/3" becomes "pts/3".
    QCOMPARE(porta.portName(), m_pty->devicePath().mid(5)); // the device as Linux names it
    // QTEST compares with the named column of the current data row.
    QTEST(int(porta.baudRate()), "velocidade");
    QTEST(int(porta.dataBits()), "dados");
    QTEST(int(porta.stopBits()), "parada");
    QTEST(int(porta.parity()), "paridadePorta");
    QTEST(int(porta.flowControl()), "fluxoPorta");
    // A successful opening must stay silent towards the operator.
    QVERIFY(m_avisos.isEmpty());
    FechaPorta(&porta);
    QVERIFY(!porta.isOpen());
}

void tst_PortasSeriais::balancaRecebePacotes()
{
    QSerialPort porta;
    porta.setObjectName(QStringLiteral("ComPortBalanca"));
    DataPacket separador;
    const TParametrizacaoPeriferico p = balanca(m_pty->devicePath());
    // The splitter is tied to the port before the port opens, so it is ready for the first bytes.
    ConfiguraSeparadorBalanca(&separador, &porta, p);
    QVERIFY(AbrePortaBalanca(&porta, p));
    QSignalSpy spy(&separador, &DataPacket::packet);

    // Three cases in three writes: junk before a start character is dropped, the second frame
    // arrives in two pieces ("S00" and "1240"), and the third, "S0099", is cut off by a new start
    // character and must vanish without spoiling the frame that follows.
    m_pty->write("lixo\x02S001234\x03\x02S00");
    m_pty->write("1240\x03\x02S00");
    m_pty->write("99\x02M001250\x03");
    QVERIFY(esperaPacotes(spy, 3));
    // Scale packets keep their start and end characters, which the positions given to TBalanca
    // below count on.
    QCOMPARE(pacotes(spy), (QStringList{QStringLiteral("\x02S001234\x03"), QStringLiteral("\x02S001240\x03"),
                                        QStringLiteral("\x02M001250\x03")}));

    // Positions count from 1 and include the start character. In "\x02S001240\x03" position 2 is
    // the "S" and positions 3 to 8 are "001240", which with one decimal place gives 124.0.
    TBalanca b;
    b.setPosicaoInicioPeso(3);
    b.setTamanhoPeso(6);
    b.setCasasDecimaisPeso(1);
    b.setUtilizaEstabilizacaoBalanca(1);
    b.setPosicaoCaracterEstabilizacao(2);
    b.setCaracterPesoEstavel(QStringLiteral("S"));
    b.processarString(pacotes(spy).at(1));
    QVERIFY(b.StringProcessada());
    QCOMPARE(b.Peso(), 124.0);
    QVERIFY(b.PesoEstavel());
    FechaPorta(&porta);
}

// The screen handles a frame behind a message box (the event loop runs for as
// long as the box is open) while the scale keeps sending: a frame is the
// scale's state, so once the handler returns only the newest frame that
// arrived meanwhile is delivered, and nothing piles up while it waits.
void tst_PortasSeriais::balancaGuardaSoOQuadroMaisNovo()
{
    QSerialPort porta;
    porta.setObjectName(QStringLiteral("ComPortBalanca"));
    DataPacket separador;
    const TParametrizacaoPeriferico p = balanca(m_pty->devicePath());
    ConfiguraSeparadorBalanca(&separador, &porta, p);
    QVERIFY(AbrePortaBalanca(&porta, p));
    // Builds a frame whose weight digits identify it: quadro(40) is "\x02S001040\x03".
    const auto quadro = [](int i) {
        return QByteArray("\x02S") + QByteArray::number(1000 + i).rightJustified(6, '0') + "\x03";
    };
    QStringList recebidos;
    int enviados = 0;
    // Each packet is recorded before anything else, so one delivered while the first handler is
    // still running would appear in the list and fail the final comparison. The locals are
    // captured by reference; the connection ends when separador is destroyed.
    connect(&separador, &DataPacket::packet, this, [&](const QString &q) {
        recebidos << q;
        if (recebidos.size() != 1)
            return;
        // The box: frames keep coming while it is open.
        QElapsedTimer aberta;
        // One frame about every 20 ms puts the 40th out after roughly 800 ms. The rest of the 1500
        // ms keeps the event loop turning, so these frames are read from the line before the
        // handler returns.
        aberta.start();
        while (aberta.elapsed() < 1500) {
            if (enviados < 40 && aberta.elapsed() > enviados * 20)
                m_pty->write(quadro(++enviados));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    });
    // Frame 0 starts the handler from within the waits below, so the first of them lasts as long
    // as the simulated box.
    m_pty->write(quadro(0));
    for (int i = 0; i < 50 && recebidos.size() < 2; ++i)
        QTest::qWait(100);
    // Extra time for surplus frames to show up; without it a backlog delivered late could go
    // unnoticed.
    QTest::qWait(300);
    // Frame 40 is the newest one only if all 40 went out while the box was open.
    QCOMPARE(enviados, 40);
    // The scale goes on after the box closed.
    m_pty->write(quadro(41));
    for (int i = 0; i < 50 && !recebidos.contains(QString::fromLatin1(quadro(41))); ++i)
        QTest::qWait(100);
    QTest::qWait(300);
    // Frames 1 to 39 were overtaken while the handler ran, so only 0, 40 and 41 may appear, in
    // that order.
    QCOMPARE(recebidos, (QStringList{QString::fromLatin1(quadro(0)), QString::fromLatin1(quadro(40)),
                                     QString::fromLatin1(quadro(41))}));
    FechaPorta(&porta);
}

void tst_PortasSeriais::balancaOcupada()
{
    // Holds the device for the whole test, so the routine finds a port that exists but cannot be
    // opened.
    QSerialPort outra;
    outra.setPortName(m_pty->devicePath());
    QVERIFY(outra.open(QIODevice::ReadWrite));

    QSerialPort porta;
    porta.setObjectName(QStringLiteral("ComPortBalanca"));
    const TParametrizacaoPeriferico p = balanca(m_pty->devicePath());
    QVERIFY(!AbrePortaBalanca(&porta, p));
    QVERIFY(!porta.isOpen());
    // One failed opening, one message: a repeated warning would fail here too.
    QCOMPARE(m_avisos.size(), 1);
    QCOMPARE(m_avisos[0].titulo, QStringLiteral(".:: Advertência ::."));
    // The text quotes the port as it was parametrized, with its full path.
    QCOMPARE(m_avisos[0].texto, QStringLiteral("Porta de Comunicação parametrizada \"") + m_pty->devicePath() +
                                    QStringLiteral("\" não existe ou está indisponível."));
}

void tst_PortasSeriais::dispositivoDesconhecido()
{
    // A QBuffer is a QIODevice but no serial port, so both routines must refuse it even though the
    // parameters name a working device.
    QBuffer buffer;
    DataPacket separador;
    QVERIFY(!AbrePortaBalanca(&buffer, balanca(m_pty->devicePath())));
    QVERIFY(!AbrePortaLeitor(&buffer, &separador, balanca(m_pty->devicePath())));
    QCOMPARE(m_avisos.size(), 2);
    for (const Aviso &a : m_avisos) {
        QCOMPARE(a.titulo, QStringLiteral(".:: Advertência ::."));
        QCOMPARE(a.texto, QStringLiteral("Dispositivo desconhecido.\nEntre em contato com o suporte técnico!"));
    }
    // The refusal must also leave no settings file behind.
    QVERIFY(!QFile::exists(arquivo()));
}

// With default parameters the scale routine loads the stored section into the port, but returns
// false without opening it and without a message. The reader's routine opens the port in the same
// situation, see leitorSemParametros.
void tst_PortasSeriais::balancaSemParametros()
{
    // Called for its side effect: the folder must exist before the file can be written into it.
    PastaConfiguracao();
    // The section bears the port's object name. "even" and "software" are in small letters, while
    // FechaPorta writes "Odd" and "Hardware", so reading must not depend on case.
    escreve(arquivo(), "[ComPortBalanca]\r\nPort=" + m_pty->devicePath().toLatin1() +
                           "\r\nBaudRate=4800\r\nStopBits=2\r\nDataBits=7\r\nParity=even\r\nFlowControl=software\r\n");
    QSerialPort porta;
    porta.setObjectName(QStringLiteral("ComPortBalanca"));
    QVERIFY(!AbrePortaBalanca(&porta, TParametrizacaoPeriferico{}));
    QVERIFY(!porta.isOpen());
    QCOMPARE(porta.baudRate(), 4800);
    QCOMPARE(porta.dataBits(), QSerialPort::Data7);
    QCOMPARE(porta.stopBits(), QSerialPort::TwoStop);
    QCOMPARE(porta.parity(), QSerialPort::EvenParity);
    QCOMPARE(porta.flowControl(), QSerialPort::SoftwareControl);
    QVERIFY(m_avisos.isEmpty());
}

// secao holds the part of the stored section that differs between rows; the keys around it are
// fixed in the test. A speed outside the standard ones is stored as "Custom" plus a key with the
// number, and 0.0 stop bits are stored as 2.
void tst_PortasSeriais::fechaPortaGravaArquivo_data()
{
    QTest::addColumn<int>("velocidadeInicial");
    QTest::addColumn<double>("bitsParada");
    QTest::addColumn<QByteArray>("secao");
    QTest::newRow("six keys") << 9600 << 1.5 << QByteArray("BaudRate=19200\r\nStopBits=1.5\r\n");
    QTest::newRow("seven keys for a custom speed")
        << 31250 << 0.0 << QByteArray("BaudRate=Custom\r\nCustomBaudRate=31250\r\nStopBits=2\r\n");
}

void tst_PortasSeriais::fechaPortaGravaArquivo()
{
    QFETCH(int, velocidadeInicial);
    QFETCH(double, bitsParada);
    QFETCH(QByteArray, secao);

    // Another program's settings and the reader's section stay as they were.
    PastaConfiguracao();
    // Compared byte for byte later on, so the comment line, the backslashes, the blank line and
    // the CRLF endings must survive.
    const QByteArray antes = "; feito por outro programa\r\n[Impressora]\r\nPorta=\\\\servidor\\zebra\r\n\r\n"
                             "[ComPortLeitor]\r\nPort=COM4\r\nBaudRate=2400\r\n";
    escreve(arquivo(), antes);

    QSerialPort porta;
    porta.setObjectName(QStringLiteral("ComPortBalanca"));
    porta.setBaudRate(velocidadeInicial);
    TParametrizacaoPeriferico p = balanca(m_pty->devicePath());
    // The first row starts at 9600 and asks for 19200, so the file must show the speed in force
    // after opening, not the initial one.
    p.BitsSegundos = velocidadeInicial == 9600 ? 19200 : 0; // 0: the port keeps its own speed
    p.BitsDados = 7;
    p.BitsParada = bitsParada;
    p.Paridade = ppImpar;
    p.ControleFluxo = cfHardware;
    QVERIFY(AbrePortaBalanca(&porta, p));
    QVERIFY(!QFile(arquivo()).exists() || le(arquivo()) == antes); // nothing stored while open
    // Closing is the step that stores the settings, from the values the port has at that moment.
    FechaPorta(&porta);
    QVERIFY(!porta.isOpen());

    const QByteArray portName = m_pty->devicePath().mid(5).toLatin1();
    // The new section goes after the existing content, set off by a blank line, and Port is stored
    // without "/dev/".
    QCOMPARE(le(arquivo()), antes + "\r\n[ComPortBalanca]\r\nPort=" + portName + "\r\n" + secao +
                                "DataBits=7\r\nParity=Odd\r\nFlowControl=Hardware\r\n");

    // Read back into a fresh port component of the same name.
    QSerialPort relida;
    // The object name selects the section to read, so it has to match the port that wrote it.
    relida.setObjectName(QStringLiteral("ComPortBalanca"));
    IniFile ini;
    QVERIFY(ini.load(arquivo()));
    CarregaConfiguracaoBasica(relida, ini);
    QCOMPARE(relida.portName(), porta.portName());
    // For the custom row this works only if "Custom" is resolved through CustomBaudRate back to
    // 31250.
    QCOMPARE(relida.baudRate(), porta.baudRate());
    QCOMPARE(relida.dataBits(), porta.dataBits());
    QCOMPARE(relida.stopBits(), porta.stopBits());
    QCOMPARE(relida.parity(), porta.parity());
    QCOMPARE(relida.flowControl(), porta.flowControl());

    // A second close of the now standard-speed port rewrites the same section in place.
    relida.setBaudRate(9600);
    // Possible only because porta was closed above; the device takes one opening at a time.
    QVERIFY(relida.open(QIODevice::ReadWrite));
    FechaPorta(&relida);
    const QByteArray depois = le(arquivo());
    QVERIFY(depois.startsWith(antes));
    // BaudRate must be followed directly by StopBits, so the CustomBaudRate line left by the 31250
    // row has to be removed, not merely ignored.
    QVERIFY(depois.contains("BaudRate=9600\r\nStopBits="));
    QVERIFY(!depois.contains("CustomBaudRate"));
}

void tst_PortasSeriais::fechaPortaFechada()
{
    QSerialPort porta;
    porta.setObjectName(QStringLiteral("ComPortBalanca"));
    porta.setPortName(m_pty->devicePath());
    // The port was never opened, so there is nothing to close and nothing may be stored.
    FechaPorta(&porta);
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::ReadWrite));
    FechaPorta(&buffer);
    GravaConfiguracaoPorta(&buffer, QString(), kArquivoPortas);
    // A device that is not a serial port is left as it was: not closed, and no settings written
    // for it.
    QVERIFY(buffer.isOpen());
    QVERIFY(!QFile::exists(arquivo()));

    // A folder given explicitly is used as it is.
    GravaConfiguracaoPorta(&porta, m_tmp->path() + QLatin1Char('/'), QStringLiteral("outro.ini"));
    QVERIFY(le(m_tmp->path() + QStringLiteral("/outro.ini")).startsWith("[ComPortBalanca]\r\nPort="));
}

void tst_PortasSeriais::leitorRecebePacotes()
{
    QSerialPort porta;
    porta.setObjectName(QStringLiteral("ComPortLeitor"));
    DataPacket separador;
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    // The reader has its own set of fields next to the scale's, so one parameter record can
    // describe both.
    p.PortaComunicacaoLeitor = m_pty->devicePath().toUpper();
    p.BitsSegundosLeitor = 19200;
    p.BitsDadosLeitor = 8;
    p.BitsParadaLeitor = 1;
    p.StringInicioLeitor = QStringLiteral("\x02");
    p.StringFimLeitor = QStringLiteral("\r\n");
    // The reader's routine sets up the splitter itself, so no separate call is needed as there is
    // for the scale.
    QVERIFY(AbrePortaLeitor(&porta, &separador, p));
    QCOMPARE(porta.baudRate(), 19200);
    QSignalSpy spy(&separador, &DataPacket::packet);
    // The literal is split after \x02 because a hex escape takes in every hex digit that follows,
    // and would swallow "0123456789A". The first write also carries the start of the second badge,
    // whose two-character end string then arrives in separate writes.
    m_pty->write("\x02"
                 "0123456789A\r\n\x02");
    m_pty->write("0123456789B\r");
    m_pty->write("\n");
    QVERIFY(esperaPacotes(spy, 2));
    // Unlike scale frames, badges come without their start and end strings.
    QCOMPARE(pacotes(spy), (QStringList{QStringLiteral("0123456789A"), QStringLiteral("0123456789B")}));
    FechaPorta(&porta);
    QVERIFY(le(arquivo()).startsWith("[ComPortLeitor]\r\nPort="));
}

void tst_PortasSeriais::leitorSemParametros()
{
    PastaConfiguracao();
    escreve(arquivo(), "[ComPortLeitor]\r\nPort=" + m_pty->devicePath().toLatin1() +
                           "\r\nBaudRate=2400\r\nDataBits=7\r\nParity=Odd\r\nStopBits=1\r\n");
    QSerialPort porta;
    porta.setObjectName(QStringLiteral("ComPortLeitor"));
    DataPacket separador;
    // A leftover from an earlier setup, which opening without parameters must clear.
    separador.setStartString(QStringLiteral("old"));
    QVERIFY(AbrePortaLeitor(&porta, &separador, TParametrizacaoPeriferico{}));
    QVERIFY(porta.isOpen());
    QCOMPARE(porta.baudRate(), 2400);
    QCOMPARE(porta.dataBits(), QSerialPort::Data7);
    QCOMPARE(porta.parity(), QSerialPort::OddParity);
    QCOMPARE(separador.startString(), QString());
    QCOMPARE(separador.stopString(), QString());
    QSignalSpy spy(&separador, &DataPacket::packet);
    // With no start or end string, bytes are passed on as they come. Nothing marks where a packet
    // ends, so the pieces are joined before comparing.
    m_pty->write("CRACHA-77");
    QVERIFY(esperaPacotes(spy, 1));
    QCOMPARE(pacotes(spy).join(QString()), QStringLiteral("CRACHA-77"));
    FechaPorta(&porta);
}

// The port is preset to 4800, so an expected 4800 means the requested speed was ignored. The
// scale's routine does accept 115200; the reader's does not.
void tst_PortasSeriais::leitorVelocidade_data()
{
    QTest::addColumn<int>("bitsSegundos");
    QTest::addColumn<int>("esperado");
    QTest::newRow("115200 is no reader speed: the port keeps its own") << 115200 << 4800;
    QTest::newRow("38400") << 38400 << 38400;
    QTest::newRow("2400") << 2400 << 2400;
    QTest::newRow("1200 is no reader speed") << 1200 << 4800;
}

void tst_PortasSeriais::leitorVelocidade()
{
    QFETCH(int, bitsSegundos);
    QSerialPort porta;
    porta.setObjectName(QStringLiteral("ComPortLeitor"));
    porta.setBaudRate(4800);
    DataPacket separador;
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacaoLeitor = m_pty->devicePath();
    p.BitsSegundosLeitor = bitsSegundos;
    p.BitsParadaLeitor = 1;
    QVERIFY(AbrePortaLeitor(&porta, &separador, p));
    QTEST(int(porta.baudRate()), "esperado");
    FechaPorta(&porta);
}

void tst_PortasSeriais::leitorInexistente()
{
    QSerialPort porta;
    porta.setObjectName(QStringLiteral("ComPortLeitor"));
    DataPacket separador;
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    // A Windows port name, which matches no device here. The message must repeat it as given and
    // speaks of the reader, not of the port as the scale's does.
    p.PortaComunicacaoLeitor = QStringLiteral("COM12");
    QVERIFY(!AbrePortaLeitor(&porta, &separador, p));
    QVERIFY(!porta.isOpen());
    QCOMPARE(m_avisos.size(), 1);
    QCOMPARE(m_avisos[0].titulo, QStringLiteral(".:: Advertência ::."));
    QCOMPARE(m_avisos[0].texto,
             QStringLiteral("Leitor Serial parametrizado \"COM12\" não existe ou está indisponível."));
}

// Runs on a QCoreApplication, so no display is needed, while the event loop still serves the
// serial ports.
QTEST_GUILESS_MAIN(tst_PortasSeriais)
#include "tst_PortasSeriais.moc"
