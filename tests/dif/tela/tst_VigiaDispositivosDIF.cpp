// The DIF screen offscreen on a real host database while its devices fail:
// the scale and badge-reader simulators on real pseudo-terminals go quiet, or
// have their cable pulled out and put back under the same name.
#include "TelaMostrada.h"
#include "HostDbFixture.h"
#include "dif/DIFStatements.h"
#include "dif/PesagemDIFSession.h"
#include "dif/tela/TF_PesagemDIF.h"
#include "dif/VigiaDispositivosDIF.h"
#include "TrechoLog.h"
#include "devices/LogEstacao.h"
#include "GravadorMensagens.h"
#include "framework/MessageService.h"
#include "framework/TSpeedButton.h"
#include "session/Idioma.h"
#include "SimuladorPty.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using teste::encerraSimulador;
using teste::iniciaSimulador;

namespace {

const QString kSemPeso = QStringLiteral("----.-");

} // namespace

class tst_VigiaDispositivosDIF : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void balancaSilenciosa_data();
    void balancaSilenciosa();
    void tomadaPuxadaNoMeioDaPesagem();
    void pesagemParadaNaoRecomeca();
    void leitorTiradoERecolocado();

private:
    // The scale simulator on a fixed name; the station weighs through it
    // (generic frame, stable on "S", one decimal, division 1) and reads
    // badges from the reader simulator when one is given.
    bool preparaBalanca(QProcess &balanca, const QString &nome);
    std::unique_ptr<TF_PesagemDIF> mostra();
    // Every weighing the database holds, as text.
    QString pesagens() const;
    // Whether the log has a line "<device><the test's folder, in capitals><rest>";
    // the folder is compared without regard to case, the rest as written.
    bool noLog(const QString &texto, const QString &dispositivo, const QString &resto) const;

    QTemporaryDir m_tmp;
    std::unique_ptr<HostDbFixture> m_db;
};

void tst_VigiaDispositivosDIF::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
    qputenv("ClientName", "ESTACAO-DEMO");
    // Quiet after 2 s: a loaded machine keeps a frame of a scale sending five a
    // second waiting for far less.
    qputenv("PESAGEMDIF_DEVICES_SCALE_QUIET_MS", "2000");
    qputenv("PESAGEMDIF_DEVICES_REOPEN_INTERVAL_MS", "200");
}

void tst_VigiaDispositivosDIF::init()
{
    m_db = std::make_unique<HostDbFixture>();
    m_db->fixaDiaDoServidor();
    // No traceability service and no label: the weighing's own rows only.
    m_db->exec(QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET NOME = 'ECOTRACE-DESLIGADA' WHERE NOME = "
                              "'ECOTRACE'"));
    m_db->exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 0, "
                              "MODO_CLASSIFICACAO_FINAL = 0, UTILIZA_CLASS_AUTO_CARCACA = 0"));
    m_db->exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET PORTA = '%1', TIPO_LEITOR = 'L'")
                   .arg(m_tmp.filePath(QStringLiteral("sem-balanca"))));
    GravadorMensagens::limpa();
    MessageService::setResponder([](MessageService::Kind, const QString &, const QString &, MessageService::Buttons) {
        return MessageService::ResultOk;
    });
}

void tst_VigiaDispositivosDIF::cleanup()
{
    MessageService::clearResponder();
    DefineIdioma(1);
    m_db.reset();
}

bool tst_VigiaDispositivosDIF::preparaBalanca(QProcess &balanca, const QString &nome)
{
    const QString dispositivo =
        iniciaSimulador(balanca, QStringLiteral(SCALESIM_PATH),
                        {QStringLiteral("--rate"), QStringLiteral("50"), QStringLiteral("--link"), nome});
    if (!dispositivo.startsWith(QLatin1String("/dev/"))) {
        qWarning("%s", balanca.readAllStandardError().constData());
        return false;
    }
    m_db->exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET PORTA = '%1', CARACTER_ESTAB = 'S', "
                              "POSICOES_ESTAB = 2, POSICOES_PESO = 3, TAMANHO_STRING = 6, NUMERO_DECIMAIS = 1, "
                              "INICIO_STRING = 2, FIM_STRING = 3, INTERVALO_PESO = 1, SLEEP = 0")
                   .arg(nome));
    return true;
}

std::unique_ptr<TF_PesagemDIF> tst_VigiaDispositivosDIF::mostra()
{
    return mostraTela();
}

bool tst_VigiaDispositivosDIF::noLog(const QString &texto, const QString &dispositivo, const QString &resto) const
{
    for (const QString &linha : texto.split(QLatin1Char('\n'))) {
        const qsizetype d = linha.indexOf(dispositivo);
        const qsizetype r = linha.indexOf(resto);
        if (d < 0 || r < 0 || r < d)
            continue;
        const QString pasta = linha.mid(d + dispositivo.size(), r - d - dispositivo.size());
        if (pasta.compare(m_tmp.path(), Qt::CaseInsensitive) == 0 && pasta == pasta.toUpper())
            return true;
    }
    return false;
}

QString tst_VigiaDispositivosDIF::pesagens() const
{
    return m_db
        ->scalar(QStringLiteral(
            "SELECT COUNT(*) || ':' || COALESCE(MIN(CP.PESO1), 0) || '/' || COALESCE(MIN(D.PESO_BANDA1_SAIDA), 0) FROM "
            "OKTRA_PEC.CARCACA_PESAGEM CP LEFT JOIN OKTRA_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = "
            "CP.ID_CARCACA_PESAGEM LEFT JOIN OKTRA_PEC.REGISTRO_ABATE_DIF D ON D.ID_REGISTRO_ABATE = "
            "R.ID_REGISTRO_ABATE"))
        .toString();
}

void tst_VigiaDispositivosDIF::balancaSilenciosa_data()
{
    QTest::addColumn<int>("idioma");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("português") << 1 << QStringLiteral("Balança sem comunicação");
    QTest::newRow("espanhol") << 2 << QStringLiteral("Báscula sin comunicación");
    QTest::newRow("inglês") << 3 << QStringLiteral("Scale not communicating");
}

// The scale stops sending while a half swings: within the set time the
// weights show no number and the status line says so; nothing registers
// meanwhile. It sends again: the weight shows, and the weighing goes on as
// before (the half, stable now, registers once).
void tst_VigiaDispositivosDIF::balancaSilenciosa()
{
    QFETCH(int, idioma);
    QFETCH(QString, aviso);
    QProcess balanca;
    QVERIFY(preparaBalanca(balanca, m_tmp.filePath(QStringLiteral("ttyBALANCA"))));
    DefineIdioma(idioma);
    auto t = mostra();
    QCOMPARE(t->vigia().balanca().silencioMs(), 2000);
    t->sessao().leituraLeitor(QStringLiteral("0007.015.007A"));
    QTRY_COMPARE_WITH_TIMEOUT(t->sessao().leituraPausada(), false, 5000);
    QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
    balanca.write("rate 5\nempty\nframes 5\nhang 123.4\nframes 20\n");
    // Swinging above the minimum: the scale falls silent.
    QTRY_COMPARE_WITH_TIMEOUT(t->Label22->palette().color(QPalette::WindowText), QColor(Qt::yellow), 10000);
    balanca.write("mute now\n");
    QTRY_COMPARE_WITH_TIMEOUT(t->lblMensagem->text(), aviso + QStringLiteral(" - Estabilizando Peso.."), 5000);
    QCOMPARE(t->Label22->text(), kSemPeso);
    QCOMPARE(t->lblPesoBruto->text(), kSemPeso);
    QCOMPARE(t->lblMensagem->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(t->ComPortBalanca->isOpen());
    QTest::qWait(500);
    QCOMPARE(pesagens(), QStringLiteral("0:0/0"));

    balanca.write("unmute now\n");
    QTRY_VERIFY_WITH_TIMEOUT(t->Label22->text() != kSemPeso, 5000);
    QVERIFY(!t->lblMensagem->text().contains(aviso));
    QTRY_COMPARE_WITH_TIMEOUT(pesagens(), QStringLiteral("1:120.9/120.9"), 10000);
    QTest::qWait(300);
    QCOMPARE(pesagens(), QStringLiteral("1:120.9/120.9"));
    QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));
    t->close();
    encerraSimulador(balanca);
}

// The scale's cable pulled out while a half swings, before it is stable, and
// put back: nothing registers while it is away, no message box, the accepted
// half's transaction stays open and nothing is half written; once back, the
// port is open again under the same name, the weighing runs disarmed, and a
// half hung after the hook was emptied registers exactly once.
void tst_VigiaDispositivosDIF::tomadaPuxadaNoMeioDaPesagem()
{
    const TrechoLog log;
    const QString nome = m_tmp.filePath(QStringLiteral("ttyBALANCA"));
    QProcess balanca;
    QVERIFY(preparaBalanca(balanca, nome));
    auto t = mostra();
    t->sessao().leituraLeitor(QStringLiteral("0007.015.007A"));
    QTRY_COMPARE_WITH_TIMEOUT(t->sessao().leituraPausada(), false, 5000);
    QVERIFY(t->statements().emTransacao());
    QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
    QVERIFY(t->ComPortBalanca->isOpen());
    balanca.write("rate 5\nempty\nframes 5\nhang 123.4\nframes 20\n");
    QTRY_COMPARE_WITH_TIMEOUT(t->Label22->palette().color(QPalette::WindowText), QColor(Qt::yellow), 10000);

    balanca.write("unplug now\n");
    QTRY_VERIFY_WITH_TIMEOUT(!t->ComPortBalanca->isOpen(), 5000);
    QCOMPARE(t->vigia().balanca().estado(), VigiaPorta::Estado::Ausente);
    QTRY_COMPARE_WITH_TIMEOUT(t->lblMensagem->text(), QStringLiteral("Balança sem comunicação - Estabilizando Peso.."),
                              5000);
    QCOMPARE(t->Label22->text(), kSemPeso);
    QTest::qWait(1500); // the held weight settles on the dead line; the station tries again meanwhile
    QCOMPARE(pesagens(), QStringLiteral("0:0/0"));
    // Nothing written, not even inside the half's open transaction.
    QCOMPARE(m_db->count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_DIF")), 0);
    QCOMPARE(m_db->count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1007 AND "
                                        "(COALESCE(CLASSIFICADO_DIF, 0) <> 0 OR ID_CARCACA_PESAGEM IS NOT NULL)")),
             0);
    QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));
    QVERIFY(t->sessao().iniciada());
    QVERIFY(t->statements().emTransacao());
    QVERIFY(!t->sessao().armada());

    // Back: the half still hangs, stable, and must not register on its own.
    balanca.write("plug now\n");
    QTRY_VERIFY_WITH_TIMEOUT(t->ComPortBalanca->isOpen(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(t->Label22->text(), QStringLiteral("0120.9"), 10000);
    QVERIFY(!t->lblMensagem->text().contains(QStringLiteral("sem comunicação")));
    QTest::qWait(600);
    QCOMPARE(pesagens(), QStringLiteral("0:0/0"));

    // The hook emptied and a half hung: one weighing, whole.
    balanca.write("rate 50\nremove\nframes 10\nhang 123.4\nframes 40\n");
    QTRY_COMPARE_WITH_TIMEOUT(pesagens(), QStringLiteral("1:120.9/120.9"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!t->statements().emTransacao(), 5000);
    QTest::qWait(500);
    QCOMPARE(pesagens(), QStringLiteral("1:120.9/120.9"));
    QCOMPARE(m_db->count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_DIF")), 1);
    QCOMPARE(m_db->count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1007 AND "
                                        "CLASSIFICADO_DIF = 1 AND ID_CARCACA_PESAGEM IS NOT NULL")),
             1);
    QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));

    // The station's parameters keep port names in capitals; the log names the port so.
    const QString texto = log.texto();
    QVERIFY2(noLog(texto, QStringLiteral("scale "), QStringLiteral("/TTYBALANCA: went away")), qPrintable(texto));
    QVERIFY2(noLog(texto, QStringLiteral("scale "), QStringLiteral("/TTYBALANCA: back after")), qPrintable(texto));
    t->close();
    encerraSimulador(balanca);
}

// The operator stops the weighing while the scale is away: putting the cable
// back opens nothing, and the weighing stays stopped.
void tst_VigiaDispositivosDIF::pesagemParadaNaoRecomeca()
{
    const TrechoLog log;
    QProcess balanca;
    QVERIFY(preparaBalanca(balanca, m_tmp.filePath(QStringLiteral("ttyBALANCA"))));
    auto t = mostra();
    QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
    QVERIFY(t->ComPortBalanca->isOpen());
    balanca.write("unplug now\n");
    QTRY_COMPARE_WITH_TIMEOUT(t->vigia().balanca().estado(), VigiaPorta::Estado::Ausente, 5000);
    QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
    QVERIFY(!t->sessao().iniciada());
    QCOMPARE(t->vigia().balanca().estado(), VigiaPorta::Estado::Parada);
    QCOMPARE(t->lblMensagem->text(), QString());
    balanca.write("plug now\n");
    QTest::qWait(800);
    QVERIFY(!t->ComPortBalanca->isOpen());
    QVERIFY(!t->sessao().iniciada());
    QVERIFY(!log.texto().contains(QStringLiteral("back after")));
    QVERIFY(GravadorMensagens::registros().isEmpty());
    // Started again by the operator: the scale is there and reads.
    QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
    QVERIFY(t->ComPortBalanca->isOpen());
    QCOMPARE(t->vigia().balanca().estado(), VigiaPorta::Estado::Comunicando);
    t->close();
    encerraSimulador(balanca);
}

// The reader's cable pulled out: the status line says so, no message box per
// attempt to open it again; put back: badges are read again.
void tst_VigiaDispositivosDIF::leitorTiradoERecolocado()
{
    const TrechoLog log;
    const QString nome = m_tmp.filePath(QStringLiteral("ttyLEITOR"));
    QProcess leitor;
    const QString dispositivo =
        iniciaSimulador(leitor, QStringLiteral(READERSIM_PATH),
                        {QStringLiteral("--start"), QStringLiteral("\\x02"), QStringLiteral("--stop"),
                         QStringLiteral("\\r"), QStringLiteral("--link"), nome});
    QVERIFY2(dispositivo.startsWith(QLatin1String("/dev/")), qPrintable(leitor.readAllStandardError()));
    m_db->exec(
        QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET PORTA_LEITOR = '%1', TIPO_LEITOR = 'S'").arg(nome));
    auto t = mostra();
    QVERIFY(t->ComPortLeitor->isOpen());
    leitor.write("0007.015.007A\n");
    QTRY_COMPARE_WITH_TIMEOUT(t->edtEtiqueta->text(), QStringLiteral("0007.015.007A"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(t->sessao().leituraPausada(), false, 5000);

    leitor.write("unplug\n");
    QTRY_VERIFY_WITH_TIMEOUT(!t->ComPortLeitor->isOpen(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(t->lblMensagem->text(), QStringLiteral("Leitor sem comunicação - Aguardando Pesagem .."),
                              5000);
    QTest::qWait(800); // several attempts to open it again
    QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));

    leitor.write("plug\n");
    QTRY_VERIFY_WITH_TIMEOUT(t->ComPortLeitor->isOpen(), 5000);
    QCOMPARE(t->lblMensagem->text(), QStringLiteral("Aguardando Pesagem .. "));
    leitor.write("0021.015.021B\n");
    QTRY_COMPARE_WITH_TIMEOUT(t->edtEtiqueta->text(), QStringLiteral("0021.015.021B"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(t->sessao().bandaAceita(), QStringLiteral("B"), 5000);
    QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));

    const QString texto = log.texto();
    QVERIFY2(noLog(texto, QStringLiteral("reader "), QStringLiteral("/TTYLEITOR: went away")), qPrintable(texto));
    QVERIFY2(noLog(texto, QStringLiteral("reader "), QStringLiteral("/TTYLEITOR: back after")), qPrintable(texto));
    t->close();
    leitor.kill();
    leitor.waitForFinished(2000);
}

QTEST_MAIN(tst_VigiaDispositivosDIF)
#include "tst_VigiaDispositivosDIF.moc"
