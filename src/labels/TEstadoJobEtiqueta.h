#pragma once

#include "TContextoCaixa.h"
#include "TEtiqueta.h"

#include <QString>

// Everything a label job knows while it runs, in one place: its copy of the
// request, what its steps decided, the message it shows last and the connection
// its statements use. The job owns it; its helpers get only the parts they need.
struct TEstadoJobEtiqueta {
    TEtiqueta etiqueta;
    // The current label passed the box checks.
    bool validouEtq = false;
    // The last label printed.
    bool etiquetaImpressa = false;
    // The message last shown to the operator.
    QString mensagemSincronizada;
    int tamanhoFonteMsg = 0;
    bool disparaSomErro = false;
    // The number of internal labels the request asked for (one job prints them as one).
    int quantidadeEtiquetasInternas = 0;
    // The requester's connection name and the alias of the job's own connection,
    // which stands for every connection name the job's steps use.
    QString dataBaseNameThread;
    QString conexao;
    // What the box steps remember between calls.
    TEstadoCaixa caixa;
};
