#pragma once

#include "dif/ResultadoVerificacao.h"

#include <QList>
#include <QString>

// The station's serial devices as the DIF screen opens them: the scale's and
// the serial reader's ports of the station's parameters (present, openable
// with the station's line settings) and "PORT.INI" (the last settings that
// worked, which a station without parameters falls back to). Listening, the
// scale must send a frame within a few seconds (a scale talks all the time);
// a reader talks only when a badge is read.
//
// A port already held by the weighing station itself (a process that loaded
// the module) is in use as it should be; one held by any other program is busy.
namespace VerificacaoDispositivos {

struct Opcoes {
    bool escuta = false;
    int escutaMs = 5000;
};

QList<ResultadoVerificacao> verifica(int empresa, const QString &terminal, const Opcoes &opcoes);

// The processes (pid and name) that hold the device open; on systems where
// this cannot be told, none. The second part says whether the process loaded
// the weighing module.
struct Detentor {
    qint64 pid = 0;
    QString nome;
    bool estacao = false;
};
QList<Detentor> detentores(const QString &dispositivo);

} // namespace VerificacaoDispositivos
