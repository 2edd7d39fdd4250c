#pragma once

#include "TParametrosEtiqueta.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include "session/RotinasSessao.h"

// Template (ZPL) layouts: a label template per printer resolution, markers
// "<<COLUMN>>" and "<<UNICODE COLUMN>>" replaced by the columns of the layout
// query's rows, one label per row, each sent to the printer port.

// Prints every row of the layout query with the template of the station's printer
// resolution ("1" 203 dpi, "2" 300 dpi, "3" 600 dpi; empty: the station's own).
// Returns true, or throws PesagemError with the operator's message. conexao is the
// connection that stands for the module's shared one on the calling thread.
bool ImprimeEtiquetaZPL(const TParametrosEtiquetaList &parametros, const QString &portaImpressora,
                        const QString &sqlSubstituta, const QString &resolucao, double idLayout,
                        const QString &conexao = kDataBase);

// One row's column names and values, as the database returned them.
using ColunasEtiqueta = QList<QPair<QString, QVariant>>;

// The marker rules for one row: a column's plain marker is replaced (in any letter
// case) only when it occurs spelled exactly as the column; likewise the UNICODE
// marker, whose value is decoded from hexadecimal UTF-16 text.
QString SubstituiMarcadores(const QString &modelo, const ColunasEtiqueta &colunas);

// A value as label text: numbers in their shortest form with a decimal comma,
// dates as dd/MM/yyyy (with the time when it is not midnight), null as empty.
QString TextoValorEtiqueta(const QVariant &valor);

namespace db {
class Param;
}
// Gives a query parameter the entry's type and value (dates as days since
// 1899-12-30 or as dates); false when the value does not fit the type.
bool AtribuiParametroEtiqueta(db::Param &p, const TParametrosEtiqueta &e);

// An id in its shortest decimal form ("15", not "15.0").
QString TextoId(double id);
