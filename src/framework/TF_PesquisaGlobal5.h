#pragma once

#include "TF_PesquisaBase.h"

// As TF_PesquisaGlobal2, with an initial order and automatic confirmation of a
// search that finds exactly one row.
class TF_PesquisaGlobal5 : public TF_PesquisaBase
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget *parent = nullptr);

    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString &OrderField = {});

protected:
    QStringList colunasPesquisa() const override;
    bool confirmaLinhaUnica() const override { return true; }
};
