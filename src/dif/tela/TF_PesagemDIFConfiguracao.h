#pragma once

#include "framework/TF_Global_Form5.h"

class QLabel;
class QLineEdit;
class TRadioGroup;
class TSpeedButton;

// The DIF screen's settings dialog: an informed tare, automatic weighing and the
// movement. The screen creates it with itself and presets automatic weighing
// when it is shown; weighing does not read these choices (weighing is always
// automatic, the movement always exit "S", the tare from the species group or
// the company), and nothing of them is stored.
class TF_PesagemDIFConfiguracao : public TF_Global_Form5
{
    Q_OBJECT
public:
    explicit TF_PesagemDIFConfiguracao(QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *rxTara;
    QLabel *Label2;
    TRadioGroup *rgPesagemAutomatica; // "Sim", "Não"
    QLabel *Label3;
    TRadioGroup *rgPesagem;     // "Entrada", "Saída"
    TSpeedButton *SpeedButton1; // "&Confirmar"
    TSpeedButton *B_Sair;       // "&Sair"

    void SpeedButton1Click();
    void B_SairClick();

    void traduz();
};
