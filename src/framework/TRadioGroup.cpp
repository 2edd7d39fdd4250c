/*
 * Shows a list of texts as radio buttons in a grid. Each button's id in the group is its item's
 * position, so indexes and buttons convert directly.
 */
#include "TRadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString &name, const QStringList &items, int columns, QWidget *parent)
    : QGroupBox(parent), m_grupo(new QButtonGroup(this))
{
    setObjectName(name);
    auto *grade = new QGridLayout(this);
    // At least 1, because it divides below.
    const int colunas = qMax(1, columns);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        b->setObjectName(name + QString::number(i));
        m_grupo->addButton(b, i);
        // Rows fill first: with 2 columns, item 3 lands in row 1, column 1.
        grade->addWidget(b, i / colunas, i % colunas);
    }
}

int TRadioGroup::itemIndex() const
{
    return m_grupo->checkedId();
}

// An index without a button, such as -1, clears the choice.
void TRadioGroup::setItemIndex(int index)
{
    if (QAbstractButton *b = m_grupo->button(index)) {
        b->setChecked(true);
        return;
    }
    // No item: clear the choice (exclusive groups keep one checked otherwise).
    m_grupo->setExclusive(false);
    for (QAbstractButton *b : m_grupo->buttons())
        b->setChecked(false);
    m_grupo->setExclusive(true);
}

QString TRadioGroup::itemText() const
{
    const QAbstractButton *b = m_grupo->checkedButton();
    return b ? b->text() : QString();
}

int TRadioGroup::count() const
{
    return int(m_grupo->buttons().size());
}
