#include "PreparedQueries.h"

#include <QCache>
#include <QHash>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <memory>

namespace db {

namespace {

// The statements of a station's screens and jobs are a few dozen per
// connection; a text built with its values in it is a new query each time, so
// each connection keeps the ones used most recently.
constexpr int kMaxPerConnection = 100;

void *pointerIn(const QVariant &handle)
{
    return handle.isValid() && handle.constData() ? *static_cast<void *const *>(handle.constData()) : nullptr;
}

struct Connection {
    // The driver and its native handle (a sqlite3* or PGconn*): a connection of
    // the same name opened again is another connection, with other statements.
    QPointer<QSqlDriver> driver;
    void *handle = nullptr;
    QCache<QString, QSqlQuery> queries{kMaxPerConnection};
};

QHash<QString, std::shared_ptr<Connection>> &connections()
{
    thread_local QHash<QString, std::shared_ptr<Connection>> held;
    return held;
}

// A SQLite statement finalized under a held query: its connection was closed
// (closing finalizes every statement of the connection) and opened again.
bool finalized(const QSqlQuery &q)
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    return h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0 && !pointerIn(h);
}

} // namespace

QSqlQuery *PreparedQueries::get(QSqlDatabase &d, const QString &text, bool *reused, QSqlError *error)
{
    auto &held = connections();
    QSqlDriver *driver = d.driver();
    void *handle = pointerIn(driver->handle());
    const QString name = d.connectionName();
    Connection *c = nullptr;
    if (auto it = held.constFind(name); it != held.constEnd() && (*it)->driver == driver && (*it)->handle == handle) {
        c = it->get();
    } else {
        // Queries of connections closed meanwhile go too.
        for (auto s = held.begin(); s != held.end();)
            s = QSqlDatabase::contains(s.key()) ? std::next(s) : held.erase(s);
        auto fresh = std::make_shared<Connection>();
        fresh->driver = driver;
        fresh->handle = handle;
        held.insert(name, fresh);
        c = fresh.get();
    }
    if (QSqlQuery *q = c->queries.object(text)) {
        if (!finalized(*q)) {
            *reused = true;
            return q;
        }
        c->queries.remove(text);
    }
    auto q = std::make_unique<QSqlQuery>(d);
    q->setForwardOnly(true);
    q->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!q->prepare(text)) {
        *error = q->lastError();
        return nullptr;
    }
    QSqlQuery *prepared = q.get();
    c->queries.insert(text, q.release());
    *reused = false;
    return prepared;
}

void PreparedQueries::forget(const QString &qtConnectionName)
{
    connections().remove(qtConnectionName);
}

int PreparedQueries::count(const QString &qtConnectionName)
{
    const auto c = connections().value(qtConnectionName);
    return c ? int(c->queries.size()) : 0;
}

} // namespace db
