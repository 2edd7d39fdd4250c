#pragma once

#include "TF_Global_Form5.h"

class QMenu;
class TMenuItem;

// A simple screen: exit button, Esc to close, Enter to move between fields.
class TF_Single_Form5 : public TF_Global_Form5
{
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget *parent = nullptr);

    TSpeedButton *B_Sair;
    QMenu *PopupMenu3;
    TMenuItem *Sair1;

    virtual void FormCreate();
    virtual void FormShow() {}
    virtual void FormDestroy() {}
    void B_SairClick();
    void Sair1Click();

    // Texts in the session's language.
    virtual void traduz();

protected:
    bool passesEnter(QWidget *focused) const override;
};
