#include "Database.h"

#include "HostDialect.h"
#include "OpenDatasets.h"
#include "SqlTrace.h"
#include "StatementRunner.h"
#include "base/PesagemError.h"

#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>

namespace db {

namespace {

// Pending: asked for on a SQLite connection, not begun in SQLite yet (it begins
// at the first write). Active: begun in the database.
enum class TxState { None, Pending, Active };

bool deferredTransactions(const QSqlDatabase &d)
{
    return d.driverName().startsWith(QLatin1String("QSQLITE"));
}

struct Registry {
    QMutex mutex;
    QHash<QString, QString> aliases;              // lower-case alias -> Qt connection name
    QHash<QString, TxState> transactions;         // Qt connection name -> state of its transaction
    QHash<QString, Database::Preparer> preparers; // driver -> preparer
    // Qt connection name -> the statement runner's savepoint in its transaction
    QHash<QString, Database::Savepoint> savepoints;
    struct ConnectorEntry {
        Database::Connector connector;
        QThread *thread = nullptr;
        bool running = false;
    };
    QHash<QString, ConnectorEntry> connectors; // lower-case alias -> connector
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

void Database::registerAlias(const QString &alias, const QString &qtConnectionName)
{
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        r.aliases.insert(alias.toLower(), qtConnectionName);
    }
    // The host's session settings (lock time-out, keepalive) on every
    // connection the module works on; a setting the server refuses is left.
    QSqlDatabase d = QSqlDatabase::database(qtConnectionName, false);
    if (!d.isValid() || !d.isOpen())
        return;
    if (const HostDialect *dialect = HostDialect::forDriver(d.driverName()))
        for (const QString &setting : dialect->sessionSettings()) {
            QSqlQuery q(d);
            q.exec(setting);
        }
}

void Database::unregisterAlias(const QString &alias)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const QString qt = r.aliases.take(alias.toLower());
    if (!qt.isEmpty() && !r.aliases.values().contains(qt)) {
        r.transactions.remove(qt);
        r.savepoints.remove(qt);
    }
}

bool Database::hasAlias(const QString &alias)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.aliases.contains(alias.toLower());
}

QString Database::qtConnectionName(const QString &alias)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.aliases.constFind(alias.toLower());
    if (it == r.aliases.constEnd())
        throw DbError(QStringLiteral("Database '%1' not found").arg(alias));
    return *it;
}

void Database::setConnector(const QString &alias, Connector c)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.connectors.insert(alias.toLower(), {std::move(c), QThread::currentThread(), false});
}

void Database::clearConnector(const QString &alias)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.connectors.remove(alias.toLower());
}

void Database::closeDatasets(const QString &alias)
{
    OpenDatasets::closeAll(alias);
}

namespace {

// Runs the alias's connector when the alias names no connection yet. Only on the
// connector's own thread (a Qt connection belongs to the thread that opened it)
// and never from inside itself (its own session statements use the alias).
void connectOnFirstUse(const QString &alias)
{
    Registry &r = registry();
    Database::Connector connector;
    {
        QMutexLocker lock(&r.mutex);
        const QString key = alias.toLower();
        if (r.aliases.contains(key))
            return;
        auto it = r.connectors.find(key);
        if (it == r.connectors.end() || it->running || it->thread != QThread::currentThread())
            return;
        it->running = true;
        connector = it->connector;
    }
    auto done = [&r, &alias] {
        QMutexLocker lock(&r.mutex);
        auto it = r.connectors.find(alias.toLower());
        if (it != r.connectors.end())
            it->running = false;
    };
    try {
        connector();
    } catch (...) {
        done();
        throw;
    }
    done();
}

} // namespace

QSqlDatabase Database::connection(const QString &alias)
{
    connectOnFirstUse(alias);
    const QString name = qtConnectionName(alias);
    QSqlDatabase d = QSqlDatabase::database(name, false);
    if (!d.isValid())
        throw DbError(QStringLiteral("Database '%1' not found").arg(alias));
    if (!d.isOpen())
        throw DbError(QStringLiteral("Database '%1' is not connected").arg(alias));
    return d;
}

void Database::setPreparer(const QString &driverName, Preparer p)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.preparers.insert(driverName, std::move(p));
}

Database::Preparer Database::preparer(const QString &driverName)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.preparers.value(driverName);
}

void Database::prepare(QSqlDatabase &d)
{
    if (Preparer p = preparer(d.driverName()))
        p(d);
}

namespace {

TxState txState(const QString &qtName)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.transactions.value(qtName, TxState::None);
}

void setTxState(const QString &qtName, TxState s)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.transactions.insert(qtName, s);
    // A transaction begun or ended has no savepoint of the runner's.
    r.savepoints.remove(qtName);
}

} // namespace

// The ERP's database reads committed data inside a transaction and writes
// without conflict when another session committed meanwhile. A SQLite
// transaction that has read cannot write once another connection committed
// after that read ("database is locked", whatever the busy time-out), so on
// SQLite the transaction only becomes real at its first write (BEGIN IMMEDIATE
// takes the write lock at once, waiting out the busy time-out); the reads before
// it see committed data, as on the ERP's database.
void Database::startTransaction(const QString &alias)
{
    const QString name = qtConnectionName(alias);
    if (txState(name) != TxState::None)
        return;
    QSqlDatabase d = connection(alias);
    if (deferredTransactions(d)) {
        setTxState(name, TxState::Pending);
        return;
    }
    if (!d.transaction())
        throw DbError(d.lastError().text());
    setTxState(name, TxState::Active);
}

bool Database::inTransaction(const QString &alias)
{
    return txState(qtConnectionName(alias)) != TxState::None;
}

bool Database::transactionBegun(const QString &alias)
{
    return txState(qtConnectionName(alias)) == TxState::Active;
}

void Database::beforeWrite(const QString &alias)
{
    const QString name = qtConnectionName(alias);
    if (txState(name) != TxState::Pending)
        return;
    QSqlDatabase d = connection(alias);
    QSqlQuery q(d);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        const QSqlError e = q.lastError();
        throw DbError(e.databaseText().isEmpty() ? e.text() : e.databaseText());
    }
    setTxState(name, TxState::Active);
}

Database::Savepoint Database::statementSavepoint(const QString &alias)
{
    const QString name = qtConnectionName(alias);
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.savepoints.value(name, Savepoint::None);
}

void Database::setStatementSavepoint(const QString &alias, Savepoint s)
{
    const QString name = qtConnectionName(alias);
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.savepoints.insert(name, s);
}

namespace {

enum class CommitOutcome { Committed, NotCommitted, Unknown };

// Whether the connection still answers (a COMMIT that failed on a live
// connection was refused: the transaction did not commit).
bool answers(QSqlDatabase &d)
{
    QSqlQuery q(d);
    return q.exec(QStringLiteral("SELECT 1 FROM DUAL")) || q.exec(QStringLiteral("SELECT 1"));
}

// Asks the server, on a new connection made from the alias's settings, what
// became of the transaction xid. A transaction still "in progress" is one
// whose session the server has not yet seen die: asked again for a while.
CommitOutcome outcomeOf(const QString &alias, const HostDialect &dialect, const QString &xid)
{
    const QString probe = QStringLiteral("commit-outcome-%1").arg(quintptr(QThread::currentThreadId()), 0, 16);
    CommitOutcome outcome = CommitOutcome::Unknown;
    try {
        Database::cloneConnection(alias, probe);
    } catch (const std::exception &) {
        return CommitOutcome::Unknown;
    }
    {
        QSqlDatabase d = QSqlDatabase::database(probe, false);
        for (int attempt = 0; attempt < 50; ++attempt) {
            QSqlQuery q(d);
            if (!q.exec(dialect.transactionStatusQuery().arg(xid)) || !q.next())
                break;
            const QString status = q.value(0).toString();
            if (status == QLatin1String("committed"))
                outcome = CommitOutcome::Committed;
            else if (status == QLatin1String("aborted"))
                outcome = CommitOutcome::NotCommitted;
            if (status != QLatin1String("in progress"))
                break;
            QThread::msleep(100);
        }
        d.close();
    }
    forgetConnection(probe);
    QSqlDatabase::removeDatabase(probe);
    return outcome;
}

} // namespace

void Database::commit(const QString &alias)
{
    SqlTrace::flush(); // the transaction's statements are on disk before it is
    const QString name = qtConnectionName(alias);
    const TxState state = txState(name);
    if (state == TxState::None)
        return;
    if (state == TxState::Pending) { // nothing was written
        setTxState(name, TxState::None);
        return;
    }
    QSqlDatabase d = connection(alias);
    const HostDialect *dialect = HostDialect::forDriver(d.driverName());
    const bool canAsk = dialect && !dialect->transactionStatusQuery().isEmpty();
    QString xid;
    if (canAsk) {
        QSqlQuery q(d);
        if (q.exec(dialect->transactionIdQuery()) && q.next())
            xid = q.value(0).toString();
    }
    if (d.commit()) {
        setTxState(name, TxState::None);
        return;
    }
    const QString error = d.lastError().text();
    if (!canAsk || answers(d))
        throw DbError(error); // still open where the engine keeps it open: the caller rolls back
    // The connection is gone, and the transaction with it on the server's side
    // unless its COMMIT got there first.
    setTxState(name, TxState::None);
    if (xid.isEmpty()) // it wrote nothing
        throw DbError(error);
    switch (outcomeOf(alias, *dialect, xid)) {
    case CommitOutcome::Committed: return;
    case CommitOutcome::NotCommitted: throw DbError(error);
    case CommitOutcome::Unknown: break;
    }
    throw CommitOutcomeUnknown(
        QStringLiteral("A conexão com o banco caiu durante o COMMIT e não foi possível saber se a transação foi "
                       "gravada: %1")
            .arg(error));
}

void Database::rollback(const QString &alias)
{
    SqlTrace::flush();
    const QString name = qtConnectionName(alias);
    const TxState state = txState(name);
    if (state == TxState::None)
        return;
    setTxState(name, TxState::None);
    if (state == TxState::Pending)
        return;
    QSqlDatabase d = connection(alias);
    if (!d.rollback())
        throw DbError(d.lastError().text());
}

QString Database::cloneConnection(const QString &alias, const QString &newQtName)
{
    const QString source = qtConnectionName(alias);
    // cloneDatabase reads the source's settings; it is safe from another thread.
    QSqlDatabase d = QSqlDatabase::cloneDatabase(source, newQtName);
    if (!d.open()) {
        const QString err = d.lastError().text();
        d = QSqlDatabase();
        QSqlDatabase::removeDatabase(newQtName);
        throw DbError(err);
    }
    try {
        prepare(d);
    } catch (...) {
        d.close();
        d = QSqlDatabase();
        QSqlDatabase::removeDatabase(newQtName);
        throw;
    }
    return newQtName;
}

void Database::runAutonomous(const QString &alias, const std::function<void(const QString &)> &work)
{
    const QString name = qtConnectionName(alias);
    const TxState state = txState(name);
    if (state == TxState::None || (state == TxState::Active && deferredTransactions(connection(alias)))) {
        work(alias);
        return;
    }
    static std::atomic<quint64> next{0};
    const ThreadConnection own(alias, QStringLiteral("%1_autonomous_%2").arg(alias).arg(next.fetch_add(1)));
    work(own.alias());
}

ThreadConnection::ThreadConnection(const QString &sourceAlias, const QString &newAlias) : m_alias(newAlias)
{
    m_qtName = QStringLiteral("%1#%2").arg(newAlias).arg(quintptr(QThread::currentThreadId()), 0, 16);
    Database::cloneConnection(sourceAlias, m_qtName);
    Database::registerAlias(m_alias, m_qtName);
}

ThreadConnection::~ThreadConnection()
{
    try {
        Database::rollback(m_alias);
    } catch (...) {
    }
    Database::unregisterAlias(m_alias);
    forgetConnection(m_qtName);
    {
        QSqlDatabase d = QSqlDatabase::database(m_qtName, false);
        d.close();
    }
    QSqlDatabase::removeDatabase(m_qtName);
}

} // namespace db
