#pragma once

#include <QDialog>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <memory>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class QAction;
class TDBGrid;
namespace db {
class Query;
}

enum pgStyle { pgSingle, pgWordSearch };

// What the search dialogs share: the query and its grid, the search panel with its
// text, OK and Cancela, Enter and a double click on the grid confirming a row.
// Built with a list of operators it is a column-and-operator search: the query
// wrapped between the filter and order markers, the panel's column, operator and
// letter case, the bound search value and the ordering by column title. A dialog
// built without operators has none of those widgets (their pointers stay null)
// and puts its own on the panel.
class TF_PesquisaBase : public QDialog
{
    Q_OBJECT
public:
    explicit TF_PesquisaBase(const QStringList &operadores, QWidget *parent = nullptr);
    ~TF_PesquisaBase() override;

    std::unique_ptr<db::Query> Query1;
    QWidget *pnlPesquisa;
    QComboBox *ComboBox1 = nullptr; // search column
    QComboBox *ComboBox2 = nullptr; // operator
    QLineEdit *Edit1;               // search text
    QRadioButton *rbMaiusculas = nullptr;
    QRadioButton *rbMinusculas = nullptr;
    QRadioButton *rbIdentico = nullptr;
    QPushButton *btnPesquisar = nullptr;
    QPushButton *btnOk;
    QPushButton *btnCancela;
    TDBGrid *DBGrid1;
    QAction *OK1;
    QAction *Cancela1;
    QAction *Pesquisar1 = nullptr;

    static const char *const kMarcaWhere;
    static const char *const kMarcaOrderBy;

    // The condition after the column ("LIKE :VALOR", "<= :VALOR"); the value to
    // bind to VALOR (trimmed, with the operator's wildcards) is valorPredicado().
    QString Predicado(const QString &operador, const QString &valor);
    QString valorPredicado() const { return m_valorPendente; }
    static QString predicado(const QString &operador, const QString &valor, QString *padrao);
    static QString aspas(const QString &coluna);

    // Runs the search with the panel's choices.
    virtual void Pesquisar();
    // Orders by the column title clicked (ascending).
    virtual void CliqueTitulo(int column);
    void confirma();
    virtual void duploClique() { confirma(); }

protected:
    // The shared frame only: the panel holds the search text alone.
    explicit TF_PesquisaBase(QWidget *parent);
    // The panel's row (search text at first) and the row of OK and Cancela.
    QHBoxLayout *m_linhaPesquisa;
    QHBoxLayout *m_linhaBotoes;
    // Sets the tab order of the panel's widgets as listed.
    static void ordemTab(std::initializer_list<QWidget *> widgets);

    // Column names offered in ComboBox1, in query order.
    virtual QStringList colunasPesquisa() const;
    // Extra condition lines after the search condition ("AND ...").
    virtual QStringList condicoesExtras() const { return {}; }
    // After a search: confirm a single row at once.
    virtual bool confirmaLinhaUnica() const { return false; }
    virtual void aposPesquisa();
    void preparaAbertura(const QStringList &linhasSql, int defaultField, int defaultOperator, pgStyle style);
    void reabre();

    QString m_valorPendente;
    // The search button is enabled only while the search box holds text (the
    // grid dialogs); the second dialog keeps it enabled.
    void setPesquisaSoComTexto(bool soComTexto);

    bool eventFilter(QObject *o, QEvent *e) override;

private:
    bool m_pesquisaSoComTexto = true;
};
