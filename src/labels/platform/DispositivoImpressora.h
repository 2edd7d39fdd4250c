#pragma once

#include <QString>

// Opening a printer device for writing, as each system names its devices. One
// implementation per system.
namespace plataforma {

// A C runtime file descriptor open for writing on an existing device (never a
// file made for the occasion, never a plain file), or -1.
int abreDispositivoImpressora(const QString &nome);
// A descriptor open for writing on a plain file named on purpose, created when
// missing and emptied otherwise; a link in its place is refused. -1 on failure.
int abreArquivoImpressora(const QString &caminho);

} // namespace plataforma
