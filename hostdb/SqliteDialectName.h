#pragma once

#include <QString>

// A dotted ERP routine name as the stand-in registers it: the database layer turns
// "schema.pkg.func(" into "SCHEMA__PKG__FUNC(" on SQLite connections.
inline QString hostdbFunctionName(const QString &dotted)
{
    return dotted.trimmed().toUpper().replace(QLatin1Char('.'), QLatin1String("__"));
}
