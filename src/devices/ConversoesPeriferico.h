#pragma once

#include "TParametrizacaoPeriferico.h"

#include <QString>
#include <QtGlobal>

// Conversions of the station parameter columns.

// Capitals by the workstation's locale rules ("ímpar" becomes "ÍMPAR").
QString MaiusculasLocal(const QString &texto);
// The first character of a text, or an empty text.
QString PrimeiroCaracter(const QString &texto);
// The nearest whole number, halves to the even neighbour (0.5 -> 0, 1.5 -> 2),
// kept inside the field's range; a value that is not a number gives 0.
double InteiroMaisProximoPar(double valor);
qint32 InteiroDe(double valor);
qint16 PequenoDe(double valor);
// Parity and flow-control texts (compared in capitals).
TParidadePeriferico ParidadeDeTexto(const QString &texto);
TControleFluxo ControleFluxoDeTexto(const QString &texto);
