#pragma once

#include "dif/ResultadoVerificacao.h"

#include <QList>
#include <QString>

// The station's log folder (installation settings, "[log] folder"): a real
// folder of the station's user, readable by that user only, writable, with
// room for the logs (each moves aside at its size limit, 20 MB by default).
namespace VerificacaoArquivos {

inline constexpr qint64 kFalhaBytes = 50LL * 1024 * 1024;
inline constexpr qint64 kAvisoBytes = 200LL * 1024 * 1024;

QList<ResultadoVerificacao> verifica();
// The same for a given folder.
QList<ResultadoVerificacao> verificaPasta(const QString &pasta);

} // namespace VerificacaoArquivos
