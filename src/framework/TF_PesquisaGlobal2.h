#pragma once

#include "TF_PesquisaBase.h"

// Look-up over any query: column, operator, text and letter case; returns one value.
class TF_PesquisaGlobal2 : public TF_PesquisaBase
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *parent = nullptr);

    // The chosen row's value of column ResultField (1-based), null on cancel.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);
};
