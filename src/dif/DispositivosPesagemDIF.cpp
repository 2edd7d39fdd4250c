/*
 * Opens, closes and empties the serial ports of the scale and the badge reader, and keeps their
 * watch told of which are in use. What the splitters deliver goes straight to the session, which
 * calls back here to report a whole frame or to have a reader packet filtered. Settings are asked
 * of the session at each use, not copied. Holding the reader is a pair of calls: suspendeLeitor()
 * starts dropping NULs, liberaLeitor() empties the input and ends it.
 */
#include "DispositivosPesagemDIF.h"

#include "devices/DataPacket.h"
#include "devices/TParametrizacaoPeriferico.h"
#include "devices/PortasSeriais.h"

#include <QSerialPort>

DispositivosPesagemDIF::DispositivosPesagemDIF(Estacao &sessao, QObject *parent)
    : QObject(parent), m_sessao(sessao), m_portaBalanca(new QSerialPort(this)), m_pacotesBalanca(new DataPacket(this)),
      m_portaLeitor(new QSerialPort(this)), m_pacotesLeitor(new DataPacket(this))
{
    m_portaBalanca->setObjectName(QStringLiteral("ComPortBalanca"));
    m_pacotesBalanca->setObjectName(QStringLiteral("ComDataPacketBalanca"));
    m_portaLeitor->setObjectName(QStringLiteral("ComPortLeitor"));
    m_pacotesLeitor->setObjectName(QStringLiteral("ComDataPacketLeitor"));
    // Made last, because it takes both ports and both splitters.
    m_vigia = new VigiaDispositivosDIF(sessao, m_portaBalanca, m_pacotesBalanca, m_portaLeitor, m_pacotesLeitor, this);
    // The station hears its own ports, with or without a window.
    connect(m_pacotesBalanca, &DataPacket::packet, this, [this](const QString &q) { m_sessao.chegouQuadro(q); });
    connect(m_pacotesLeitor, &DataPacket::packet, this, [this](const QString &p) { m_sessao.chegouPacoteLeitor(p); });
}

DispositivosPesagemDIF::~DispositivosPesagemDIF()
{
    // The watch reports through the session: it stops before the ports go.
    delete m_vigia;
    // A deleted child leaves its parent's list, so QObject's destructor does not delete the watch
    // again.
    m_vigia = nullptr;
}

void DispositivosPesagemDIF::abreBalanca()
{
    const TParametrizacaoPeriferico &p = m_sessao.parametroPerifericoAtual();
    if (PortaExiste(p.PortaComunicacao)) {
        // The separator is set before the port opens, so the first bytes are already split by this
        // station's settings.
        ConfiguraSeparadorBalanca(m_pacotesBalanca, m_portaBalanca, p);
        AbrePortaBalanca(m_portaBalanca, p);
    }
    m_balancaEmUso = true;
    m_vigia->balancaEmUso(true);
}

void DispositivosPesagemDIF::fechaBalanca()
{
    m_balancaEmUso = false;
    // Told before the port closes: the watch tries to reopen a scale port still in use.
    m_vigia->balancaEmUso(false);
    FechaPorta(m_portaBalanca);
}

bool DispositivosPesagemDIF::balancaAberta() const
{
    // Can be false while balancaEmUso() is true, as when the port is missing.
    return m_portaBalanca->isOpen();
}

void DispositivosPesagemDIF::limpaBuffersBalanca()
{
    // QSerialPort reports an error when a closed port is cleared.
    if (m_portaBalanca->isOpen())
        m_portaBalanca->clear(QSerialPort::AllDirections);
}

void DispositivosPesagemDIF::quadroBalanca()
{
    m_vigia->quadroBalanca();
}

bool DispositivosPesagemDIF::leitorSerial() const
{
    return m_sessao.parametroPerifericoAtual().TipoLeitor == QLatin1String("S");
}

void DispositivosPesagemDIF::abreLeitor()
{
    if (!leitorSerial())
        return;
    // Only a port that opened is watched: one that did not has just warned.
    m_vigia->leitorEmUso(AbrePortaLeitor(m_portaLeitor, m_pacotesLeitor, m_sessao.parametroPerifericoAtual()));
}

void DispositivosPesagemDIF::fechaLeitor()
{
    if (!leitorSerial())
        return;
    m_vigia->leitorEmUso(false);
    FechaPorta(m_portaLeitor);
}

// Blanks only decide whether anything is left; the text itself is returned untrimmed. While the
// reader is held, NUL followed by "12 " gives "12 ", and a lone NUL gives an empty string. Outside
// a hold a NUL stays and counts as text, since trimmed() does not remove it.
QString DispositivosPesagemDIF::textoPacoteLeitor(const QString &pacote)
{
    // The watch hears of each packet, even one that turns out empty: it still shows the reader is
    // alive.
    m_vigia->pacoteLeitor();
    QString texto = pacote;
    if (m_descartaNul)
        texto.remove(QChar(0));
    return texto.trimmed().isEmpty() ? QString() : texto;
}

void DispositivosPesagemDIF::suspendeLeitor()
{
    // The port stays open and packets keep coming; only their NULs are dropped.
    if (leitorSerial())
        m_descartaNul = true;
}

void DispositivosPesagemDIF::liberaLeitor()
{
    if (!leitorSerial())
        return;
    if (m_portaLeitor->isOpen())
        m_portaLeitor->clear(QSerialPort::AllDirections);
    // Done even when the port is closed, since the splitter may still hold part of a packet.
    m_pacotesLeitor->clear();
    m_descartaNul = false;
}

void DispositivosPesagemDIF::fecha()
{
    // Does not ask leitorSerial(), so the reader's port is closed whatever the reader type is now.
    m_balancaEmUso = false;
    m_vigia->balancaEmUso(false);
    m_vigia->leitorEmUso(false);
    FechaPorta(m_portaBalanca);
    FechaPorta(m_portaLeitor);
}
