#pragma once

#include <QString>

class QFile;

// How a printer port named by the database is opened for writing. The name comes
// from the company's parameters, so opening it must never make or overwrite a
// file the station's user happens to be able to write:
//   "FILE:<path>" (prefix in any case)  a file on purpose: created when missing
//                                       (readable by its user only), written
//                                       from its start; never through a link;
//   anything else                       a device that must exist (a printer or
//                                       serial port, a pipe; on Windows also a
//                                       shared printer "\\server\printer"): it
//                                       is opened, never created, and a plain
//                                       file or a folder is refused.
namespace PortaImpressora {

// The path a port names on purpose as a file; empty for any other port.
QString arquivoDeProposito(const QString &porta);

// Opens the port into `saida` (write-only, unbuffered). False when the device is
// missing, is not a device, or cannot be opened.
bool abre(const QString &porta, QFile &saida);

} // namespace PortaImpressora
