#pragma once

#include "dif/ResultadoVerificacao.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The workstation's clock against the database server's: the DIF screen does
// not open (modally) when they are more than 3 hours apart, and the moments it
// records are the server's, so a clock a few minutes off only deserves a look.
namespace VerificacaoRelogio {

inline constexpr qint64 kLimiteSegundos = 3 * 3600;
inline constexpr qint64 kAvisoSegundos = 120;

// On the connection's server (SYSDATE) against the local clock.
QList<ResultadoVerificacao> verifica(const QString &conexao);
// The result for a server and a local date-time.
ResultadoVerificacao compara(const QDateTime &servidor, const QDateTime &local);

} // namespace VerificacaoRelogio
