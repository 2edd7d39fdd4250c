#pragma once

#include <QComboBox>
#include <QVariant>

namespace db {
class Query;
class QueryModel;
} // namespace db

// A lookup selector over a list dataset: shows one column of the list, is keyed
// by another, and keeps the list's current row and its own selection together
// both ways. The program reads the choice from the list's current row.
// The list must outlive the selector.
class TDBLookupComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TDBLookupComboBox(const QString &name, QWidget *parent = nullptr);
    ~TDBLookupComboBox() override;

    // The list, its key column and the column shown.
    void setListSource(db::Query *lista, const QString &keyField, const QString &listField);
    db::Query *lista() const { return m_lista; }

    // The selected key (null when nothing is selected).
    QVariant keyValue() const;
    // Selects the row with this key (a null key or an unknown one: nothing selected).
    void setKeyValue(const QVariant &key);

    void hidePopup() override;

signals:
    // The drop-down closed (on an item picked, or on none): the selection is
    // chosen. Emitted once the pick has moved the list. Stepping through the
    // items of the closed selector (arrow keys, wheel) moves the list without it.
    void closeUp();
    // The focus left the selector (not for its own drop-down).
    void focusLost();

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    void segueLista();
    int colunaDe(const QString &campo) const;

    db::Query *m_lista = nullptr;
    db::QueryModel *m_model = nullptr;
    QString m_keyField;
    QString m_listField;
    int m_listener = 0;
    int m_listenerReset = 0;
    bool m_sincronizando = false;
    bool m_listaFechando = false;
};
