#pragma once

#include <QString>

// A folder of the user's own for the module's private files (logs, label files).
// A missing folder is created readable by its user only (0700 where the system has
// modes); one found in place is used only when it is a real folder of this user:
// a link, or a folder another user made first, is refused, since whoever owns it
// could read what is written there or send it elsewhere.
class PastaPrivada
{
public:
    // True when the folder is ready; otherwise *erro says why, for the operator
    // or the host's log ("Pasta recusada: <folder> pertence a outro usuário.").
    static bool garante(const QString &caminho, QString *erro = nullptr);
};
