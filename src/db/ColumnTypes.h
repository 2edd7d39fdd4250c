#pragma once

#include "FieldType.h"

#include <QList>
#include <QString>

class QSqlQuery;

namespace db {

// The types of a result's columns, as the database knows them: the driver's
// metadata, and on SQLite the type a column was declared with (the SQLite driver
// reports DATE and NUMBER columns as text). A column whose type the database does
// not know (an expression on SQLite) is Unknown; the dataset then judges it by
// its values. Numbers are Float: the ERP's driver delivers every number as a double.
QList<FieldType> columnTypes(const QSqlQuery &query, bool sqlite);

// The type of a column declared as "DATE", "NUMBER(10,2)", "VARCHAR2(40)"...
FieldType fieldTypeFromDeclaration(const QString &declared);

} // namespace db
