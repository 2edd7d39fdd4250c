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

QSet<QString> HostDialect::routines(QSqlDatabase &d, const HostDialect &dialect)
{
    static QMutex mutex;
    static QHash<QString, QSet<QString>> cache;
    // The connection's own handle (a sqlite3* or PGconn*) tells a reopened connection of the same name.
    const QVariant handle = d.driver()->handle();
    const quintptr pointer = handle.isValid() ? quintptr(*static_cast<void *const *>(handle.constData())) : 0;
    const QString key =
        d.driverName() + QLatin1Char(':') + d.connectionName() + QLatin1Char('@') + QString::number(pointer, 16);
    {
        QMutexLocker lock(&mutex);
        auto it = cache.constFind(key);
        if (it != cache.constEnd())
            return *it;
    }
    QSet<QString> names;
    QSqlQuery q(d);
    if (q.exec(dialect.routineListQuery()))
        while (q.next())
            names.insert(q.value(0).toString().toUpper());
    QMutexLocker lock(&mutex);
    cache.insert(key, names);
    return names;
}

} // namespace db
