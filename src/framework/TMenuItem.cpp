/*
 * Builds a named action whose shortcut, if one is given, works while its window is active.
 */
#include "TMenuItem.h"

TMenuItem::TMenuItem(const QString &name, const QString &caption, const QKeySequence &shortcut, QObject *parent)
    : QAction(caption, parent)
{
    setObjectName(name);
    if (!shortcut.isEmpty()) {
        setShortcut(shortcut);
        setShortcutContext(Qt::WindowShortcut);
    }
}
