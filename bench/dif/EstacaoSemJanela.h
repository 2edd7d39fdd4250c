#pragma once

#include "BalancaGenerica.h"
#include "dif/PesagemDIFSession.h"

#include <functional>

// A DIF station without a window, as the benchmarks drive it: the screen's
// opening steps on the session (company, lists, station parameters, the day's
// rows), then the generic scale with no wait and no port (the frames are handed
// in), adjusted by the benchmark before the scale is configured.
inline void abreEstacaoSemJanela(PesagemDIFSession &sessao,
                                 const std::function<void(TParametrizacaoPeriferico &)> &ajusta = {})
{
    sessao.defineEmpresa();
    sessao.abreListasCriacao();
    sessao.preparaExibicao();
    sessao.abreRegistrosDIFDoDia();
    sessao.completaExibicao();
    TParametrizacaoPeriferico p = sessao.parametroPerifericoAtual();
    teste::configuraBalancaGenerica(p);
    p.TempoEspera = 0;
    p.PortaComunicacao.clear();
    if (ajusta)
        ajusta(p);
    sessao.defineParametroPeriferico(p);
    sessao.SetConfiguracaoBalanca();
}
