#include "HostDialect.h"

#include "PgDialect.h"
#include "SqliteDialect.h"

#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

namespace db {

const HostDialect *HostDialect::forDriver(const QString &driverName)
{
    static const SqliteDialect sqlite;
    static const PgDialect pg;
    if (driverName.startsWith(QLatin1String("QSQLITE")))
        return &sqlite;
    if (driverName.startsWith(QLatin1String("QPSQL")))
        return &pg;
    return nullptr;
}

namespace {

// The routine lists read, by Qt connection name, each with the connection's own
// handle (a sqlite3* or PGconn*) that tells a reopened connection of the same
// name. A list is held only while its connection exists: background jobs open
// a connection of their own each, and a list kept for every one of them would
// grow for as long as the module runs.
struct RoutineLists {
    QMutex mutex;
    QHash<QString, QPair<quintptr, QSet<QString>>> byConnection;
};

RoutineLists &routineLists()
{
    static RoutineLists lists;
    return lists;
}

} // namespace

QSet<QString> HostDialect::routines(QSqlDatabase &d, const HostDialect &dialect)
{
    RoutineLists &lists = routineLists();
    const QString name = d.connectionName();
    const QVariant h = d.driver()->handle();
    const quintptr handle = h.isValid() ? quintptr(*static_cast<void *const *>(h.constData())) : 0;
    {
        QMutexLocker lock(&lists.mutex);
        auto it = lists.byConnection.constFind(name);
        if (it != lists.byConnection.constEnd() && it->first == handle)
            return it->second;
    }
    QSet<QString> names;
    QSqlQuery q(d);
    if (q.exec(dialect.routineListQuery()))
        while (q.next())
            names.insert(q.value(0).toString().toUpper());
    QMutexLocker lock(&lists.mutex);
    // Connections removed by whoever opened them leave nothing behind.
    for (auto it = lists.byConnection.begin(); it != lists.byConnection.end();)
        it = QSqlDatabase::contains(it.key()) ? std::next(it) : lists.byConnection.erase(it);
    // Connections to one database share one list: the statements adapted for
    // one of them (StatementCache) are then known to fit the others at a glance.
    for (const auto &held : std::as_const(lists.byConnection))
        if (held.second == names) {
            names = held.second;
            break;
        }
    lists.byConnection.insert(name, {handle, names});
    return names;
}

void HostDialect::forget(const QString &qtConnectionName)
{
    RoutineLists &lists = routineLists();
    QMutexLocker lock(&lists.mutex);
    lists.byConnection.remove(qtConnectionName);
}

QStringList HostDialect::connectionsWithRoutineList()
{
    RoutineLists &lists = routineLists();
    QMutexLocker lock(&lists.mutex);
    return lists.byConnection.keys();
}

} // namespace db
