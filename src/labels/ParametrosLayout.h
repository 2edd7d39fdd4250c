#pragma once

#include "TParametrosEtiqueta.h"

#include "TEtiqueta.h"

#include <QStringList>

// The values a layout query may ask for, taken from the job's copy of the
// request (statements for the names that need a look-up run on the job's
// connection). Only the names the query declares (letter case ignored) get an entry.
// The export path sets the same table with its own differences (no DATA,
// DATA_VALIDADE as a date, the company also when no line gives one, nothing of
// the internal-label parameters).
enum class CaminhoLayout { Modelo, Exportacao };

void MontaParametrosLayout(const TEtiqueta &etiqueta, const QString &conexao, int quantidadeEtiquetasInternas,
                           const QStringList &parametrosDaQuery, CaminhoLayout caminho, TParametrosEtiquetaList &lista);

// A number written as a picture: "0" a mandatory digit, "#" an optional one,
// any other character (or quoted text) literal and kept in its place
// ("000000" of 42 gives "000042", "CX-0000/A" gives "CX-0042/A").
QString FormataNumero(const QString &formato, double valor);
