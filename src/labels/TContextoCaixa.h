#pragma once

#include "TEtiqueta.h"

#include <QString>
#include <functional>

// What the box steps need of a label job: its copy of the request, its
// "label passed" flag, the connection its statements run on and the way it shows
// a message to the operator. The steps keep no state between calls except the
// small record below, which belongs to one job.
struct TEstadoCaixa {
    // The earlier lot of a reprocessing box was cancelled and its ledger exit
    // written by this job and not yet taken back.
    bool reprocessamentoAplicado = false;
};

struct TContextoCaixa {
    using Mensagem = std::function<void(const QString &texto, int tamanhoFonte, bool somErro)>;

    TEtiqueta &etiqueta;
    bool &validouEtq;
    TEstadoCaixa &estado;
    QString conexao;
    Mensagem mensagem;
};
