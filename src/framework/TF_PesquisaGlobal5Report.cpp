/*
 * Runs a search that can return several rows, with an active/inactive filter and a SEL column used
 * as a mark. The caller fills parametrosPesquisa and calls Open, which opens the query, lays out
 * the grid, schedules a first filtered search and gathers the result when the dialog is accepted.
 * m_filtroAtivo, set in Open, steers the extra condition, the check in Pesquisar and the red text
 * drawn by the delegate. Marks are edits to SEL held as cached updates, so resultado must read
 * them before Open cancels those updates.
 */
#include "TF_PesquisaGlobal5Report.h"

#include "ErrorGuard.h"
#include "MessageService.h"
#include "TDBGrid.h"
#include "db/Query.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Inactive rows in red while the active filter is on.
class DelegateAtivo : public QStyledItemDelegate
{
public:
    // Takes a pointer to the flag because the delegate is built once, while Open sets the flag
    // again on each run.
    DelegateAtivo(TF_PesquisaGlobal5Report *dlg, const bool *filtro)
        : QStyledItemDelegate(dlg), m_dlg(dlg), m_filtro(filtro)
    {
    }

protected:
    // Runs for each cell drawn and looks up the active column in the same row, so the entire row
    // turns red. Any value other than "1" counts as inactive, an empty one included.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!*m_filtro)
            return;
        const int c = m_dlg->DBGrid1->columnOf(m_dlg->parametrosPesquisa.nomeCampoAtivo.isEmpty()
                                                   ? QStringLiteral("ATIVO")
                                                   : m_dlg->parametrosPesquisa.nomeCampoAtivo);
        // The grid may not have that column, and then the row keeps its normal colour.
        if (c < 0)
            return;
        const QString ativo = index.model()->index(index.row(), c).data().toString();
        if (ativo != QLatin1String("1"))
            option->palette.setColor(QPalette::Text, Qt::red);
    }

private:
    TF_PesquisaGlobal5Report *m_dlg;
    const bool *m_filtro;
};

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget *parent)
    : TF_PesquisaBase({QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                       QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                       QStringLiteral(">="), QStringLiteral("<>")},
                      parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));

    pnlAtivo = new QWidget(this);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    ckbAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    ckbAtivos->setObjectName(QStringLiteral("ckbAtivos"));
    ckbInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    ckbInativos->setObjectName(QStringLiteral("ckbInativos"));
    auto *la = new QHBoxLayout(pnlAtivo);
    la->setContentsMargins(0, 0, 0, 0);
    la->addWidget(ckbAtivos);
    la->addWidget(ckbInativos);
    la->addStretch();

    pnlSelecao = new QWidget(this);
    pnlSelecao->setObjectName(QStringLiteral("pnlSelecao"));
    btnSelecionarTodos = new QPushButton(QStringLiteral("Selecionar Todos"), pnlSelecao);
    btnSelecionarTodos->setObjectName(QStringLiteral("btnSelecionarTodos"));
    btnDesmarcarTodos = new QPushButton(QStringLiteral("Desmarcar Todos"), pnlSelecao);
    btnDesmarcarTodos->setObjectName(QStringLiteral("btnDesmarcarTodos"));
    btnInverterSelecao = new QPushButton(QStringLiteral("Inverter Seleção"), pnlSelecao);
    btnInverterSelecao->setObjectName(QStringLiteral("btnInverterSelecao"));
    auto *ls = new QHBoxLayout(pnlSelecao);
    ls->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *b : {btnSelecionarTodos, btnDesmarcarTodos, btnInverterSelecao}) {
        b->setAutoDefault(false);
        ls->addWidget(b);
    }
    ls->addStretch();
    // The layout starts as panel, grid, buttons. Inserting at 1 puts the filter row above the
    // grid, which moves the grid to 2, so 3 falls between the grid and the buttons.
    if (auto *raiz = qobject_cast<QVBoxLayout *>(layout())) {
        raiz->insertWidget(1, pnlAtivo);
        raiz->insertWidget(3, pnlSelecao);
    }

    QPalette pal = DBGrid1->palette();
    pal.setColor(QPalette::Highlight, QColor(0, 0, 0x80));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    DBGrid1->setPalette(pal);
    // The view does not take ownership of a delegate; the dialog passed as its parent deletes it.
    DBGrid1->setItemDelegate(new DelegateAtivo(this, &m_filtroAtivo));

    // clicked fires for the user but not for setChecked, so Open can reset the boxes without
    // starting a search.
    connect(ckbAtivos, &QCheckBox::clicked, this, ErrorGuard::slot(this, [this] { Pesquisar(); }));
    connect(ckbInativos, &QCheckBox::clicked, this, ErrorGuard::slot(this, [this] { Pesquisar(); }));
    connect(btnSelecionarTodos, &QPushButton::clicked, this, ErrorGuard::slot(this, [this] { SelecionarTodos(); }));
    connect(btnDesmarcarTodos, &QPushButton::clicked, this, ErrorGuard::slot(this, [this] { DesmarcarTodos(); }));
    connect(btnInverterSelecao, &QPushButton::clicked, this, ErrorGuard::slot(this, [this] { InverterSelecao(); }));
}

// The active flag and the mark are controls of this dialog, not data to search, so neither is
// offered. The comparison uses nomeCampoAtivo, which Open must settle before the list is filled.
QStringList TF_PesquisaGlobal5Report::colunasPesquisa() const
{
    QStringList r;
    for (const QString &c : Query1->fieldNames())
        if (c.compare(parametrosPesquisa.nomeCampoAtivo, Qt::CaseInsensitive) != 0 &&
            c.compare(QLatin1String("SEL"), Qt::CaseInsensitive) != 0)
            r << c;
    return r;
}

// Adds a line such as AND "ATIVO" = 1 after the base's WHERE. With both boxes checked nothing is
// added and rows of either state come back.
QStringList TF_PesquisaGlobal5Report::condicoesExtras() const
{
    if (!m_filtroAtivo || ckbAtivos->isChecked() == ckbInativos->isChecked())
        return {};
    return {QStringLiteral("AND ") + aspas(parametrosPesquisa.nomeCampoAtivo) +
            (ckbAtivos->isChecked() ? QStringLiteral(" = 1") : QStringLiteral(" = 0"))};
}

void TF_PesquisaGlobal5Report::Pesquisar()
{
    // Both boxes clear would look the same as both checked to condicoesExtras and filter nothing,
    // so the user is asked to choose and the current rows stay.
    if (m_filtroAtivo && !ckbAtivos->isChecked() && !ckbInativos->isChecked()) {
        MessageService::information(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        return;
    }
    TF_PesquisaBase::Pesquisar();
}

// Walks the rows and writes SEL: modo 0 sets 1, modo 1 sets 0, and other values flip it, with
// anything that is not 1 becoming 1. The query must have a SEL column.
void TF_PesquisaGlobal5Report::marca(int modo)
{
    if (!Query1->isOpen() || Query1->isEmpty())
        return;
    // The loop moves the current record, so its position is kept and restored at the end.
    const int atual = Query1->recNo();
    for (int i = 0; i < Query1->recordCount(); ++i) {
        Query1->moveTo(i);
        const db::Field sel = Query1->fieldByName(QStringLiteral("SEL"));
        const double v = modo == 0 ? 1 : modo == 1 ? 0 : (sel.asFloat() == 1 ? 0 : 1);
        Query1->edit();
        sel.setValue(v);
        Query1->post();
    }
    Query1->moveTo(atual);
}

// Hides the active column and shows at most nine data columns. In multiple selection a leading SEL
// is shown without being counted, so SEL, ATIVO and eleven others show SEL and the first nine.
void TF_PesquisaGlobal5Report::configuraGrade()
{
    const QStringList nomes = Query1->fieldNames();
    int dados = 0;
    for (int c = 0; c < nomes.size(); ++c) {
        bool esconde = false;
        if (nomes[c].compare(parametrosPesquisa.nomeCampoAtivo, Qt::CaseInsensitive) == 0 &&
            !parametrosPesquisa.nomeCampoAtivo.isEmpty())
            esconde = true;
        else if (nomes[c].compare(QLatin1String("SEL"), Qt::CaseInsensitive) == 0 && c == 0 &&
                 parametrosPesquisa.utilizaMultiplasSelecao)
            esconde = false;
        else
            esconde = ++dados > 9; // the grid has nine data columns
        DBGrid1->setColumnHidden(c, esconde);
    }
    // Hidden columns count here too: up to three fields stretch to fill the grid, and more than
    // three can be resized by the user.
    DBGrid1->horizontalHeader()->setSectionResizeMode(nomes.size() > 3 ? QHeaderView::Interactive
                                                                       : QHeaderView::Stretch);
}

// The list has two shapes. Without multiple selection, or when the query holds a single row, it is
// the fields of one row as text; otherwise it is one value per marked row, and it is empty when
// nothing is marked.
QStringList TF_PesquisaGlobal5Report::resultado()
{
    QStringList r;
    if (!Query1->isOpen() || Query1->isEmpty())
        return r;
    auto linhaToda = [this] {
        QStringList l;
        for (int c = 0; c < Query1->fieldCount(); ++c)
            l << Query1->field(c).asString();
        return l;
    };
    if (!parametrosPesquisa.utilizaMultiplasSelecao)
        return linhaToda();
    // A lone row is returned whole, whether or not it is marked.
    if (Query1->recordCount() == 1) {
        Query1->first();
        return linhaToda();
    }
    // Used as a zero-based index, so 0 is the first field of the query.
    const int coluna = parametrosPesquisa.ResultField.toInt();
    for (int i = 0; i < Query1->recordCount(); ++i) {
        Query1->moveTo(i);
        if (Query1->fieldByName(QStringLiteral("SEL")).asFloat() == 1)
            r << Query1->field(coluna).asString();
    }
    return r;
}

// Marks the row before confirming so that resultado includes it; rows marked earlier stay in the
// result as well.
void TF_PesquisaGlobal5Report::duploClique()
{
    if (parametrosPesquisa.utilizaMultiplasSelecao && Query1->isOpen() && !Query1->isEmpty()) {
        Query1->edit();
        Query1->fieldByName(QStringLiteral("SEL")).setValue(1.0);
        Query1->post();
    }
    confirma();
}

// Exceptions do not leave this method: a failure gives an empty list, as a cancel does.
// parametrosPesquisa is used up by the call, so the caller has to fill it again each time.
QStringList TF_PesquisaGlobal5Report::Open()
{
    QStringList r;
    try {
        if (parametrosPesquisa.nomeCampoAtivo.isEmpty() &&
            parametrosPesquisa.Sql.toUpper().contains(QLatin1String("ATIVO")))
            parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ATIVO");
        // Set before preparaAbertura because the steps that follow, from the column list to the
        // first search, depend on the filter settings.
        m_filtroAtivo = !parametrosPesquisa.nomeCampoAtivo.isEmpty();
        pnlAtivo->setVisible(m_filtroAtivo);
        // Hiding the boxes does not switch the filter off: ckbAtivos is still checked below, so
        // such a search returns active rows.
        ckbAtivos->setVisible(!parametrosPesquisa.EscondeCheckAtivoInativo);
        ckbInativos->setVisible(!parametrosPesquisa.EscondeCheckAtivoInativo);
        ckbAtivos->setChecked(true);
        ckbInativos->setChecked(false);
        pnlSelecao->setVisible(parametrosPesquisa.utilizaMultiplasSelecao);
        // Selection marks stay in memory: nothing is ever written back.
        Query1->setCachedUpdates(true);
        preparaAbertura({QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql, QStringLiteral(") T "),
                         QString::fromLatin1(kMarcaWhere), QString::fromLatin1(kMarcaOrderBy)},
                        parametrosPesquisa.DefaultField.toInt(), parametrosPesquisa.DefaultOperator.toInt(),
                        pgWordSearch);
        // Needs the open query, since the columns are laid out from its field names.
        configuraGrade();
        bool falhou = false;
        // A zero timer fires once exec is running its event loop, so the first filtered search
        // happens with the dialog up. An exception there is turned into falhou and reject, which
        // ends exec and leaves the result empty.
        QTimer::singleShot(0, this, [this, &falhou] {
            try {
                Pesquisar();
            } catch (...) {
                falhou = true;
                reject();
            }
        });
        if (exec() == QDialog::Accepted && !falhou)
            r = resultado();
    } catch (...) {
        r.clear();
    }
    // A separate try, so trouble while closing does not lose the result already copied to r.
    // Cancelling drops the marks before the query is closed.
    try {
        Query1->cancelUpdates();
        Query1->close();
    } catch (...) {
    }
    // Back to defaults after success, cancel or failure, so no setting carries over into the next
    // search.
    parametrosPesquisa = TParametrosPesquisa{};
    return r;
}
