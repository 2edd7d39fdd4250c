#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace db {

class Query;

// An item model over a Query's rows, for grids and lookup combos. Column titles
// default to the field names; cells show the query's display formats.
class QueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit QueryModel(Query *query, QObject *parent = nullptr);
    ~QueryModel() override;

    Query *query() const { return m_query; }
    void setTitles(const QStringList &titles) { m_titles = titles; }
    void setEditable(bool on) { m_editable = on; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    Query *m_query;
    QStringList m_titles;
    bool m_editable = false;
    QList<int> m_listeners;
};

} // namespace db
