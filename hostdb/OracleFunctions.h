#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

struct sqlite3;

// Oracle built-ins with Oracle's results, for the SQLite stand-in. The value
// functions are exposed for tests; registerOracleFunctions() installs them (and
// overrides SQLite's own UPPER, ROUND, SUBSTR, TRIM...) on a connection.
namespace oracle {

double decimalRound(double x, int places); // half away from zero, in decimal
double decimalTrunc(double x, int places);
double decimalMod(double m, double n); // m - n * TRUNC(m / n), in decimal; m when n is 0
QString numberToText(double x);        // TO_CHAR(n): ".5", "-1.25", "10"
QString numberToChar(double x, const QString &format, const QString &nls); // TO_CHAR(n, fmt, nls)
QString dateToChar(const QDateTime &dt, const QString &format);
QDateTime charToDate(const QString &text, const QString &format); // invalid when it does not parse
QDateTime truncDate(const QDateTime &dt, const QString &format);
bool isDateText(const QString &s);
QString dateText(const QDateTime &dt); // "YYYY-MM-DD HH:MM:SS"

void registerOracleFunctions(sqlite3 *db);

} // namespace oracle
