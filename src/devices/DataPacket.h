#pragma once

#include "PacketBuffer.h"

#include <QIODevice>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// The packet splitter of a serial port: listens to the port it is bound to and
// emits each packet cut between the start and stop strings (PacketBuffer).
// Serial text is single-byte: bytes and characters map one to one (Latin-1).
//
// Packets are emitted one at a time and in order, even when a receiver lets
// the event loop run and more data arrives meanwhile. Data that arrived while a
// packet was being handled is read as soon as the handler returns (the port
// does not signal it again). A splitter set to keep only the newest packet
// (a packet that is a state, as a scale's frame) lets only the newest packet
// wait while one is handled: nothing piles up behind a long handler.
class DataPacket : public QObject
{
    Q_OBJECT
public:
    explicit DataPacket(QObject *parent = nullptr);

    void setPort(QIODevice *port);
    QIODevice *port() const { return m_port; }
    void setStartString(const QString &s);
    QString startString() const;
    void setStopString(const QString &s);
    QString stopString() const;
    void setIncludeStrings(bool on) { m_buffer.setIncludeStrings(on); }
    bool includeStrings() const { return m_buffer.includeStrings(); }
    void setMaxBufferSize(qsizetype bytes) { m_buffer.setMaxBufferSize(bytes); }
    void setKeepNewestOnly(bool on) { m_keepNewestOnly = on; }
    bool keepNewestOnly() const { return m_keepNewestOnly; }
    // Forgets an unfinished packet and packets not yet emitted.
    void clear();

signals:
    void packet(const QString &text);

private:
    void readPort();
    void take();
    void deliver();

    QPointer<QIODevice> m_port;
    QMetaObject::Connection m_connection;
    PacketBuffer m_buffer;
    QList<QString> m_pending;
    bool m_delivering = false;
    bool m_keepNewestOnly = false;
};
