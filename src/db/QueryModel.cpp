/*
 * Presents a query's rows as a Qt table without copying them: counts and cells are fetched from
 * the query on demand. Listeners registered in the constructor turn the query's notifications into
 * model signals, and edits go through its current row. The destructor calls the query, which must
 * outlive the model.
 */
#include "QueryModel.h"

#include "Query.h"

namespace db {

QueryModel::QueryModel(Query *query, QObject *parent) : QAbstractTableModel(parent), m_query(query)
{
    m_listeners << m_query->addResetListener([this] {
        beginResetModel();
        endResetModel();
    });
    // qMax keeps the last column from becoming -1 when the query has no fields.
    m_listeners << m_query->addRowChangedListener(
        [this](int row) { emit dataChanged(index(row, 0), index(row, qMax(0, columnCount() - 1))); });
}

QueryModel::~QueryModel()
{
    for (int id : m_listeners)
        m_query->removeListener(id);
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_query->isOpen() ? 0 : m_query->recordCount();
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_query->fieldCount();
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QVariant v = m_query->valueAt(index.row(), index.column());
    if (role == Qt::DisplayRole)
        return m_query->displayText(index.row(), index.column());
    if (role == Qt::EditRole)
        return v;
    return {};
}

QVariant QueryModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Vertical)
        return section + 1;
    // A missing or empty title falls back to the field name.
    if (section < m_titles.size() && !m_titles[section].isEmpty())
        return m_titles[section];
    return m_query->fieldNames().value(section);
}

Qt::ItemFlags QueryModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_editable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool QueryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_editable || role != Qt::EditRole || !index.isValid())
        return false;
    // setValue() acts on the current row and needs the edit state, so the order matters; the row
    // is not posted here.
    m_query->moveTo(index.row());
    m_query->edit();
    m_query->field(index.column()).setValue(value);
    return true;
}

} // namespace db
