#pragma once

#include <QDeadlineTimer>
#include <QString>

// Opening a printer device for writing, and writing to it, as each system names
// and drives its devices. One implementation per system. A port that does not
// answer (a pipe nobody reads, a serial printer held by its flow control) never
// holds the caller past the deadline it gives.
namespace plataforma {

// A C runtime file descriptor open for writing on an existing device or plain
// file (never one made for the occasion; a plain file is emptied first), or -1
// when it is missing, is something else (a folder), cannot be opened, or does
// not let itself be opened before the deadline.
int abreDispositivoImpressora(const QString &nome, QDeadlineTimer prazo);
// A descriptor open for writing on a plain file named on purpose, created when
// missing and emptied otherwise; a link in its place is refused. -1 on failure.
int abreArquivoImpressora(const QString &caminho);
// Writes every byte before the deadline; false when the device refused them or
// did not take them in time.
bool escreveImpressora(int descritor, const QByteArray &dados, QDeadlineTimer prazo);
// Closes the descriptor; what a device did not take by then is dropped rather
// than waited for. False when the close reported an error.
bool fechaImpressora(int descritor, bool descartaPendente);

} // namespace plataforma
