/*
 * Holds the session language in one atomic number, which Traduz reads at each call.
 */
#include "Idioma.h"

#include <atomic>

namespace {
std::atomic<int> g_idioma{1};
}

int IdiomaSessao()
{
    return g_idioma.load();
}

void SetIdiomaSessao(int idioma)
{
    // Out of range falls back to Portuguese: 4 is stored as 1.
    g_idioma.store(idioma >= 1 && idioma <= 3 ? idioma : 1);
}

QString Traduz(const QString &pt, const QString &es, const QString &en)
{
    switch (IdiomaSessao()) {
    case 2:
        return es.isEmpty() ? pt : es;
    case 3:
        return en.isEmpty() ? pt : en;
    default:
        return pt;
    }
}
