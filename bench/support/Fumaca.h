#pragma once

#include <cstdlib>

// Smoke mode (PESAGEM_BENCH_SMOKE set, as scripts/bench-smoke.sh runs every
// benchmark program): each benchmark once and short, to show that it still
// runs; no figure is judged.
inline bool modoFumaca()
{
    const char *v = std::getenv("PESAGEM_BENCH_SMOKE");
    return v && *v;
}

// A benchmark's fixed iteration count, one in smoke mode.
inline int iteracoes(int n)
{
    return modoFumaca() ? 1 : n;
}
