/*
 * Runs a modal search made of a panel of choices, a grid over Query1 and two buttons; derived
 * dialogs read their result from Query1's current record once the dialog is accepted.
 * preparaAbertura opens the statement and fills the column list, Pesquisar rewrites the lines
 * between the two marker comments, and CliqueTitulo rewrites what follows the order marker. The
 * two edits touch separate line ranges, so the filter text survives a sort and the sort survives a
 * new filter. In these methods Query1 is closed before its lines change and reopened afterwards.
 */
#include "TF_PesquisaBase.h"

#include "ErrorGuard.h"
#include "TDBGrid.h"
#include "base/PesagemError.h"
#include "db/Query.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The markers are found by comparing whole lines, so a statement must carry them exactly as
// written here, each as a line of its own.
const char *const TF_PesquisaBase::kMarcaWhere = "/* Clausula WHERE */";
const char *const TF_PesquisaBase::kMarcaOrderBy = "/* Clausula ORDER BY */";

TF_PesquisaBase::TF_PesquisaBase(QWidget *parent)
    : QDialog(parent), Query1(std::make_unique<db::Query>(QStringLiteral("Data_Base")))
{
    setWindowTitle(QStringLiteral("Pesquisa"));

    pnlPesquisa = new QWidget(this);
    pnlPesquisa->setObjectName(QStringLiteral("pnlPesquisa"));
    Edit1 = new QLineEdit(pnlPesquisa);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    m_linhaPesquisa = new QHBoxLayout(pnlPesquisa);
    m_linhaPesquisa->setContentsMargins(0, 0, 0, 0);
    m_linhaPesquisa->addWidget(Edit1, 1);

    DBGrid1 = new TDBGrid(QStringLiteral("DBGrid1"), this);
    DBGrid1->setQuery(Query1.get());
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in the search text
    // would then press one of them.
    btnOk->setAutoDefault(false);
    btnCancela = new QPushButton(QStringLiteral("Cancela"), this);
    btnCancela->setObjectName(QStringLiteral("btnCancela"));
    btnCancela->setAutoDefault(false);
    m_linhaBotoes = new QHBoxLayout;
    m_linhaBotoes->addStretch();
    m_linhaBotoes->addWidget(btnOk);
    m_linhaBotoes->addWidget(btnCancela);

    auto *raiz = new QVBoxLayout(this);
    raiz->addWidget(pnlPesquisa);
    raiz->addWidget(DBGrid1, 1);
    raiz->addLayout(m_linhaBotoes);

    OK1 = new QAction(QStringLiteral("OK"), this);
    OK1->setObjectName(QStringLiteral("OK1"));
    Cancela1 = new QAction(QStringLiteral("Cancela"), this);
    Cancela1->setObjectName(QStringLiteral("Cancela1"));
    Cancela1->setShortcut(QKeySequence(Qt::Key_Escape));
    // With this policy the grid's own action list serves as its right-click menu, so no QMenu is
    // needed.
    DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    DBGrid1->addActions({OK1, Cancela1});

    connect(btnOk, &QPushButton::clicked, this, ErrorGuard::slot(this, [this] { confirma(); }));
    connect(OK1, &QAction::triggered, this, ErrorGuard::slot(this, [this] { confirma(); }));
    connect(btnCancela, &QPushButton::clicked, this, &QDialog::reject);
    connect(Cancela1, &QAction::triggered, this, &QDialog::reject);
    // Going through a lambda keeps the call virtual at click time, so a derived duploClique or
    // CliqueTitulo is the one that runs.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, ErrorGuard::slot(this, [this] { duploClique(); }));
    connect(DBGrid1, &TDBGrid::titleClicked, this, ErrorGuard::slot(this, [this](int c) { CliqueTitulo(c); }));
    DBGrid1->installEventFilter(this);
}

// The delegated constructor finishes first, so the panel row, the button row and Cancela1 already
// exist here. Inserting at 0 and 1 puts the two combos before Edit1, and the button is appended
// after it.
TF_PesquisaBase::TF_PesquisaBase(const QStringList &operadores, QWidget *parent) : TF_PesquisaBase(parent)
{
    resize(640, 420);

    ComboBox1 = new QComboBox(pnlPesquisa);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(pnlPesquisa);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(operadores);
    btnPesquisar = new QPushButton(QStringLiteral("&Pesquisar"), pnlPesquisa);
    btnPesquisar->setObjectName(QStringLiteral("btnPesquisar"));
    btnPesquisar->setAutoDefault(false);
    // Matches the starting state, where Edit1 is empty and m_pesquisaSoComTexto is true; from then
    // on textChanged keeps it current.
    btnPesquisar->setEnabled(false);
    m_linhaPesquisa->insertWidget(0, ComboBox1);
    m_linhaPesquisa->insertWidget(1, ComboBox2);
    m_linhaPesquisa->addWidget(btnPesquisar);

    auto *caixa = new QGroupBox(pnlPesquisa);
    caixa->setObjectName(QStringLiteral("rgCaixa"));
    rbMaiusculas = new QRadioButton(QStringLiteral("&Maiúsculas"), caixa);
    rbMaiusculas->setObjectName(QStringLiteral("rbMaiusculas"));
    rbMinusculas = new QRadioButton(QStringLiteral("Mi&núsculas"), caixa);
    rbMinusculas->setObjectName(QStringLiteral("rbMinusculas"));
    rbIdentico = new QRadioButton(QStringLiteral("&Idêntico"), caixa);
    rbIdentico->setObjectName(QStringLiteral("rbIdentico"));
    // One button has to start checked: Pesquisar treats neither upper nor lower checked as an
    // exact-case search.
    rbMaiusculas->setChecked(true);
    auto *lc = new QHBoxLayout(caixa);
    lc->setContentsMargins(4, 2, 4, 2);
    lc->addWidget(rbMaiusculas);
    lc->addWidget(rbMinusculas);
    lc->addWidget(rbIdentico);
    m_linhaBotoes->insertWidget(0, caixa);

    // Tab order as the panel reads: column, operator, text, button, letter case.
    ordemTab({ComboBox1, ComboBox2, Edit1, btnPesquisar, rbMaiusculas, rbMinusculas, rbIdentico, DBGrid1, btnOk,
              btnCancela});

    Pesquisar1 = new QAction(QStringLiteral("&Pesquisar"), this);
    Pesquisar1->setObjectName(QStringLiteral("Pesquisar1"));
    Pesquisar1->setShortcut(QKeySequence(Qt::Key_F3));
    // A shortcut works only for an action attached to a widget, so these go on the dialog itself
    // and F3 answers wherever the focus is inside it.
    addActions({Cancela1, Pesquisar1});

    connect(Edit1, &QLineEdit::textChanged, this,
            [this](const QString &t) { btnPesquisar->setEnabled(!m_pesquisaSoComTexto || !t.isEmpty()); });
    connect(btnPesquisar, &QPushButton::clicked, this, ErrorGuard::slot(this, [this] { Pesquisar(); }));
    connect(Pesquisar1, &QAction::triggered, this, ErrorGuard::slot(this, [this] { Pesquisar(); }));
    connect(Edit1, &QLineEdit::returnPressed, this, ErrorGuard::slot(this, [this] { Pesquisar(); }));
}

void TF_PesquisaBase::ordemTab(std::initializer_list<QWidget *> widgets)
{
    QWidget *anterior = nullptr;
    for (QWidget *w : widgets) {
        // The first widget has no predecessor; after that each pair is chained, so {A, B, C} gives
        // A to B, then B to C.
        if (anterior)
            QWidget::setTabOrder(anterior, w);
        anterior = w;
    }
}

void TF_PesquisaBase::setPesquisaSoComTexto(bool soComTexto)
{
    m_pesquisaSoComTexto = soComTexto;
    // Applied at once because textChanged fires only when the text changes. btnPesquisar must
    // exist, so this is for dialogs built with operators.
    btnPesquisar->setEnabled(!soComTexto || !Edit1->text().isEmpty());
}

// Query1 is a member and is destroyed before the QWidget base class deletes its children, so
// without this delete the grid would outlive the query it shows.
TF_PesquisaBase::~TF_PesquisaBase()
{
    delete DBGrid1; // its model listens to the query
}

bool TF_PesquisaBase::eventFilter(QObject *o, QEvent *e)
{
    if (o == DBGrid1 && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            ErrorGuard::run(this, [this] { confirma(); });
            // Consuming the key keeps the grid from also handling Enter after the row has been
            // confirmed.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Turns a column name into a quoted SQL identifier: outer blanks go and inner quotes are doubled,
// so A"B becomes "A""B".
QString TF_PesquisaBase::aspas(const QString &coluna)
{
    QString c = coluna.trimmed();
    c.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + c + QLatin1Char('"');
}

// Besides returning the text it leaves the value in m_valorPendente, so it has to run before
// Pesquisar binds VALOR.
QString TF_PesquisaBase::Predicado(const QString &operador, const QString &valor)
{
    QString padrao;
    const QString texto = predicado(operador, valor, &padrao);
    m_valorPendente = padrao;
    return texto;
}

// Chooses the SQL operator and shapes the value to match. For the value " abc ", Contendo gives
// LIKE :VALOR with %abc%, Iniciado gives abc%, Finalizado gives %abc, and <= gives <= :VALOR with
// plain abc.
QString TF_PesquisaBase::predicado(const QString &operador, const QString &valor, QString *padraoOut)
{
    const QString v = valor.trimmed();
    QString padrao;
    QString op;
    if (operador == QLatin1String("Contendo")) {
        op = QStringLiteral("LIKE");
        padrao = QLatin1Char('%') + v + QLatin1Char('%');
    } else if (operador == QLatin1String("Iniciado")) {
        op = QStringLiteral("LIKE");
        padrao = v + QLatin1Char('%');
    } else if (operador == QLatin1String("Finalizado")) {
        op = QStringLiteral("LIKE");
        padrao = QLatin1Char('%') + v;
    } else {
        static const QStringList validos{QStringLiteral("="), QStringLiteral("<"),  QStringLiteral("<="),
                                         QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
        // The operator becomes part of the SQL text and cannot be bound, so anything outside this
        // list is refused before padraoOut is written.
        if (!validos.contains(operador))
            throw PesagemError(QStringLiteral("Operador de pesquisa inválido: ") + operador);
        op = operador;
        padrao = v;
    }
    *padraoOut = padrao;
    return op + QStringLiteral(" :VALOR");
}

// Serves both as the content of ComboBox1 and as the list Pesquisar checks against, so an override
// that drops a column also makes it unsearchable.
QStringList TF_PesquisaBase::colunasPesquisa() const
{
    return Query1->fieldNames();
}

// Needs ComboBox1 and ComboBox2, so it is for dialogs built with operators. The query is opened
// before the column list is filled because the names come from its result.
void TF_PesquisaBase::preparaAbertura(const QStringList &linhasSql, int defaultField, int defaultOperator,
                                      pgStyle style)
{
    Query1->close();
    Query1->setSql(linhasSql);
    Query1->open();
    Edit1->clear();
    ComboBox1->clear();
    ComboBox1->addItems(colunasPesquisa());
    if (style == pgWordSearch) {
        pnlPesquisa->show();
        // Defaults count from 1, so 3 selects index 2, and values out of range are clamped to the
        // nearest end. The inner qMax keeps the upper bound at 0 when there are no columns.
        ComboBox1->setCurrentIndex(qBound(0, defaultField - 1, qMax(0, ComboBox1->count() - 1)));
        ComboBox2->setCurrentIndex(qBound(0, defaultOperator - 1, ComboBox2->count() - 1));
        Edit1->setFocus();
    } else {
        pnlPesquisa->hide();
        DBGrid1->setFocus();
    }
    if (Query1->recordCount() > 0)
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(0, 0));
}

void TF_PesquisaBase::reabre()
{
    Query1->close();
    Query1->open();
}

void TF_PesquisaBase::Pesquisar()
{
    const QString coluna = ComboBox1->currentText();
    // The name goes into the SQL text, so it must be one of the offered columns. Throwing here,
    // before the close, leaves the current result on screen.
    if (!colunasPesquisa().contains(coluna))
        throw PesagemError(QStringLiteral("Coluna de pesquisa inválida: ") + coluna);
    QString expr = aspas(coluna);
    QString valor = Edit1->text();
    // Column and value are folded the same way, so "Paulo" becomes PAULO compared with
    // Upper("NOME"). With neither button checked both stay as they are.
    if (rbMaiusculas->isChecked()) {
        expr = QStringLiteral("Upper(") + expr + QLatin1Char(')');
        valor = valor.toUpper();
    } else if (rbMinusculas->isChecked()) {
        expr = QStringLiteral("Lower(") + expr + QLatin1Char(')');
        valor = valor.toLower();
    }
    Query1->close();
    // A reference, not a copy: the edits below go straight into the query's own lines.
    QStringList &linhas = Query1->sql();
    const int w = linhas.indexOf(QString::fromLatin1(kMarcaWhere));
    int o = linhas.indexOf(QString::fromLatin1(kMarcaOrderBy));
    // Drops the old filter from its marker up to the order marker, which then sits at w. Without
    // an order marker the new block goes at the end.
    if (w >= 0 && o > w) {
        linhas.remove(w, o - w);
        o = w;
    } else if (o < 0) {
        o = linhas.size();
    }
    QStringList novas{QString::fromLatin1(kMarcaWhere)};
    // The typed text only ever reaches the database as the bound value.
    novas << QStringLiteral("WHERE ") + expr + QLatin1Char(' ') + Predicado(ComboBox2->currentText(), valor);
    novas << condicoesExtras();
    for (int i = 0; i < novas.size(); ++i)
        linhas.insert(o + i, novas[i]);
    // Comes after the insertion, which brings :VALOR into the statement, and after Predicado,
    // which set the pending value.
    Query1->paramByName(QStringLiteral("VALOR")).setAsString(m_valorPendente);
    Query1->open();
    aposPesquisa();
}

// A dialog that opts in through confirmaLinhaUnica closes here when one row is found, without a
// click. Otherwise the first row is selected, and an empty result selects nothing.
void TF_PesquisaBase::aposPesquisa()
{
    if (confirmaLinhaUnica() && Query1->recordCount() == 1) {
        Query1->first();
        confirma();
        return;
    }
    if (Query1->recordCount() > 0) {
        Query1->first();
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(0, 0));
    }
}

// Cuts from the order marker to the end and appends a new marker and ORDER BY. The order block
// therefore has to stay last, since lines placed after it are lost.
void TF_PesquisaBase::CliqueTitulo(int column)
{
    const QString f = DBGrid1->fieldNameOf(column);
    Query1->close();
    QStringList &linhas = Query1->sql();
    const int o = linhas.indexOf(QString::fromLatin1(kMarcaOrderBy));
    if (o >= 0)
        linhas.remove(o, linhas.size() - o);
    linhas << QString::fromLatin1(kMarcaOrderBy) << QStringLiteral("ORDER BY ") + aspas(f);
    Query1->open();
}

// With no row to return, OK and Enter do nothing and the dialog stays open.
void TF_PesquisaBase::confirma()
{
    if (Query1->isOpen() && !Query1->isEmpty())
        accept();
}
