#pragma once

// The scale and reader simulators (tools/scalesim, tools/readersim) as the
// serial and screen tests run them: a child process that makes a
// pseudo-terminal, prints the device's name on its first line and takes its
// commands ("hang 123.4", "remove", a badge text...) on standard input.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace teste {

// Starts the simulator; the device's name, or empty when it did not start.
inline QString iniciaSimulador(QProcess &p, const QString &programa, const QStringList &args)
{
    p.start(programa, args);
    if (!p.waitForStarted(5000))
        return {};
    for (int i = 0; i < 50 && !p.canReadLine(); ++i)
        p.waitForReadyRead(100);
    return QString::fromLocal8Bit(p.readLine()).trimmed();
}

// Asks the simulator to quit, and kills it when it does not.
inline void encerraSimulador(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.write("quit\n");
    p.closeWriteChannel();
    if (!p.waitForFinished(2000)) {
        p.kill();
        p.waitForFinished(2000);
    }
}

} // namespace teste
