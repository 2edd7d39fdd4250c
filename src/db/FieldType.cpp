/*
 * Converts the variants that hold database values into doubles, dates and text. The three
 * conversions answer null first, then take the types they know directly, and fall back on the
 * value's text for the rest. Text that cannot be read raises no error: it comes back as the
 * caller's default or as an invalid date.
 */
#include "FieldType.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace db {

QString fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::String: return QStringLiteral("String");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::Float: return QStringLiteral("Float");
    case FieldType::DateTime: return QStringLiteral("DateTime");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::Blob: return QStringLiteral("Blob");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::Unknown: break;
    }
    return QStringLiteral("Unknown");
}

// ifNull is also the answer for text that is not a number, so a caller cannot tell that case from
// a null.
double variantToDouble(const QVariant &v, double ifNull)
{
    if (v.isNull())
        return ifNull;
    if (variantIsNumber(v) || v.typeId() == QMetaType::Bool)
        return v.toDouble();
    bool ok = false;
    QString s = v.toString().trimmed();
    double d = s.toDouble(&ok);
    // "12,5" is read as 12.5 on this second try, while "1.234,5" becomes "1.234.5", fails again
    // and gives ifNull.
    if (!ok) // a decimal comma, as operators type it
        d = QString(s).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? d : ifNull;
}

QDateTime variantToDateTime(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    const QString s = v.toString().trimmed();
    // The SQLite host's own form, read with every date it returns: taken apart
    // here, as the general parser below is slow for a value read so often.
    static constexpr int kDigits[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    // The length is tested first, so that the fixed positions read after it exist.
    if (s.size() == 19 && s[4] == QLatin1Char('-') && s[7] == QLatin1Char('-') && s[10] == QLatin1Char(' ') &&
        s[13] == QLatin1Char(':') && s[16] == QLatin1Char(':') &&
        std::all_of(std::begin(kDigits), std::end(kDigits),
                    [&s](int i) { return s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); })) {
        auto number = [&s](int from, int size) { return QStringView(s).mid(from, size).toInt(); };
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2));
        // Digits in the right places may still be no date: "2024-02-30 10:00:00" gets this far and
        // is turned down here.
        if (date.isValid() && time.isValid()) {
            const QDateTime dt(date, time);
            // A local time the clock skipped is left to the general parser.
            if (dt.isValid() && dt.date() == date && dt.time() == time)
                return dt;
        }
    }
    for (const char *f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    return {};
}

bool variantIsNumber(const QVariant &v)
{
    return metaTypeIsNumber(v.metaType());
}

// Bool is not counted as a number, which is why variantToDouble tests for it separately.
bool metaTypeIsNumber(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

QString variantToText(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        double d = v.toDouble();
        // The bound keeps the cast within qint64. Other values get 15 significant digits, so 0.1 +
        // 0.2 is written as "0.3".
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    // Milliseconds are dropped; the result has the 19-character form that variantToDateTime takes
    // apart without the general parser.
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default: return v.toString();
    }
}

} // namespace db
