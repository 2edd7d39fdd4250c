#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

// A choice among a few items laid out in columns, one of them selected
// (itemIndex -1: none).
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    TRadioGroup(const QString &name, const QStringList &items, int columns, QWidget *parent = nullptr);

    int itemIndex() const;
    void setItemIndex(int index);
    QString itemText() const; // the selected item's text, "" when none
    int count() const;

private:
    QButtonGroup *m_grupo;
};
