#include "trace/TFMXUtils.h"

namespace {

int hexDigito(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

QString TFMXUtils::ReplaceHexToString(const QString &texto)
{
    QString out;
    out.reserve(texto.size());
    const int n = int(texto.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = texto.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar proximo = texto.at(i + 1);
        // The bound guarantees four characters after the u; a shorter tail is kept as written.
        if (proximo == QLatin1Char('u') && i + 5 < n) {
            int codigo = 0;
            bool valido = true;
            for (int k = 2; k <= 5 && valido; ++k) {
                const int d = hexDigito(texto.at(i + k));
                valido = d >= 0;
                codigo = codigo * 16 + d;
            }
            if (valido && codigo >= 0x20 && codigo != '"' && codigo != '\\') {
                out += QChar(char16_t(codigo));
                i += 5;
                continue;
            }
        }
        // Any other escape (\" \\ \n, a control character) is kept as written.
        out += c;
        out += proximo;
        ++i;
    }
    return out;
}
