// The DIF screen offscreen on a real host database: driven by real keys and by
// the scale and badge-reader simulators on real pseudo-terminals.
#include "TelaMostrada.h"
#include "GravadorMensagens.h"
#include "dif/DIFStatements.h"
#include "HostDbFixture.h"
#include "dif/PesagemDIFSession.h"
#include "framework/TDBLookupComboBox.h"
#include "dif/tela/TF_PesagemDIF.h"
#include "dif/tela/TF_PesagemDIFConfiguracao.h"
#include "framework/TRadioGroup.h"
#include "base/AvisoOperador.h"
#include "devices/PortasSeriais.h"
#include "framework/MessageService.h"
#include "framework/TMenuItem.h"
#include "framework/TSpeedButton.h"
#include "SimuladorPty.h"
#include "session/Idioma.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSerialPort>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using teste::encerraSimulador;
using teste::iniciaSimulador;

// Each test gets a host database of its own: init() builds it, the test writes the parameters it
// needs, and only then does mostra() open the screen on them, so an UPDATE has to come before
// mostra(). Two recorders carry the results: m_registros takes the weights the session hands over
// for registration, and GravadorMensagens the message boxes. Qt Test runs init() and cleanup()
// around every test function and every data row, cleanup() also after a failed check.
class tst_TF_PesagemDIF : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controlesEBarra();
    void sonsDeErroEOkDiferem();
    void barraPorTags();
    // Qt Test pairs this with the function of the same name without "_data", which then runs once
    // per row.
    void legendaIniciarNoIdioma_data();
    void legendaIniciarNoIdioma();
    void teclas();
    void teclasDeRegistroNaoFazemNada();
    void destinoSemPesagemPeloTeclado();
    void leitorEBalancaSimulados();
    void portasAusentes();
    void semEnderecoFechaAoExibir();
    void configuracao();

private:
    std::unique_ptr<TF_PesagemDIF> mostra();

    // Lives as long as the test object, so paths made from it stay valid across all tests; the
    // directory is removed with the object.
    QTemporaryDir m_tmp;
    std::unique_ptr<HostDbFixture> m_db;
    // Weights in the order the session handed them over. The hook only notes them and registers
    // nothing, so a half stays accepted after its hand-over.
    QList<double> m_registros;
};

void tst_TF_PesagemDIF::initTestCase()
{
    // A failure here makes Qt Test skip the whole run, so no test works with an invalid directory.
    QVERIFY(m_tmp.isValid());
    // On Unix Qt takes its temporary path from TMPDIR, so temporary files made through it from
    // here on land in m_tmp and go away with it.
    qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
    qputenv("ClientName", "ESTACAO-DEMO");
}

void tst_TF_PesagemDIF::init()
{
    // cleanup() has already dropped the previous database. Without that, this assignment would
    // build the new one while the old one still existed.
    m_db = std::make_unique<HostDbFixture>();
    m_db->fixaDiaDoServidor();
    // No serial devices unless a test gives them.
    m_db->exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET PORTA = '%1', TIPO_LEITOR = 'L'")
                   .arg(m_tmp.filePath(QStringLiteral("sem-balanca"))));
    // The same test object serves every test, so weights left by the previous one would upset the
    // size checks.
    m_registros.clear();
    GravadorMensagens::limpa();
    // Answers each box at once with OK, so no test waits for a click. A test that needs a Yes
    // installs its own responder, as leitorEBalancaSimulados() does.
    MessageService::setResponder([](MessageService::Kind, const QString &, const QString &, MessageService::Buttons) {
        return MessageService::ResultOk;
    });
}

void tst_TF_PesagemDIF::cleanup()
{
    // A responder may hold references to a test's local variables, which are gone by now, so it
    // must not outlive the test.
    MessageService::clearResponder();
    // The screen was a local of the test function and is already destroyed, so nothing on it still
    // uses the database.
    m_db.reset();
}

std::unique_ptr<TF_PesagemDIF> tst_TF_PesagemDIF::mostra()
{
    // The hook goes in before the screen shows, so no hand-over can slip past it. It captures the
    // test object, which outlives every screen made here.
    return mostraTela(
        [this](TF_PesagemDIF &t) { t.sessao().setRegistroPesagem([this](double peso) { m_registros << peso; }); });
}

// Without the sound files ("c:\\work\\erro.wav" is no file here) the error and
// the OK still sound, and not alike: two players, two different sounds.
void tst_TF_PesagemDIF::sonsDeErroEOkDiferem()
{
    auto t = mostra();
    t->TocaSomErro();
    t->TocaSomOK();
    const QUrl erro = t->PlayerErro->source();
    const QUrl ok = t->PlayerOK->source();
    // A plain WAV header takes 44 bytes, so a larger file also holds sound data and is not just an
    // empty shell.
    QVERIFY2(erro.isLocalFile() && QFileInfo(erro.toLocalFile()).size() > 44, qPrintable(erro.toString()));
    QVERIFY2(ok.isLocalFile() && QFileInfo(ok.toLocalFile()).size() > 44, qPrintable(ok.toString()));
    QFile a(erro.toLocalFile()), b(ok.toLocalFile());
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray dadosErro = a.readAll(), dadosOk = b.readAll();
    QVERIFY(dadosErro.startsWith("RIFF") && dadosOk.startsWith("RIFF"));
    QVERIFY(dadosErro != dadosOk);
    // The same sound each time.
    t->TocaSomErro();
    // Playing again must keep the same source; a file generated anew under another name at each
    // call would fail here.
    QCOMPARE(t->PlayerErro->source(), erro);
}

void tst_TF_PesagemDIF::controlesEBarra()
{
    auto t = mostra();
    QCOMPARE(t->objectName(), QStringLiteral("F_PesagemDIF"));
    struct Controle {
        const char *nome;
        const char *texto;
    };
    const Controle controles[] = {
        {"btnIniciarPesagem", "&Iniciar Pesagem"},
        {"btnEstornar", "&Estornar"},
        {"SpeedButton3", "&Configurar Balança"},
        {"SpeedButton1", "&Configurar &Leitor"},
        {"lblEtiqueta", "Etiqueta Crachá"},
        {"ckbLeituraManual", "F2 - Manual "},
        {"btnF6", "F6"},
        {"btnF7", "F7"},
        {"btnF8", "F8"},
        {"btnF4", "F4"},
        {"btnF9", "F9"},
        {"lblBanda", "Banda"},
        {"lblOcorrencia", "Ocorrência"},
        {"btnAdicionarOcorrencia", "+"},
        {"btnF12", "F12"},
        {"btnAltF12", "ALT+F12"},
        {"lblPesoBruto", "0.0"},
        {"lblTara", "0.0"},
        {"Label22", "0.0"},
        {"btnF5", "F5"},
        {"btnConfirma", "CONFIRMAR"},
    };
    // The text is read through the Qt property, so one loop serves labels, buttons and check boxes
    // alike. The name is the failure message, which tells which row of the table broke.
    for (const Controle &c : controles) {
        QObject *o = t->findChild<QObject *>(QString::fromLatin1(c.nome));
        QVERIFY2(o, c.nome);
        QCOMPARE(o->property("text").toString(), QString::fromUtf8(c.texto));
    }
    // These are checked for presence only: the lookup is by object name at any depth below the
    // screen, so moving one to another panel does not break the test, but renaming it does.
    for (const char *nome :
         {"edtEtiqueta",  "dbcDestino",    "dbcTipificacao",     "dbcQualidade",  "dbcMotivoDIF",  "dbcEndereco",
          "cmbBanda",     "cmbOcorrencia", "cxGridDBOcorrencia", "txtLote",       "txtPecuarista", "txtSequenciaAbate",
          "txtBanda",     "txtEspecie",    "pnlPesagem",         "pnlMensagem",   "lblMensagem",   "pnlConfirmaSemPeso",
          "grdPrincipal", "pnlIniciar",    "ComPortBalanca",     "ComPortLeitor", "PlayerErro",    "PlayerOK"})
        QVERIFY2(t->findChild<QObject *>(QString::fromLatin1(nome)), nome);
    // Shown, the screen waits for the first badge and says so.
    QCOMPARE(t->lblMensagem->text(), QStringLiteral("Aguardando Leitura Crachá.. "));
    QCOMPARE(t->cmbBanda->currentText(), QStringLiteral("A"));
    QVERIFY(!t->pnlConfirmaSemPeso->isVisible());
    QVERIFY(t->pnlPesagem->isVisible());
    QVERIFY(!t->B_Novo->isVisible());
    QVERIFY(!t->B_Grava->isVisible());
    QVERIFY(!t->SpeedButton3->isVisible());
    QVERIFY(!t->SpeedButton1->isVisible());
    // The panel colour follows the weighing state: green while stopped, red while running.
    QCOMPARE(t->pnlIniciar->palette().color(QPalette::Window), QColor(Qt::green));
    // Lists selected on their first rows; the quality chosen by the operator.
    QCOMPARE(t->dbcDestino->currentIndex(), 0);
    QCOMPARE(t->dbcTipificacao->currentIndex(), 0);
    QCOMPARE(t->dbcQualidade->currentIndex(), 0);
    QVERIFY(t->dbcQualidade->isEnabled());
    QCOMPARE(t->dbcMotivoDIF->currentIndex(), 0);
    QCOMPARE(t->dbcEndereco->currentIndex(), 0);
    QVERIFY(t->dbcEndereco->count() > 0);
    QCOMPARE(t->cmbOcorrencia->currentIndex(), 0);
    QCOMPARE(t->sessao().movimentacao(), QStringLiteral("S"));
    // The configuration window on its own starts at "Não" (see configuracao()), so "Sim" here
    // shows that opening the screen changed it.
    QCOMPARE(t->F_PesagemDIFConfiguracao->rgPesagemAutomatica->itemText(), QStringLiteral("Sim"));

    // Start and stop by the button: caption and panel colour follow.
    QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
    QCOMPARE(t->btnIniciarPesagem->text(), QStringLiteral("&Parar Pesagem"));
    QCOMPARE(t->pnlIniciar->palette().color(QPalette::Window), QColor(Qt::red));
    QVERIFY(t->sessao().iniciada());
    QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
    QCOMPARE(t->btnIniciarPesagem->text(), QStringLiteral("&Iniciar Pesagem"));
    QCOMPARE(t->pnlIniciar->palette().color(QPalette::Window), QColor(Qt::green));
    QVERIFY(GravadorMensagens::registros().isEmpty()); // a missing scale port says nothing
}

void tst_TF_PesagemDIF::barraPorTags()
{
    auto t = mostra();
    // The toolbar's visible controls left to right by their tags: start/stop,
    // reversal, separator, close.
    const QList<QWidget *> ordem{t->pnlIniciar, t->btnEstornar, t->separadorSair, t->B_Sair};
    QVERIFY(t->separadorSair);
    // Comparing neighbours is enough to prove the whole order. The comparison is strict, so two
    // controls at the same x, as in a toolbar not yet laid out, also fail.
    for (int i = 1; i < ordem.size(); ++i)
        QVERIFY2(ordem[i - 1]->x() < ordem[i]->x(),
                 qPrintable(ordem[i - 1]->objectName() + QStringLiteral(" before ") + ordem[i]->objectName()));
}

void tst_TF_PesagemDIF::legendaIniciarNoIdioma_data()
{
    // Column names and types must match the QFETCH lines of the test exactly, or the fetch aborts
    // it.
    QTest::addColumn<int>("idioma");
    QTest::addColumn<QString>("parada");
    QTest::addColumn<QString>("iniciada");
    QTest::newRow("português") << 1 << "&Iniciar Pesagem"
                               << "&Parar Pesagem";
    QTest::newRow("espanhol") << 2 << "&Iniciar Pesaje"
                              << "&Parar Pesaje";
    QTest::newRow("inglês") << 3 << "&Start Weighing"
                            << "&Stop Weighing";
}

// The start/stop button speaks the session's language from the moment the
// screen opens, not only after its first click.
void tst_TF_PesagemDIF::legendaIniciarNoIdioma()
{
    QFETCH(int, idioma);
    QFETCH(QString, parada);
    QFETCH(QString, iniciada);
    // Set before the screen is built, since the caption under test is the one it opens with.
    DefineIdioma(idioma);
    auto t = mostra();
    // The caption is already on the button. Going back to Portuguese before the comparison matters
    // because a failed QCOMPARE returns at once and would leave the language changed for later
    // tests.
    DefineIdioma(1);
    QCOMPARE(t->btnIniciarPesagem->text(), parada);
    // The clicks write new captions, so the row's language has to be in force again while they
    // run.
    DefineIdioma(idioma);
    t->btnIniciarPesagem->click();
    QCOMPARE(t->btnIniciarPesagem->text(), iniciada);
    t->btnIniciarPesagem->click();
    QCOMPARE(t->btnIniciarPesagem->text(), parada);
    DefineIdioma(1);
}

void tst_TF_PesagemDIF::teclas()
{
    auto t = mostra();
    // The keys below go to whatever widget has the focus, and there is none until the window is
    // active and the badge field has taken it.
    QTRY_VERIFY_WITH_TIMEOUT(t->edtEtiqueta->hasFocus(), 2000);
    // The order matters: each key is sent to the field the previous one reached, so the keys are
    // shown to work from inside other fields too. F2 comes last and brings the focus back to the
    // badge.
    const QList<QPair<Qt::Key, QWidget *>> mapa{{Qt::Key_F6, t->dbcDestino},   {Qt::Key_F7, t->dbcTipificacao},
                                                {Qt::Key_F8, t->dbcQualidade}, {Qt::Key_F4, t->dbcMotivoDIF},
                                                {Qt::Key_F9, t->dbcEndereco},  {Qt::Key_F2, t->edtEtiqueta}};
    for (const auto &[tecla, alvo] : mapa) {
        QTest::keyClick(QApplication::focusWidget(), tecla);
        QVERIFY2(alvo->hasFocus(), qPrintable(alvo->objectName()));
    }
    // A badge typed and Enter: the field hands over, in capitals, and the
    // lookup runs as the field loses the focus.
    t->edtEtiqueta->setFocus();
    QTest::keyClicks(t->edtEtiqueta, QStringLiteral("0003.015.003b"));
    QCOMPARE(t->edtEtiqueta->text(), QStringLiteral("0003.015.003B"));
    QTest::keyClick(t->edtEtiqueta, Qt::Key_Return);
    QVERIFY(!t->edtEtiqueta->hasFocus());
    // value(0) gives an empty record when the list is empty, where at(0) would assert, so the
    // failure text can be built in either case.
    QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));
    // The half comes from the badge's last letter: typed "b", raised to "B", accepted by the
    // session and then locked in the combo box. No wait is needed, as the lookup ran while the
    // focus moved.
    QCOMPARE(t->sessao().bandaAceita(), QStringLiteral("B"));
    QCOMPARE(t->cmbBanda->currentText(), QStringLiteral("B"));
    QVERIFY(!t->cmbBanda->isEnabled());
    QCOMPARE(t->txtLote->text(), QStringLiteral("15"));
    QCOMPARE(t->lblTara->text(), QStringLiteral("2.5"));
    QCOMPARE(t->lblMensagem->text(), QStringLiteral("Aguardando Pesagem .. "));
    QCOMPARE(t->lblMensagem->palette().color(QPalette::WindowText), QColor(Qt::yellow));

    // F5 with the confirm panel hidden: nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    QVERIFY(m_registros.isEmpty());
}

void tst_TF_PesagemDIF::teclasDeRegistroNaoFazemNada()
{
    auto t = mostra();
    // Taken as a baseline, so the test does not depend on how many rows the demo plant starts
    // with.
    const int antes = m_db->count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_DIF"));
    t->edtEtiqueta->setFocus();
    QTest::keyClick(t->edtEtiqueta, Qt::Key_Insert);
    QTest::keyClick(t->edtEtiqueta, Qt::Key_S, Qt::ControlModifier);
    // Lets the event loop run, so an action that a key had only queued would have taken effect
    // before the checks.
    QTest::qWait(50);
    QVERIFY(t->isVisible());
    QVERIFY(GravadorMensagens::registros().isEmpty());
    QCOMPARE(m_db->count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_DIF")), antes);
    QVERIFY(!t->Novo1->isEnabled());
    QVERIFY(!t->Grava1->isEnabled());
}

void tst_TF_PesagemDIF::destinoSemPesagemPeloTeclado()
{
    auto t = mostra();
    // A half accepted: CONFIRMAR has one to register.
    t->edtEtiqueta->setFocus();
    QTest::keyClicks(t->edtEtiqueta, QStringLiteral("0007.015.007A"));
    // Tab takes the focus away, and losing the focus is what starts the lookup.
    QTest::keyClick(t->edtEtiqueta, Qt::Key_Tab);
    QCOMPARE(t->sessao().bandaAceita(), QStringLiteral("A"));
    QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
    QVERIFY(t->sessao().iniciada());
    // The destination recorded without weighing, picked in the selector.
    int linha = -1;
    db::Query &destinos = t->statements().Q_SiglaTipificacao;
    for (int i = 0; i < destinos.recordCount(); ++i) {
        destinos.moveTo(i);
        if (destinos.fieldByName(QStringLiteral("PESAGEM_CARCACA_DIF")).asFloat() != 0)
            linha = i;
    }
    QVERIFY(linha >= 0);
    // The search left the list on its last row. The selector shares this list, so the current row
    // goes back to the first before the keys move it.
    destinos.first();
    QCOMPARE(t->dbcDestino->currentIndex(), 0);
    t->dbcDestino->setFocus();
    // One Down per row from index 0: a destination in row 3 takes three presses. The selector
    // moves the list's current row along, which the recNo() check confirms, counting from 0.
    for (int i = 0; i < linha; ++i)
        QTest::keyClick(t->dbcDestino, Qt::Key_Down);
    QCOMPARE(destinos.recNo(), linha);
    QTest::keyClick(t->dbcDestino, Qt::Key_F2); // leaves the selector
    // The change takes effect on leaving the selector: the confirm panel replaces the weighing
    // panel, and the weighing that was running is stopped.
    QVERIFY(t->pnlConfirmaSemPeso->isVisible());
    QVERIFY(!t->pnlPesagem->isVisible());
    QVERIFY(!t->sessao().iniciada());
    QCOMPARE(t->btnIniciarPesagem->text(), QStringLiteral("&Iniciar Pesagem"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    // Without weighing, the weight handed over is 0. The button then does the same as the key, and
    // can do so because the hook registered nothing and the half is still accepted.
    QCOMPARE(m_registros, QList<double>{0.0});
    QTest::mouseClick(t->btnF5, Qt::LeftButton);
    QCOMPARE(m_registros.size(), 2);
}

void tst_TF_PesagemDIF::leitorEBalancaSimulados()
{
    // Declared before the screen, so they are destroyed after it. If a check fails midway, the
    // QProcess destructor kills the simulator.
    QProcess balanca, leitor;
    const QString journal = m_tmp.filePath(QStringLiteral("balanca.journal"));
    const QString portaBalanca =
        iniciaSimulador(balanca, QStringLiteral(SCALESIM_PATH),
                        {QStringLiteral("--rate"), QStringLiteral("50"), QStringLiteral("--journal"), journal});
    QVERIFY2(portaBalanca.startsWith(QLatin1String("/dev/")), qPrintable(balanca.readAllStandardError()));
    const QString portaLeitor = iniciaSimulador(
        leitor, QStringLiteral(READERSIM_PATH),
        {QStringLiteral("--start"), QStringLiteral("\\x02"), QStringLiteral("--stop"), QStringLiteral("\\r")});
    QVERIFY2(portaLeitor.startsWith(QLatin1String("/dev/")), qPrintable(leitor.readAllStandardError()));

    // The station: generic routine, frame STX status weight(6, 1 decimal) ETX,
    // stable when the status is "S"; division 5 (0.5 kg); serial reader.
    m_db->exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET PORTA = '%1', CARACTER_ESTAB = 'S', "
                              "POSICOES_ESTAB = 2, POSICOES_PESO = 3, TAMANHO_STRING = 6, NUMERO_DECIMAIS = 1, "
                              "INICIO_STRING = 2, FIM_STRING = 3, INTERVALO_PESO = 5, SLEEP = 0, "
                              "PORTA_LEITOR = '%2', TIPO_LEITOR = 'S'")
                   .arg(portaBalanca, portaLeitor));
    // With type "K" the factor is taken off in kilograms: this is the 2 kg that turns 123.4 into
    // 121.4 below.
    m_db->exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETRO_PESAGEM SET TIPO_FATOR = 'K', FATOR = 2"));

    auto t = mostra();
    QCOMPARE(t->sessao().parametroPerifericoAtual().TipoRotinaBalanca, QStringLiteral("G"));
    QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));
    QVERIFY(t->ComPortLeitor->isOpen());
    QVERIFY(!t->ckbLeituraManual->isChecked());
    // With a serial reader and manual mode off the field cannot be typed in, so the text that
    // appears next can only have come through the port.
    QVERIFY(t->edtEtiqueta->isReadOnly());

    // A badge from the reader: looked up and accepted.
    leitor.write("0007.015.007A\n");
    QTRY_COMPARE_WITH_TIMEOUT(t->edtEtiqueta->text(), QStringLiteral("0007.015.007A"), 5000);
    // The text shows up first; the result of the lookup is checked only once the session no longer
    // keeps the reading paused.
    QTRY_COMPARE_WITH_TIMEOUT(t->sessao().leituraPausada(), false, 5000);
    QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));
    QCOMPARE(t->sessao().bandaAceita(), QStringLiteral("A"));
    QCOMPARE(t->txtSequenciaAbate->text(), QStringLiteral("7"));
    QCOMPARE(t->sessao().fatorDesconto(), 2);

    QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
    QVERIFY(t->ComPortBalanca->isOpen());

    // 123.4 kg: less 2 kg is 121.4, to the 0.5 kg division (121.4 is not a
    // multiple of 0.5: whole kilograms) 121, less the tare 2.5: 118.5.
    balanca.write("empty\nframes 5\nhang 123.4\nframes 40\n");
    QTRY_COMPARE_WITH_TIMEOUT(m_registros.size(), 1, 10000);
    QCOMPARE(m_registros.at(0), 118.5);
    QCOMPARE(t->Label22->text(), QStringLiteral("0118.5"));
    // The gross on the screen is the weight after the discount and the rounding, 121.0, not the
    // 123.4 on the hook. The net is this less the tare, which is now shown with a minus sign.
    QCOMPARE(t->lblPesoBruto->text(), QStringLiteral("0121.0"));
    QCOMPARE(t->lblTara->text(), QStringLiteral("-2.5"));
    QTest::qWait(600); // the half keeps hanging, stable: no second hand-over
    QCOMPARE(m_registros.size(), 1);
    QCOMPARE(t->Label22->palette().color(QPalette::WindowText), QColor(Qt::green));

    // The hook is emptied: armed again; the next half registers once more.
    balanca.write("remove\nframes 10\n");
    QTRY_COMPARE_WITH_TIMEOUT(t->Label22->palette().color(QPalette::WindowText), QColor(Qt::red), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(t->sessao().armada(), 5000);
    QCOMPARE(t->lblMensagem->text(), QStringLiteral("Aguardando Pesagem.."));
    // No new click on start: the weighing stays on between halves, and only the emptied hook was
    // needed.
    balanca.write("hang 88.8\nframes 40\n");
    QTRY_COMPARE_WITH_TIMEOUT(m_registros.size(), 2, 10000);
    QCOMPARE(m_registros.at(1), 84.5); // 88.8 less 2 is 86.8 -> 87, less the tare
    QTest::qWait(300);
    QCOMPARE(m_registros.size(), 2);
    QVERIFY(GravadorMensagens::registros().isEmpty());

    // Closed with the half still accepted (the hand-overs registered nothing):
    // asked, and answered yes.
    QStringList perguntas;
    // Replaces the responder from init(), whose OK would not be a Yes to the closing question.
    // Only confirmations are noted, so other boxes do not affect the count.
    MessageService::setResponder(
        [&](MessageService::Kind k, const QString &, const QString &texto, MessageService::Buttons) {
            if (k == MessageService::Confirmation)
                perguntas << texto;
            return MessageService::ResultYes;
        });
    t->close();
    QCOMPARE(perguntas.size(), 1);
    QVERIFY(!t->ComPortBalanca->isOpen());
    QVERIFY(!t->ComPortLeitor->isOpen());
    // Ended only after the screen has closed both ports, so neither port loses its other end while
    // open.
    encerraSimulador(balanca);
    encerraSimulador(leitor);
}

void tst_TF_PesagemDIF::portasAusentes()
{
    const QString semBalanca = m_tmp.filePath(QStringLiteral("balanca-inexistente"));
    const QString semLeitor = m_tmp.filePath(QStringLiteral("leitor-inexistente"));
    // Type "S" makes the screen try the reader's port on opening, which the default "L" set in
    // init() avoids.
    m_db->exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET PORTA = '%1', PORTA_LEITOR = '%2', "
                              "TIPO_LEITOR = 'S'")
                   .arg(semBalanca, semLeitor));
    auto t = mostra();
    // The reader's warning reaches the operator as one warning box.
    QCOMPARE(GravadorMensagens::registros().size(), 1);
    for (const MessageService::Record &r : GravadorMensagens::registros()) {
        QCOMPARE(r.kind, MessageService::Warning);
        QCOMPARE(r.caption, QStringLiteral(".:: Advertência ::."));
        // The station's parameters keep port names in capitals.
        QCOMPARE(r.text, MensagemLeitorIndisponivel(semLeitor.toUpper()));
    }
    // Emptied so that the next check sees only what the click on start brings.
    GravadorMensagens::limpa();
    // The missing scale port: skipped without a message.
    QTest::mouseClick(t->btnIniciarPesagem, Qt::LeftButton);
    // The weighing counts as started although the port could not be opened; the two states are
    // independent.
    QVERIFY(t->sessao().iniciada());
    QVERIFY(!t->ComPortBalanca->isOpen());
    QVERIFY(GravadorMensagens::registros().isEmpty());

    // Closed, the screen takes its hook away: warnings go to the log again.
    t->close();
    MostraAvisoPeriferico(kTituloAdvertencia, QStringLiteral("depois de fechar"));
    QVERIFY(GravadorMensagens::registros().isEmpty());
}

void tst_TF_PesagemDIF::semEnderecoFechaAoExibir()
{
    m_db->exec(QStringLiteral("UPDATE OKTRA_MAT.ENDERECO_ALMOXARIFADO SET ATIVO = 0"));
    // Built directly and not through mostra(), which waits for an active window, while this screen
    // closes itself once shown. The error is already recorded by the constructor, before show().
    auto t = std::make_unique<TF_PesagemDIF>();
    QCOMPARE(GravadorMensagens::registros().size(), 1);
    QCOMPARE(GravadorMensagens::registros().at(0).kind, MessageService::Error);
    QCOMPARE(GravadorMensagens::registros().at(0).text, PesagemDIFSession::mensagemSemEndereco());
    QVERIFY(GravadorMensagens::registros().at(0).text.contains(QStringLiteral("\"Carcaça Sequestro\"")));
    t->show();
    // The wait runs the event loop, so the test passes whether the screen closes within show() or
    // shortly after it.
    QTRY_VERIFY_WITH_TIMEOUT(!t->isVisible(), 3000);
}

void tst_TF_PesagemDIF::configuracao()
{
    // Built alone, with no screen or session behind it, so the values below are the window's own
    // defaults.
    TF_PesagemDIFConfiguracao c;
    QCOMPARE(c.windowTitle(), QStringLiteral("Configurações"));
    QCOMPARE(c.rgPesagemAutomatica->itemText(), QStringLiteral("Não"));
    QCOMPARE(c.rgPesagem->itemText(), QStringLiteral("Saída"));
    QVERIFY(c.rxTara->text().isEmpty());
    QCOMPARE(c.Label1->text(), QStringLiteral("Tara"));
    QCOMPARE(c.Label2->text(), QStringLiteral("Pesagem Automática"));
    QCOMPARE(c.Label3->text(), QStringLiteral("Pesagem"));
    QCOMPARE(c.SpeedButton1->text(), QStringLiteral("&Confirmar"));
    QCOMPARE(c.SpeedButton1->toolTip(), QStringLiteral("Fechar a janela"));
    QCOMPARE(c.B_Sair->toolTip(), QStringLiteral("Fechar a janela"));
    // Either button closes the window, so it is shown again for each. The wait for exposure makes
    // sure the click reaches a window that is really on display.
    for (TSpeedButton *b : {c.SpeedButton1, c.B_Sair}) {
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(!c.isVisible());
    }
}

// Supplies main() with an application object and runs the private slots as tests. The .moc include
// after it is needed because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(tst_TF_PesagemDIF)
#include "tst_TF_PesagemDIF.moc"
