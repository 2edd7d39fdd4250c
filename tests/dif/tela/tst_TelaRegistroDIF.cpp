// The DIF screen offscreen on a real host database, registering for real (the
// 300 ms pause on, labels printed to a file), driven by keys and clicks as an
// operator drives it: a badge typed in manual mode and then CONFIRMAR, F5 or
// start, and "Estornar" (Alt+E) pressed while a registration waits in its pause.
// The scale's frames reach the screen through its packet handler, as the
// serial port delivers them.
#include "TelaMostrada.h"
#include "GravadorMensagens.h"
#include "HostDbFixture.h"
#include "RegistroDIFFixture.h"
#include "TraceAmbiente.h"
#include "dif/DIFStatements.h"
#include "dif/PesagemDIFSession.h"
#include "framework/TDBGrid.h"
#include "framework/TDBLookupComboBox.h"
#include "dif/tela/TF_PesagemDIF.h"
#include "framework/MessageService.h"
#include "framework/TSpeedButton.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "SimuladorPty.h"
#include "VariavelAmbiente.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <memory>

using regdif::quadro;

using teste::encerraSimulador;
using teste::iniciaSimulador;

namespace {

const QString kAguardandoCracha = QStringLiteral("Aguardando Leitura Crachá.. ");

} // namespace

class tst_TelaRegistroDIF : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void crachaDigitadoEAcao_data();
    void crachaDigitadoEAcao();
    void estornoDuranteAPausa();
    void destinoEscolhido_data();
    void destinoEscolhido();
    void crachaDoLeitorDuranteRegistroNaTela();
    void escPerguntaAntesDePerder_data();
    void escPerguntaAntesDePerder();
    void iniciarAposDigitarEApagar();
    void iniciarComConfirmarNaTela();
    void gradeELinhaDeStatus();

private:
    std::unique_ptr<TF_PesagemDIF> mostra();
    // Types the badge into the field and leaves it (the lookup runs).
    void le(TF_PesagemDIF &t, const QString &cracha);
    // The scale: the hook emptied, then the stable gross weight.
    void pendura(TF_PesagemDIF &t, double bruto);
    // The station's settings on a plant database.
    void prepara(HostDbFixture &fx);
    // PESO1|CARCACA1|PESO_BANDA1_SAIDA|CLASSIFICADO_DIF of carcass id (the weighing record it links to).
    static QString bandaA(const HostDbFixture &fx, int idRegistro);

    QTemporaryDir m_tmp;
    std::unique_ptr<HostDbFixture> m_db;
    // The traceability service's simulator with its own plant database.
    std::unique_ptr<teste::TraceAmbiente> m_amb;
    QString m_etiquetas;
};

void tst_TelaRegistroDIF::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
    qputenv("ClientName", "ESTACAO-DEMO");
}

void tst_TelaRegistroDIF::init()
{
    m_db = std::make_unique<HostDbFixture>();
    prepara(*m_db);
    m_db->exec(
        QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET NOME = 'ECOTRACE-DESLIGADA' WHERE NOME = 'ECOTRACE'"));
    GravadorMensagens::limpa();
    MessageService::setResponder([](MessageService::Kind, const QString &, const QString &, MessageService::Buttons b) {
        return b == MessageService::Ok ? MessageService::ResultOk : MessageService::ResultYes;
    });
}

void tst_TelaRegistroDIF::prepara(HostDbFixture &fx)
{
    // No scale port (its frames are handed to the screen), a keyboard reader
    // (manual reading ticked), the generic frame: STX, status, six digits with
    // one decimal, ETX. Labels to a file; no traceability service.
    fx.exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET PORTA = '%1', TIPO_LEITOR = 'L', "
                           "CARACTER_ESTAB = 'S', POSICOES_ESTAB = 2, POSICOES_PESO = 3, TAMANHO_STRING = 6, "
                           "NUMERO_DECIMAIS = 1, INICIO_STRING = 2, FIM_STRING = 3, INTERVALO_PESO = 1, SLEEP = 0")
                .arg(m_tmp.filePath(QStringLiteral("sem-balanca"))));
    m_etiquetas = m_tmp.filePath(QStringLiteral("etiquetas-%1.zpl").arg(QTest::currentDataTag()).replace(' ', '-'));
    QFile::remove(m_etiquetas);
    // The label printer's port: a file named as one on purpose ("FILE:"), which
    // each label rewrites.
    QFile porta(m_etiquetas);
    porta.open(QIODevice::WriteOnly);
    porta.close();
    fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 1, "
                           "PORTA_IMPRESSAO_ETQ_ABATE = 'FILE:%1', ID_LAYOUT_ETQ_ABATE = 1, "
                           "MODO_CLASSIFICACAO_FINAL = 0, UTILIZA_CLASS_AUTO_CARCACA = 0")
                .arg(m_etiquetas));
}

void tst_TelaRegistroDIF::cleanup()
{
    TGeraEtiquetaTesteira::aguardaTermino(15000);
    MessageService::clearResponder();
    m_amb.reset();
    m_db.reset();
}

std::unique_ptr<TF_PesagemDIF> tst_TelaRegistroDIF::mostra()
{
    return mostraTela();
}

void tst_TelaRegistroDIF::le(TF_PesagemDIF &t, const QString &cracha)
{
    t.edtEtiqueta->setFocus();
    QTest::keyClicks(t.edtEtiqueta, cracha);
    QTest::keyClick(t.edtEtiqueta, Qt::Key_Tab);
}

void tst_TelaRegistroDIF::pendura(TF_PesagemDIF &t, double bruto)
{
    t.sessao().ComDataPacketBalancaPacket(quadro(0));
    t.sessao().ComDataPacketBalancaPacket(quadro(bruto));
}

QString tst_TelaRegistroDIF::bandaA(const HostDbFixture &fx, int idRegistro)
{
    return fx
        .scalar(QStringLiteral("SELECT COALESCE(CP.PESO1, -1) || '|' || COALESCE(CP.CARCACA1, -1) || '|' || "
                               "COALESCE(D.PESO_BANDA1_SAIDA, -1) || '|' || COALESCE(R.CLASSIFICADO_DIF, 0) FROM "
                               "OKTRA_PEC.REGISTRO_ABATE R LEFT JOIN OKTRA_PEC.CARCACA_PESAGEM CP ON "
                               "CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM LEFT JOIN OKTRA_PEC.REGISTRO_ABATE_DIF D "
                               "ON D.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE WHERE R.ID_REGISTRO_ABATE = %1")
                    .arg(idRegistro))
        .toString();
}

void tst_TelaRegistroDIF::crachaDigitadoEAcao_data()
{
    QTest::addColumn<QString>("acao");
    QTest::newRow("CONFIRMAR clicked") << QStringLiteral("confirmar");
    QTest::newRow("F5 pressed") << QStringLiteral("tecla F5");
    QTest::newRow("F5 clicked") << QStringLiteral("botao F5");
    QTest::newRow("start clicked") << QStringLiteral("iniciar");
}

// Half A of carcass 1007 weighed, the hook emptied; the badge of half A of
// carcass 1008 typed in the field (the buttons take no focus: the field's exit
// has not run), then the action. It acts on carcass 1008; carcass 1007 keeps
// its weight, its half number and its DIF row.
void tst_TelaRegistroDIF::crachaDigitadoEAcao()
{
    QFETCH(QString, acao);
    auto t = mostra();
    QVERIFY(t->ckbLeituraManual->isChecked());
    le(*t, QStringLiteral("0007.015.007A"));
    QCOMPARE(t->sessao().leituraPausada(), false);
    QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
    QVERIFY(t->sessao().iniciada());
    pendura(*t, 121.0);
    QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));
    const QString antes = bandaA(*m_db, 1007);
    QVERIFY2(antes.startsWith(QLatin1String("118.5|1|118.5|1")), qPrintable(antes));
    t->sessao().ComDataPacketBalancaPacket(quadro(0));

    const bool semPeso = acao != QLatin1String("iniciar");
    if (semPeso) {
        // The destination recorded without weighing, picked with the keys: the
        // CONFIRMAR panel shows and the weighing stops.
        db::Query &destinos = t->statements().Q_SiglaTipificacao;
        int linha = -1;
        for (int i = 0; i < destinos.recordCount() && linha < 0; ++i)
            if (db::variantToDouble(destinos.valueAt(
                    i, int(destinos.fieldNames().indexOf(QStringLiteral("PESAGEM_CARCACA_DIF"))))) == 1)
                linha = i;
        QVERIFY(linha >= 0);
        t->dbcDestino->setFocus();
        while (destinos.recNo() < linha)
            QTest::keyClick(t->dbcDestino, Qt::Key_Down);
        QTest::keyClick(t->dbcDestino, Qt::Key_F2); // to the badge field
        QVERIFY(t->pnlConfirmaSemPeso->isVisible());
        QVERIFY(!t->sessao().iniciada());
    } else {
        QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton); // stops
        QVERIFY(!t->sessao().iniciada());
    }
    t->edtEtiqueta->setFocus();
    QTest::keyClicks(t->edtEtiqueta, QStringLiteral("0008.015.008A"));

    if (acao == QLatin1String("confirmar"))
        QTest::mouseClick(t->btnConfirma, Qt::LeftButton);
    else if (acao == QLatin1String("tecla F5"))
        QTest::keyClick(t->edtEtiqueta, Qt::Key_F5);
    else if (acao == QLatin1String("botao F5"))
        QTest::mouseClick(t->btnF5, Qt::LeftButton);
    else {
        QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
        QVERIFY(t->sessao().iniciada());
        pendura(*t, 131.0);
    }
    QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));
    QVERIFY2(t->lblMensagem->text().trimmed().endsWith(kAguardandoCracha.trimmed()),
             qPrintable(t->lblMensagem->text()));
    QCOMPARE(bandaA(*m_db, 1007), antes);
    QCOMPARE(bandaA(*m_db, 1008), semPeso ? QStringLiteral("0|2|0|1") : QStringLiteral("128.5|2|128.5|1"));
}

// Half A of carcass 1007 registered, the hook emptied; half B read and hung,
// and Alt+E pressed while its registration waits in its pause, as at a plant
// with the traceability service (it answers the registration's send after a
// while). The reversal waits for the registration, then asks with half B at
// the top of the day grid, and reverts half B; half A stays, and no label
// carries a weight its half did not have.
void tst_TelaRegistroDIF::estornoDuranteAPausa()
{
    m_db.reset();
    teste::TraceAmbiente amb;
    HostDbFixture &fx = amb.fx;
    prepara(fx);
    fx.exec(QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET PROCEDENCIA_CLASSFINAL = '1'"));
    amb.sim->setFault(QStringLiteral("/Ecotrace/EnviaClassificacaoAbate"), TraceSimulator::Fault::delay(400, 4));
    auto t = mostra();
    le(*t, QStringLiteral("0007.015.007A"));
    QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
    pendura(*t, 121.0);
    QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));
    t->sessao().ComDataPacketBalancaPacket(quadro(0));
    // The day grid orders the weighings by their time to the second; at a
    // line a station's halves come seconds apart, never within one second.
    QTest::qWait(1100);
    le(*t, QStringLiteral("0007.015.007B"));
    QCOMPARE(t->sessao().bandaAceita(), QStringLiteral("B"));

    // What the question found at the top of the day grid.
    QString topoNaPergunta;
    bool perguntou = false;
    MessageService::setResponder(
        [&](MessageService::Kind, const QString &, const QString &texto, MessageService::Buttons b) {
            if (texto.startsWith(QLatin1String("Deseja estornar a ultima pesagem?\n"))) {
                perguntou = true;
                db::Query &g = t->statements().Q_GridPrincipal;
                g.first();
                topoNaPergunta = g.isEmpty() ? QString()
                                             : g.fieldByName(QStringLiteral("Rastreabilidade")).asString() +
                                                   g.fieldByName(QStringLiteral("BANDA")).asString();
            }
            return b == MessageService::Ok ? MessageService::ResultOk : MessageService::ResultYes;
        });
    // The keys are pressed while the registration sleeps in its pause: they
    // reach the screen at its first chance to handle events.
    bool durante = false;
    QTimer::singleShot(100, t.get(), [&] {
        durante = t->sessao().registrando();
        // Through the window, as the keyboard's keys come: the button's mnemonic.
        QTest::keyClick(t->windowHandle(), Qt::Key_E, Qt::AltModifier);
    });
    pendura(*t, 111.0);
    QVERIFY(durante);
    QTRY_VERIFY_WITH_TIMEOUT(perguntou, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(t->lblMensagem->text().trimmed().endsWith(QStringLiteral("Pesagem Estornada ..")), 10000);
    QVERIFY2(GravadorMensagens::registros().size() == 1, qPrintable(GravadorMensagens::registros().last().text));
    QCOMPARE(topoNaPergunta, QStringLiteral("7B"));

    // Half B reverted, half A kept.
    QCOMPARE(bandaA(fx, 1007), QStringLiteral("118.5|1|118.5|1"));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT CP.PESO2 || '|' || COALESCE(R.CLASSIFICADO_DIF_BANDA_B, 0) || '|' || "
                                      "COALESCE(D.PESO_BANDA2_SAIDA, -1) FROM OKTRA_PEC.REGISTRO_ABATE R JOIN "
                                      "OKTRA_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM "
                                      "JOIN OKTRA_PEC.REGISTRO_ABATE_DIF D ON D.ID_REGISTRO_ABATE = "
                                      "R.ID_REGISTRO_ABATE WHERE R.ID_REGISTRO_ABATE = 1007"))
                 .toString(),
             QStringLiteral("0|0|-1"));
    // No label with a weight its half did not have.
    QVERIFY(TGeraEtiquetaTesteira::aguardaTermino(15000));
    QFile f(m_etiquetas);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString etiquetas = QString::fromUtf8(f.readAll());
    QVERIFY2(!etiquetas.contains(QLatin1String(" 0.0 KG")), qPrintable(etiquetas));
    t->close();
}

void tst_TelaRegistroDIF::destinoEscolhido_data()
{
    QTest::addColumn<QString>("modo");
    QTest::newRow("arrow keys pass over it") << QStringLiteral("setas");
    QTest::newRow("wheel passes over it") << QStringLiteral("roda");
    QTest::newRow("picked from the open list with the mouse") << QStringLiteral("mouse");
    QTest::newRow("typed in the open list and Enter") << QStringLiteral("digitado");
}

// Badge 0007 half A accepted and the weighing running. A destination is
// applied once it is chosen (the list closed on it, or the selector left):
// passing over GRAXARIA (recorded without weighing) with the arrow keys or the
// wheel changes nothing of the weighing, and the half hung afterwards is
// weighed under the destination the selector was left on; GRAXARIA chosen
// stops the weighing, shows CONFIRMAR, a half hung registers nothing, and
// CONFIRMAR registers it at 0 kg.
void tst_TelaRegistroDIF::destinoEscolhido()
{
    QFETCH(QString, modo);
    auto t = mostra();
    le(*t, QStringLiteral("0007.015.007A"));
    QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
    QVERIFY(t->sessao().iniciada());
    t->sessao().ComDataPacketBalancaPacket(quadro(0));

    db::Query &destinos = t->statements().Q_SiglaTipificacao;
    const int cDescricao = int(destinos.fieldNames().indexOf(QStringLiteral("DESCRICAO")));
    int graxaria = -1;
    for (int i = 0; i < destinos.recordCount(); ++i)
        if (destinos.valueAt(i, cDescricao).toString() == QLatin1String("GRAXARIA"))
            graxaria = i;
    QVERIFY(graxaria > 0 && graxaria + 1 < destinos.recordCount());
    QCOMPARE(destinos.recNo(), 0);

    const bool passa = modo == QLatin1String("setas") || modo == QLatin1String("roda");
    t->dbcDestino->setFocus();
    if (modo == QLatin1String("setas")) {
        for (int i = 0; i <= graxaria; ++i)
            QTest::keyClick(t->dbcDestino, Qt::Key_Down);
    } else if (modo == QLatin1String("roda")) {
        for (int i = 0; i <= graxaria; ++i) {
            QWheelEvent roda(QPointF(5, 5), t->dbcDestino->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                             Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(t->dbcDestino, &roda);
        }
    } else {
        t->dbcDestino->showPopup();
        QAbstractItemView *lista = t->dbcDestino->view();
        QTRY_VERIFY(lista->isVisible());
        if (modo == QLatin1String("mouse")) {
            const QRect r = lista->visualRect(lista->model()->index(graxaria, t->dbcDestino->modelColumn()));
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, r.center());
        } else {
            QTest::keyClicks(lista, QStringLiteral("GRAX"));
            QTest::keyClick(lista, Qt::Key_Return);
        }
        QTRY_VERIFY(!lista->isVisible());
    }
    QCOMPARE(destinos.recNo(), passa ? graxaria + 1 : graxaria);
    if (passa) {
        // Still in the selector: nothing is applied yet.
        QVERIFY(t->sessao().iniciada());
        QTest::keyClick(t->dbcDestino, Qt::Key_F2); // leaves the selector
        QVERIFY(t->sessao().iniciada());
        QVERIFY(!t->pnlConfirmaSemPeso->isVisible());
        pendura(*t, 121.0);
        QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));
        QCOMPARE(bandaA(*m_db, 1007), QStringLiteral("118.5|1|118.5|1"));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT ID_TIPIFICACAO FROM OKTRA_PEC.REGISTRO_ABATE WHERE "
                                             "ID_REGISTRO_ABATE = 1007"))
                     .toInt(),
                 int(db::variantToDouble(destinos.valueAt(
                     graxaria + 1, int(destinos.fieldNames().indexOf(QStringLiteral("ID_TIPIFICACAO_GADO")))))));
        t->close();
        return;
    }
    QVERIFY(t->pnlConfirmaSemPeso->isVisible());
    QVERIFY(!t->sessao().iniciada());
    QCOMPARE(t->btnIniciarPesagem->text(), QStringLiteral("&Iniciar Pesagem"));
    // The selector left: applied once, nothing changes.
    QTest::keyClick(t->dbcDestino, Qt::Key_F2);
    QVERIFY(t->pnlConfirmaSemPeso->isVisible());
    QVERIFY(!t->sessao().iniciada());
    pendura(*t, 121.0);
    QCOMPARE(bandaA(*m_db, 1007), QStringLiteral("-1|-1|-1|0"));
    QTest::mouseClick(t->btnConfirma, Qt::LeftButton);
    QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));
    QCOMPARE(bandaA(*m_db, 1007), QStringLiteral("0|1|0|1"));
    t->close();
}

// A badge read during a registration, on the screen end to end: the badge comes from the reader
// simulator while the traceability simulator holds back its answer to the
// registration's send; the scale simulator hangs the half.
void tst_TelaRegistroDIF::crachaDoLeitorDuranteRegistroNaTela()
{
    m_db.reset();
    QTemporaryDir tmp;
    const VariavelAmbiente tmpdir("TMPDIR", tmp.path().toLocal8Bit());
    qputenv("ClientName", "ESTACAO-DEMO");
    m_amb = std::make_unique<teste::TraceAmbiente>();
    HostDbFixture &fx = m_amb->fx;
    fx.fixaDiaDoServidor();
    QProcess balanca, leitor;
    const QString portaBalanca =
        iniciaSimulador(balanca, QStringLiteral(SCALESIM_PATH), {QStringLiteral("--rate"), QStringLiteral("50")});
    QVERIFY2(portaBalanca.startsWith(QLatin1String("/dev/")), qPrintable(balanca.readAllStandardError()));
    const QString portaLeitor = iniciaSimulador(
        leitor, QStringLiteral(READERSIM_PATH),
        {QStringLiteral("--start"), QStringLiteral("\\x02"), QStringLiteral("--stop"), QStringLiteral("\\r")});
    QVERIFY2(portaLeitor.startsWith(QLatin1String("/dev/")), qPrintable(leitor.readAllStandardError()));
    fx.exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET PORTA = '%1', CARACTER_ESTAB = 'S', "
                           "POSICOES_ESTAB = 2, POSICOES_PESO = 3, TAMANHO_STRING = 6, NUMERO_DECIMAIS = 1, "
                           "INICIO_STRING = 2, FIM_STRING = 3, INTERVALO_PESO = 1, SLEEP = 0, "
                           "PORTA_LEITOR = '%2', TIPO_LEITOR = 'S'")
                .arg(portaBalanca, portaLeitor));
    fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 0, "
                           "MODO_CLASSIFICACAO_FINAL = 0, UTILIZA_CLASS_AUTO_CARCACA = 0"));
    fx.exec(QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET PROCEDENCIA_CLASSFINAL = '1'"));
    const QString envio = QStringLiteral("/Ecotrace/EnviaClassificacaoAbate");
    m_amb->sim->setFault(envio, TraceSimulator::Fault::delay(700, 1));

    // The second badge is sent the moment the service has the registration's request.
    bool enviado = false;
    connect(
        m_amb->sim.simulator(), &TraceSimulator::requestJournaled, &leitor,
        [&](int i) {
            if (!enviado && QString::fromLatin1(m_amb->sim->journal().value(i).path) == envio) {
                enviado = true;
                leitor.write("0021.015.021B\n");
            }
        },
        Qt::QueuedConnection);

    auto t = mostraTela();
    QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));

    leitor.write("0007.015.007A\n");
    QTRY_COMPARE_WITH_TIMEOUT(t->sessao().leituraPausada(), false, 5000);
    QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
    balanca.write("empty\nframes 5\nhang 123.4\nframes 40\n");

    QTRY_VERIFY_WITH_TIMEOUT(enviado, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(t->edtEtiqueta->text(), QStringLiteral("0021.015.021B"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(t->sessao().leituraPausada(), false, 5000);
    QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));
    QCOMPARE(
        fx.scalar(QStringLiteral("SELECT CP.PESO1 || '/' || D.PESO_BANDA1_SAIDA || '/' || R.CLASSIFICADO_DIF FROM "
                                 "OKTRA_PEC.REGISTRO_ABATE R JOIN OKTRA_PEC.CARCACA_PESAGEM CP ON "
                                 "CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM JOIN OKTRA_PEC.REGISTRO_ABATE_DIF "
                                 "D ON D.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE WHERE R.ID_REGISTRO_ABATE = 1007"))
            .toString(),
        QStringLiteral("120.9/120.9/1"));
    QCOMPARE(t->sessao().bandaAceita(), QStringLiteral("B"));
    QCOMPARE(t->statements().Q_RegistroAbate.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asFloat(), 1021.0);
    QCOMPARE(fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_DIF")), 1);
    QCOMPARE(fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1021 AND "
                                     "COALESCE(CLASSIFICADO_DIF_BANDA_B, 0) = 0")),
             1);
    QCOMPARE(m_amb->pedidos(envio).size(), 1);

    t->close();
    t.reset();
    encerraSimulador(balanca);
    encerraSimulador(leitor);
}

void tst_TelaRegistroDIF::escPerguntaAntesDePerder_data()
{
    QTest::addColumn<QString>("antes"); // "cracha": a half accepted; "ocorrencia": a code noted; "": nothing
    QTest::addColumn<bool>("pergunta");
    QTest::newRow("a half accepted") << QStringLiteral("cracha") << true;
    QTest::newRow("an occurrence noted") << QStringLiteral("ocorrencia") << true;
    QTest::newRow("nothing to lose") << QString() << false;
}

// Esc is "Sair": with a half accepted, or occurrences noted, it asks first; No
// keeps the screen and the half; Yes closes and drops them.
void tst_TelaRegistroDIF::escPerguntaAntesDePerder()
{
    QFETCH(QString, antes);
    QFETCH(bool, pergunta);
    auto t = mostra();
    if (antes == QLatin1String("cracha"))
        le(*t, QStringLiteral("0007.015.007A"));
    else if (antes == QLatin1String("ocorrencia"))
        QTest::mouseClick(t->btnAdicionarOcorrencia, Qt::LeftButton);
    QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));
    MessageService::Result resposta = MessageService::ResultNo;
    QStringList perguntas;
    MessageService::setResponder(
        [&](MessageService::Kind k, const QString &, const QString &texto, MessageService::Buttons) {
            if (k == MessageService::Confirmation)
                perguntas << texto;
            return resposta;
        });
    QTest::keyClick(t->edtEtiqueta, Qt::Key_Escape);
    if (!pergunta) {
        QVERIFY(perguntas.isEmpty());
        QTRY_VERIFY(!t->isVisible());
        return;
    }
    QCOMPARE(perguntas.size(), 1);
    QVERIFY2(perguntas.first().contains(QStringLiteral("Deseja sair?")), qPrintable(perguntas.first()));
    QVERIFY(t->isVisible());
    if (antes == QLatin1String("cracha"))
        QCOMPARE(t->sessao().bandaAceita(), QStringLiteral("A"));
    resposta = MessageService::ResultYes;
    QTest::keyClick(t->edtEtiqueta, Qt::Key_Escape);
    QCOMPARE(perguntas.size(), 2);
    QTRY_VERIFY(!t->isVisible());
    QVERIFY(!t->statements().emTransacao());
    // Closed again (the host ends): nothing left to ask about.
    t->close();
    QCOMPARE(perguntas.size(), 2);
}

// A text typed and erased: the first click on "Iniciar Pesagem" starts (and
// waits for a badge); CONFIRMAR and F5 with the field empty ask for the badge.
void tst_TelaRegistroDIF::iniciarAposDigitarEApagar()
{
    auto t = mostra();
    t->edtEtiqueta->setFocus();
    QTest::keyClicks(t->edtEtiqueta, QStringLiteral("1"));
    QTest::keyClick(t->edtEtiqueta, Qt::Key_Backspace);
    QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
    QVERIFY(t->sessao().iniciada());
    // (The station has no scale port: its warning leads the line.)
    QVERIFY2(t->lblMensagem->text().endsWith(kAguardandoCracha.trimmed()), qPrintable(t->lblMensagem->text()));
    // Waiting for a badge (disarmed: the missing scale counts as lost).
    QVERIFY(!estado_dif::temBanda(t->sessao().estado()));
    QVERIFY(t->sessao().leituraPausada());
    QVERIFY(GravadorMensagens::registros().isEmpty());
}

// The CONFIRMAR panel shown (GRAXARIA chosen for an accepted half): Alt+I and
// the start button start nothing, and a half hung registers nothing.
void tst_TelaRegistroDIF::iniciarComConfirmarNaTela()
{
    auto t = mostra();
    le(*t, QStringLiteral("0007.015.007A"));
    db::Query &destinos = t->statements().Q_SiglaTipificacao;
    QVERIFY(regdif::Estacao::seleciona(destinos, QStringLiteral("PESAGEM_CARCACA_DIF"), 1));
    t->sessao().destinoEscolhido();
    QVERIFY(t->pnlConfirmaSemPeso->isVisible());
    QTest::keyClick(t->windowHandle(), Qt::Key_I, Qt::AltModifier);
    QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
    QVERIFY(!t->sessao().iniciada());
    QVERIFY(t->pnlConfirmaSemPeso->isVisible());
    QVERIFY2(t->lblMensagem->text().contains(QStringLiteral("CONFIRMAR")), qPrintable(t->lblMensagem->text()));
    pendura(*t, 121.0);
    QCOMPARE(bandaA(*m_db, 1007), QStringLiteral("-1|-1|-1|0"));
}

// The status line asks for a badge from the start; the day grid keeps its
// columns' order after a registration reads its rows again.
void tst_TelaRegistroDIF::gradeELinhaDeStatus()
{
    auto t = mostra();
    QCOMPARE(t->lblMensagem->text(), kAguardandoCracha);
    const QStringList ordem{QStringLiteral("NUMERO_LOTE"), QStringLiteral("Rastreabilidade"), QStringLiteral("BANDA"),
                            QStringLiteral("Peso")};
    auto ordemVista = [&] {
        QStringList vista;
        for (const QString &c : ordem)
            vista << QString::number(t->grdPrincipal->horizontalHeader()->visualIndex(t->grdPrincipal->columnOf(c)));
        return vista.join(QLatin1Char(','));
    };
    QCOMPARE(ordemVista(), QStringLiteral("0,1,2,3"));
    le(*t, QStringLiteral("0007.015.007A"));
    QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
    pendura(*t, 121.0);
    QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));
    QCOMPARE(t->statements().Q_GridPrincipal.recordCount(), 1);
    QCOMPARE(ordemVista(), QStringLiteral("0,1,2,3"));
    // Waiting for the next badge, the net shows no weight.
    t->sessao().ComDataPacketBalancaPacket(quadro(121.0));
    QCOMPARE(t->Label22->text(), QStringLiteral("0000.0"));
    t->close();
}

QTEST_MAIN(tst_TelaRegistroDIF)
#include "tst_TelaRegistroDIF.moc"
