/*
 * Shows a query in a table and keeps the query on the row the operator selects. Titles, hidden
 * fields and column order are stored by field name, and applyTitles() puts them on the view again
 * after each change and each model reset. They can therefore be set before a query is attached.
 * Field names are compared without regard to case.
 */
#include "TDBGrid.h"

#include "db/Query.h"
#include "db/QueryModel.h"

#include <QHeaderView>

TDBGrid::TDBGrid(const QString &name, QWidget *parent) : QTableView(parent)
{
    setObjectName(name);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionsClickable(true);
    verticalHeader()->setDefaultSectionSize(20);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGrid::titleClicked);
}

void TDBGrid::setQuery(db::Query *query)
{
    // The view lets go of the old model before it is deleted. A null query leaves the grid empty.
    if (m_model) {
        setModel(nullptr);
        delete m_model;
        m_model = nullptr;
    }
    m_query = query;
    if (!query)
        return;
    m_model = new db::QueryModel(query, this);
    // The read-only state belongs to the grid, so each new model has to be given it.
    m_model->setEditable(!m_readOnly);
    setModel(m_model);
    // The model is reset whenever the query reopens; titles and hidden columns
    // follow the field names of the new result.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TDBGrid::applyTitles);
    // The grid's current row is the query's current record.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &cur) {
        // Nothing is moved when the query is already on that row.
        if (m_query && cur.isValid() && m_query->isOpen() && m_query->recNo() != cur.row())
            m_query->moveTo(cur.row());
    });
    applyTitles();
}

// The two lists are paired by position; a field without a matching title gets an empty one.
void TDBGrid::setTitles(const QStringList &fieldNames, const QStringList &titles)
{
    m_titleFields = fieldNames;
    m_titles = titles;
    applyTitles();
}

void TDBGrid::hideField(const QString &fieldName)
{
    m_hidden << fieldName;
    applyTitles();
}

QString TDBGrid::fieldNameOf(int column) const
{
    // A column out of range gives an empty name.
    return m_query ? m_query->fieldNames().value(column) : QString();
}

void TDBGrid::setFieldOrder(const QStringList &fieldNames)
{
    m_order = fieldNames;
    applyTitles();
}

int TDBGrid::columnOf(const QString &fieldName) const
{
    if (!m_query)
        return -1;
    const QStringList names = m_query->fieldNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TDBGrid::setReadOnly(bool on)
{
    m_readOnly = on;
    if (m_model)
        m_model->setEditable(!on);
}

void TDBGrid::applyTitles()
{
    if (!m_model || !m_query)
        return;
    QStringList titles;
    const QStringList names = m_query->fieldNames();
    for (const QString &n : names) {
        QString t;
        // The search does not stop at a match, so the last entry for a repeated field name wins.
        for (int i = 0; i < m_titleFields.size(); ++i)
            if (m_titleFields[i].compare(n, Qt::CaseInsensitive) == 0)
                t = m_titles.value(i);
        titles << t;
    }
    m_model->setTitles(titles);
    for (int c = 0; c < names.size(); ++c) {
        bool hide = false;
        for (const QString &h : m_hidden)
            hide = hide || h.compare(names[c], Qt::CaseInsensitive) == 0;
        // Set for each column, shown or hidden, because after a reopen the same position may hold
        // another field.
        setColumnHidden(c, hide);
    }
    // A reset model loses the header's moved sections.
    QHeaderView *header = horizontalHeader();
    // Columns are placed from left to right, so a move to position i does not disturb those
    // already placed. For fields A, B, C and the order C, A, the first step gives C, A, B and the
    // second finds A in place. Names the query lacks are skipped.
    for (int i = 0; i < m_order.size(); ++i) {
        const int c = columnOf(m_order[i]);
        if (c >= 0 && header->visualIndex(c) != i)
            header->moveSection(header->visualIndex(c), i);
    }
}
