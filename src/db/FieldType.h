#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {

// Types of bound parameters and fields, as the module's statements declare them.
enum class FieldType { Unknown, String, Integer, Float, DateTime, Date, Memo, Blob, Boolean };

QString fieldTypeName(FieldType t);

// Conversions the module relies on everywhere: numbers read from the database are
// doubles; dates may arrive as text "YYYY-MM-DD HH:MM:SS" (SQLite host) or as dates.
double variantToDouble(const QVariant &v, double ifNull = 0.0);
QDateTime variantToDateTime(const QVariant &v);
QString variantToText(const QVariant &v); // null -> ""; doubles without a useless ".0"
// Whether the value holds a number of any width (not text that reads as one).
bool variantIsNumber(const QVariant &v);
// Whether the type is a number of any width (floating point or integer, signed or not).
bool metaTypeIsNumber(QMetaType t);

} // namespace db
