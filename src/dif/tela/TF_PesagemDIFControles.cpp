// The DIF screen's controls: every panel, label, field and button with its
// name, caption and tag, laid out as the operator sees them.
#include "TF_PesagemDIF.h"
#include "TF_PesagemDIFPintura.h"

#include "dif/DIFStatements.h"
#include "dif/PesagemDIFSession.h"
#include "framework/TDBLookupComboBox.h"
#include "dif/DispositivosPesagemDIF.h"
#include "framework/TDBGrid.h"
#include "framework/TMenuItem.h"
#include "framework/TSpeedButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSoundEffect>
#include <QVBoxLayout>

using namespace pintura_dif;

namespace {

// The object name repeats the control's name, which lets code look the label up by name under its
// parent.
QLabel *rotulo(const QString &nome, const QString &texto, QWidget *pai)
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(nome);
    return l;
}

QPushButton *botao(const QString &nome, const QString &texto, QWidget *pai)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    // A click must not take the focus from the field in use. Leaving the badge field starts a
    // lookup in eventFilter, and a key button pressed with the mouse would otherwise set it off.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A framed box for a value shown and not edited. The minimum width keeps it visible while it is
// still empty.
QLabel *texto(const QString &nome, QWidget *pai)
{
    auto *l = new QLabel(pai);
    l->setObjectName(nome);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(60);
    return l;
}

} // namespace

// Builds the areas in the order they appear, since each one adds itself to the end of raiz. The
// session and the statements must exist already: the lists and grids point at the datasets, and
// ligaDispositivos takes the session's ports.
void TF_PesagemDIF::criaControles()
{
    criaBarraFerramentas();

    auto *raiz = new QVBoxLayout(ClientArea);
    raiz->setContentsMargins(6, 6, 6, 6);
    criaCabecalho(raiz);
    auto *meio = new QHBoxLayout;
    // The stretch factors share the width 3 to 2: of 1000 pixels the selectors get about 600 and
    // the occurrences 400, as far as their minimum sizes allow.
    meio->addLayout(criaClassificacao(), 3);
    meio->addLayout(criaOcorrencias(), 2);
    raiz->addLayout(meio);
    criaPesos(raiz);
    criaLinhaStatus(raiz);

    // --- day grid
    grdPrincipal = new TDBGrid(QStringLiteral("grdPrincipal"), ClientArea);
    // The grid is given the address of a dataset inside m_st and does not own it, which is why the
    // destructor deletes the widgets before the statements go.
    grdPrincipal->setQuery(&m_st->Q_GridPrincipal);
    grdPrincipal->setReadOnly(true);
    // This is the one row of raiz with a stretch factor, so the height left over goes to the day's
    // records when the window grows.
    raiz->addWidget(grdPrincipal, 1);

    ligaDispositivos();

    // Each call places the second field right after the first, so the pairs have to be made in
    // this sequence to form one chain from the badge to the address. avancaFoco walks the same
    // chain.
    setTabOrder(edtEtiqueta, dbcDestino);
    setTabOrder(dbcDestino, dbcTipificacao);
    setTabOrder(dbcTipificacao, dbcQualidade);
    setTabOrder(dbcQualidade, dbcMotivoDIF);
    setTabOrder(dbcMotivoDIF, dbcEndereco);
}

// The toolbar: the screen's buttons join the base ones; the tags order them.
void TF_PesagemDIF::criaBarraFerramentas()
{
    B_Novo->hide();
    B_Grava->hide();
    // Hiding the buttons does not affect the menu items, so these are disabled separately.
    Novo1->setEnabled(false);
    Grava1->setEnabled(false);

    // The frame serves as a coloured border for the start button. Its 114 pixels less the two
    // margins of 1 leave 112 for a button of 110, so a thin strip of the colour stays visible at
    // the sides.
    pnlIniciar = new QFrame(ToolBar1);
    pnlIniciar->setObjectName(QStringLiteral("pnlIniciar"));
    btnIniciarPesagem = new TSpeedButton(QStringLiteral("btnIniciarPesagem"), kIniciar, pnlIniciar);
    btnIniciarPesagem->setFixedWidth(110);
    auto *li = new QHBoxLayout(pnlIniciar);
    li->setContentsMargins(1, 0, 1, 0);
    li->addWidget(btnIniciarPesagem);
    pnlIniciar->setFixedWidth(114);
    // Green stands for stopped, the same colour mostraPesagemIniciada gives when no weighing is
    // running.
    pintaFundo(pnlIniciar, Qt::green);

    btnEstornar = new TSpeedButton(QStringLiteral("btnEstornar"), QStringLiteral("&Estornar"));
    SpeedButton3 = new TSpeedButton(QStringLiteral("SpeedButton3"), QStringLiteral("&Configurar Balança"));
    SpeedButton1 = new TSpeedButton(QStringLiteral("SpeedButton1"), QStringLiteral("&Configurar &Leitor"));
    // The cast gives null if the toolbar has another kind of layout. The panel is then still a
    // child of the toolbar but is not placed in the layout.
    auto *barra = qobject_cast<QHBoxLayout *>(ToolBar1->layout());
    addToolButton(btnEstornar);
    addToolButton(SpeedButton3);
    addToolButton(SpeedButton1);
    if (barra)
        barra->insertWidget(barra->count() - 1, pnlIniciar);
    // Hidden after being added to the toolbar. They still exist under their names and carry tags
    // like the others.
    SpeedButton3->hide();
    SpeedButton1->hide();
    // The base screen's separator has no member here, so it is looked for by its shape among the
    // toolbar's direct children. With several vertical lines the last one found is kept, and with
    // none the pointer stays null, which the tag step below checks for.
    separadorSair = nullptr;
    for (QFrame *f : ToolBar1->findChildren<QFrame *>(Qt::FindDirectChildrenOnly))
        if (f != pnlIniciar && f->frameShape() == QFrame::VLine)
            separadorSair = f;
    // The tags must be in place before FormCreate calls OrganizaBarraFerramentas. Those visible
    // run from the start panel at 0 through reversal at 4 and the separator at 5 to exit at 6; the
    // two hidden buttons come last.
    pnlIniciar->setProperty("Tag", 0);
    B_Novo->setProperty("Tag", 1);
    B_Grava->setProperty("Tag", 2);
    btnEstornar->setProperty("Tag", 4);
    if (separadorSair)
        separadorSair->setProperty("Tag", 5);
    B_Sair->setProperty("Tag", 6);
    SpeedButton3->setProperty("Tag", 7);
    SpeedButton1->setProperty("Tag", 8);
}

// The badge's line and the carcass it names.
void TF_PesagemDIF::criaCabecalho(QVBoxLayout *raiz)
{
    QWidget *area = ClientArea;
    auto *linhaEtiqueta = new QHBoxLayout;
    lblEtiqueta = rotulo(QStringLiteral("lblEtiqueta"), QStringLiteral("Etiqueta Crachá"), area);
    edtEtiqueta = new QLineEdit(area);
    edtEtiqueta->setObjectName(QStringLiteral("edtEtiqueta"));
    edtEtiqueta->setMinimumWidth(220);
    ckbLeituraManual = new QCheckBox(QStringLiteral("F2 - Manual "), area);
    ckbLeituraManual->setObjectName(QStringLiteral("ckbLeituraManual"));
    // Ticking the box leaves the focus in the badge field, so it does not count as leaving it and
    // starts no lookup.
    ckbLeituraManual->setFocusPolicy(Qt::NoFocus);
    linhaEtiqueta->addWidget(lblEtiqueta);
    linhaEtiqueta->addWidget(edtEtiqueta);
    linhaEtiqueta->addWidget(ckbLeituraManual);
    linhaEtiqueta->addStretch();
    raiz->addLayout(linhaEtiqueta);

    auto *cabecalho = new QHBoxLayout;
    txtLote = texto(QStringLiteral("txtLote"), area);
    txtPecuarista = texto(QStringLiteral("txtPecuarista"), area);
    txtSequenciaAbate = texto(QStringLiteral("txtSequenciaAbate"), area);
    txtBanda = texto(QStringLiteral("txtBanda"), area);
    txtEspecie = texto(QStringLiteral("txtEspecie"), area);
    // Pairs each caption with its box, in the order they stand from left to right. These captions
    // are fixed texts and are not among those traduz rewrites.
    const QList<QPair<QString, QLabel *>> campos{{QStringLiteral("Lote"), txtLote},
                                                 {QStringLiteral("Pecuarista"), txtPecuarista},
                                                 {QStringLiteral("Seq. Abate"), txtSequenciaAbate},
                                                 {QStringLiteral("Banda"), txtBanda},
                                                 {QStringLiteral("Gênero"), txtEspecie}};
    for (const auto &[titulo, campo] : campos) {
        // The caption takes its name from the box it describes: the one beside txtLote is called
        // lbl_txtLote.
        auto *l = rotulo(QStringLiteral("lbl_") + campo->objectName(), titulo, area);
        cabecalho->addWidget(l);
        // The captions take the width they need, and the boxes share the rest in seven parts:
        // three for txtPecuarista, one for each of the other four.
        cabecalho->addWidget(campo, campo == txtPecuarista ? 3 : 1);
    }
    raiz->addLayout(cabecalho);
}

// The classification selectors, each beside its key button.
QLayout *TF_PesagemDIF::criaClassificacao()
{
    QWidget *area = ClientArea;
    auto *grade = new QGridLayout;
    // Creates one row of the grid: caption, selector and key button in columns 0, 1 and 2. The
    // last three parameters are references to pointers, so the call fills the screen's own
    // members.
    auto seletor = [&](int linha, const QString &nomeRotulo, const QString &titulo, const QString &nome,
                       const QString &nomeBotao, const QString &tecla, QLabel *&lbl, TDBLookupComboBox *&combo,
                       QPushButton *&btn) {
        lbl = rotulo(nomeRotulo, titulo, area);
        combo = new TDBLookupComboBox(nome, area);
        combo->setMinimumWidth(260);
        btn = botao(nomeBotao, tecla, area);
        btn->setFixedWidth(40);
        grade->addWidget(lbl, linha, 0);
        grade->addWidget(combo, linha, 1);
        grade->addWidget(btn, linha, 2);
    };
    seletor(0, QStringLiteral("lblDestino"), QStringLiteral("Destino"), QStringLiteral("dbcDestino"),
            QStringLiteral("btnF6"), QStringLiteral("F6"), lblDestino, dbcDestino, btnF6);
    seletor(1, QStringLiteral("lblTipificacao"), QStringLiteral("Tipificação"), QStringLiteral("dbcTipificacao"),
            QStringLiteral("btnF7"), QStringLiteral("F7"), lblTipificacao, dbcTipificacao, btnF7);
    seletor(2, QStringLiteral("lblQualidade"), QStringLiteral("Qualidade"), QStringLiteral("dbcQualidade"),
            QStringLiteral("btnF8"), QStringLiteral("F8"), lblQualidade, dbcQualidade, btnF8);
    // The keys do not run in order down the screen: F4 belongs to the fourth row, after F6, F7 and
    // F8. The text on a button has to agree with the key handled in FormKeyPress.
    seletor(3, QStringLiteral("lblMotivo"), QStringLiteral("Motivo"), QStringLiteral("dbcMotivoDIF"),
            QStringLiteral("btnF4"), QStringLiteral("F4"), lblMotivo, dbcMotivoDIF, btnF4);
    seletor(4, QStringLiteral("lblEndereco"), QStringLiteral("Endereço"), QStringLiteral("dbcEndereco"),
            QStringLiteral("btnF9"), QStringLiteral("F9"), lblEndereco, dbcEndereco, btnF9);
    // The first field is the key the selector holds, the second the text it shows. Destination and
    // typification come from different datasets with different keys, ID_TIPIFICACAO_GADO and
    // ID_TIPIFICACAO_CARCACA, so a key of one has no meaning in the other.
    dbcDestino->setListSource(&m_st->Q_SiglaTipificacao, QStringLiteral("ID_TIPIFICACAO_GADO"),
                              QStringLiteral("DESCRICAO"));
    dbcTipificacao->setListSource(&m_st->Q_TipificacaoCarcaca, QStringLiteral("ID_TIPIFICACAO_CARCACA"),
                                  QStringLiteral("DESCRICAO"));
    dbcQualidade->setListSource(&m_st->Q_QualidadeCarcaca, QStringLiteral("ID_QUALIDADE_CARCACA"),
                                QStringLiteral("DESCRICAO"));
    dbcMotivoDIF->setListSource(&m_st->Q_MotivoDIF, QStringLiteral("ID_MOTIVO_ENTRADA_DIF"),
                                QStringLiteral("DESCRICAO_MOTIVO_ENTRADA_DIF"));
    dbcEndereco->setListSource(&m_st->Q_Endereco, QStringLiteral("ID_ENDERECO_ALMOXARIFADO"),
                               QStringLiteral("DESCRICAO"));
    // The grid has no parent yet; it gets one when criaControles adds it to the middle row.
    return grade;
}

// The occurrences of the half: the half, the occurrence and its keys above
// the half's list.
QLayout *TF_PesagemDIF::criaOcorrencias()
{
    QWidget *area = ClientArea;
    auto *ocorrencias = new QVBoxLayout;
    auto *linhaOc = new QHBoxLayout;
    lblBanda = rotulo(QStringLiteral("lblBanda"), QStringLiteral("Banda"), area);
    cmbBanda = new QComboBox(area);
    cmbBanda->setObjectName(QStringLiteral("cmbBanda"));
    // These texts are data as well as captions: mostraBanda looks for the half among them by its
    // exact text, and the one selected is handed to the session with a new occurrence. They must
    // not be translated.
    cmbBanda->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("AB")});
    cmbBanda->setCurrentIndex(0);
    lblOcorrencia = rotulo(QStringLiteral("lblOcorrencia"), QStringLiteral("Ocorrência"), area);
    cmbOcorrencia = new TDBLookupComboBox(QStringLiteral("cmbOcorrencia"), area);
    // The operator sees the occurrence's code, while the selector holds its ID.
    cmbOcorrencia->setListSource(&m_st->Q_Ocorrencia, QStringLiteral("ID_OCORRENCIA_QUALIDADE"),
                                 QStringLiteral("CODIGO"));
    btnAdicionarOcorrencia = botao(QStringLiteral("btnAdicionarOcorrencia"), QStringLiteral("+"), area);
    btnAdicionarOcorrencia->setFixedWidth(30);
    btnF12 = botao(QStringLiteral("btnF12"), QStringLiteral("F12"), area);
    btnAltF12 = botao(QStringLiteral("btnAltF12"), QStringLiteral("ALT+F12"), area);
    for (QWidget *w : std::initializer_list<QWidget *>{lblBanda, cmbBanda, lblOcorrencia, cmbOcorrencia,
                                                       btnAdicionarOcorrencia, btnF12, btnAltF12})
        linhaOc->addWidget(w);
    cxGridDBOcorrencia = new TDBGrid(QStringLiteral("cxGridDBOcorrencia"), area);
    cxGridDBOcorrencia->setQuery(&m_st->Q_OcorrenciaGrid);
    // The limit keeps a long list of occurrences from pushing down the weights and the day's grid;
    // further rows are reached by scrolling.
    cxGridDBOcorrencia->setMaximumHeight(130);
    ocorrencias->addLayout(linhaOc);
    ocorrencias->addWidget(cxGridDBOcorrencia);
    return ocorrencias;
}

// The weight panel, or the confirm-without-weight panel at the right.
void TF_PesagemDIF::criaPesos(QVBoxLayout *raiz)
{
    QWidget *area = ClientArea;
    auto *pesos = new QHBoxLayout;
    pnlPesagem = new QFrame(area);
    pnlPesagem->setObjectName(QStringLiteral("pnlPesagem"));
    pnlPesagem->setFrameShape(QFrame::StyledPanel);
    auto *lp = new QGridLayout(pnlPesagem);
    // A copy of the screen's font, so the large bold size applies to the weights and the confirm
    // button and leaves the other controls unchanged.
    QFont grande = font();
    grande.setPointSize(28);
    grande.setBold(true);
    lblPesoBruto = rotulo(QStringLiteral("lblPesoBruto"), QStringLiteral("0.0"), pnlPesagem);
    lblTara = rotulo(QStringLiteral("lblTara"), QStringLiteral("0.0"), pnlPesagem);
    Label22 = rotulo(QStringLiteral("Label22"), QStringLiteral("0.0"), pnlPesagem);
    const QList<QPair<QString, QLabel *>> pesosRotulos{{QStringLiteral("Bruto"), lblPesoBruto},
                                                       {QStringLiteral("Tara"), lblTara},
                                                       {QStringLiteral("Líquido"), Label22}};
    int coluna = 0;
    // Caption in row 0 and value in row 1 of the same column. coluna is raised after the value is
    // placed, which gives 0 for gross, 1 for tare and 2 for net.
    for (const auto &[titulo, valor] : pesosRotulos) {
        lp->addWidget(rotulo(QStringLiteral("lbl_") + valor->objectName(), titulo, pnlPesagem), 0, coluna);
        valor->setFont(grande);
        valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lp->addWidget(valor, 1, coluna++);
    }
    pintaFundo(pnlPesagem, Qt::black);
    // Runs after the loop so that it finds captions and values alike. White is the starting
    // colour; corLiquido later changes the net weight alone.
    for (QLabel *l : pnlPesagem->findChildren<QLabel *>())
        pintaTexto(l, Qt::white);

    pnlConfirmaSemPeso = new QFrame(area);
    pnlConfirmaSemPeso->setObjectName(QStringLiteral("pnlConfirmaSemPeso"));
    pnlConfirmaSemPeso->setFrameShape(QFrame::StyledPanel);
    auto *lc = new QHBoxLayout(pnlConfirmaSemPeso);
    btnF5 = botao(QStringLiteral("btnF5"), QStringLiteral("F5"), pnlConfirmaSemPeso);
    btnConfirma = botao(QStringLiteral("btnConfirma"), QStringLiteral("CONFIRMAR"), pnlConfirmaSemPeso);
    btnConfirma->setMinimumHeight(60);
    btnConfirma->setFont(grande);
    lc->addWidget(btnF5);
    lc->addWidget(btnConfirma);
    // The screen starts with the weight panel. mostraPainelSemPeso swaps the two when the session
    // asks for it.
    pnlConfirmaSemPeso->hide();
    pesos->addWidget(pnlPesagem, 1);
    pesos->addWidget(pnlConfirmaSemPeso, 1, Qt::AlignRight);
    raiz->addLayout(pesos);
}

// The status line: the weighing's message and the sends still waiting.
void TF_PesagemDIF::criaLinhaStatus(QVBoxLayout *raiz)
{
    QWidget *area = ClientArea;
    pnlMensagem = new QFrame(area);
    pnlMensagem->setObjectName(QStringLiteral("pnlMensagem"));
    auto *lm = new QHBoxLayout(pnlMensagem);
    // Shown until the session sends its first message through pintaLinhaStatus.
    lblMensagem = rotulo(QStringLiteral("lblMensagem"), QStringLiteral("Estabilizando Peso.."), pnlMensagem);
    QFont media = font();
    media.setPointSize(16);
    media.setBold(true);
    lblMensagem->setFont(media);
    // The message takes all the spare width, which pushes the count of pending sends to the right
    // edge.
    lm->addWidget(lblMensagem, 1);
    lblEnviosPendentes = rotulo(QStringLiteral("lblEnviosPendentes"), QString(), pnlMensagem);
    // Starts empty and hidden, the same state mostraEnviosPendentes sets for zero.
    lblEnviosPendentes->hide();
    lm->addWidget(lblEnviosPendentes);
    pintaFundo(pnlMensagem, Qt::black);
    pintaTexto(lblMensagem, Qt::yellow);
    pintaTexto(lblEnviosPendentes, Qt::yellow);
    raiz->addWidget(pnlMensagem);
}

// The session's scale and reader ports, and the sounds of a weighing.
void TF_PesagemDIF::ligaDispositivos()
{
    // The ports and packet readers belong to the session's devices. The pointers kept here are for
    // access by name and must not be used or deleted once the session is gone.
    DispositivosPesagemDIF &dispositivos = m_sessao->dispositivos();
    ComPortBalanca = dispositivos.portaBalanca();
    ComDataPacketBalanca = dispositivos.pacotesBalanca();
    ComPortLeitor = dispositivos.portaLeitor();
    ComDataPacketLeitor = dispositivos.pacotesLeitor();
    // The players are children of the screen and not of ClientArea, so they outlast the widgets
    // the destructor deletes first. No sound is loaded here: toca sets the source each time it
    // plays.
    PlayerErro = new QSoundEffect(this);
    PlayerErro->setObjectName(QStringLiteral("PlayerErro"));
    PlayerOK = new QSoundEffect(this);
    PlayerOK->setObjectName(QStringLiteral("PlayerOK"));
}
