// The watch over a serial device on real pseudo-terminals: the test plays the
// device on the master side (frames, silence, the cable pulled out and put
// back under the same name) while the station's port routines hold the slave.
#include "base/AvisoOperador.h"
#include "TrechoLog.h"
#include "devices/LogEstacao.h"
#include "devices/PortasSeriais.h"
#include "devices/VigiaPorta.h"
#include "PtyDevice.h"
#include "VariavelAmbiente.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

} // namespace

class tst_VigiaPorta : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void silencioMedido_data();
    void silencioMedido();
    void silencioEVolta();
    void tiradaERecolocada();
    void paradaNaoReabre_data();
    void paradaNaoReabre();
    void ausenteAoIniciar();

private:
    TParametrizacaoPeriferico parametros() const;
    // Sends a frame every intervalo ms until stopped.
    void enviaQuadros(int intervalo);

    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<VariavelAmbiente> m_tmpdir;
    QString m_pastaTemporaria; // the program's, at its start
    std::unique_ptr<PtyDevice> m_pty;
    QString m_nome;
    QTimer m_envio;
    int m_avisos = 0;
    AvisoPeriferico m_anterior;
};

void tst_VigiaPorta::initTestCase()
{
    m_pastaTemporaria = QDir::tempPath();
    m_anterior = DefineAvisoPeriferico([this](const QString &, const QString &) { ++m_avisos; });
    m_envio.setTimerType(Qt::PreciseTimer);
    connect(&m_envio, &QTimer::timeout, this, [this] { m_pty->write("\x02S000500\x03"); });
}

void tst_VigiaPorta::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    // Where the program's temporary folders belong, not under the last test's.
    QVERIFY2(QFileInfo(m_tmp->path()).absolutePath() == m_pastaTemporaria, qPrintable(m_tmp->path()));
    m_tmpdir = std::make_unique<VariavelAmbiente>("TMPDIR", m_tmp->path().toLocal8Bit());
    m_nome = m_tmp->filePath(QStringLiteral("ttyBALANCA"));
    m_pty = std::make_unique<PtyDevice>();
    QVERIFY(m_pty->open());
    QVERIFY(m_pty->link(m_nome));
    m_avisos = 0;
}

void tst_VigiaPorta::cleanup()
{
    m_envio.stop();
    m_pty.reset();
    m_tmpdir.reset(); // the next test's folder is made where the program's were
    m_tmp.reset();
}

TParametrizacaoPeriferico tst_VigiaPorta::parametros() const
{
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacao = m_nome;
    p.BitsSegundos = 9600;
    p.BitsDados = 8;
    p.BitsParada = 1;
    p.CaracterInicio = 2;
    p.CaracterFim = 3;
    return p;
}

void tst_VigiaPorta::enviaQuadros(int intervalo)
{
    m_envio.start(intervalo);
}

void tst_VigiaPorta::silencioMedido_data()
{
    QTest::addColumn<int>("configurado");
    QTest::addColumn<int>("intervalo");
    QTest::addColumn<int>("minimo");
    QTest::addColumn<int>("maximo");
    // Three times the usual interval, never below one second; a set time wins.
    QTest::newRow("a fast scale: the one-second floor") << 0 << 50 << 1000 << 1000;
    QTest::newRow("a slow scale: three of its intervals") << 0 << 600 << 1650 << 3600;
    QTest::newRow("a set time, whatever the pace") << 400 << 600 << 400 << 400;
}

void tst_VigiaPorta::silencioMedido()
{
    QFETCH(int, configurado);
    QFETCH(int, intervalo);
    QFETCH(int, minimo);
    QFETCH(int, maximo);
    QSerialPort porta;
    QVERIFY(AbrePortaBalanca(&porta, parametros()));
    VigiaPorta v(&porta, QStringLiteral("scale"));
    v.setSilencioMs(configurado);
    int pacotes = 0;
    connect(&porta, &QSerialPort::readyRead, this, [&] {
        porta.readAll();
        v.pacoteRecebido();
        ++pacotes;
    });
    v.inicia();
    QCOMPARE(v.estado(), VigiaPorta::Estado::Comunicando);
    QCOMPARE(v.silencioMs(), configurado > 0 ? configurado : VigiaPorta::kSilencioMinimoMs);
    enviaQuadros(intervalo);
    // Enough packets for the usual interval, however long a loaded machine takes.
    QTRY_VERIFY_WITH_TIMEOUT(pacotes >= 7, intervalo * 7 + 20000);
    QVERIFY2(v.silencioMs() >= minimo && v.silencioMs() <= maximo, qPrintable(QString::number(v.silencioMs())));
    QVERIFY(v.estado() != VigiaPorta::Estado::Ausente);
}

// The device stops talking: quiet after the set time, logged with the port's
// name; its next packet makes it talk again.
void tst_VigiaPorta::silencioEVolta()
{
    const TrechoLog log;
    QSerialPort porta;
    QVERIFY(AbrePortaBalanca(&porta, parametros()));
    VigiaPorta v(&porta, QStringLiteral("scale"));
    v.setNomePorta(m_nome);
    // Well above what a loaded machine keeps a 50 ms frame waiting.
    v.setSilencioMs(1000);
    QSignalSpy estados(&v, &VigiaPorta::estadoMudou);
    int pacotes = 0;
    connect(&porta, &QSerialPort::readyRead, this, [&] {
        porta.readAll();
        v.pacoteRecebido();
        ++pacotes;
    });
    v.inicia();
    QCOMPARE(estados.size(), 1); // in use
    QCOMPARE(estados.at(0).at(0).value<VigiaPorta::Estado>(), VigiaPorta::Estado::Comunicando);
    enviaQuadros(50);
    QTRY_VERIFY_WITH_TIMEOUT(pacotes >= 5, 10000);
    QCOMPARE(v.estado(), VigiaPorta::Estado::Comunicando);

    // From here on the test alone decides when frames come: exactly one quiet
    // spell and one return.
    m_envio.stop();
    estados.clear();
    QTRY_COMPARE_WITH_TIMEOUT(v.estado(), VigiaPorta::Estado::Silenciosa, 5000);
    QVERIFY(porta.isOpen()); // quiet is no reason to close the port
    enviaQuadros(50);
    QTRY_COMPARE_WITH_TIMEOUT(v.estado(), VigiaPorta::Estado::Comunicando, 5000);
    m_envio.stop();
    QCOMPARE(estados.size(), 2); // quiet, talking again
    QCOMPARE(estados.at(0).at(0).value<VigiaPorta::Estado>(), VigiaPorta::Estado::Silenciosa);
    QCOMPARE(estados.at(1).at(0).value<VigiaPorta::Estado>(), VigiaPorta::Estado::Comunicando);
    const QString texto = log.texto();
    QVERIFY2(texto.contains(QStringLiteral("scale ") + m_nome + QStringLiteral(": quiet")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("scale ") + m_nome + QStringLiteral(": talks again")), qPrintable(texto));
    QCOMPARE(m_avisos, 0);
}

// The cable pulled out: the port's error closes it; the attempts to open it
// again warn nobody; the cable put back under the same name: open again,
// packets arrive, devolta() once.
void tst_VigiaPorta::tiradaERecolocada()
{
    const TrechoLog log;
    QSerialPort porta;
    const TParametrizacaoPeriferico p = parametros();
    QVERIFY(AbrePortaBalanca(&porta, p));
    VigiaPorta v(&porta, QStringLiteral("scale"));
    v.setNomePorta(m_nome);
    v.setSilencioMs(5000);
    v.setIntervaloReaberturaMs(100);
    int aberturas = 0;
    v.setAbertura([&] {
        ++aberturas;
        return AbrePortaBalanca(&porta, p);
    });
    QSignalSpy volta(&v, &VigiaPorta::devolta);
    int recebidos = 0;
    connect(&porta, &QSerialPort::readyRead, this, [&] {
        recebidos += int(porta.readAll().size());
        v.pacoteRecebido();
    });
    v.inicia();
    enviaQuadros(50);
    QTRY_VERIFY_WITH_TIMEOUT(recebidos > 0, 5000);

    m_envio.stop();
    m_pty->unplug();
    QTRY_COMPARE_WITH_TIMEOUT(v.estado(), VigiaPorta::Estado::Ausente, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!porta.isOpen(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(aberturas >= 3, 5000); // tried, and tried again
    QCOMPARE(m_avisos, 0);                          // without a warning per attempt
    QCOMPARE(volta.size(), 0);

    QVERIFY(m_pty->plug());
    QTRY_COMPARE_WITH_TIMEOUT(v.estado(), VigiaPorta::Estado::Comunicando, 5000);
    QVERIFY(porta.isOpen());
    QCOMPARE(volta.size(), 1);
    recebidos = 0;
    enviaQuadros(50);
    QTRY_VERIFY_WITH_TIMEOUT(recebidos > 0, 5000);
    const int depois = aberturas;
    QTest::qWait(300);
    QCOMPARE(aberturas, depois); // back: no more attempts
    QCOMPARE(m_avisos, 0);

    const QString texto = log.texto();
    QVERIFY2(texto.contains(QStringLiteral("scale ") + m_nome + QStringLiteral(": went away")), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("scale ") + m_nome + QStringLiteral(": back after")), qPrintable(texto));
    QCOMPARE(texto.count(QStringLiteral("went away")), 1);
}

void tst_VigiaPorta::paradaNaoReabre_data()
{
    QTest::addColumn<bool>("naMudanca");
    QTest::newRow("stopped once it is away") << false;
    // Before the watch closed the dead port: the stop must not leave it open.
    QTest::newRow("stopped as it goes away") << true;
}

// The device's use ended while it was away: it is not opened again.
void tst_VigiaPorta::paradaNaoReabre()
{
    QFETCH(bool, naMudanca);
    QSerialPort porta;
    const TParametrizacaoPeriferico p = parametros();
    QVERIFY(AbrePortaBalanca(&porta, p));
    VigiaPorta v(&porta, QStringLiteral("scale"));
    v.setIntervaloReaberturaMs(100);
    int aberturas = 0;
    v.setAbertura([&] {
        ++aberturas;
        return AbrePortaBalanca(&porta, p);
    });
    if (naMudanca)
        connect(&v, &VigiaPorta::estadoMudou, this, [&v](VigiaPorta::Estado e) {
            if (e == VigiaPorta::Estado::Ausente)
                v.para();
        });
    v.inicia();
    m_pty->unplug();
    if (naMudanca) {
        QTRY_COMPARE_WITH_TIMEOUT(v.estado(), VigiaPorta::Estado::Parada, 5000);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(v.estado(), VigiaPorta::Estado::Ausente, 5000);
        v.para();
    }
    QCOMPARE(v.estado(), VigiaPorta::Estado::Parada);
    const int antes = aberturas;
    QVERIFY(m_pty->plug());
    QTest::qWait(400);
    QCOMPARE(aberturas, antes);
    QVERIFY(!porta.isOpen());
}

// A port that is not open when the use begins counts as away: opened as soon
// as the device is there.
void tst_VigiaPorta::ausenteAoIniciar()
{
    m_pty->unplug();
    QSerialPort porta;
    const TParametrizacaoPeriferico p = parametros();
    VigiaPorta v(&porta, QStringLiteral("scale"));
    v.setIntervaloReaberturaMs(100);
    v.setAbertura([&] { return AbrePortaBalanca(&porta, p); });
    QSignalSpy volta(&v, &VigiaPorta::devolta);
    v.inicia();
    QCOMPARE(v.estado(), VigiaPorta::Estado::Ausente);
    QTest::qWait(300);
    QCOMPARE(m_avisos, 0);
    QVERIFY(m_pty->plug());
    QTRY_COMPARE_WITH_TIMEOUT(v.estado(), VigiaPorta::Estado::Comunicando, 5000);
    QVERIFY(porta.isOpen());
    QCOMPARE(volta.size(), 1);
}

QTEST_GUILESS_MAIN(tst_VigiaPorta)
#include "tst_VigiaPorta.moc"
