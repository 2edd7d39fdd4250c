#pragma once

#include "base/AvisoOperador.h"

// The framework's way of telling the operator what the lower layers ask: the
// standard operator window (TF_MensagemPadrao, or its responder). Installed at
// start-up by MessageService.cpp, which every program with screens links.
class AvisoOperadorTelas : public AvisoOperador
{
public:
    void mensagem(const QString &texto, int tamanhoFonte, bool somErro) override;
};
