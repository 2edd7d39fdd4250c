#include "StatementRunner.h"

#include "ColumnTypes.h"
#include "Database.h"
#include "base/PesagemError.h"
#include "SqlLexer.h"
#include "SqlTrace.h"
#include "HostDialect.h"

#include <QElapsedTimer>
#include <cmath>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <iterator>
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

// True for a statement that only reads: a SELECT (or WITH) without FOR UPDATE.
// Anything else (DML, blocks, procedure calls, locks) may write.
bool onlyReads(const QString &sql)
{
    const QList<SqlToken> tokens = lexSql(sql);
    bool first = true;
    QString previous;
    for (const SqlToken &t : tokens) {
        if (t.kind != SqlToken::Word)
            continue;
        const QString w = t.text.toUpper();
        if (first) {
            if (w != QLatin1String("SELECT") && w != QLatin1String("WITH"))
                return false;
            first = false;
        } else if (previous == QLatin1String("FOR") && w == QLatin1String("UPDATE")) {
            return false;
        }
        previous = w;
    }
    return !first;
}

QString errorText(const QSqlError &e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

} // namespace

StatementResult runStatement(const QString &alias, const QString &sql, const Params &params, const QString &traceSecret)
{
    QElapsedTimer timer;
    timer.start();
    StatementResult result;
    QString failure;
    try {
        QSqlDatabase d = Database::connection(alias);
        const HostDialect *dialect = HostDialect::forDriver(d.driverName());
        const bool sqlite = dialect && dialect->datesAsText();
        const QStringList statements =
            dialect ? dialect->adapt(sql, HostDialect::routines(d, *dialect)) : QStringList{sql};
        bool block = statements.size() > 1;
        // The module's transaction begins in the database at its first write.
        if (!onlyReads(sql))
            Database::beforeWrite(alias);
        QSqlQuery q(d);
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        auto plain = [&](const QString &s) {
            if (!q.exec(s))
                throw DbError(errorText(q.lastError()), sql);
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
        // A failed statement undoes only itself, as on the ERP's database: where an
        // error would end the whole transaction, each statement runs under a savepoint.
        const bool statementSavepoint =
            !block && dialect && dialect->savepointNeedsTransaction() && Database::transactionBegun(alias);
        if (statementSavepoint)
            plain(QStringLiteral("SAVEPOINT pesagem_statement"));
        try {
            for (int k = 0; k < statements.size(); ++k) {
                const QString &statement = statements[k];
                // A COMMIT written in a block ends the connection's transaction, as in
                // the ERP's database; the rest of the block runs in a new unit.
                if (statement.trimmed().compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0) {
                    if (block)
                        closeBlock();
                    if (Database::inTransaction(alias))
                        Database::commit(alias);
                    if (block && k + 1 < statements.size())
                        openBlock();
                    else if (block)
                        block = false; // nothing left to release
                    continue;
                }
                QStringList names;
                const QString positional = toPositional(statement, &names);
                if (!q.prepare(positional))
                    throw DbError(errorText(q.lastError()), sql);
                for (int i = 0; i < names.size(); ++i) {
                    const Param *p = params.find(names[i]);
                    if (!p)
                        throw DbError(QStringLiteral("Parameter '%1' not found").arg(names[i]), sql);
                    q.bindValue(i, bindValue(*p, sqlite, dialect != nullptr));
                }
                if (!q.exec())
                    throw DbError(errorText(q.lastError()), sql);
                if (q.isSelect()) {
                    result.isSelect = true;
                    result.columns.clear();
                    result.rows.clear();
                    const QSqlRecord rec = q.record();
                    for (int c = 0; c < rec.count(); ++c)
                        result.columns << (dialect && dialect->capitalColumnNames() ? rec.fieldName(c).toUpper()
                                                                                    : rec.fieldName(c));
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
                            else if (sqlite && !v.isNull() && v.typeId() == QMetaType::QString &&
                                     (result.types[c] == FieldType::DateTime || result.types[c] == FieldType::Date)) {
                                if (const QDateTime dt = variantToDateTime(v); dt.isValid())
                                    v = dt; // a text that is no date stays as it was stored
                            }
                            row << v;
                        }
                        result.rows << row;
                    }
                } else {
                    result.rowsAffected += qMax(0, q.numRowsAffected());
                }
                q.finish();
            }
        } catch (...) {
            if (statementSavepoint) {
                q.exec(QStringLiteral("ROLLBACK TO pesagem_statement"));
                q.exec(QStringLiteral("RELEASE pesagem_statement"));
            }
            if (block && ownTransaction) {
                q.exec(QStringLiteral("ROLLBACK"));
            } else if (block) {
                q.exec(QStringLiteral("ROLLBACK TO pesagem_block"));
                q.exec(QStringLiteral("RELEASE pesagem_block"));
            }
            throw;
        }
        if (block)
            closeBlock();
        if (statementSavepoint && Database::transactionBegun(alias))
            plain(QStringLiteral("RELEASE pesagem_statement"));
    } catch (const PesagemError &e) {
        failure = e.message();
        SqlTrace::record(alias, sql, params, timer.nsecsElapsed() / 1e6, -1, failure, traceSecret);
        throw;
    }
    SqlTrace::record(alias, sql, params, timer.nsecsElapsed() / 1e6,
                     result.isSelect ? int(result.rows.size()) : result.rowsAffected, QString(), traceSecret);
    return result;
}

void forgetConnection(const QString &qtConnectionName)
{
    HostDialect::forget(qtConnectionName);
}

QStringList connectionsWithFunctionList()
{
    return HostDialect::connectionsWithRoutineList();
}

} // namespace db
