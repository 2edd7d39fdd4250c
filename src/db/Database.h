#pragma once

#include "base/PesagemError.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace db {

// The module's connections, named by aliases that compare without regard to case
// ("Data_Base" = "data_base"). An alias names a Qt SQL connection (by its Qt
// connection name); Qt connections may only be used on the thread that opened
// them, so a background job registers a connection of its own (ThreadConnection).
class Database
{
public:
    // Work done on every connection the module opens or clones for a driver
    // (the SQLite host database needs its functions and attached schemas).
    using Preparer = std::function<void(QSqlDatabase &)>;

    static void registerAlias(const QString &alias, const QString &qtConnectionName);
    static void unregisterAlias(const QString &alias);
    static bool hasAlias(const QString &alias);
    static QString qtConnectionName(const QString &alias); // throws DbError when unknown
    // The open Qt connection of an alias; throws DbError when unknown or closed.
    static QSqlDatabase connection(const QString &alias);

    // Opening on first use: when a statement needs an alias that names no
    // connection yet, the connector registered for that alias runs once, on the
    // thread that registered it, and must register the alias (or throw).
    using Connector = std::function<void()>;
    static void setConnector(const QString &alias, Connector c);
    static void clearConnector(const QString &alias);

    // Closes the datasets open on an alias (in the calling thread), as closing a
    // connection closes its datasets; their observers see them close.
    static void closeDatasets(const QString &alias);

    static void setPreparer(const QString &driverName, Preparer p);
    static Preparer preparer(const QString &driverName);
    static void prepare(QSqlDatabase &db); // runs the preparer of its driver, if any

    // Transactions on an alias's connection. start() opens one only if none is open.
    // On SQLite the transaction reads committed data until its first write, which
    // begins it for real (see Database.cpp); commit or rollback of a transaction
    // that wrote nothing just ends it.
    static void startTransaction(const QString &alias);
    static bool inTransaction(const QString &alias);
    // A COMMIT that fails with the connection lost may have been done by the
    // server before the answer was lost. Its fate is then asked on a new
    // connection (see HostDialect::transactionStatusQuery): committed, commit()
    // returns as after a COMMIT answered; not committed, it throws DbError as
    // for any failed COMMIT; not known, it throws CommitOutcomeUnknown.
    static void commit(const QString &alias);
    static void rollback(const QString &alias); // quiet when none is open
    // True once the open transaction has begun in the database (at once on
    // other drivers, at the first write on SQLite).
    static bool transactionBegun(const QString &alias);
    // Called by the statement runner before any statement that may write.
    static void beforeWrite(const QString &alias);
    // Where a failed statement would end the whole transaction (PostgreSQL), the
    // statement runner keeps a savepoint at the open transaction's last good
    // state: none yet, current, or stale (a write came after it). It belongs to
    // the transaction and goes with it.
    enum class Savepoint { None, Current, Stale };
    static Savepoint statementSavepoint(const QString &alias);
    static void setStatementSavepoint(const QString &alias, Savepoint s);

    // Opens a new Qt connection with the same settings as the alias's one, in the
    // calling thread, prepared as the original was. Returns its Qt connection name.
    static QString cloneConnection(const QString &alias, const QString &newQtName);

    // Runs work whose writes commit on their own, whatever transaction the
    // alias has open, as the ERP's logging procedures do (autonomous
    // transactions): on the alias itself when it has no transaction open,
    // otherwise on a connection of its own opened for the call (its alias is
    // handed to the work). Where the open transaction already holds the
    // database's only write lock (SQLite, once it has written), the work runs
    // in it: a connection of its own would wait for that very lock.
    static void runAutonomous(const QString &alias, const std::function<void(const QString &alias)> &work);
};

// A COMMIT whose outcome could not be found out: the connection was lost and
// the server could not be asked (or cannot tell). The transaction is over; its
// writes may or may not be in the database, so whatever it wrote must be read
// again before it is done again.
class CommitOutcomeUnknown : public ::DbError
{
public:
    using ::DbError::DbError;
};

// RAII: a connection of its own for a background thread, registered under a new
// alias for as long as the object lives, then closed and removed.
class ThreadConnection
{
public:
    ThreadConnection(const QString &sourceAlias, const QString &newAlias);
    ~ThreadConnection();
    ThreadConnection(const ThreadConnection &) = delete;
    ThreadConnection &operator=(const ThreadConnection &) = delete;
    const QString &alias() const { return m_alias; }

private:
    QString m_alias;
    QString m_qtName;
};

} // namespace db
