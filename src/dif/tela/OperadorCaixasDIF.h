#pragma once

#include "dif/OperadorPesagemDIF.h"

// The weighing's boxes as the framework shows them (MessageService, which tests
// answer and record); a failure's text as ErrorGuard reads it.
class OperadorCaixasDIF : public OperadorPesagemDIF
{
public:
    void erro(const QString &texto) override;
    void aviso(const QString &texto) override;
    bool confirma(const QString &pergunta) override;
    QString mensagemDe(std::exception_ptr erro) const override;

    // Installs the framework's boxes for every weighing session of the
    // process, unless they already are.
    static void instala();
};
