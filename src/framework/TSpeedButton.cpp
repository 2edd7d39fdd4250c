/*
 * Sets up a flat button of fixed size that takes no keyboard focus, so a click leaves the cursor
 * in the field being edited.
 */
#include "TSpeedButton.h"

TSpeedButton::TSpeedButton(const QString &name, const QString &caption, QWidget *parent) : QToolButton(parent)
{
    setObjectName(name);
    setText(caption);
    setAutoRaise(true);
    setFixedSize(70, 26);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("TSpeedButton { color: navy; font-weight: bold; }"
                                 "TSpeedButton:disabled { color: gray; }"));
}
