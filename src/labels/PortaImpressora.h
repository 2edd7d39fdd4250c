#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

// How a printer port named by the database is opened for writing. The name comes
// from the company's parameters, so opening it must never make a file the
// station's user happens to be able to write:
//   "FILE:<path>" (prefix in any case)  a file on purpose: created when missing
//                                       (readable by its user only), written
//                                       from its start; never through a link;
//   anything else                       what exists under that name: a device
//                                       (a printer or serial port, a pipe; on
//                                       Windows also a shared printer
//                                       "\\server\printer") or a plain file,
//                                       which takes the label in place of what
//                                       it held; it is opened, never created,
//                                       and a folder is refused.
// A port that does not open or take the label within the deadline
// (InstallSettings::labelPortTimeoutMs) is given up: a pipe nobody reads or a
// serial printer held by its flow control never holds the label job for ever.
namespace PortaImpressora {

// The path a port names on purpose as a file; empty for any other port.
QString arquivoDeProposito(const QString &porta);

// One label's way to the port: opened, written and closed within one deadline.
class Saida
{
public:
    Saida(const QString &porta, QDeadlineTimer prazo);
    ~Saida();
    Saida(const Saida &) = delete;
    Saida &operator=(const Saida &) = delete;

    // False when the device is missing, is not a device or a plain file, or
    // does not open before the deadline.
    bool abre();
    // False when the port refused the bytes or did not take them in time.
    bool escreve(const QByteArray &dados);
    // False when the close reported an error (quiet when it is not open).
    bool fecha();

private:
    QString m_porta;
    QDeadlineTimer m_prazo;
    int m_descritor = -1;
    bool m_falhou = false;
};

} // namespace PortaImpressora
