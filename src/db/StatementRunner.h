#pragma once

#include "Param.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {

// Runs one statement written in the ERP's dialect on a Qt connection: adapts it
// for the driver, binds the named parameters, reads every row, traces it.
struct StatementResult {
    bool isSelect = false;
    QStringList columns;
    QList<FieldType> types; // as the database knows them; Unknown when it does not
    QList<QList<QVariant>> rows;
    int rowsAffected = 0;
};

StatementResult runStatement(const QString &alias, const QString &sql, const Params &params,
                             const QString &traceSecret = QString());

// The statements are adapted to the host knowing the routines its connection has;
// that list is read once per Qt connection. Drops it for a connection being closed.
void forgetConnection(const QString &qtConnectionName);
// The Qt connections whose function list is held.
QStringList connectionsWithFunctionList();

} // namespace db
