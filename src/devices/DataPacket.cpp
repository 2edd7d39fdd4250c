/*
 * Reads bytes from the bound device, has PacketBuffer cut them and emits the resulting packets as
 * text. Each readyRead runs take, which fills m_pending, and then deliver, which empties it. Both
 * use m_delivering: deliver to refuse nested emission, take to know when older waiting packets may
 * be dropped.
 */
#include "DataPacket.h"

#include <QIODevice>
#include <QScopeGuard>

DataPacket::DataPacket(QObject *parent) : QObject(parent)
{
}

void DataPacket::setPort(QIODevice *port)
{
    if (m_connection)
        disconnect(m_connection);
    m_port = port;
    // Bytes left from the previous port must not be joined to those of the new one.
    clear();
    if (port)
        m_connection = connect(port, &QIODevice::readyRead, this, &DataPacket::readPort);
}

void DataPacket::setStartString(const QString &s)
{
    m_buffer.setStartString(s.toLatin1());
}

QString DataPacket::startString() const
{
    return QString::fromLatin1(m_buffer.startString());
}

void DataPacket::setStopString(const QString &s)
{
    m_buffer.setStopString(s.toLatin1());
}

QString DataPacket::stopString() const
{
    return QString::fromLatin1(m_buffer.stopString());
}

void DataPacket::clear()
{
    m_buffer.clear();
    m_pending.clear();
}

void DataPacket::readPort()
{
    take();
    deliver();
}

void DataPacket::take()
{
    if (!m_port)
        return;
    const QByteArray data = m_port->readAll();
    m_buffer.feed(data, [this](const QByteArray &p) { m_pending.append(QString::fromLatin1(p)); });
    // Taken while a packet is handled: only the newest stays.
    if (m_keepNewestOnly && m_delivering && m_pending.size() > 1)
        m_pending.remove(0, m_pending.size() - 1);
}

void DataPacket::deliver()
{
    // A nested call stops here; its packets already wait in m_pending, and the outer loop emits
    // them after the current one.
    if (m_delivering)
        return;
    m_delivering = true;
    const auto done = qScopeGuard([this] { m_delivering = false; });
    for (;;) {
        while (!m_pending.isEmpty()) {
            const QString p = m_pending.takeFirst();
            emit packet(p);
        }
        // Data that came while a packet was handled: the port signalled it
        // inside the handler, where it could not be delivered.
        if (!m_port || !m_port->isOpen() || m_port->bytesAvailable() <= 0)
            break;
        take();
        // The bytes completed no packet, so wait for the next readyRead.
        if (m_pending.isEmpty())
            break;
    }
}
