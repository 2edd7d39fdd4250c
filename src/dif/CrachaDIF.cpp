/*
 * Cuts a badge text at fixed positions into a record key or sequence and a half; a refusal travels
 * in the result's erro.
 */
#include "CrachaDIF.h"

CrachaDIF CrachaDIF::interpreta(const QString &texto)
{
    CrachaDIF c;
    c.texto = texto.trimmed();
    if (c.texto.isEmpty())
        return c;
    const QString &T = c.texto;
    c.rastreabilidade = T.startsWith(QLatin1Char('R')) && T.mid(1, 1) != QLatin1String("A");
    if (c.rastreabilidade) {
        // mid() stops at the end of a shorter text: "R123" gives the key 123, a lone "R" is
        // refused.
        const QString digitos = T.mid(1, 13);
        bool ok = !digitos.isEmpty();
        for (QChar ch : digitos)
            ok = ok && ch.unicode() >= '0' && ch.unicode() <= '9';
        if (!ok) {
            c.erro = QStringLiteral("'") + digitos + QStringLiteral("' não é um número válido.");
            return c;
        }
        c.idRegistro = digitos.toDouble();
    }
    c.sequencia = T.left(4).trimmed();
    const QString c13 = T.mid(12, 1);
    c.banda = c13 == QLatin1String("A") || c13 == QLatin1String("B") ? c13 : QStringLiteral("AB");
    return c;
}
