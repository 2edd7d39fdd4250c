#pragma once

#include "TraceSimulator.h"

#include <QString>
#include <QThread>

// Runs a TraceSimulator on a thread of its own, so a caller that blocks in a
// local event loop (the traceability client) still gets answers.
class TraceSimulatorThread
{
public:
    TraceSimulatorThread();
    ~TraceSimulatorThread();
    TraceSimulatorThread(const TraceSimulatorThread &) = delete;
    TraceSimulatorThread &operator=(const TraceSimulatorThread &) = delete;

    bool start(QString *error = nullptr);
    TraceSimulator *simulator() { return m_sim; }
    TraceSimulator *operator->() { return m_sim; }

private:
    QThread m_thread;
    TraceSimulator *m_sim = nullptr;
};
