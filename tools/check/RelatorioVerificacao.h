#pragma once

#include "dif/ResultadoVerificacao.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What pesagem-check prints: one line a check (its state in the session's
// language, its group, what was checked, what was found and, for a warning or
// a failure, what to do), or the same as a JSON document.
namespace RelatorioVerificacao {

QString linha(const ResultadoVerificacao &r);
QString resumo(const QList<ResultadoVerificacao> &resultados);
QByteArray json(const QList<ResultadoVerificacao> &resultados);

} // namespace RelatorioVerificacao
