#pragma once

#include <QString>
#include <functional>

// Device routines warn the operator (a missing port, an unknown device) through
// this hook: the screen sets it to show a message box with a warning icon and
// the caption it is given. Without one the warning goes to the log only.
using AvisoPeriferico = std::function<void(const QString &titulo, const QString &texto)>;

inline const QString kTituloAdvertencia = QStringLiteral(".:: Advertência ::.");

// Sets the hook and returns the one it replaces.
AvisoPeriferico DefineAvisoPeriferico(AvisoPeriferico aviso);
void MostraAvisoPeriferico(const QString &titulo, const QString &texto);
