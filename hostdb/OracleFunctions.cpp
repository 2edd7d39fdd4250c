/*
 * Gives a SQLite connection SQL functions that answer as Oracle's do. registerOracleFunctions
 * binds SQL names and argument counts to the fn callbacks, which read their arguments through
 * text, isNull and toNumber, compute with the value functions, and answer through resultText,
 * resultNumber or copyValue. Rounding, truncation and MOD work on decimal digit strings, so binary
 * fractions don't disturb a half or a remainder. Dates have no type of their own: they travel as
 * "yyyy-MM-dd HH:mm:ss" text, recognised by isDateText, read by valueDate and written by dateText.
 * Calls share no state, but fnSysdate reads its clock offset from the database.
 */
#include "OracleFunctions.h"

#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <sqlite3.h>
#include <string>

namespace oracle {

namespace {

// The shortest decimal text that reads back as x, split into digits and a scale.
struct Decimal {
    // Kept apart from the digits, so cutting and rounding work on the magnitude and come out
    // symmetric around zero.
    bool negative = false;
    std::string intPart;  // no sign, at least "0"
    std::string fracPart; // may be empty
};

Decimal toDecimal(double x)
{
    // Fixed notation writes out every zero of an extreme exponent: the largest double has 309
    // integer digits and the tiniest ones run to over 320 decimals.
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    Decimal d;
    if (!s.empty() && s[0] == '-') {
        d.negative = true;
        s.erase(0, 1);
    }
    const auto dot = s.find('.');
    // A whole number has no point; dot is then npos and substr takes the entire text, leaving
    // fracPart empty.
    d.intPart = s.substr(0, dot);
    if (dot != std::string::npos)
        d.fracPart = s.substr(dot + 1);
    if (d.intPart.empty())
        d.intPart = "0";
    return d;
}

// Places the decimal point by editing the text and lets strtod convert once, so no error builds up
// from multiplying by powers of ten. Digits "5" with scale 2 are padded to "005" and read as 0.05;
// digits "13" with scale -2 become "1300".
double fromDigits(bool negative, const std::string &digits, int scale)
{
    // digits represent an integer; value = digits * 10^-scale
    std::string s = digits;
    if (scale > 0) {
        // At least one digit must remain left of the point, hence padding to scale + 1 characters.
        if (int(s.size()) <= scale)
            s = std::string(std::size_t(scale + 1) - s.size(), '0') + s;
        const std::size_t point = s.size() - std::size_t(scale);
        s = s.substr(0, point) + '.' + s.substr(point);
    } else if (scale < 0) {
        s.append(std::string(-scale, '0'));
    }
    double v = std::strtod(s.c_str(), nullptr);
    // The zero test keeps a negative value that was cut to nothing from becoming -0.
    return negative && v != 0 ? -v : v;
}

// Adds one to a string of decimal digits.
void increment(std::string &digits)
{
    // Carries from the right: "129" becomes "130". When every digit is a 9 the loop runs off the
    // left end and a new leading digit is added, so "99" becomes "100" and the string grows by
    // one.
    int i = int(digits.size()) - 1;
    while (i >= 0) {
        if (digits[i] == '9') {
            digits[i] = '0';
            --i;
        } else {
            ++digits[i];
            return;
        }
    }
    digits.insert(0, "1");
}

// A NULL value gives a null QString. The text call comes before the byte count because it may
// convert the value to UTF-8, and the count has to be that of the converted text.
QString text(sqlite3_value *v)
{
    const unsigned char *t = sqlite3_value_text(v);
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t), sqlite3_value_bytes(v)) : QString();
}

bool isNull(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return true;
    // Oracle reads an empty text as null.
    return sqlite3_value_type(v) == SQLITE_TEXT && sqlite3_value_bytes(v) == 0;
}

// Looks at the storage type alone: the text '12' is not numeric here, though toNumber can still
// read it.
bool isNumeric(sqlite3_value *v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

bool toNumber(sqlite3_value *v, double *out)
{
    if (isNumeric(v)) {
        *out = sqlite3_value_double(v);
        return true;
    }
    bool ok = false;
    *out = text(v).trimmed().toDouble(&ok);
    return ok;
}

// Empty text leaves as NULL, the counterpart of isNull on the way in, so a function that ends with
// nothing to show needs no case of its own.
void resultText(sqlite3_context *c, const QString &s)
{
    if (s.isEmpty()) {
        sqlite3_result_null(c);
        return;
    }
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy; u is gone when this function returns.
    sqlite3_result_text(c, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Whole results are returned as integers, so SQLite shows 2 and not 2.0. The bound lies just below
// 2^53, where doubles still hold each whole number exactly and the cast fits 64 bits; larger or
// fractional results stay floating point.
void resultNumber(sqlite3_context *c, double d)
{
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
        sqlite3_result_int64(c, sqlite3_int64(d));
    else
        sqlite3_result_double(c, d);
}

// Passes the argument on with its SQLite type, so NVL or DECODE over an integer yields an integer
// and not text.
void copyValue(sqlite3_context *c, sqlite3_value *v)
{
    sqlite3_result_value(c, v);
}

// ---- the SQL functions ---------------------------------------------------------

QDateTime valueDate(sqlite3_value *v)
{
    // A bare date of 10 characters gets midnight added, and left(19) drops anything after the
    // seconds. Text that still doesn't parse gives an invalid QDateTime, which dateText writes as
    // empty text and resultText then returns as NULL.
    QString s = text(v).trimmed();
    if (s.size() == 10)
        s += QStringLiteral(" 00:00:00");
    return QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void fnNvl(sqlite3_context *c, int, sqlite3_value **a)
{
    copyValue(c, isNull(a[0]) ? a[1] : a[0]);
}

void fnNvl2(sqlite3_context *c, int, sqlite3_value **a)
{
    copyValue(c, isNull(a[0]) ? a[2] : a[1]);
}

// Comparison as DECODE needs it: two nulls match, unlike SQL's "=". If either side is a number
// both are compared as numbers, so 1 matches '1.0', and text that isn't numeric is a mismatch, not
// an error.
bool decodeEquals(sqlite3_value *x, sqlite3_value *y)
{
    if (isNull(x) || isNull(y))
        return isNull(x) && isNull(y);
    if (isNumeric(x) || isNumeric(y)) {
        double dx, dy;
        if (toNumber(x, &dx) && toNumber(y, &dy))
            return dx == dy;
        return false;
    }
    return text(x) == text(y);
}

// The arguments are the value, then search/result pairs, then perhaps a default. With 4 arguments
// the loop tests a[1] and stops at i = 3, which is the default; with 5 it tests a[1] and a[3] and
// stops at i = 5, so no default exists and the answer is NULL.
void fnDecode(sqlite3_context *c, int n, sqlite3_value **a)
{
    // DECODE is registered for any number of arguments, so SQLite doesn't check the count and it
    // has to be done here.
    if (n < 3) {
        sqlite3_result_error(c, "ORA-00938: not enough arguments for function", -1);
        return;
    }
    int i = 1;
    for (; i + 1 < n; i += 2)
        if (decodeEquals(a[0], a[i])) {
            copyValue(c, a[i + 1]);
            return;
        }
    if (i < n)
        copyValue(c, a[i]);
    else
        sqlite3_result_null(c);
}

void fnRound(sqlite3_context *c, int n, sqlite3_value **a)
{
    if (isNull(a[0]) || (n > 1 && isNull(a[1]))) {
        sqlite3_result_null(c);
        return;
    }
    double x;
    if (!toNumber(a[0], &x)) {
        sqlite3_result_error(c, "ORA-01722: invalid number", -1);
        return;
    }
    resultNumber(c, decimalRound(x, n > 1 ? sqlite3_value_int(a[1]) : 0));
}

void fnTrunc(sqlite3_context *c, int n, sqlite3_value **a)
{
    if (isNull(a[0])) {
        sqlite3_result_null(c);
        return;
    }
    // Dates are text, so they must be recognised before toNumber, which would reject them as
    // invalid numbers. Without a mask the date is cut to its day.
    if (!isNumeric(a[0]) && isDateText(text(a[0]))) {
        const QDateTime dt = valueDate(a[0]);
        resultText(c, dateText(truncDate(dt, n > 1 ? text(a[1]) : QStringLiteral("DD"))));
        return;
    }
    double x;
    if (!toNumber(a[0], &x)) {
        sqlite3_result_error(c, "ORA-01722: invalid number", -1);
        return;
    }
    resultNumber(c, decimalTrunc(x, n > 1 ? sqlite3_value_int(a[1]) : 0));
}

void fnMod(sqlite3_context *c, int, sqlite3_value **a)
{
    if (isNull(a[0]) || isNull(a[1])) {
        sqlite3_result_null(c);
        return;
    }
    double m, d;
    if (!toNumber(a[0], &m) || !toNumber(a[1], &d)) {
        sqlite3_result_error(c, "ORA-01722: invalid number", -1);
        return;
    }
    resultNumber(c, decimalMod(m, d));
}

void fnToChar(sqlite3_context *c, int n, sqlite3_value **a)
{
    if (isNull(a[0])) {
        sqlite3_result_null(c);
        return;
    }
    // A null or empty mask counts as no mask, which selects the default forms below.
    const QString fmt = n > 1 && !isNull(a[1]) ? text(a[1]) : QString();
    if (!isNumeric(a[0])) {
        const QString s = text(a[0]);
        if (isDateText(s)) {
            resultText(c, fmt.isEmpty() ? valueDate(a[0]).toString(QStringLiteral("dd/MM/yy"))
                                        : dateToChar(valueDate(a[0]), fmt));
            return;
        }
        // Text that is neither a date nor given a mask passes through unchanged; with a mask it
        // has to convert to a number below.
        if (fmt.isEmpty()) {
            resultText(c, s);
            return;
        }
    }
    double x;
    if (!toNumber(a[0], &x)) {
        sqlite3_result_error(c, "ORA-01722: invalid number", -1);
        return;
    }
    resultText(c, fmt.isEmpty() ? numberToText(x) : numberToChar(x, fmt, n > 2 ? text(a[2]) : QString()));
}

void fnToDate(sqlite3_context *c, int n, sqlite3_value **a)
{
    if (isNull(a[0])) {
        sqlite3_result_null(c);
        return;
    }
    const QString s = text(a[0]);
    // Without a mask, text already in the host's own date form is accepted and completed, so
    // '2024-03-05' comes back with 00:00:00. Other text is read as DD/MM/YYYY.
    if (n == 1 && isDateText(s)) {
        resultText(c, dateText(valueDate(a[0])));
        return;
    }
    const QDateTime dt = charToDate(s, n > 1 ? text(a[1]) : QStringLiteral("DD/MM/YYYY"));
    if (!dt.isValid()) {
        sqlite3_result_error(c, "ORA-01861: literal does not match format string", -1);
        return;
    }
    resultText(c, dateText(dt));
}

void fnToNumber(sqlite3_context *c, int, sqlite3_value **a)
{
    if (isNull(a[0])) {
        sqlite3_result_null(c);
        return;
    }
    double x;
    if (!toNumber(a[0], &x)) {
        sqlite3_result_error(c, "ORA-01722: invalid number", -1);
        return;
    }
    resultNumber(c, x);
}

// Shared by LPAD and RPAD, which differ only in the side the padding goes on. Numbers go through
// numberToText first, so 0.5 is padded as ".5".
void pad(sqlite3_context *c, int n, sqlite3_value **a, bool left)
{
    if (isNull(a[0]) || isNull(a[1])) {
        sqlite3_result_null(c);
        return;
    }
    QString s = isNumeric(a[0]) ? numberToText(sqlite3_value_double(a[0])) : text(a[0]);
    const int width = sqlite3_value_int(a[1]);
    const QString fill = n > 2 ? text(a[2]) : QStringLiteral(" ");
    // An empty fill has to leave here: the loop below would never reach the width with it.
    if (width <= 0 || fill.isEmpty()) {
        sqlite3_result_null(c);
        return;
    }
    // Text that is too long keeps its left end in both directions: LPAD('ABCDE', 3) is 'ABC'.
    if (s.size() >= width) {
        resultText(c, s.left(width));
        return;
    }
    QString padding;
    while (padding.size() < width - s.size())
        padding += fill;
    // The fill repeats whole and is then cut to fit: LPAD('7', 4, 'ab') builds "abab", cuts it to
    // "aba" and returns 'aba7'.
    padding.truncate(width - s.size());
    resultText(c, left ? padding + s : s + padding);
}

void fnLpad(sqlite3_context *c, int n, sqlite3_value **a)
{
    pad(c, n, a, true);
}
void fnRpad(sqlite3_context *c, int n, sqlite3_value **a)
{
    pad(c, n, a, false);
}

// An empty text needs no check here since resultText turns it into NULL. QString's case mapping
// also covers accented letters, which SQLite's built-in UPPER leaves alone.
void fnUpper(sqlite3_context *c, int, sqlite3_value **a)
{
    if (sqlite3_value_type(a[0]) == SQLITE_NULL)
        sqlite3_result_null(c);
    else
        resultText(c, text(a[0]).toUpper());
}

void fnLower(sqlite3_context *c, int, sqlite3_value **a)
{
    if (sqlite3_value_type(a[0]) == SQLITE_NULL)
        sqlite3_result_null(c);
    else
        resultText(c, text(a[0]).toLower());
}

void fnTrim(sqlite3_context *c, int, sqlite3_value **a)
{
    if (sqlite3_value_type(a[0]) == SQLITE_NULL)
        sqlite3_result_null(c);
    else if (isNumeric(a[0]))
        resultText(c, numberToText(sqlite3_value_double(a[0])));
    else
        resultText(c, text(a[0]).trimmed());
}

void fnSubstr(sqlite3_context *c, int n, sqlite3_value **a)
{
    if (isNull(a[0]) || isNull(a[1]) || (n > 2 && isNull(a[2]))) {
        sqlite3_result_null(c);
        return;
    }
    const QString s = isNumeric(a[0]) ? numberToText(sqlite3_value_double(a[0])) : text(a[0]);
    qint64 pos = sqlite3_value_int64(a[1]);
    // Positions count from 1, and 0 is taken as 1. A negative one counts back from the end: for
    // 'ABCDE' and -2 it becomes 5 - 2 + 1 = 4, giving 'DE'. Positions still outside the text give
    // NULL.
    if (pos == 0)
        pos = 1;
    if (pos < 0)
        pos = s.size() + pos + 1;
    if (pos < 1 || pos > s.size()) {
        sqlite3_result_null(c);
        return;
    }
    qint64 len = n > 2 ? sqlite3_value_int64(a[2]) : s.size();
    if (len < 1) {
        sqlite3_result_null(c);
        return;
    }
    // mid stops at the end of the text, so a length that runs past it is harmless.
    resultText(c, s.mid(pos - 1, len));
}

void fnInstr(sqlite3_context *c, int n, sqlite3_value **a)
{
    if (isNull(a[0]) || isNull(a[1])) {
        sqlite3_result_null(c);
        return;
    }
    const QString s = text(a[0]), sub = text(a[1]);
    qint64 pos = n > 2 ? sqlite3_value_int64(a[2]) : 1;
    qint64 occ = n > 3 ? sqlite3_value_int64(a[3]) : 1;
    // Stays 0, the answer for "not found", when the start position is 0 or the occurrence is below
    // 1, as no search runs then.
    qint64 found = 0;
    if (pos > 0) {
        qint64 from = pos - 1;
        for (qint64 k = 0; k < occ; ++k) {
            found = s.indexOf(sub, from) + 1;
            if (found == 0)
                break;
            // found is 1-based, so used as an index it points one character past the start of the
            // last match; overlapping matches therefore count. For INSTR('ABABAB', 'AB', 1, 2) the
            // first search gives 1, the next starts at index 1 and gives 3.
            from = found;
        }
    } else if (pos < 0) {
        qint64 from = s.size() + pos;
        for (qint64 k = 0; k < occ; ++k) {
            found = s.lastIndexOf(sub, from) + 1;
            if (found == 0)
                break;
            from = found - 2;
        }
    }
    sqlite3_result_int64(c, found);
}

// The server's clock: the workstation's, moved by the offset the database keeps
// (none in a database that has no clock table).
void fnSysdate(sqlite3_context *c, int, sqlite3_value **)
{
    qint64 offset = 0;
    sqlite3_stmt *st = nullptr;
    // Uses the connection that is running the query and reads the offset on every call, so a
    // changed offset takes effect without registering again.
    if (sqlite3_prepare_v2(sqlite3_context_db_handle(c), "SELECT OFFSET_SECONDS FROM main.HOSTDB_CLOCK", -1, &st,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        offset = sqlite3_column_int64(st, 0);
    // st is still null when the prepare failed for lack of the table; sqlite3_finalize accepts
    // that.
    sqlite3_finalize(st);
    resultText(c, dateText(QDateTime::currentDateTime().addSecs(offset)));
}

void fnLastDay(sqlite3_context *c, int, sqlite3_value **a)
{
    if (isNull(a[0])) {
        sqlite3_result_null(c);
        return;
    }
    QDateTime dt = valueDate(a[0]);
    QDate d = dt.date();
    // Only the date part is replaced, so the time of day survives.
    dt.setDate(QDate(d.year(), d.month(), d.daysInMonth()));
    resultText(c, dateText(dt));
}

void fnAddMonths(sqlite3_context *c, int, sqlite3_value **a)
{
    if (isNull(a[0]) || isNull(a[1])) {
        sqlite3_result_null(c);
        return;
    }
    QDateTime dt = valueDate(a[0]);
    const QDate d = dt.date();
    // addMonths shortens the day when the target month is too short: 31 January 2023 plus 1 is 28
    // February. The step below handles the opposite case, where 28 February 2023 plus 1 would stop
    // at 28 March and has to become 31 March.
    QDate moved = d.addMonths(sqlite3_value_int(a[1]));
    if (d.day() == d.daysInMonth()) // Oracle keeps month ends at month ends
        moved = QDate(moved.year(), moved.month(), moved.daysInMonth());
    dt.setDate(moved);
    resultText(c, dateText(dt));
}

} // namespace

// ---- value functions --------------------------------------------------------------

namespace {
// x cut to `places` decimals in decimal arithmetic, rounded half away from zero
// or truncated.
double decimalCut(double x, int places, bool round)
{
    // Works on the digits of x without its sign. Rounding 1.005 to 2 places gives "1005" with one
    // digit to drop; "100" is kept, the dropped 5 raises it to "101", and fromDigits returns 1.01.
    if (!std::isfinite(x))
        return x;
    const Decimal d = toDecimal(x);
    const std::string digits = d.intPart + d.fracPart;
    // Counts the digits to remove from the right end. Negative places reach into the integer part:
    // 1250 at -2 drops two digits, keeps "12", and the 5 rounds it to 1300.
    const int drop = int(d.fracPart.size()) - places;
    // x already has no more decimals than asked for, so it is returned untouched.
    if (drop <= 0)
        return x;
    // Even the first digit lies below half a unit of the last kept place, so the result is zero
    // when rounding too.
    if (drop > int(digits.size()))
        return 0.0;
    // May be empty when all digits are dropped. The "0" put in its place gives increment something
    // to raise: 60 at -2 becomes "1" and then 100.
    std::string kept = digits.substr(0, digits.size() - drop);
    if (kept.empty())
        kept = "0";
    if (round && digits[digits.size() - drop] >= '5')
        increment(kept);
    return fromDigits(d.negative, kept, places);
}
} // namespace

double decimalRound(double x, int places)
{
    return decimalCut(x, places, true);
}

double decimalTrunc(double x, int places)
{
    return decimalCut(x, places, false);
}

// Brings both numbers to the same count of decimals and takes the remainder of the integers: for
// 5.3 and 0.2 that is 53 % 2 = 1 at scale 1, so 0.1. On the doubles themselves the binary error of
// 0.2 would show in the result.
double decimalMod(double m, double n)
{
    if (n == 0)
        return m;
    const Decimal dm = toDecimal(m), dn = toDecimal(n);
    const int scale = int(std::max(dm.fracPart.size(), dn.fracPart.size()));
    auto scaled = [scale](const Decimal &d, __int128 *out) {
        std::string s = d.intPart + d.fracPart + std::string(scale - d.fracPart.size(), '0');
        // 36 digits fit an __int128 with room to spare. Longer operands fall back to std::fmod,
        // which also takes the sign of m but works in binary.
        if (s.size() > 36)
            return false;
        __int128 v = 0;
        for (char ch : s)
            v = v * 10 + (ch - '0');
        *out = d.negative ? -v : v;
        return true;
    };
    __int128 a, b;
    if (!scaled(dm, &a) || !scaled(dn, &b))
        return std::fmod(m, n);
    __int128 r = a % b; // C++ truncates toward zero: the sign of m, as Oracle's MOD
    const bool neg = r < 0;
    // The digits are peeled off the magnitude, since a negative r would give negative remainders
    // and characters below '0'. The do-while writes at least one digit, so a zero remainder
    // becomes "0".
    if (neg)
        r = -r;
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(r % 10)));
        r /= 10;
    } while (r > 0);
    return fromDigits(neg, digits, scale);
}

QString numberToText(double x)
{
    if (!std::isfinite(x))
        return QStringLiteral("~");
    const Decimal d = toDecimal(x);
    std::string frac = d.fracPart;
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    // The zero before the point is dropped when decimals follow: 0.5 becomes ".5" and -0.25
    // becomes "-.25".
    QString s = d.intPart == "0" && !frac.empty() ? QString() : QString::fromStdString(d.intPart);
    if (!frac.empty())
        s += QLatin1Char('.') + QString::fromStdString(frac);
    if (s.isEmpty())
        s = QStringLiteral("0");
    // Negative zero keeps its sign in Decimal, so it has to be printed as plain "0" here.
    if (d.negative && s != QLatin1String("0"))
        s.prepend(QLatin1Char('-'));
    return s;
}

// Worked example: 1234.5 with '9G990D00' splits into "9G990" and "00", rounds to 2 decimals, fills
// the integer mask from the right to "1.234", adds ",50" and puts a blank in front for the sign,
// giving " 1.234,50".
QString numberToChar(double x, const QString &formatIn, const QString &nls)
{
    QString format = formatIn.toUpper();
    bool fm = false;
    if (format.startsWith(QLatin1String("FM"))) {
        fm = true;
        format = format.mid(2);
    }
    // Defaults for the G and D marks when nls names none. A literal "," or "." in the mask prints
    // as itself and ignores these.
    QChar decimalChar = QLatin1Char(','), groupChar = QLatin1Char('.');
    const QRegularExpression nlsRe(QStringLiteral("NLS_NUMERIC_CHARACTERS\\s*=\\s*'?(.)(.)"),
                                   QRegularExpression::CaseInsensitiveOption);
    const auto m = nlsRe.match(nls);
    if (m.hasMatch()) {
        // The setting lists the decimal character first, then the group character.
        decimalChar = m.captured(1)[0];
        groupChar = m.captured(2)[0];
    }
    // Split the mask at its decimal marker.
    int dpos = -1;
    for (int i = 0; i < format.size(); ++i)
        if (format[i] == QLatin1Char('D') || format[i] == QLatin1Char('.')) {
            dpos = i;
            break;
        }
    const QString intMask = dpos < 0 ? format : format.left(dpos);
    const QString fracMask = dpos < 0 ? QString() : format.mid(dpos + 1);
    int fracDigits = 0;
    for (QChar ch : fracMask)
        if (ch == QLatin1Char('9') || ch == QLatin1Char('0'))
            ++fracDigits;
    // Rounding comes before the width check because a carry can add a digit: 99.95 with '99D9'
    // rounds to 100, no longer fits its two integer places and comes out as # marks.
    const double rounded = decimalRound(x, fracDigits);
    const Decimal d = toDecimal(std::fabs(rounded));
    std::string intDigits = d.intPart == "0" ? "" : d.intPart;
    std::string fracDigitsText = d.fracPart;
    // After rounding there are at most fracDigits decimals, so this only adds trailing zeros: "5"
    // becomes "50" for two places.
    fracDigitsText.resize(fracDigits, '0');

    int intSlots = 0;
    for (QChar ch : intMask)
        if (ch == QLatin1Char('9') || ch == QLatin1Char('0'))
            ++intSlots;
    if (int(intDigits.size()) > intSlots)
        return QString(format.size() + 1 + (fm ? 0 : 0), QLatin1Char('#'));

    // Fill the integer mask from the right.
    QString intOut;
    int di = int(intDigits.size()) - 1;
    // The leftmost 0 of the mask forces zeros from its place to the right, even where the number
    // has no digits left; 9 places there without a digit print a blank.
    const int firstZero = int(intMask.indexOf(QLatin1Char('0')));
    const bool zeroForced = firstZero >= 0;
    for (int i = intMask.size() - 1; i >= 0; --i) {
        const QChar ch = intMask[i];
        if (ch == QLatin1Char('9') || ch == QLatin1Char('0')) {
            if (di >= 0) {
                intOut.prepend(QLatin1Char(intDigits[di--]));
            } else if (zeroForced && i >= firstZero) {
                intOut.prepend(QLatin1Char('0'));
            } else {
                intOut.prepend(QLatin1Char(' '));
            }
        } else if (ch == QLatin1Char('G') || ch == QLatin1Char(',')) {
            // a group separator prints only between printed digits
            const bool digitsLeft = di >= 0 || (zeroForced && i > firstZero);
            intOut.prepend(digitsLeft ? (ch == QLatin1Char('G') ? groupChar : QLatin1Char(',')) : QLatin1Char(' '));
        } else {
            intOut.prepend(ch);
        }
    }
    QString out = intOut;
    if (dpos >= 0)
        out += format[dpos] == QLatin1Char('D') ? decimalChar : QLatin1Char('.');
    int fi = 0;
    for (QChar ch : fracMask) {
        if (ch == QLatin1Char('9') || ch == QLatin1Char('0'))
            out += QLatin1Char(fracDigitsText[fi++]);
        else
            out += ch;
    }
    // The sign takes the place just left of the first printed character.
    const bool negative = rounded < 0;
    int firstPrinted = 0;
    while (firstPrinted < out.size() && out[firstPrinted] == QLatin1Char(' '))
        ++firstPrinted;
    // Taken from the rounded value, so -0.001 with '0D00' shows no minus. Without FM a positive
    // number gets a blank, which keeps both signs equally wide and columns aligned.
    QString sign = negative ? QStringLiteral("-") : (fm ? QString() : QStringLiteral(" "));
    out.insert(firstPrinted, sign);
    if (fm)
        out = out.trimmed();
    return out;
}

// The one form in which dates are stored and compared; its fixed width, largest unit first, makes
// text order follow time order. An invalid dt gives empty text.
QString dateText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Tests the shape alone, not whether the month, day or time exist; valueDate settles that when it
// parses.
bool isDateText(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}:\\d{2})?$"));
    return re.match(s.trimmed()).hasMatch();
}

QString dateToChar(const QDateTime &dt, const QString &format)
{
    static const char *months[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                   "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
    static const char *days[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
    // Elements are matched without regard to case in f, while quoted and literal characters are
    // copied from format to keep their case.
    const QString f = format.toUpper();
    QString out;
    int i = 0;
    // Consumes tok if it stands at i. The order of the chain below matters: a longer element has
    // to be tried before its own prefix, as YYYY before YY, MONTH before MON, DDD and DD before D,
    // or SSSSS before SS.
    auto take = [&](const char *tok) {
        const int n = int(strlen(tok));
        if (f.mid(i, n) == QLatin1String(tok)) {
            i += n;
            return true;
        }
        return false;
    };
    const QDate d = dt.date();
    const QTime t = dt.time();
    while (i < f.size()) {
        if (f[i] == QLatin1Char('"')) {
            int end = f.indexOf(QLatin1Char('"'), i + 1);
            // An unclosed quote runs to the end of the mask.
            if (end < 0)
                end = int(f.size());
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (take("FM")) {
        } else if (take("YYYY")) {
            out += QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
        } else if (take("YY")) {
            out += QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0'));
        } else if (take("MONTH")) {
            out += QString::fromLatin1(months[d.month() - 1]).leftJustified(9);
        } else if (take("MON")) {
            out += QString::fromLatin1(months[d.month() - 1]).left(3);
        } else if (take("MM")) {
            out += QString::number(d.month()).rightJustified(2, QLatin1Char('0'));
        } else if (take("MI")) {
            out += QString::number(t.minute()).rightJustified(2, QLatin1Char('0'));
        } else if (take("DDD")) {
            out += QString::number(d.dayOfYear()).rightJustified(3, QLatin1Char('0'));
        } else if (take("DAY")) {
            out += QString::fromLatin1(days[d.dayOfWeek() - 1]).leftJustified(9);
        } else if (take("DY")) {
            out += QString::fromLatin1(days[d.dayOfWeek() - 1]).left(3);
        } else if (take("DD")) {
            out += QString::number(d.day()).rightJustified(2, QLatin1Char('0'));
        } else if (take("D")) {
            out += QString::number(d.dayOfWeek() % 7 + 1); // Sunday is 1
        } else if (take("HH24")) {
            out += QString::number(t.hour()).rightJustified(2, QLatin1Char('0'));
        } else if (take("HH12") || take("HH")) {
            // A 12-hour clock has no hour 0: 00:30 and 12:30 both print 12.
            int h = t.hour() % 12;
            out += QString::number(h == 0 ? 12 : h).rightJustified(2, QLatin1Char('0'));
        } else if (take("SSSSS")) {
            out += QString::number(t.msecsSinceStartOfDay() / 1000);
        } else if (take("SS")) {
            out += QString::number(t.second()).rightJustified(2, QLatin1Char('0'));
        } else if (take("AM") || take("PM")) {
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        } else {
            out += format[i];
            ++i;
        }
    }
    return out;
}

// Walks the mask with i and the text with p. The text "5/3/2024" with 'DD/MM/YYYY' gives day 5,
// skips the slash, then month 3 and year 2024.
QDateTime charToDate(const QString &textIn, const QString &format)
{
    const QString f = format.toUpper();
    const QString s = textIn.trimmed();
    // Parts the mask doesn't name keep these values, so a mask without a time gives midnight.
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool pm = false, hasAmPm = false;
    int i = 0, p = 0;
    // Takes up to maxDigits digits and stops at the first other character, so "5" is accepted for
    // DD while "05032024" still splits correctly. No digit at all is a failure; ranges are checked
    // at the end.
    auto number = [&](int maxDigits, int *out) {
        int start = p;
        while (p < s.size() && p - start < maxDigits && s[p].isDigit())
            ++p;
        if (p == start)
            return false;
        *out = s.mid(start, p - start).toInt();
        return true;
    };
    auto take = [&](const char *tok) {
        const int n = int(strlen(tok));
        if (f.mid(i, n) == QLatin1String(tok)) {
            i += n;
            return true;
        }
        return false;
    };
    while (i < f.size()) {
        bool ok = true;
        if (take("FM"))
            continue;
        if (take("YYYY"))
            ok = number(4, &year);
        else if (take("YY")) {
            ok = number(2, &year);
            // Two-digit years fall in 2000 to 2099: 24 is 2024 and 99 is 2099.
            year += 2000;
        } else if (take("MM"))
            ok = number(2, &month);
        else if (take("DD"))
            ok = number(2, &day);
        else if (take("HH24") || take("HH12") || take("HH"))
            ok = number(2, &hour);
        else if (take("MI"))
            ok = number(2, &minute);
        else if (take("SS"))
            ok = number(2, &second);
        else if (take("AM") || take("PM")) {
            hasAmPm = true;
            pm = s.mid(p, 2).toUpper() == QLatin1String("PM");
            p += 2;
        } else {
            // separators match any single non-alphanumeric character
            if (p < s.size() && !s[p].isLetterOrNumber())
                ++p;
            ++i;
        }
        if (!ok)
            return {};
    }
    // Text left over after the mask is used up makes the whole conversion fail.
    if (p < s.size())
        return {};
    if (hasAmPm && pm && hour < 12)
        hour += 12;
    const QDate d(year, month, day);
    const QTime t(hour, minute, second);
    // Catches what the digit reader lets through, such as 31/02 or minute 75.
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);
}

// Cuts a date down to the start of the month, year, hour or minute. Any other mask, DD included,
// falls through to the start of the day.
QDateTime truncDate(const QDateTime &dt, const QString &format)
{
    const QString f = format.toUpper().trimmed();
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (f == QLatin1String("MM") || f == QLatin1String("MON") || f == QLatin1String("MONTH"))
        return QDateTime(QDate(d.year(), d.month(), 1), QTime(0, 0));
    if (f == QLatin1String("YYYY") || f == QLatin1String("YEAR") || f == QLatin1String("YY"))
        return QDateTime(QDate(d.year(), 1, 1), QTime(0, 0));
    if (f == QLatin1String("HH") || f == QLatin1String("HH24"))
        return QDateTime(d, QTime(t.hour(), 0));
    if (f == QLatin1String("MI"))
        return QDateTime(d, QTime(t.hour(), t.minute()));
    return QDateTime(d, QTime(0, 0));
}

// Functions belong to one connection, so this must run on every connection that uses them. SQLite
// picks an entry by name and argument count; the callbacks rely on that, reading a[0] and a[1]
// unchecked where the table guarantees them and testing n for optional ones.
void registerOracleFunctions(sqlite3 *db)
{
    struct Def {
        const char *name;
        int args;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
    };
    static const Def defs[] = {
        {"NVL", 2, fnNvl},
        {"NVL2", 3, fnNvl2},
        {"DECODE", -1, fnDecode},
        {"ROUND", 1, fnRound},
        {"ROUND", 2, fnRound},
        {"TRUNC", 1, fnTrunc},
        {"TRUNC", 2, fnTrunc},
        {"MOD", 2, fnMod},
        {"TO_CHAR", 1, fnToChar},
        {"TO_CHAR", 2, fnToChar},
        {"TO_CHAR", 3, fnToChar},
        {"TO_DATE", 1, fnToDate},
        {"TO_DATE", 2, fnToDate},
        {"TO_DATE", 3, fnToDate},
        {"TO_NUMBER", 1, fnToNumber},
        {"TO_NUMBER", 2, fnToNumber},
        {"LPAD", 2, fnLpad},
        {"LPAD", 3, fnLpad},
        {"RPAD", 2, fnRpad},
        {"RPAD", 3, fnRpad},
        {"UPPER", 1, fnUpper},
        {"LOWER", 1, fnLower},
        {"TRIM", 1, fnTrim},
        {"SUBSTR", 2, fnSubstr},
        {"SUBSTR", 3, fnSubstr},
        {"INSTR", 2, fnInstr},
        {"INSTR", 3, fnInstr},
        {"INSTR", 4, fnInstr},
        {"HOSTDB_SYSDATE", 0, fnSysdate},
        {"LAST_DAY", 1, fnLastDay},
        {"ADD_MONTHS", 2, fnAddMonths},
    };
    for (const Def &d : defs) {
        // The deterministic flag lets SQLite reuse a result for equal arguments. The clock must go
        // without it, because its answer changes between calls.
        const int flags = SQLITE_UTF8 | (d.fn == fnSysdate ? 0 : SQLITE_DETERMINISTIC);
        sqlite3_create_function_v2(db, d.name, d.args, flags, nullptr, d.fn, nullptr, nullptr, nullptr);
    }
}

} // namespace oracle
