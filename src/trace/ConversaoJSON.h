#pragma once

#include "trace/FonteRegistros.h"
#include "trace/JsonTexto.h"
#include "trace/TDeDadosParaJSON.h"

// Dataset records to the JSON texts of the traceability service, through a
// mapping list. A value that does not convert to its member's kind raises
// PesagemError with the conversion's text; an absent column never does.
namespace ConversaoJSON {

// The current record as a JSON object (members in the list's order).
JsonTexto RegistroParaObjeto(const FonteRegistros &dados, const TMapaJSON &mapa);

// The current record as one JSON object text; with comNotas, the member
// "notas_fiscais" goes last holding the array read from notas (which must be a
// JSON array). No dataset gives an empty text.
QString RegistroParaJSON(const FonteRegistros *dados, const TMapaJSON &mapa, const QString &notas = {},
                         bool comNotas = false);
QString RegistroParaJSON(db::Query *dados, const TMapaJSON &mapa, const QString &notas = {}, bool comNotas = false);

// Every record from the first as a JSON array of objects; leaves the dataset
// after its last record. No dataset gives an empty text.
QString DataSetParaJSONArray(FonteRegistros *dados, const TMapaJSON &mapa);
QString DataSetParaJSONArray(db::Query *dados, const TMapaJSON &mapa);

// Reads a JSON array text for the "notas_fiscais" member; raises when it is not one.
JsonTexto ListaDeTexto(const QString &texto);

} // namespace ConversaoJSON
