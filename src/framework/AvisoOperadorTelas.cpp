/*
 * Passes text, font size and sound flag on to MostraMensagemPadrao unchanged.
 */
#include "AvisoOperadorTelas.h"

#include "TF_MensagemPadrao.h"

void AvisoOperadorTelas::mensagem(const QString &texto, int tamanhoFonte, bool somErro)
{
    MostraMensagemPadrao(texto, tamanhoFonte, somErro);
}
