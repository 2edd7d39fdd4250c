#pragma once

#include <QChar>
#include <QString>

namespace db {

// Numbers formatted by a display mask as the ERP's grids write them:
// "0" a digit always shown, "#" a digit shown when significant, the first "."
// the decimal point, a "," anywhere in the integer part groups thousands, text
// in quotes and other characters before or after the digits are kept as they
// are; up to three sections "positive;negative;zero". The value is first taken
// to 15 significant digits and rounded half away from zero, so 0.15 shows as
// "0.2" with one decimal, as the operator reads it.
//
//   formatFloat("##,###,##0.0", 1234.5)   -> "1,234.5"
//   formatFloat("##,###,##0.0", -0.04)    -> "0.0"
//   formatFloat("0000.0", 12.34)          -> "0012.3"
QString formatFloat(const QString &format, double value, QChar thousandSeparator = QLatin1Char(','),
                    QChar decimalSeparator = QLatin1Char('.'));

} // namespace db
