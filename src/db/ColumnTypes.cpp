/*
 * Gives each result column a FieldType by one of two routes. On SQLite the declared type text is
 * read from the prepared statement and matched by name; for other drivers the metatype in Qt's
 * record is mapped. What neither route recognises stays Unknown.
 */
#include "ColumnTypes.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#ifdef PESAGEM_DB_SQLITE3
#include <sqlite3.h>
#endif

namespace db {

namespace {

FieldType fromMetaType(QMetaType t)
{
    if (metaTypeIsNumber(t))
        return FieldType::Float;
    switch (t.id()) {
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QTime: return FieldType::DateTime;
    case QMetaType::QByteArray: return FieldType::Blob;
    case QMetaType::QString: return FieldType::String;
    case QMetaType::Bool: return FieldType::Boolean;
    default: return FieldType::Unknown;
    }
}

} // namespace

FieldType fieldTypeFromDeclaration(const QString &declared)
{
    // The name before any "(size, scale)", as SQLite keeps the declaration's text.
    QString t = declared.trimmed().toUpper();
    // "NUMBER(10,2)" becomes "NUMBER", and "TIMESTAMP(6) WITH TIME ZONE" becomes "TIMESTAMP".
    if (const qsizetype p = t.indexOf(QLatin1Char('(')); p >= 0)
        t = t.left(p).trimmed();
    if (t.isEmpty())
        return FieldType::Unknown;
    // A declared DATE is a DateTime here, while fromMetaType keeps a QDate as Date.
    if (t == QLatin1String("DATE") || t.startsWith(QLatin1String("TIMESTAMP")) || t == QLatin1String("DATETIME"))
        return FieldType::DateTime;
    if (t == QLatin1String("CLOB") || t == QLatin1String("NCLOB") || t == QLatin1String("LONG"))
        return FieldType::Memo;
    if (t == QLatin1String("BLOB") || t == QLatin1String("RAW") || t == QLatin1String("LONG RAW"))
        return FieldType::Blob;
    // Matches CHAR anywhere in the name, so VARCHAR2 and NCHAR are covered.
    if (t.contains(QLatin1String("CHAR")) || t == QLatin1String("TEXT"))
        return FieldType::String;
    // Whole names only: "INTEGER UNSIGNED" matches none and ends as Unknown.
    for (const char *n : {"NUMBER", "NUMERIC", "DECIMAL", "INTEGER", "INT", "SMALLINT", "BIGINT", "FLOAT", "REAL",
                          "DOUBLE", "DOUBLE PRECISION", "BINARY_DOUBLE", "BINARY_FLOAT"})
        if (t == QLatin1String(n))
            return FieldType::Float;
    return FieldType::Unknown;
}

QList<FieldType> columnTypes(const QSqlQuery &query, bool sqlite)
{
    const QSqlRecord rec = query.record();
    QList<FieldType> types(rec.count(), FieldType::Unknown);
    if (sqlite) {
#ifdef PESAGEM_DB_SQLITE3
        const QVariant h = query.result() ? query.result()->handle() : QVariant();
        // The handle is a raw pointer inside a QVariant, so its type name is checked before the
        // cast.
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0) {
            if (sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(h.constData()))
                for (int c = 0; c < rec.count() && c < sqlite3_column_count(stmt); ++c)
                    if (const char *decl = sqlite3_column_decltype(stmt, c))
                        types[c] = fieldTypeFromDeclaration(QString::fromUtf8(decl));
        }
#endif
        // Also reached when SQLite support is not compiled in or the handle does not match: the
        // list then has one Unknown per column.
        return types;
    }
    for (int c = 0; c < rec.count(); ++c)
        types[c] = fromMetaType(rec.field(c).metaType());
    return types;
}

} // namespace db
