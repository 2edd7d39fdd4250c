// Any text a reader or the keyboard can give: the badge reading never crashes,
// never reads outside the text (Qt's own bounds checks are on in this target),
// and what it yields is consistent: a readable text has a half, a traceability
// label a finite record key of at most 13 digits, a badge a sequence of at
// most four characters; an unreadable one only a message; reading the text it
// kept gives the same result.
#include "dif/CrachaDIF.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void verifica(bool ok)
{
    if (!ok)
        std::abort();
}

bool iguais(const CrachaDIF &a, const CrachaDIF &b)
{
    return a.texto == b.texto && a.rastreabilidade == b.rastreabilidade && a.idRegistro == b.idRegistro &&
           a.sequencia == b.sequencia && a.banda == b.banda && a.erro == b.erro;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Latin-1 as the serial reader delivers it, and UTF-8 as typed.
    for (const QString &texto : {QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size)),
                                 QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size))}) {
        const CrachaDIF c = CrachaDIF::interpreta(texto);
        verifica(c.texto == texto.trimmed());
        if (c.vazio()) {
            verifica(!c.valido() && c.erro.isEmpty() && c.banda.isEmpty());
            continue;
        }
        if (!c.erro.isEmpty()) {
            verifica(c.rastreabilidade && !c.valido() && c.banda.isEmpty());
            continue;
        }
        verifica(c.banda == QLatin1String("A") || c.banda == QLatin1String("B") || c.banda == QLatin1String("AB"));
        verifica(c.sequencia.size() <= 4);
        if (c.rastreabilidade)
            verifica(std::isfinite(c.idRegistro) && c.idRegistro >= 0 && c.idRegistro < 1e13);
        else
            verifica(c.idRegistro == 0);
        verifica(iguais(CrachaDIF::interpreta(c.texto), c));
    }
    return 0;
}
