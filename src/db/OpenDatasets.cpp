/*
 * Keeps one process-wide list of open datasets, each with the thread that registered it, so that
 * those of an alias can be closed together. The mutex guards the list alone and is not held while
 * a dataset closes.
 */
#include "OpenDatasets.h"

#include "Query.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QThread>

namespace db {

namespace {

struct DatasetRegistry {
    QMutex mutex;
    QHash<Query *, QThread *> open;
};

DatasetRegistry &datasetRegistry()
{
    static DatasetRegistry r;
    return r;
}

} // namespace

void OpenDatasets::opened(Query *q)
{
    DatasetRegistry &r = datasetRegistry();
    QMutexLocker lock(&r.mutex);
    r.open.insert(q, QThread::currentThread());
}

void OpenDatasets::closed(Query *q)
{
    DatasetRegistry &r = datasetRegistry();
    QMutexLocker lock(&r.mutex);
    r.open.remove(q);
}

// Datasets registered by other threads are left open, even on the same alias.
void OpenDatasets::closeAll(const QString &alias)
{
    // Collected first and closed after the lock is released, because QMutex is not recursive and
    // observers may come back to this registry.
    QList<Query *> toClose;
    {
        DatasetRegistry &r = datasetRegistry();
        QMutexLocker lock(&r.mutex);
        for (auto it = r.open.cbegin(); it != r.open.cend(); ++it)
            if (it.value() == QThread::currentThread() &&
                it.key()->databaseName().compare(alias, Qt::CaseInsensitive) == 0)
                toClose << it.key();
    }
    // Closing notifies the dataset's observers, which may close or open others:
    // each one is closed only if it is still open.
    for (Query *q : std::as_const(toClose)) {
        bool stillOpen = false;
        {
            DatasetRegistry &r = datasetRegistry();
            QMutexLocker lock(&r.mutex);
            stillOpen = r.open.contains(q);
        }
        if (stillOpen)
            q->close();
    }
}

} // namespace db
