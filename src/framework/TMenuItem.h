#pragma once

#include <QAction>

// A menu item of a screen's context menus. Read-only mode recognises menu items
// by this exact class.
class TMenuItem : public QAction
{
    Q_OBJECT
public:
    TMenuItem(const QString &name, const QString &caption, const QKeySequence &shortcut, QObject *parent);
};
