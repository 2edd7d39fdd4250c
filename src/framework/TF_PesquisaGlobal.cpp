/*
 * Shows a look-up over a statement the caller has put in Query1, bound through the parameter
 * WordSearch. Open runs the dialog; showing it triggers showEvent, which binds the parameter and
 * opens the query, and Localizar repeats the bind and open for newly typed text. A title click
 * rewrites the whole statement text through textoOrdenado instead of using the base's marker
 * lines. On acceptance Open copies the current row into Results before closing the query, so the
 * values remain available to GetResults.
 */
#include "TF_PesquisaGlobal.h"

#include "ErrorGuard.h"
#include "MessageService.h"
#include "TDBGrid.h"
#include "db/Query.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

// Builds on the shared frame alone, so the base's combos and letter-case buttons stay null. The
// base methods that use them, Pesquisar and preparaAbertura, are not for this dialog.
TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *parent) : TF_PesquisaBase(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    resize(600, 400);

    rbConteudo = new QRadioButton(QStringLiteral("Conteúdo"), pnlPesquisa);
    rbConteudo->setObjectName(QStringLiteral("rbConteudo"));
    rbIniciado = new QRadioButton(QStringLiteral("Iniciado por"), pnlPesquisa);
    rbIniciado->setObjectName(QStringLiteral("rbIniciado"));
    rbFinalizado = new QRadioButton(QStringLiteral("Finalizado por"), pnlPesquisa);
    rbFinalizado->setObjectName(QStringLiteral("rbFinalizado"));
    rbConteudo->setChecked(true);
    btnLocalizar = new QPushButton(QStringLiteral("&Localizar"), pnlPesquisa);
    btnLocalizar->setObjectName(QStringLiteral("btnLocalizar"));
    btnLocalizar->setAutoDefault(false);
    m_linhaPesquisa->addWidget(rbConteudo);
    m_linhaPesquisa->addWidget(rbIniciado);
    m_linhaPesquisa->addWidget(rbFinalizado);
    m_linhaPesquisa->addWidget(btnLocalizar);
    ordemTab({Edit1, rbConteudo, rbIniciado, rbFinalizado, btnLocalizar, DBGrid1, btnOk, btnCancela});

    PopupMenuPainel = new QMenu(this);
    PopupMenuPainel->setObjectName(QStringLiteral("PopupMenuPainel"));
    Localizar1 = PopupMenuPainel->addAction(QStringLiteral("&Localizar"));
    Localizar1->setObjectName(QStringLiteral("Localizar1"));
    Localizar1->setShortcut(QKeySequence(Qt::Key_F3));
    // Attached to the dialog so that F3 works wherever the focus is; the panel gets the same
    // action below for its right-click menu.
    addActions({Localizar1, Cancela1});
    pnlPesquisa->setContextMenuPolicy(Qt::ActionsContextMenu);
    pnlPesquisa->addAction(Localizar1);

    connect(Localizar1, &QAction::triggered, this, ErrorGuard::slot(this, [this] { Localizar(); }));
    connect(btnLocalizar, &QPushButton::clicked, this, ErrorGuard::slot(this, [this] { Localizar(); }));
    connect(Edit1, &QLineEdit::returnPressed, this, ErrorGuard::slot(this, [this] { Localizar(); }));
}

// Binds the typed text in upper case with the wildcards of the checked mode: "paulo" gives PAULO%
// for Iniciado por, %PAULO for Finalizado por and %PAULO% otherwise. The statement must contain
// WordSearch.
void TF_PesquisaGlobal::defineParametro()
{
    const QString t = Edit1->text().trimmed().toUpper();
    QString padrao;
    if (rbIniciado->isChecked())
        padrao = t + QLatin1Char('%');
    else if (rbFinalizado->isChecked())
        padrao = QLatin1Char('%') + t;
    else
        padrao = QLatin1Char('%') + t + QLatin1Char('%');
    Query1->paramByName(QStringLiteral("WordSearch")).setAsString(padrao);
}

// The query is opened here, not in Open, so it runs when exec shows the dialog. Without WordSearch
// the panel is hidden and no parameter is bound.
void TF_PesquisaGlobal::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    ErrorGuard::run(this, [this] {
        Localizar1->setEnabled(WordSearch);
        // Cleared before defineParametro reads it, so the first result does not depend on text
        // left from an earlier showing; with Conteúdo checked it binds %%.
        Edit1->clear();
        Query1->close();
        if (WordSearch) {
            pnlPesquisa->show();
            Edit1->setFocus();
            defineParametro();
        } else {
            pnlPesquisa->hide();
            DBGrid1->setFocus();
        }
        Query1->open();
        if (!Query1->isEmpty())
            DBGrid1->setCurrentIndex(DBGrid1->model()->index(0, 0));
    });
}

void TF_PesquisaGlobal::Localizar()
{
    Query1->close();
    defineParametro();
    Query1->open();
    if (!Query1->isEmpty())
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(0, 0));
}

// Results is emptied first, so after a cancel it stays empty and GetResults returns a null value.
QVariant TF_PesquisaGlobal::Open()
{
    Results.clear();
    QVariant r;
    if (exec() == QDialog::Accepted && Query1->isOpen() && Query1->recNo() >= 0) {
        for (int c = 0; c < Query1->fieldCount(); ++c)
            Results << Query1->field(c).value();
        // ResultField counts from 1, so 1 reads index 0; an index outside the list yields an
        // invalid QVariant.
        r = Results.value(ResultField - 1);
    }
    Query1->close();
    return r;
}

QString TF_PesquisaGlobal::textoOrdenado(const QString &texto, const QString &coluna)
{
    QString t = texto;
    // The two-character ending is tested first; otherwise a carriage return would be left in the
    // text.
    if (t.endsWith(QLatin1String("\r\n")))
        t.chop(2);
    else if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    const int w = t.indexOf(QLatin1String("where"), 0, Qt::CaseInsensitive);
    const int o = t.indexOf(QLatin1String("order by"), 0, Qt::CaseInsensitive);
    QString cabeca, condicao, ordem;
    bool temCondicao = false;
    if (w >= 0 && (o < 0 || w < o)) {
        cabeca = t.left(w);
        temCondicao = true;
        // 5 is the length of "where". In "select A from T where B = 1 order by C", w is 16 and o
        // is 28, so 7 characters from 21 give " B = 1 ".
        condicao = o >= 0 ? t.mid(w + 5, o - w - 5) : t.mid(w + 5);
    } else {
        cabeca = o >= 0 ? t.left(o) : t;
    }
    if (o >= 0)
        ordem = t.mid(o + 8);
    QString nome = coluna;
    // replace changes nome in place, which is why a copy of coluna is used.
    const QString quoted = QLatin1Char('"') + nome.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    QString novo = cabeca;
    if (temCondicao)
        novo += QStringLiteral(" where ") + condicao.trimmed();
    const QString direcao =
        texto.contains(QStringLiteral(" order by ") + quoted + QStringLiteral(" ASC /* ORDER ASC */"))
            ? QStringLiteral(" DESC /* ORDER DESC */")
            : QStringLiteral(" ASC /* ORDER ASC */");
    if (ordem.trimmed() != quoted)
        novo += QStringLiteral(" order by ") + quoted + direcao;
    return novo;
}

// Sorts by rewriting the statement and falls back to the previous text if the new one cannot be
// opened.
void TF_PesquisaGlobal::CliqueTitulo(int column)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The destructor restores the cursor on every way out, including an exception from the
    // fallback open.
    struct RestauraCursor {
        ~RestauraCursor() { QApplication::restoreOverrideCursor(); }
    } restaura;
    const QString antigo = Query1->sqlText();
    const QString coluna = DBGrid1->fieldNameOf(column);
    QList<db::Param> valores;
    // Copied before setSql and put back by name after it, so the sorted statement runs with the
    // same search value. A name absent from the new statement is skipped.
    for (const db::Param &p : Query1->params())
        valores << p;
    auto restauraParametros = [&] {
        for (const db::Param &p : valores)
            if (db::Param *n = Query1->params().find(p.name()))
                *n = p;
    };
    Query1->close();
    Query1->setSql(textoOrdenado(antigo, coluna));
    restauraParametros();
    try {
        Query1->open();
    } catch (...) {
        MessageService::error(QStringLiteral("Erro no filtro!"));
        Query1->close();
        Query1->setSql(antigo);
        restauraParametros();
        // A failure here is not caught and reaches the ErrorGuard slot that called this method.
        Query1->open();
    }
}
