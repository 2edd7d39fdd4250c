#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace db {

// How a host database that is not the ERP's runs the module's statements. The
// database layer picks it by the connection's Qt driver: SQLite (the embedded
// stand-in) and PostgreSQL (the server stand-in). The ERP's own database (QOCI)
// has none: its statements go as written.
class HostDialect
{
public:
    virtual ~HostDialect() = default;

    // The statements to run, in order, for one statement of the module.
    virtual QStringList adapt(const QString &sql, const QSet<QString> &functions) const = 0;
    // A query listing the host's routines in OracleRewrite::registryName form.
    virtual QString routineListQuery() const = 0;
    // Dates are kept as text 'yyyy-MM-dd HH:mm:ss' (SQLite).
    virtual bool datesAsText() const = 0;
    // Column names come in the case the statement wrote them; Oracle answers in
    // capitals, PostgreSQL in small letters: true when they must be put in capitals.
    virtual bool capitalColumnNames() const = 0;
    // A savepoint is only possible inside a transaction (PostgreSQL).
    virtual bool savepointNeedsTransaction() const = 0;
    // Every statement's prepared query is kept on its connection and run again
    // (PreparedQueries) rather than prepared for every run; when false, only
    // those whose columns are fixed by their text.
    virtual bool keepsEveryPreparedQuery() const = 0;
    // For a COMMIT whose answer was lost with the connection: a query run in the
    // transaction just before its COMMIT that gives the server's id of the
    // transaction (null when it wrote nothing), and a query (with "%1" for that
    // id) that another session runs to learn its fate: "committed", "aborted"
    // or "in progress". Empty where the engine reports every COMMIT in process.
    virtual QString transactionIdQuery() const { return {}; }
    virtual QString transactionStatusQuery() const { return {}; }
    // Statements run on every connection the module uses (its own, its clones,
    // and the host's session it adopts), from the installation settings.
    virtual QStringList sessionSettings() const { return {}; }

    // The dialect of a Qt driver ("QSQLITE", "QPSQL"), or nullptr.
    static const HostDialect *forDriver(const QString &driverName);
    // The host's routines on a connection, read once per connection and held
    // while the connection exists.
    static QSet<QString> routines(QSqlDatabase &d, const HostDialect &dialect);
    // Drops the list of a connection being closed.
    static void forget(const QString &qtConnectionName);
    // The Qt connections whose routine list is held.
    static QStringList connectionsWithRoutineList();
};

} // namespace db
