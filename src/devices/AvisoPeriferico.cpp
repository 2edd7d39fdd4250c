/*
 * Keeps one process-wide warning handler: DefineAvisoPeriferico swaps it and returns the previous
 * one for restoring, and with none set MostraAvisoPeriferico writes to qWarning.
 */
#include "AvisoPeriferico.h"

#include <QDebug>

namespace {
AvisoPeriferico &avisoAtual()
{
    static AvisoPeriferico aviso;
    return aviso;
}
} // namespace

AvisoPeriferico DefineAvisoPeriferico(AvisoPeriferico aviso)
{
    AvisoPeriferico anterior = std::move(avisoAtual());
    avisoAtual() = std::move(aviso);
    return anterior;
}

void MostraAvisoPeriferico(const QString &titulo, const QString &texto)
{
    if (avisoAtual())
        avisoAtual()(titulo, texto);
    else
        qWarning().noquote() << titulo << texto;
}
