/*
 * Builds the small settings dialog and closes it. The controls are created with their initial
 * choices, laid out in a grid, translated and then fixed in size. Both buttons merely close the
 * window, so what was typed or chosen stays in the public controls and is not passed on from here.
 */
#include "TF_PesagemDIFConfiguracao.h"

#include "framework/TRadioGroup.h"
#include "framework/ErrorGuard.h"
#include "framework/TSpeedButton.h"
#include "session/Idioma.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TF_PesagemDIFConfiguracao::TF_PesagemDIFConfiguracao(QWidget *parent) : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_PesagemDIFConfiguracao"));
    // Fixed dialog border.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    SpeedButton1 = new TSpeedButton(QStringLiteral("SpeedButton1"), QStringLiteral("&Confirmar"));
    SpeedButton1->setToolTip(QStringLiteral("Fechar a janela"));
    B_Sair = new TSpeedButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"));
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));
    addToolButton(SpeedButton1);
    addToolButton(B_Sair);

    Label1 = new QLabel(QStringLiteral("Tara"), ClientArea);
    Label1->setObjectName(QStringLiteral("Label1"));
    rxTara = new QLineEdit(ClientArea);
    rxTara->setObjectName(QStringLiteral("rxTara"));
    // The validator belongs to the field and is deleted with it. The C locale makes the decimal
    // separator a point whatever the station's language, so a tare is typed as 12.5.
    auto *numeros = new QDoubleValidator(rxTara);
    numeros->setLocale(QLocale::c());
    rxTara->setValidator(numeros);
    Label2 = new QLabel(QStringLiteral("Pesagem Automática"), ClientArea);
    Label2->setObjectName(QStringLiteral("Label2"));
    rgPesagemAutomatica = new TRadioGroup(QStringLiteral("rgPesagemAutomatica"),
                                          {QStringLiteral("Sim"), QStringLiteral("Não")}, 2, ClientArea);
    // Item 1 is "Não". The weighing screen sets item 0, "Sim", when it is shown.
    rgPesagemAutomatica->setItemIndex(1);
    Label3 = new QLabel(QStringLiteral("Pesagem"), ClientArea);
    Label3->setObjectName(QStringLiteral("Label3"));
    rgPesagem = new TRadioGroup(QStringLiteral("rgPesagem"), {QStringLiteral("Entrada"), QStringLiteral("Saída")}, 2,
                                ClientArea);
    // Item 1 is "Saída", which stays selected until the operator changes it.
    rgPesagem->setItemIndex(1);

    auto *grade = new QGridLayout(ClientArea);
    grade->addWidget(Label1, 0, 0);
    grade->addWidget(rxTara, 0, 1);
    grade->addWidget(Label2, 1, 0);
    grade->addWidget(rgPesagemAutomatica, 1, 1);
    grade->addWidget(Label3, 2, 0);
    grade->addWidget(rgPesagem, 2, 1);

    connect(SpeedButton1, &QToolButton::clicked, this, ErrorGuard::slot(this, [this] { SpeedButton1Click(); }));
    connect(B_Sair, &QToolButton::clicked, this, ErrorGuard::slot(this, [this] { B_SairClick(); }));
    // Translated before the size is taken, so the width fits the captions of the current language.
    traduz();
    adjustSize();
    // The width is at least 300: a natural width of 240 becomes 300, one of 350 stays. The height
    // is the one adjustSize found.
    setFixedSize(qMax(width(), 300), height());
}

// Covers the title and the two buttons. The labels and radio items keep the captions given in the
// constructor.
void TF_PesagemDIFConfiguracao::traduz()
{
    setWindowTitle(
        Traduz(QStringLiteral("Configurações"), QStringLiteral("Configuraciones"), QStringLiteral("Settings")));
    B_Sair->setText(Traduz(QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")));
    SpeedButton1->setText(
        Traduz(QStringLiteral("&Confirmar"), QStringLiteral("&Confirmar"), QStringLiteral("&Confirm")));
}

// Same effect as B_SairClick: there is no separate path that discards the values.
void TF_PesagemDIFConfiguracao::SpeedButton1Click()
{
    close();
}

void TF_PesagemDIFConfiguracao::B_SairClick()
{
    close();
}
