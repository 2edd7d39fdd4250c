#pragma once

#include "TF_PesquisaBase.h"

#include <QVariant>

class QMenu;

// Look-up over a query given by the caller, whose condition uses the parameter
// WordSearch; one text, three match modes; returns one value and keeps the row.
// The query, grid, OK and Cancela are the shared search frame's; the panel adds
// the match modes and Localizar.
class TF_PesquisaGlobal : public TF_PesquisaBase
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *parent = nullptr);

    // The caller puts its statement in Query1.
    QVariantList Results;
    int ResultField = 1; // 1-based
    bool WordSearch = true;

    QRadioButton *rbConteudo;
    QRadioButton *rbIniciado;
    QRadioButton *rbFinalizado;
    QPushButton *btnLocalizar;
    QMenu *PopupMenuPainel;
    QAction *Localizar1;

    // The value of column ResultField of the chosen row, null on cancel.
    QVariant Open();
    QVariant GetResults(int index) const { return Results.value(index - 1); }

    void Localizar();
    void CliqueTitulo(int column) override;
    // The sort builder: the query text ordered by the column, alternating directions.
    static QString textoOrdenado(const QString &texto, const QString &coluna);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void defineParametro();
};
