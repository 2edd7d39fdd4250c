/*
 * Sets up the DIF weighing dialog: its object name, translated title and 1024x700 starting size.
 */
#include "TF_PesagemDIF.h"

#include "session/Idioma.h"

TF_PesagemDIF::TF_PesagemDIF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_PesagemDIF"));
    setWindowTitle(Traduz(QStringLiteral("Pesagem DIF"), QStringLiteral("Pesaje DIF"), QStringLiteral("DIF Weighing")));
    resize(1024, 700);
}
