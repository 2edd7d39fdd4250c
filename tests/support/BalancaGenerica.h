#pragma once

// The scale the DIF tests and benchmarks weigh with: the generic routine reading
// frames like "\x02S 123.4\x03" (stability character at position 2, six weight
// characters from position 3, one decimal), stable when the scale says so, no
// rounding to a division. Callers add what their case needs (wait, DIF terminal).
#include "devices/TParametrizacaoPeriferico.h"

namespace teste {

inline void configuraBalancaGenerica(TParametrizacaoPeriferico &p)
{
    p.TipoRotinaBalanca = QStringLiteral("G");
    p.PosicoesInicioEstab = 2;
    p.CaracterEstab = QStringLiteral("S");
    p.PosicoesInicioPeso = 3;
    p.TamanhoString = 6;
    p.NumeroDecimais = 1;
    p.UtilizaEstabilizacaoBalanca = 1;
    p.IntervaloPeso = 1;
}

} // namespace teste
