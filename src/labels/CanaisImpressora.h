#pragma once

#include <QString>

class QFile;

// The ways a finished label reaches the printer. The port names are the ERP's:
//   "GENERIC" (any case)  raw job for the first installed printer whose name contains GENERIC
//   "TSPRN"               plain-text printing on the module's current printer
//   "PRN"                 as "TSPRN", for export-layout label files only
//   "FILE:<path>"         a file on purpose (any case): created when missing,
//                         written from its start
//   anything else         a device that must exist (a printer port, a serial
//                         port, a pipe; a shared printer on Windows): it is
//                         opened, never created, and a plain file is refused
// All four run on the label job's thread; their messages go to the operator
// through the standard message window.

// One label text (template labels, text-from-hex export labels), encoded as UTF-8.
// Throws PesagemError("Problemas ao abrir conexão com a porta <port> da impressora !").
void EnviaTextoImpressora(const QString &texto, const QString &porta);

// Raw job of the text (UTF-8) for the first printer whose name contains the filter,
// which becomes the module's current printer. Silent on failure.
void ImprimeSpoolRaw(const QString &filtroNome, const QString &texto);

// An export-layout label file, its lines joined, to a port, in the workstation's
// code page. Returns true when the label was NOT printed. The second form reads
// the label file from its open handle (from its start), so what is printed is
// what its writer wrote.
bool ImprimeArquivoPorta(const QString &arquivo, const QString &porta);
bool ImprimeArquivoPorta(QFile &arquivoAberto, const QString &porta);

// An export-layout label file through the print queue, bytes as they are. An empty
// printer name means the module's current printer. 0 when queued, otherwise the
// system's error code. The second form reads the open file, as above.
int ImprimeArquivoSpool(const QString &arquivo, const QString &impressora);
int ImprimeArquivoSpool(QFile &arquivoAberto, const QString &impressora);

// The module's current printer: the default printer until a "GENERIC" job picks
// another; shared by every label job of the process.
QString ImpressoraAtual();
// Makes a printer the module's current one; an empty name goes back to the default.
void SelecionaImpressoraAtual(const QString &nome);
