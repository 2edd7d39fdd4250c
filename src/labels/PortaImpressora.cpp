/*
 * Carries one label's bytes to a printer port through the platform layer. Saida chooses in abre
 * between a file named on purpose and an existing device, then writes and closes through the one
 * descriptor it holds.
 */
#include "PortaImpressora.h"

#include "platform/DispositivoImpressora.h"

namespace PortaImpressora {

QString arquivoDeProposito(const QString &porta)
{
    static const QString prefixo = QStringLiteral("FILE:");
    if (!porta.startsWith(prefixo, Qt::CaseInsensitive))
        return {};
    return porta.mid(prefixo.size());
}

Saida::Saida(const QString &porta, QDeadlineTimer prazo) : m_porta(porta), m_prazo(prazo)
{
}

Saida::~Saida()
{
    fecha();
}

bool Saida::abre()
{
    const QString arquivo = arquivoDeProposito(m_porta);
    if (arquivo.isEmpty() && m_porta.isEmpty())
        return false;
    m_descritor = arquivo.isEmpty() ? plataforma::abreDispositivoImpressora(m_porta, m_prazo)
                                    : plataforma::abreArquivoImpressora(arquivo);
    return m_descritor >= 0;
}

bool Saida::escreve(const QByteArray &dados)
{
    if (m_descritor < 0)
        return false;
    // A failure sticks: later writes also return false, and the close is told of it.
    if (!plataforma::escreveImpressora(m_descritor, dados, m_prazo))
        m_falhou = true;
    return !m_falhou;
}

bool Saida::fecha()
{
    if (m_descritor < 0)
        return true;
    const bool ok = plataforma::fechaImpressora(m_descritor, m_falhou);
    // Clearing the descriptor makes the destructor's call harmless after an explicit close.
    m_descritor = -1;
    return ok;
}

} // namespace PortaImpressora
