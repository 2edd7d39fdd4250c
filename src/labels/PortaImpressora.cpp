#include "PortaImpressora.h"

#include "platform/DispositivoImpressora.h"

#include <QFile>

namespace PortaImpressora {

QString arquivoDeProposito(const QString &porta)
{
    static const QString prefixo = QStringLiteral("FILE:");
    if (!porta.startsWith(prefixo, Qt::CaseInsensitive))
        return {};
    return porta.mid(prefixo.size());
}

bool abre(const QString &porta, QFile &saida)
{
    const QString arquivo = arquivoDeProposito(porta);
    if (arquivo.isEmpty() && porta.isEmpty())
        return false;
    const int descritor =
        arquivo.isEmpty() ? plataforma::abreDispositivoImpressora(porta) : plataforma::abreArquivoImpressora(arquivo);
    if (descritor < 0)
        return false;
    return saida.open(descritor, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
}

} // namespace PortaImpressora
