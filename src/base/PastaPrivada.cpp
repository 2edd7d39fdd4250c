/*
 * Turns the platform's verdict on a folder into a yes or no, with a Portuguese sentence giving the
 * reason when it is no.
 */
#include "PastaPrivada.h"

#include "platform/ArquivosPlataforma.h"

#include <QDir>

bool PastaPrivada::garante(const QString &caminho, QString *erro)
{
    QString texto;
    const QString nome = QDir::toNativeSeparators(caminho);
    // Pronta returns at once and leaves *erro untouched; the other states set texto and share the
    // exit below, where erro may be null.
    switch (plataforma::garantePastaPropria(caminho)) {
    case plataforma::EstadoPasta::Pronta: return true;
    case plataforma::EstadoPasta::Link: texto = QStringLiteral("Pasta recusada: %1 é um link.").arg(nome); break;
    case plataforma::EstadoPasta::OutroDono:
        texto = QStringLiteral("Pasta recusada: %1 pertence a outro usuário.").arg(nome);
        break;
    case plataforma::EstadoPasta::NaoEPasta:
        texto = QStringLiteral("Pasta recusada: %1 não é uma pasta.").arg(nome);
        break;
    case plataforma::EstadoPasta::Falha: texto = QStringLiteral("Não foi possível criar a pasta %1.").arg(nome); break;
    }
    if (erro)
        *erro = texto;
    return false;
}
