#pragma once

#include <QStringList>
#include <QTableView>

namespace db {
class Query;
class QueryModel;
} // namespace db

// A data grid over a query. Read-only mode recognises data grids by this exact
// class; setReadOnly() is the state it saves and restores.
class TDBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TDBGrid(const QString &name, QWidget *parent = nullptr);

    void setQuery(db::Query *query);
    db::Query *query() const { return m_query; }
    db::QueryModel *queryModel() const { return m_model; }

    // Column titles by field name (missing names keep the field name).
    void setTitles(const QStringList &fieldNames, const QStringList &titles);
    void hideField(const QString &fieldName);
    // The columns of these fields first, in this order, also after the query reopens.
    void setFieldOrder(const QStringList &fieldNames);
    QString fieldNameOf(int column) const;
    int columnOf(const QString &fieldName) const;

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

signals:
    void titleClicked(int column);

private:
    void applyTitles();

    db::Query *m_query = nullptr;
    db::QueryModel *m_model = nullptr;
    QStringList m_titleFields;
    QStringList m_titles;
    QStringList m_hidden;
    QStringList m_order;
    bool m_readOnly = false;
};
