#pragma once

#include <QDialog>

// The DIF weighing screen. It opens with the station's session; its weighing
// logic grows here.
class TF_PesagemDIF : public QDialog
{
    Q_OBJECT
public:
    explicit TF_PesagemDIF(QWidget *parent = nullptr);
};
