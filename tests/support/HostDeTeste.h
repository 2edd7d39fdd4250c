#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/types.h>

// The host program run by a test as a separate process, offscreen, and killed
// when the test leaves while it still runs (a failed check, a run that hangs in
// a message box), so that no host outlives its test.
class HostDeTeste
{
public:
    // `ambiente`: the test's own settings on top of the system environment.
    explicit HostDeTeste(QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment())
    {
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        processo.setProcessEnvironment(ambiente);
    }
    ~HostDeTeste() { mata(); }
    HostDeTeste(const HostDeTeste &) = delete;
    HostDeTeste &operator=(const HostDeTeste &) = delete;

    // Kills the host if it still runs.
    void mata()
    {
        if (processo.state() != QProcess::NotRunning) {
            processo.kill();
            processo.waitForFinished(5000);
        }
    }

    // Reads the host's standard output into `saida` until it holds `marca`, the
    // host ends or `ms` pass; whether it holds `marca`.
    bool esperaSaida(const QByteArray &marca, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!saida.contains(marca) && t.elapsed() < ms && processo.state() == QProcess::Running) {
            processo.waitForReadyRead(200);
            saida += processo.readAllStandardOutput();
        }
        return saida.contains(marca);
    }

    // Sends `sinal` as a service manager would and waits up to `ms` for the end;
    // the rest of the output goes into `saida`.
    bool terminaCom(int sinal, int ms)
    {
        ::kill(pid_t(processo.processId()), sinal);
        const bool terminou = processo.waitForFinished(ms);
        saida += processo.readAllStandardOutput();
        return terminou;
    }

    QProcess processo;
    QByteArray saida;
};
