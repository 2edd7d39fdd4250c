#include "StatementRunner.h"

#include "ColumnTypes.h"
#include "Database.h"
#include "base/PesagemError.h"
#include "HostDialect.h"
#include "PreparedQueries.h"
#include "SqlTrace.h"
#include "StatementCache.h"

#include <QElapsedTimer>
#include <cmath>
#include <optional>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace db {

namespace {

// sqlite: the host keeps dates as text and wants whole numbers as integers.
// emptyIsNull: any host that is not the ERP's, where an empty text is null.
QVariant bindValue(const Param &p, bool sqlite, bool emptyIsNull)
{
    const QVariant &v = p.value();
    if (v.isNull()) {
        switch (p.type()) {
        case FieldType::Integer: return QVariant(QMetaType::fromType<qlonglong>());
        case FieldType::Float: return QVariant(QMetaType::fromType<double>());
        case FieldType::Blob: return QVariant(QMetaType::fromType<QByteArray>());
        default: return QVariant(QMetaType::fromType<QString>());
        }
    }
    switch (p.type()) {
    case FieldType::Float: {
        // A whole number goes as an integer, so the stand-in concatenates it as
        // Oracle does ("301", not "301.0").
        const double d = variantToDouble(v);
        if (sqlite && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return qlonglong(d);
        return d;
    }
    case FieldType::Integer: return qlonglong(variantToDouble(v));
    case FieldType::Boolean: return v.toBool() ? 1 : 0;
    case FieldType::Date:
    case FieldType::DateTime: {
        QDateTime dt = variantToDateTime(v);
        if (p.type() == FieldType::Date)
            dt.setTime(QTime(0, 0));
        if (sqlite) // the SQLite host keeps dates as text
            return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return dt;
    }
    case FieldType::String:
    case FieldType::Memo: {
        const QString s = variantToText(v);
        // Oracle stores an empty text as null; the stand-ins behave the same.
        if (emptyIsNull && s.isEmpty())
            return QVariant(QMetaType::fromType<QString>());
        return s;
    }
    default:
        if (sqlite && (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate))
            return variantToDateTime(v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return v;
    }
}

QString errorText(const QSqlError &e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

// A held prepared statement that the server no longer runs, through no fault of
// the statement: "prepared statement ... does not exist" (its connection was
// opened again) or "cached plan must not change result type" (its table
// changed). The statement is undone and run again, prepared anew.
struct StalePrepared {
    QString error;
};

bool stale(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("26000") || code == QLatin1String("0A000");
}

void readRows(QSqlQuery &q, const HostDialect *dialect, bool sqlite, StatementResult &result)
{
    result.isSelect = true;
    result.columns.clear();
    result.rows.clear();
    const QSqlRecord rec = q.record();
    for (int c = 0; c < rec.count(); ++c)
        result.columns << (dialect && dialect->capitalColumnNames() ? rec.fieldName(c).toUpper() : rec.fieldName(c));
    result.types = columnTypes(q, sqlite);
    while (q.next()) {
        QList<QVariant> row;
        row.reserve(rec.count());
        for (int c = 0; c < rec.count(); ++c) {
            QVariant v = q.value(c);
            // A null is a null whatever the driver types it as.
            if (v.isNull()) {
                row << QVariant();
                continue;
            }
            // The ERP's driver delivers every number as a double.
            if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
                v = v.toDouble();
            // The SQLite host keeps dates as text: a date column reads
            // as a date-time, as it does from the ERP's database.
            else if (sqlite && v.typeId() == QMetaType::QString &&
                     (result.types[c] == FieldType::DateTime || result.types[c] == FieldType::Date)) {
                if (const QDateTime dt = variantToDateTime(v); dt.isValid())
                    v = dt; // a text that is no date stays as it was stored
            }
            row << v;
        }
        result.rows << row;
    }
}

// One run of a statement. retry: a stale prepared statement throws StalePrepared
// (after undoing what the statement did) instead of failing.
void run(const QString &alias, QSqlDatabase &d, const HostDialect *dialect, const RunnableStatement &statement,
         const QString &sql, const Params &params, bool retry, StatementResult &result)
{
    const bool sqlite = dialect && dialect->datesAsText();
    bool block = statement.parts.size() > 1;
    // The module's transaction begins in the database at its first write.
    if (!statement.onlyReads)
        Database::beforeWrite(alias);
    // Savepoints and transaction ends, made only when needed.
    std::optional<QSqlQuery> control;
    auto exec = [&](const QString &s) {
        if (!control)
            control.emplace(d);
        return control->exec(s);
    };
    auto plain = [&](const QString &s) {
        if (!exec(s))
            throw DbError(errorText(control->lastError()), sql);
    };
    // A block runs whole or not at all: under a savepoint, or, where a savepoint
    // needs a transaction and none is open, in a transaction of its own.
    bool ownTransaction = false;
    auto openBlock = [&] {
        if (dialect && dialect->savepointNeedsTransaction() && !Database::transactionBegun(alias)) {
            plain(QStringLiteral("BEGIN"));
            ownTransaction = true;
        } else {
            plain(QStringLiteral("SAVEPOINT pesagem_block"));
            ownTransaction = false;
        }
    };
    auto closeBlock = [&] {
        plain(ownTransaction ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE pesagem_block"));
    };
    if (block)
        openBlock();
    // A failed statement undoes only itself, as on the ERP's database. Where an
    // error ends the whole transaction (PostgreSQL), the transaction keeps a
    // savepoint at its last good state: set before a statement when a write
    // has moved the state on since, kept over reads, which change nothing.
    // A run of reads costs no round trip more, and each write one, not two.
    const bool guarded = !block && dialect && dialect->savepointNeedsTransaction() && Database::transactionBegun(alias);
    if (guarded) {
        switch (Database::statementSavepoint(alias)) {
        case Database::Savepoint::None: plain(QStringLiteral("SAVEPOINT pesagem_statement")); break;
        case Database::Savepoint::Stale:
            plain(QStringLiteral("RELEASE pesagem_statement; SAVEPOINT pesagem_statement"));
            break;
        case Database::Savepoint::Current: break;
        }
        Database::setStatementSavepoint(alias, Database::Savepoint::Current);
    }
    bool committed = false;
    std::optional<QSqlQuery> fresh; // a query prepared for this run only
    QSqlQuery *q = nullptr;
    try {
        for (int k = 0; k < statement.parts.size(); ++k) {
            const RunnableStatement::Part &part = statement.parts[k];
            // A COMMIT written in a block ends the connection's transaction, as in
            // the ERP's database; the rest of the block runs in a new unit.
            if (part.commit) {
                if (block)
                    closeBlock();
                if (Database::inTransaction(alias))
                    Database::commit(alias);
                committed = true;
                if (block && k + 1 < statement.parts.size())
                    openBlock();
                else if (block)
                    block = false; // nothing left to release
                continue;
            }
            bool reused = false;
            if (dialect && (dialect->keepsEveryPreparedQuery() || part.columnsFixed)) {
                QSqlError prepareError;
                q = PreparedQueries::get(d, part.text, &reused, &prepareError);
                if (!q)
                    throw DbError(errorText(prepareError), sql);
            } else {
                fresh.emplace(d);
                q = &*fresh;
                q->setForwardOnly(true);
                q->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
                if (!q->prepare(part.text))
                    throw DbError(errorText(q->lastError()), sql);
            }
            for (int i = 0; i < part.names.size(); ++i) {
                const Param *p = params.find(part.names[i]);
                if (!p)
                    throw DbError(QStringLiteral("Parameter '%1' not found").arg(part.names[i]), sql);
                q->bindValue(i, bindValue(*p, sqlite, dialect != nullptr));
            }
            if (!q->exec()) {
                if (retry && reused && !committed && stale(q->lastError()))
                    throw StalePrepared{errorText(q->lastError())};
                throw DbError(errorText(q->lastError()), sql);
            }
            if (q->isSelect())
                readRows(*q, dialect, sqlite, result);
            else
                result.rowsAffected += qMax(0, q->numRowsAffected());
            q->finish();
            q = nullptr;
        }
    } catch (...) {
        if (q)
            q->finish();
        if (guarded && Database::transactionBegun(alias))
            exec(QStringLiteral("ROLLBACK TO pesagem_statement")); // the savepoint stays, current again
        if (block && ownTransaction) {
            exec(QStringLiteral("ROLLBACK"));
        } else if (block) {
            exec(QStringLiteral("ROLLBACK TO pesagem_block"));
            exec(QStringLiteral("RELEASE pesagem_block"));
        }
        throw;
    }
    if (block)
        closeBlock();
    // What the statement wrote is past the savepoint now.
    if (!statement.onlyReads && Database::transactionBegun(alias) &&
        Database::statementSavepoint(alias) == Database::Savepoint::Current)
        Database::setStatementSavepoint(alias, Database::Savepoint::Stale);
}

} // namespace

StatementResult runStatement(const QString &alias, const QString &sql, const Params &params, const QString &traceSecret)
{
    QElapsedTimer timer;
    timer.start();
    StatementResult result;
    try {
        QSqlDatabase d = Database::connection(alias);
        const HostDialect *dialect = HostDialect::forDriver(d.driverName());
        const auto statement =
            StatementCache::runnable(sql, dialect, dialect ? HostDialect::routines(d, *dialect) : QSet<QString>());
        try {
            run(alias, d, dialect, *statement, sql, params, true, result);
        } catch (const StalePrepared &) {
            PreparedQueries::forget(d.connectionName());
            result = StatementResult();
            run(alias, d, dialect, *statement, sql, params, false, result);
        }
    } catch (const PesagemError &e) {
        SqlTrace::record(alias, sql, params, timer.nsecsElapsed() / 1e6, -1, e.message(), traceSecret);
        throw;
    }
    SqlTrace::record(alias, sql, params, timer.nsecsElapsed() / 1e6,
                     result.isSelect ? int(result.rows.size()) : result.rowsAffected, QString(), traceSecret);
    return result;
}

void forgetConnection(const QString &qtConnectionName)
{
    HostDialect::forget(qtConnectionName);
    PreparedQueries::forget(qtConnectionName);
}

QStringList connectionsWithFunctionList()
{
    return HostDialect::connectionsWithRoutineList();
}

} // namespace db
