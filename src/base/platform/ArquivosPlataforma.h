#pragma once

#include <QString>

class QFile;

// What differs between systems for the module's private files: who owns a folder,
// whether a path is a link, the mode a folder is created with, and whether an open
// file is still the one a path names. One implementation per system.
namespace plataforma {

// How a folder of the user's own was found or made.
enum class EstadoPasta { Pronta, Link, OutroDono, NaoEPasta, Falha };

// Makes sure the folder exists, readable by its user only when created here
// (missing parents are created as usual). A link in its place, a folder owned by
// another user or a file of that name is refused and left alone.
EstadoPasta garantePastaPropria(const QString &caminho);

// True when the open file is still the file the path names (a log another
// process moved away is no longer).
bool mesmoArquivo(const QFile &aberto, const QString &caminho);

} // namespace plataforma
