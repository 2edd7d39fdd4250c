/*
 * Ties a combo box to the current row of a list query in both directions. A pick moves the list,
 * and the list's listeners call segueLista() to move the selection. m_sincronizando is set during
 * either move, so that one side's change does not come back as a new change from the other.
 * m_listaFechando makes closeUp() fire once per closing, after the list has moved.
 */
#include "TDBLookupComboBox.h"

#include "db/FieldType.h"
#include "db/Query.h"
#include "db/QueryModel.h"

#include <QFocusEvent>
#include <QTimer>

#include <utility>

TDBLookupComboBox::TDBLookupComboBox(const QString &name, QWidget *parent) : QComboBox(parent)
{
    setObjectName(name);
    // The operator's pick moves the list's current row.
    connect(this, &QComboBox::activated, this, [this](int linha) {
        // The row is checked against the list as it is now. The flag keeps the list's listener
        // from setting the selection again during the move.
        if (m_lista && !m_sincronizando && linha >= 0 && linha < m_lista->recordCount()) {
            m_sincronizando = true;
            m_lista->moveTo(linha);
            m_sincronizando = false;
        }
        // The pick that closed the list: it is chosen now.
        if (std::exchange(m_listaFechando, false))
            emit closeUp();
    });
}

// The listeners capture this object and the list lives longer, so they must be removed here.
TDBLookupComboBox::~TDBLookupComboBox()
{
    if (m_lista) {
        m_lista->removeListener(m_listener);
        m_lista->removeListener(m_listenerReset);
    }
}

int TDBLookupComboBox::colunaDe(const QString &campo) const
{
    if (!m_lista)
        return -1;
    const QStringList &nomes = m_lista->fieldNames();
    for (int i = 0; i < nomes.size(); ++i)
        if (nomes[i].compare(campo, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Needs a non-null list. The listeners on the previous list are removed first, or it would go on
// driving this selector.
void TDBLookupComboBox::setListSource(db::Query *lista, const QString &keyField, const QString &listField)
{
    if (m_lista) {
        m_lista->removeListener(m_listener);
        m_lista->removeListener(m_listenerReset);
    }
    m_lista = lista;
    m_keyField = keyField;
    m_listField = listField;
    m_model = new db::QueryModel(lista, this);
    setModel(m_model);
    m_listener = lista->addCurrentListener([this] { segueLista(); });
    m_listenerReset = lista->addResetListener([this] { segueLista(); });
    // Setting the model may select an item by itself; this puts the selection on the list's
    // current row.
    segueLista();
}

void TDBLookupComboBox::segueLista()
{
    if (!m_lista || m_sincronizando)
        return;
    m_sincronizando = true;
    // Looked up by name each time, since a reset may have changed the position of the column.
    const int coluna = colunaDe(m_listField);
    if (coluna >= 0 && modelColumn() != coluna)
        setModelColumn(coluna);
    setCurrentIndex(m_lista->isOpen() ? m_lista->recNo() : -1);
    m_sincronizando = false;
}

QVariant TDBLookupComboBox::keyValue() const
{
    const int coluna = colunaDe(m_keyField);
    if (!m_lista || coluna < 0 || currentIndex() < 0)
        return {};
    // Read from the selected row, not from the list's current one.
    return m_lista->valueAt(currentIndex(), coluna);
}

void TDBLookupComboBox::setKeyValue(const QVariant &key)
{
    const int coluna = colunaDe(m_keyField);
    int linha = -1;
    // Keys are compared as doubles and the first matching row wins.
    if (m_lista && coluna >= 0 && !key.isNull())
        for (int i = 0; i < m_lista->recordCount(); ++i)
            if (db::variantToDouble(m_lista->valueAt(i, coluna)) == db::variantToDouble(key)) {
                linha = i;
                break;
            }
    m_sincronizando = true;
    if (linha >= 0)
        m_lista->moveTo(linha);
    // Without a match linha is still -1, which clears the selection and leaves the list on its
    // row.
    setCurrentIndex(linha);
    m_sincronizando = false;
}

void TDBLookupComboBox::hidePopup()
{
    // The list closes before its pick is reported (activated); closed without
    // a pick, the selection as it stands is chosen once events run again.
    m_listaFechando = true;
    QComboBox::hidePopup();
    // The zero timer runs after the current event. After a pick, activated has already cleared the
    // flag and the timer does nothing; without a pick, the timer finds it set and emits closeUp().
    QTimer::singleShot(0, this, [this] {
        if (std::exchange(m_listaFechando, false))
            emit closeUp();
    });
}

void TDBLookupComboBox::focusOutEvent(QFocusEvent *e)
{
    QComboBox::focusOutEvent(e);
    if (e->reason() != Qt::PopupFocusReason)
        emit focusLost();
}
