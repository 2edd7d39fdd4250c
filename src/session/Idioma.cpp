/*
 * Holds one language number for the whole process in an atomic, so threads may read it through
 * Traduz while DefineIdioma replaces it.
 */
#include "Idioma.h"

#include <atomic>

namespace {
std::atomic<int> g_idioma{1};
}

int IdiomaAtivo()
{
    return g_idioma.load();
}

void DefineIdioma(int idioma)
{
    g_idioma.store(idioma >= 1 && idioma <= 3 ? idioma : 1);
}

QString Traduz(const QString &portugues, const QString &espanhol, const QString &ingles)
{
    switch (IdiomaAtivo()) {
    case 2: return espanhol;
    case 3: return ingles;
    default: return portugues;
    }
}
