#pragma once

#include "trace/TDeDadosParaJSON.h"

// The fixed mapping lists of the traceability requests. Built once, on first
// use, and only read afterwards, so any thread may use them.
namespace MapasJSON {
const TMapaJSON &MapaEscalaAbate();
const TMapaJSON &MapaNotasFiscais();
const TMapaJSON &MapaClassificacaoAbate();
const TMapaJSON &MapaPesoResgate();
const TMapaJSON &MapaAtualizaPeso();
const TMapaJSON &MapaCancelaPeso();
const TMapaJSON &MapaCorrelacionamento();
const TMapaJSON &MapaCodigoBarras();
} // namespace MapasJSON
