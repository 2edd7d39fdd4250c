/*
 * Turns a number into text under a mask. formatFloat picks a section by the value's sign, parse
 * reduces that section to a Mask, and apply fills it with the digit strings that digitsOf makes.
 * The sign stays out of those steps: apply is handed a magnitude, and the minus is added at the
 * very end. Nothing is kept between calls, so a mask is parsed again each time.
 */
#include "DisplayFormat.h"

#include <QStringList>
#include <cmath>

namespace db {

namespace {

struct Mask {
    QString prefix;
    QString suffix;
    int minInt = 0; // "0"s before the decimal point
    int minDec = 0; // decimals always shown
    // The value is rounded at this many decimals, then trailing zeros are dropped down to minDec:
    // "0.0#" gives minDec 1 and maxDec 2, so 1.5 shows as "1.5".
    int maxDec = 0; // decimals shown at most
    bool grouping = false;
    bool hasDigits = false;
};

// Splits on ";" outside quotes.
QStringList sections(const QString &format)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            // The quotes stay in the section, because parse needs them to tell quoted text from
            // mask characters.
            cur += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

Mask parse(const QString &section)
{
    Mask m;
    bool inDigits = false, afterPoint = false, doneDigits = false;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (doneDigits || m.hasDigits ? m.suffix : m.prefix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            // A quote after the digits ends the number, so in "0'x'0" the last "0" is plain suffix
            // text.
            if (m.hasDigits)
                doneDigits = true;
            continue;
        }
        const bool digit = c == QLatin1Char('0') || c == QLatin1Char('#');
        // A point may begin the number, as in ".00", but a comma counts only once the number has
        // begun; before that it is prefix text.
        if (!doneDigits && (digit || (inDigits && (c == QLatin1Char(',') || c == QLatin1Char('.'))) ||
                            (!inDigits && c == QLatin1Char('.')))) {
            inDigits = true;
            if (c == QLatin1Char('.')) {
                afterPoint = true;
            } else if (c == QLatin1Char(',')) {
                if (!afterPoint)
                    m.grouping = true;
            } else {
                m.hasDigits = true;
                if (afterPoint) {
                    ++m.maxDec;
                    if (c == QLatin1Char('0'))
                        m.minDec = m.maxDec;
                } else if (c == QLatin1Char('0')) {
                    ++m.minInt;
                }
            }
            continue;
        }
        if (inDigits)
            doneDigits = true;
        (doneDigits ? m.suffix : m.prefix) += c;
    }
    // "0" digits are counted from the first "0" to the point: "#0#0" shows 3.
    return m;
}

// The absolute value as integer and decimal digit strings, rounded half away
// from zero at `decimals`, from its 15 significant digits.
void digitsOf(double a, int decimals, QString *intPart, QString *decPart)
{
    // d.dddddddddddddde[+-]XX
    const QString e = QString::number(a, 'e', 14);
    const int ePos = int(e.indexOf(QLatin1Char('e')));
    QString mantissa = e.left(ePos);
    mantissa.remove(QLatin1Char('.'));
    const int exponent = e.mid(ePos + 1).toInt();
    // Value = 0.mantissa * 10^(exponent + 1): the point goes after exponent + 1 digits.
    int pointAt = exponent + 1;
    QString digits = mantissa;
    // Zeros are added so that the point falls within or at an end of the digits: 0.05 has exponent
    // -2, so pointAt is -1 and one zero goes in front.
    if (pointAt <= 0) {
        digits = QString(-pointAt, QLatin1Char('0')) + digits;
        pointAt = 0;
    } else if (pointAt > digits.size()) {
        digits += QString(pointAt - digits.size(), QLatin1Char('0'));
    }
    // With 0.15 and one decimal, pointAt is 0 and keep is 1: the digit at index 1 is "5", so "1"
    // is rounded up to "2".
    const int keep = pointAt + decimals;
    if (keep < digits.size()) {
        const bool up = keep >= 0 && digits[keep] >= QLatin1Char('5');
        digits.truncate(qMax(0, keep));
        if (up) {
            int i = int(digits.size()) - 1;
            for (; i >= 0; --i) {
                if (digits[i] == QLatin1Char('9')) {
                    digits[i] = QLatin1Char('0');
                } else {
                    digits[i] = QChar(digits[i].unicode() + 1);
                    break;
                }
            }
            // The carry ran past the first digit, so the number gains one: 9.96 at one decimal
            // goes from "99" to "00" to "100", and pointAt 2 reads it as 10.0.
            if (i < 0) {
                digits.prepend(QLatin1Char('1'));
                ++pointAt;
            }
        }
    }
    if (digits.size() < pointAt + decimals)
        digits += QString(pointAt + decimals - digits.size(), QLatin1Char('0'));
    *intPart = digits.left(pointAt);
    *decPart = digits.mid(pointAt, decimals);
    while (intPart->size() > 1 && intPart->startsWith(QLatin1Char('0')))
        intPart->remove(0, 1);
    if (intPart->isEmpty())
        *intPart = QStringLiteral("0");
}

// The value must not be negative: digitsOf takes what precedes the exponent as digits, and a minus
// would shift the point.
QString apply(const Mask &m, double a, QChar thousands, QChar point)
{
    if (!m.hasDigits)
        return m.prefix + m.suffix;
    QString ip, dp;
    digitsOf(a, m.maxDec, &ip, &dp);
    while (dp.size() > m.minDec && dp.endsWith(QLatin1Char('0')))
        dp.chop(1);
    // Without a "0" before the point a zero integer part is left out: 0.5 under "#.0" shows as
    // ".5".
    if (ip == QLatin1String("0") && m.minInt == 0)
        ip.clear();
    // Padding comes before grouping so that the added zeros are grouped too: 12 under "0,000"
    // becomes "0012", then "0,012".
    if (ip.size() < m.minInt)
        ip = QString(m.minInt - ip.size(), QLatin1Char('0')) + ip;
    if (m.grouping && ip.size() > 3) {
        QString g;
        for (int i = 0; i < ip.size(); ++i) {
            if (i > 0 && (ip.size() - i) % 3 == 0)
                g += thousands;
            g += ip[i];
        }
        ip = g;
    }
    QString out = ip;
    if (!dp.isEmpty())
        out += point + dp;
    return m.prefix + out + m.suffix;
}

// Text without any digit also counts as zero, so -0.4 under "#" shows as nothing rather than as a
// lone minus.
bool allZero(const QString &s)
{
    for (const QChar c : s)
        if (c.isDigit() && c != QLatin1Char('0'))
            return false;
    return true;
}

} // namespace

QString formatFloat(const QString &format, double value, QChar thousandSeparator, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (format.isEmpty())
        return QString::number(value, 'g', 15);
    const QStringList s = sections(format);
    const QString positive = s.value(0);
    // An empty section counts as absent: under "0.0;;'-'" -1 uses the first section with a minus
    // added, and 0 shows as "-".
    const QString negative = s.size() > 1 && !s[1].isEmpty() ? s[1] : QString();
    const QString zero = s.size() > 2 && !s[2].isEmpty() ? s[2] : QString();
    if (value == 0.0 && !zero.isEmpty())
        return apply(parse(zero), 0.0, thousandSeparator, decimalSeparator);
    // No minus is added here, as the section carries its own mark: -2.5 under "0.0;(0.0)" shows as
    // "(2.5)".
    if (value < 0 && !negative.isEmpty())
        return apply(parse(negative), -value, thousandSeparator, decimalSeparator);
    const QString text = apply(parse(positive), std::fabs(value), thousandSeparator, decimalSeparator);
    // A negative value that rounds to zero shows without its sign.
    return value < 0 && !allZero(text) ? QLatin1Char('-') + text : text;
}

} // namespace db
