/*
 * Collects the ASCII digits in one pass; digits of other scripts are dropped.
 */
#include "Rotinas.h"

QString SomenteNumeros(QStringView texto)
{
    QString digitos;
    digitos.reserve(texto.size());
    for (QChar c : texto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digitos.append(c);
    }
    return digitos;
}
