/*
 * Screen side of a weighing: operator input goes to the session, and the session calls back
 * through the PesagemDIFView methods to write labels, colours, sounds and focus. The constructor
 * builds statements, session, controls and handlers in that order, then translates and runs
 * FormCreate, and the later steps rely on the earlier ones. Actions that must not cut into a
 * registration go through aposRegistro, while moves of focus act at once. Closing asks the session
 * first and tears its work down after the base screen has agreed too.
 */
#include "TF_PesagemDIF.h"
#include "TF_PesagemDIFPintura.h"

#include "dif/DIFStatements.h"
#include "dif/EstornoPesagemDIF.h"
#include "dif/OcorrenciasPesagemDIF.h"
#include "dif/PesagemDIFSession.h"
#include "dif/RegistroPesagemDIF.h"
#include "dif/VerificacaoBancoDIF.h"
#include "framework/TDBLookupComboBox.h"
#include "TF_PesagemDIFConfiguracao.h"
#include "framework/TRadioGroup.h"
#include "OperadorCaixasDIF.h"
#include "dif/DispositivosPesagemDIF.h"
#include "devices/DataPacket.h"
#include "devices/PortasSeriais.h"
#include "framework/BarraFerramentas.h"
#include "framework/ErrorGuard.h"
#include "framework/MessageService.h"
#include "framework/SonsPadrao.h"
#include "framework/TDBGrid.h"
#include "framework/TMenuItem.h"
#include "framework/TSpeedButton.h"
#include "session/Idioma.h"
#include "session/RotinasSessao.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSerialPort>
#include <QSoundEffect>
#include <QTimer>
#include <QVBoxLayout>

using namespace pintura_dif;

namespace {

// The weights while the scale is silent: no number.
const QString kSemPeso = QStringLiteral("----.-");

} // namespace

// m_st is built first because the session takes a reference to it. It is also declared before
// m_sessao, so it is released after it.
TF_PesagemDIF::TF_PesagemDIF(QWidget *parent) : TF_DetailGrid5(parent), m_st(std::make_unique<DIFStatements>())
{
    setObjectName(QStringLiteral("F_PesagemDIF"));
    resize(1024, 700);
    // The weighing's boxes are the framework's.
    OperadorCaixasDIF::instala();
    // A child of the screen as well, so its devices are found by name under it.
    m_sessao = std::make_unique<PesagemDIFSession>(*m_st, *this, this);
    // The controls need the living session, since ligaDispositivos asks it for its ports. The
    // handlers need the controls, and traduz already writes to the start button and the status
    // line.
    criaControles();
    ligaHandlers();
    traduz();
    FormCreate();
}

TF_PesagemDIF::~TF_PesagemDIF()
{
    // After a normal close FormClose has restored the previous handler and cleared the flag. This
    // covers a screen destroyed without passing through there.
    if (m_avisoInstalado)
        DefineAvisoPeriferico(std::move(m_avisoAnterior));
    // The device watch reports to the labels below: it stops before they go.
    m_sessao->dispositivos().fecha();
    // The selectors and grids watch the statements' datasets: they go first.
    qDeleteAll(ClientArea->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    // The session goes while m_st, which it refers to, is still alive. Deleting it here also takes
    // it off the screen's list of children, so the base destructor does not delete it again.
    m_sessao.reset();
}

void TF_PesagemDIF::ligaHandlers()
{
    // Connects a signal so that an error thrown by the handler ends in ErrorGuard instead of
    // escaping into Qt's event loop. The screen is the connection's context, so the connection
    // ends with it.
    auto liga = [this](auto *emissor, auto sinal, auto handler) {
        connect(emissor, sinal, this, ErrorGuard::slot(this, handler));
    };
    // Starting, confirming, reversing and noting occurrences change the weighing, so they wait in
    // aposRegistro for a registration under way. The buttons that just move the focus are
    // connected directly.
    liga(btnIniciarPesagem, &QToolButton::clicked, [this] { aposRegistro([this] { btnIniciarPesagemClick(); }); });
    liga(SpeedButton3, &QToolButton::clicked, [this] { SpeedButton3Click(); });
    liga(btnF4, &QPushButton::clicked, [this] { btnF4Click(); });
    liga(btnF5, &QPushButton::clicked, [this] { aposRegistro([this] { btnF5Click(); }); });
    liga(btnF6, &QPushButton::clicked, [this] { btnF6Click(); });
    liga(btnF7, &QPushButton::clicked, [this] { btnF7Click(); });
    liga(btnF8, &QPushButton::clicked, [this] { btnF8Click(); });
    liga(btnF9, &QPushButton::clicked, [this] { btnF9Click(); });
    liga(btnConfirma, &QPushButton::clicked, [this] { aposRegistro([this] { btnConfirmaClick(); }); });
    liga(btnEstornar, &QToolButton::clicked,
         [this] { aposRegistro([this] { m_sessao->estorno().btnEstornarClick(); }); });
    // The half is read inside the inner closure, so a delayed action takes what cmbBanda shows
    // when it runs and not what it showed at the click.
    liga(btnAdicionarOcorrencia, &QPushButton::clicked, [this] {
        aposRegistro([this] { m_sessao->ocorrencias().btnAdicionarOcorrenciaClick(cmbBanda->currentText()); });
    });
    liga(cxGridDBOcorrencia, &QAbstractItemView::doubleClicked,
         [this] { aposRegistro([this] { m_sessao->ocorrencias().cxGridDBOcorrenciaCellDblClick(); }); });
    // Closing the list and leaving the field both report the destination, so a choice made by
    // keyboard without opening the list reaches the session too. One choice can therefore be
    // reported twice.
    liga(dbcDestino, &TDBLookupComboBox::closeUp, [this] { dbcDestinoCloseUp(); });
    liga(dbcDestino, &TDBLookupComboBox::focusLost, [this] { dbcDestinoExit(); });
    // clicked follows the operator's action alone; setChecked from mostraLeituraManual does not
    // emit it, so the session's own change does not come back to it as a new request.
    liga(ckbLeituraManual, &QCheckBox::clicked, [this] { ckbLeituraManualClick(); });
    // What the operator types goes to the session, which keeps the badge text.
    connect(edtEtiqueta, &QLineEdit::textEdited, this,
            ErrorGuard::slot(this, [this](const QString &t) { m_sessao->etiquetaDigitada(t); }));
    // The badge field's focus-out reaches eventFilter through key preview's
    // application-wide filter; a filter of its own would preview keys twice.
    // The serial packets go to the session straight from its devices.
}

void TF_PesagemDIF::traduz()
{
    TF_DetailGrid5::traduz();
    setWindowTitle(Traduz(QStringLiteral("Pesagem DIF"), QStringLiteral("Pesaje DIF"), QStringLiteral("DIF Weighing")));
    // The start/stop caption and panel follow the weighing's state, in the session's language.
    mostraPesagemIniciada(m_sessao->iniciada());
    btnEstornar->setText(Traduz(QStringLiteral("&Estornar"), QStringLiteral("&Revertir"), QStringLiteral("&Reverse")));
    lblEtiqueta->setText(
        Traduz(QStringLiteral("Etiqueta Crachá"), QStringLiteral("Etiqueta Gafete"), QStringLiteral("Badge Label")));
    lblDestino->setText(Traduz(QStringLiteral("Destino"), QStringLiteral("Destino"), QStringLiteral("Destination")));
    lblTipificacao->setText(
        Traduz(QStringLiteral("Tipificação"), QStringLiteral("Tipificación"), QStringLiteral("Typification")));
    lblQualidade->setText(Traduz(QStringLiteral("Qualidade"), QStringLiteral("Calidad"), QStringLiteral("Quality")));
    lblMotivo->setText(Traduz(QStringLiteral("Motivo"), QStringLiteral("Motivo"), QStringLiteral("Reason")));
    lblEndereco->setText(Traduz(QStringLiteral("Endereço"), QStringLiteral("Dirección"), QStringLiteral("Address")));
    lblOcorrencia->setText(
        Traduz(QStringLiteral("Ocorrência"), QStringLiteral("Ocurrencia"), QStringLiteral("Occurrence")));
    // The message on the status line comes from the session, so the session has to show it again
    // in the language now chosen.
    m_sessao->reapresentaLinhaStatus();
}

// ---------------------------------------------------------------------------
// Creation, showing, closing

void TF_PesagemDIF::FormCreate()
{
    // The base part runs first, then the company is set before the lists are opened.
    TF_DetailGrid5::FormCreate();
    FirstTabField = edtEtiqueta;
    F_PesagemDIFConfiguracao = new TF_PesagemDIFConfiguracao(this);
    m_sessao->defineEmpresa();
    OrganizaBarraFerramentas(ToolBar1);
    // The result tells whether an address was found. Without one the screen cannot be used, and it
    // is marked to close as soon as it is shown.
    const bool temEndereco = m_sessao->abreListasCriacao();
    // The operator may choose the quality in mode 0. In the other modes the selector stays
    // disabled and shows what selecionaQualidade puts there.
    dbcQualidade->setEnabled(m_sessao->modoQualidade() == 0);
    if (!temEndereco) {
        MessageService::error(PesagemDIFSession::mensagemSemEndereco());
        // The constructor is still running here and the screen is not yet on display, so the
        // closing is left to showEvent.
        m_fecharAoExibir = true;
    } else {
        // What the weighing needs of the database, told once now rather than
        // at every half.
        VerificacaoBancoDIF::avisaNaAbertura();
    }
    // toca reads this property at each sound, so a path changed later takes effect at the next
    // one.
    PlayerErro->setProperty("FileName", QStringLiteral("c:\\work\\erro.wav"));
    PlayerOK->setProperty("FileName", QStringLiteral("c:\\work\\ok.wav"));

    // The serial routines' warnings reach the operator while the screen lives.
    m_avisoAnterior = DefineAvisoPeriferico(
        [](const QString &titulo, const QString &texto) { MessageService::warning(texto, titulo); });
    // Marks that m_avisoAnterior holds a handler to put back. FormClose or the destructor does so,
    // whichever comes first.
    m_avisoInstalado = true;
}

void TF_PesagemDIF::showEvent(QShowEvent *e)
{
    TF_DetailGrid5::showEvent(e);
    if (m_fecharAoExibir) {
        // Cleared before the close is queued, so a second show event does not queue another.
        m_fecharAoExibir = false;
        // A zero timer lets the show event finish before the window closes. With the screen as its
        // context, the call is dropped if the screen is destroyed first.
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TF_PesagemDIF::FormShow()
{
    TF_DetailGrid5::FormShow();
    m_sessao->preparaExibicao();
    // Item 0 is "Sim". The dialog's constructor chose item 1, "Não", so each showing replaces that
    // choice.
    F_PesagemDIFConfiguracao->rgPesagemAutomatica->setItemIndex(0);
    lblTara->setText(QStringLiteral("0.0"));
    // The day's records are opened before configuraGradePrincipal, which goes through the field
    // names of their query to decide what to hide.
    m_sessao->abreRegistrosDIFDoDia();
    m_sessao->iniciaLeitor();
    m_sessao->completaExibicao();
    configuraGradePrincipal();
    m_sessao->AjustaPainelPesagem();
}

void TF_PesagemDIF::configuraGradePrincipal()
{
    // Fields and titles are paired by position, eight of each, so an insertion in one list needs
    // its partner at the same place in the other. The field's name is no guide to its title: the
    // sixth, "Tipificação", is shown as "Destino", and the second, "Rastreabilidade", as
    // "Sequência".
    const QStringList campos{QStringLiteral("NUMERO_LOTE"),
                             QStringLiteral("Rastreabilidade"),
                             QStringLiteral("BANDA"),
                             QStringLiteral("Peso"),
                             QStringLiteral("Espécie"),
                             QStringLiteral("Tipificação"),
                             QStringLiteral("DESCRICAO_MOTIVO_ENTRADA_DIF"),
                             QStringLiteral("QUANTIDADE_OCORRENCIA")};
    const QStringList titulos{QStringLiteral("Lote"),   QStringLiteral("Sequência"), QStringLiteral("Banda"),
                              QStringLiteral("Peso"),   QStringLiteral("Gênero"),    QStringLiteral("Destino"),
                              QStringLiteral("Motivo"), QStringLiteral("Ocorrência")};
    grdPrincipal->setTitles(campos, titulos);
    db::Query &q = m_st->Q_GridPrincipal;
    // A column of the query that is not listed above is hidden, so a field added to the SQL stays
    // out of sight until it is listed. Case is ignored in the comparison: "Banda" would match
    // "BANDA".
    for (const QString &f : q.fieldNames())
        if (!campos.contains(f, Qt::CaseInsensitive))
            grdPrincipal->hideField(f);
    // The columns keep this order whenever the day's rows are read again.
    grdPrincipal->setFieldOrder(campos);
    // The same rule for the occurrences: three titled columns, the rest hidden. No column order is
    // set for this grid.
    const QStringList camposOc{QStringLiteral("BANDA"), QStringLiteral("DESCRICAO_TIPO"), QStringLiteral("CODIGO")};
    cxGridDBOcorrencia->setTitles(camposOc,
                                  {QStringLiteral("Banda"), QStringLiteral("Tipo"), QStringLiteral("Ocorrência")});
    for (const QString &f : m_st->Q_OcorrenciaGrid.fieldNames())
        if (!camposOc.contains(f, Qt::CaseInsensitive))
            cxGridDBOcorrencia->hideField(f);
}

bool TF_PesagemDIF::FormClose()
{
    // Esc, "Sair" and the close box: a half accepted, or occurrences noted,
    // are not dropped without the operator's word.
    if (!m_sessao->podeFechar() || !TF_DetailGrid5::FormClose())
        return false;
    // A half accepted and never registered leaves no transaction behind; the
    // ports close.
    m_sessao->encerra();
    // Both questions have been answered with yes by now, so the global warning handler can go
    // back. The flag is cleared to keep the destructor from restoring it a second time with an
    // emptied value.
    if (m_avisoInstalado) {
        DefineAvisoPeriferico(std::move(m_avisoAnterior));
        m_avisoAnterior = nullptr;
        m_avisoInstalado = false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Keys and buttons

bool TF_PesagemDIF::FormKeyPress(QKeyEvent *e, QWidget *focused)
{
    // The keypad flag is masked out, so a key that carries it alone still counts as plain. With
    // Shift, Ctrl or Alt a remainder is left and the key goes to the base screen: Ctrl+F5 is not
    // handled here.
    if ((e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (e->key()) {
        case Qt::Key_F2: edtEtiqueta->setFocus(); return true;
        case Qt::Key_F4: btnF4Click(); return true;
        // The key goes to the session's teclaF5, which decides what it means at that moment. The
        // F5 button on the panel takes another path, through btnF5Click.
        case Qt::Key_F5: aposRegistro([this] { m_sessao->teclaF5(); }); return true;
        case Qt::Key_F6: btnF6Click(); return true;
        case Qt::Key_F7: btnF7Click(); return true;
        case Qt::Key_F8: btnF8Click(); return true;
        case Qt::Key_F9: btnF9Click(); return true;
        default: break;
        }
    }
    return TF_DetailGrid5::FormKeyPress(e, focused);
}

void TF_PesagemDIF::btnIniciarPesagemClick()
{
    m_sessao->botaoIniciarParar();
}

void TF_PesagemDIF::btnF4Click()
{
    dbcMotivoDIF->setFocus();
}

// Presses the confirm button in code, so its own handler runs and passes through aposRegistro
// again. A disabled button ignores click(), so nothing is confirmed then.
void TF_PesagemDIF::btnF5Click()
{
    btnConfirma->click();
}

void TF_PesagemDIF::btnF6Click()
{
    dbcDestino->setFocus();
}

void TF_PesagemDIF::btnF7Click()
{
    dbcTipificacao->setFocus();
}

void TF_PesagemDIF::btnF8Click()
{
    dbcQualidade->setFocus();
}

void TF_PesagemDIF::btnF9Click()
{
    dbcEndereco->setFocus();
}

void TF_PesagemDIF::btnConfirmaClick()
{
    m_sessao->btnConfirmaClick();
}

// The guard sits inside the closure because a delayed action runs after the slot that asked for it
// has returned, when that slot's own guard no longer covers it.
void TF_PesagemDIF::aposRegistro(std::function<void()> acao)
{
    m_sessao->quandoLivre([this, acao = std::move(acao)] { ErrorGuard::run(this, acao); });
}

void TF_PesagemDIF::dbcDestinoCloseUp()
{
    m_sessao->destinoEscolhido();
}

void TF_PesagemDIF::dbcDestinoExit()
{
    m_sessao->destinoEscolhido();
}

void TF_PesagemDIF::SpeedButton3Click()
{
    // The button is hidden; its settings would go to the file of the port.
    GravaConfiguracaoPorta(ComPortBalanca, QString(), kArquivoPortas);
}

// ---------------------------------------------------------------------------
// Badge

void TF_PesagemDIF::ckbLeituraManualClick()
{
    m_sessao->leituraManual(ckbLeituraManual->isChecked());
}

// Follows the tab order set in criaControles: from the badge field the next one is dbcDestino.
void TF_PesagemDIF::avancaFoco()
{
    focusNextChild();
}

// The header starts edtEtiqueta as null, and the test for it covers events that come before
// criaCabecalho has created the field.
bool TF_PesagemDIF::eventFilter(QObject *watched, QEvent *e)
{
    // A text typed (or changed) since the last lookup is looked up on leaving.
    if (watched == edtEtiqueta && e->type() == QEvent::FocusOut && edtEtiqueta)
        ErrorGuard::run(this, [this] { m_sessao->saiEtiqueta(); });
    // The focus event is passed on after the lookup and is not swallowed, so the field still
    // handles its own loss of focus.
    return TF_DetailGrid5::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------
// Scale

VigiaDispositivosDIF &TF_PesagemDIF::vigia()
{
    return m_sessao->dispositivos().vigia();
}

// ---------------------------------------------------------------------------
// What the session shows

void TF_PesagemDIF::mostraPesos(const QString &bruto, const QString &tara, const QString &liquido)
{
    lblPesoBruto->setText(bruto);
    lblTara->setText(tara);
    Label22->setText(liquido);
}

// Colours the net weight. A value other than red, yellow or green gives white, the colour the
// weight labels are created with.
void TF_PesagemDIF::corLiquido(CorPeso cor)
{
    pintaTexto(Label22, cor == CorPeso::Vermelho  ? QColor(Qt::red)
                        : cor == CorPeso::Amarelo ? QColor(Qt::yellow)
                        : cor == CorPeso::Verde   ? QColor(Qt::green)
                                                  : QColor(Qt::white));
}

void TF_PesagemDIF::mostraTara(const QString &tara)
{
    lblTara->setText(tara);
}

// Unlike pintaLinhaStatus, this lets pending events run at once, so the message is on screen even
// when the caller goes on working without returning to the event loop.
void TF_PesagemDIF::mostrarMensagem(bool pErro, const QString &vMensagem)
{
    pintaLinhaStatus(pErro, vMensagem);
    processaEventosPendentes();
}

void TF_PesagemDIF::pintaLinhaStatus(bool erro, const QString &texto)
{
    lblMensagem->setText(texto);
    pintaTexto(lblMensagem, erro ? QColor(Qt::red) : QColor(Qt::yellow));
}

// Reacts to the loss of the scale alone. When it answers again nothing is restored here: the
// dashes and the red stay until mostraPesos and corLiquido are next called. The tare is left as it
// is, since it is not a reading.
void TF_PesagemDIF::mostraSemComunicacao(Dispositivo d, bool semComunicacao)
{
    // The last weight read would look like the scale still reads.
    if (d == Dispositivo::Balanca && semComunicacao) {
        lblPesoBruto->setText(kSemPeso);
        Label22->setText(kSemPeso);
        pintaTexto(Label22, Qt::red);
    }
}

// With n = 3 the text ends in 3 and the label shows; with 0 the text is emptied and the label
// hidden.
void TF_PesagemDIF::mostraEnviosPendentes(int n)
{
    lblEnviosPendentes->setText(n > 0
                                    ? Traduz(QStringLiteral("Bandas com envio pendente à rastreabilidade: %1"),
                                             QStringLiteral("Medias canales con envío pendiente a la trazabilidad: %1"),
                                             QStringLiteral("Halves with traceability sends pending: %1"))
                                          .arg(n)
                                    : QString());
    lblEnviosPendentes->setVisible(n > 0);
}

// The player's own file is used when its flag is on and the file exists; otherwise padrao plays.
// Both flags start as false in the header, so the station's sounds are the default.
void TF_PesagemDIF::toca(QSoundEffect *player, bool habilitado, const QUrl &padrao)
{
    // A sound problem never reaches the operator. Without its file the sound
    // is the station's own, distinct for an error and for an OK.
    try {
        const QString arquivo = player->property("FileName").toString();
        player->setSource(habilitado && QFileInfo(arquivo).isFile() ? QUrl::fromLocalFile(arquivo) : padrao);
        player->play();
    } catch (...) {
    }
}

void TF_PesagemDIF::TocaSomErro()
{
    toca(PlayerErro, PlayerErroEnabled, SonsPadrao::erro());
}

void TF_PesagemDIF::TocaSomOK()
{
    toca(PlayerOK, PlayerOKEnabled, SonsPadrao::ok());
}

// The caption names what the next click will do, while the colour tells the present state: red
// with "Parar" during a weighing, green with "Iniciar" when stopped.
void TF_PesagemDIF::mostraPesagemIniciada(bool iniciada)
{
    btnIniciarPesagem->setText(
        iniciada ? Traduz(kParar, QStringLiteral("&Parar Pesaje"), QStringLiteral("&Stop Weighing"))
                 : Traduz(kIniciar, QStringLiteral("&Iniciar Pesaje"), QStringLiteral("&Start Weighing")));
    pintaFundo(pnlIniciar, iniciada ? Qt::red : Qt::green);
}

// The two panels share one place in the layout, so they are switched together and one of them is
// visible at a time.
void TF_PesagemDIF::mostraPainelSemPeso(bool semPeso)
{
    pnlPesagem->setVisible(!semPeso);
    pnlConfirmaSemPeso->setVisible(semPeso);
}

// Equal text returns early, which leaves the cursor and any selection alone while the operator
// types.
void TF_PesagemDIF::mostraTextoEtiqueta(const QString &texto)
{
    if (edtEtiqueta->text() == texto)
        return;
    // Typing in capitals keeps the cursor where it was.
    const int cursor = edtEtiqueta->cursorPosition();
    // setText does not emit textEdited, so the session is not told of its own text as if it had
    // been typed. It also moves the cursor to the end, hence the next step: at position 4 it
    // returns to 4 in a text of five characters, but stops at 2 in a text of two.
    edtEtiqueta->setText(texto);
    edtEtiqueta->setCursorPosition(qMin(cursor, int(texto.size())));
}

void TF_PesagemDIF::etiquetaEditavel(bool editavel)
{
    // Read-only rather than disabled: the field can still hold the focus, which focaEtiqueta
    // relies on. The button-coloured background shows that typing is closed.
    edtEtiqueta->setReadOnly(!editavel);
    edtEtiqueta->setStyleSheet(editavel ? QString() : QStringLiteral("QLineEdit { background: palette(button); }"));
    if (editavel)
        edtEtiqueta->setBackgroundRole(QPalette::Base);
}

void TF_PesagemDIF::mostraLeituraManual(bool manual)
{
    ckbLeituraManual->setChecked(manual);
}

void TF_PesagemDIF::focaEtiqueta()
{
    // A request for focus on a hidden field would be remembered and could take effect when it is
    // shown later, so it is not made.
    if (edtEtiqueta->isEnabled() && edtEtiqueta->isVisible())
        edtEtiqueta->setFocus();
}

// Selects the half and locks it until habilitaBanda. "B" gives index 1; a text that is not in the
// list gives -1, which leaves the box with nothing selected.
void TF_PesagemDIF::mostraBanda(const QString &banda)
{
    cmbBanda->setCurrentIndex(cmbBanda->findText(banda));
    cmbBanda->setEnabled(false);
}

void TF_PesagemDIF::habilitaBanda()
{
    cmbBanda->setEnabled(true);
}

void TF_PesagemDIF::mostraCarcaca(const QString &lote, const QString &pecuarista, const QString &sequencia,
                                  const QString &banda, const QString &especie)
{
    txtLote->setText(lote);
    txtPecuarista->setText(pecuarista);
    txtSequenciaAbate->setText(sequencia);
    txtBanda->setText(banda);
    txtEspecie->setText(especie);
}

void TF_PesagemDIF::selecionaQualidade(const QVariant &idQualidade)
{
    dbcQualidade->setKeyValue(idQualidade);
}

// Input events are held back, not lost: they are delivered when the normal loop resumes. Timers
// and device events still run in here, so a caller must be ready for its state to change across
// this call.
void TF_PesagemDIF::processaEventosPendentes()
{
    // The status line is painted; keys and clicks wait for the step to end (a
    // registration repaints before its commit).
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
