#pragma once

#include <QDialog>
#include <QVariant>
#include <memory>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class TDBGrid;
namespace db {
class Query;
}

// Look-up over a query given by the caller, whose condition uses the parameter
// WordSearch; one text, three match modes; returns one value and keeps the row.
class TF_PesquisaGlobal : public QDialog
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal() override;

    std::unique_ptr<db::Query> Query1; // the caller puts its statement here
    QVariantList Results;
    int ResultField = 1; // 1-based
    bool WordSearch = true;

    QWidget *pnlPesquisa;
    QLineEdit *Edit1;
    QRadioButton *rbConteudo;
    QRadioButton *rbIniciado;
    QRadioButton *rbFinalizado;
    QPushButton *btnLocalizar;
    QPushButton *btnOk;
    QPushButton *btnCancela;
    TDBGrid *DBGrid1;
    QMenu *PopupMenuPainel;
    QAction *Localizar1;
    QAction *OK1;
    QAction *Cancela1;

    // The value of column ResultField of the chosen row, null on cancel.
    QVariant Open();
    QVariant GetResults(int index) const { return Results.value(index - 1); }

    void Localizar();
    void CliqueTitulo(int column);
    // The sort builder: the query text ordered by the column, alternating directions.
    static QString textoOrdenado(const QString &texto, const QString &coluna);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void defineParametro();
    void confirma();
};
