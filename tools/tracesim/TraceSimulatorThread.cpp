/*
 * Runs a TraceSimulator on its own thread; starting and deleting it happen there while the caller
 * waits, so calling from that thread would deadlock.
 */
#include "TraceSimulatorThread.h"

#include <QMetaObject>

TraceSimulatorThread::TraceSimulatorThread()
{
    m_sim = new TraceSimulator;
    m_sim->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("tracesim"));
    m_thread.start();
}

TraceSimulatorThread::~TraceSimulatorThread()
{
    TraceSimulator *sim = m_sim;
    // Deleted before quit, while the event loop can still run the call.
    QMetaObject::invokeMethod(
        sim, [sim] { delete sim; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool TraceSimulatorThread::start(QString *error)
{
    bool ok = false;
    QString why;
    TraceSimulator *sim = m_sim;
    QMetaObject::invokeMethod(
        sim, [&] { ok = sim->start(0, 0, &why); }, Qt::BlockingQueuedConnection);
    if (error)
        *error = why;
    return ok;
}
