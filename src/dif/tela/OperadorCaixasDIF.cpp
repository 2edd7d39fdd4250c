/*
 * Shows the weighing's messages and questions in the framework's boxes and registers itself as the
 * current operator.
 */
#include "OperadorCaixasDIF.h"

#include "framework/ErrorGuard.h"
#include "framework/MessageService.h"

void OperadorCaixasDIF::erro(const QString &texto)
{
    MessageService::error(texto);
}

void OperadorCaixasDIF::aviso(const QString &texto)
{
    MessageService::warning(texto);
}

bool OperadorCaixasDIF::confirma(const QString &pergunta)
{
    return MessageService::confirm(pergunta) == MessageService::ResultYes;
}

QString OperadorCaixasDIF::mensagemDe(std::exception_ptr erro) const
{
    return ErrorGuard::messageOf(erro);
}

void OperadorCaixasDIF::instala()
{
    // The cast also gives null when no operator is set; an installed subclass passes it and stays.
    if (!dynamic_cast<OperadorCaixasDIF *>(OperadorPesagemDIF::atual().get()))
        OperadorPesagemDIF::instala(std::make_shared<OperadorCaixasDIF>());
}
