/*
 * Builds one status line from the weighing's own text and two flags for silent devices, and hands
 * it to the view. The text and its error flag are stored apart from the warnings, so they come
 * back unchanged once both devices talk again. Whatever changes the text or a flag rebuilds the
 * whole line through linha before showing it.
 */
#include "LinhaStatusDIF.h"

#include "session/Idioma.h"

#include <QStringList>

// A device warning makes the line red even when the text is no error. With both devices silent the
// order is scale, reader, text, joined by " - "; without warnings the text goes out as stored,
// spaces included.
std::pair<bool, QString> LinhaStatusDIF::linha() const
{
    QStringList avisos;
    if (m_balancaSemComunicacao)
        avisos << Traduz(QStringLiteral("Balança sem comunicação"), QStringLiteral("Báscula sin comunicación"),
                         QStringLiteral("Scale not communicating"));
    if (m_leitorSemComunicacao)
        avisos << Traduz(QStringLiteral("Leitor sem comunicação"), QStringLiteral("Lector sin comunicación"),
                         QStringLiteral("Badge reader not communicating"));
    if (avisos.isEmpty())
        return {m_erro, m_mensagem};
    // A blank text is left out, or the line would end in a bare separator.
    if (!m_mensagem.trimmed().isEmpty())
        avisos << m_mensagem.trimmed();
    return {true, avisos.join(QStringLiteral(" - "))};
}

void LinhaStatusDIF::mostra(bool erro, const QString &texto)
{
    m_mensagem = texto;
    m_erro = erro;
    m_mostrada = true;
    const auto [vermelho, l] = linha();
    m_view.mostrarMensagem(vermelho, l);
}

void LinhaStatusDIF::pinta(bool erro, const QString &texto)
{
    m_mensagem = texto;
    m_erro = erro;
    m_mostrada = true;
    const auto [vermelho, l] = linha();
    m_view.pintaLinhaStatus(vermelho, l);
}

void LinhaStatusDIF::mantem(bool erro, const QString &texto)
{
    // m_mostrada matters at the start: an empty, non-error text equals the initial members and
    // would otherwise pass as already shown.
    if (m_mostrada && m_erro == erro && m_mensagem == texto)
        return;
    mostra(erro, texto);
}

void LinhaStatusDIF::dispositivo(PesagemDIFView::Dispositivo d, bool semComunicacao)
{
    // Any device other than the scale sets the reader's flag.
    if (d == PesagemDIFView::Dispositivo::Balanca)
        m_balancaSemComunicacao = semComunicacao;
    else
        m_leitorSemComunicacao = semComunicacao;
    m_view.mostraSemComunicacao(d, semComunicacao);
    // From here on reapresenta repaints too, even if the weighing has given no text yet.
    m_mostrada = true;
    const auto [erro, l] = linha();
    m_view.pintaLinhaStatus(erro, l);
}

void LinhaStatusDIF::reapresenta()
{
    // Before the weighing's first text the line keeps what the screen shows.
    if (!m_mostrada)
        return;
    // Only the device warnings follow a change of language; the stored text stays in the one it
    // was made in.
    const auto [erro, l] = linha();
    m_view.pintaLinhaStatus(erro, l);
}

QString LinhaStatusDIF::aguardandoCracha()
{
    // The same text in each session language, as it does not go through Traduz. The space at its
    // end is dropped when a device warning precedes it.
    return QStringLiteral("Aguardando Leitura Crachá.. ");
}

QString LinhaStatusDIF::esvazieGancho()
{
    return Traduz(QStringLiteral("Esvazie o gancho: a banda só é pesada depois que a balança mostrar menos que o "
                                 "peso mínimo."),
                  QStringLiteral("Vacíe el gancho: la media canal solo se pesa después de que la báscula muestre "
                                 "menos que el peso mínimo."),
                  QStringLiteral("Empty the hook: the half is weighed only after the scale shows less than the "
                                 "minimum weight."));
}

QString LinhaStatusDIF::abaixoDoMinimo(double minimo)
{
    // No decimals are lost for a minimum loaded by LeituraBalancaDIF, which keeps it in whole
    // kilograms.
    const QString kg = QString::number(minimo, 'f', 0);
    return Traduz(QStringLiteral("Peso líquido não passa do mínimo da espécie (%1 kg): a banda não é registrada."),
                  QStringLiteral("El peso neto no supera el mínimo de la especie (%1 kg): la media canal no se "
                                 "registra."),
                  QStringLiteral("Net weight not above the species' minimum (%1 kg): the half is not registered."))
        .arg(kg);
}

QString LinhaStatusDIF::semPesoNaoInicia()
{
    return Traduz(QStringLiteral("Destino sem pesagem: confirme com F5 ou CONFIRMAR."),
                  QStringLiteral("Destino sin pesaje: confirme con F5 o CONFIRMAR."),
                  QStringLiteral("Destination without weighing: confirm with F5 or CONFIRMAR."));
}
