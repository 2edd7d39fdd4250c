#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

// Cuts a serial byte stream into packets between a start and a stop string.
// Pure logic, no I/O: the port binding (DataPacket) feeds it what arrives.
//
//  - start and stop given: a packet runs from the start string to the first
//    stop string after it. A start string that comes again before the stop
//    string abandons the unfinished packet (a lost character or a device that
//    restarted its frame) and the packet begins at the newer one.
//  - only a start string: a packet runs from a start string to the next one or
//    to the end of what has arrived so far.
//  - only a stop string: a packet is everything up to the stop string.
//  - neither: every arrival is one packet.
// Bytes before a start string are dropped. The strings are kept in the packet
// when includeStrings is set (the scale's frames are read by position counted
// from the start character); otherwise the packet is the text between them.
// An unfinished packet never holds more than maxBufferSize bytes: past that its
// oldest bytes are dropped and the splitter looks for the next start string.
class PacketBuffer
{
public:
    using Receiver = std::function<void(const QByteArray &packet)>;

    void setStartString(const QByteArray &s);
    void setStopString(const QByteArray &s);
    const QByteArray &startString() const { return m_start; }
    const QByteArray &stopString() const { return m_stop; }
    void setIncludeStrings(bool on) { m_include = on; }
    bool includeStrings() const { return m_include; }
    void setMaxBufferSize(qsizetype bytes);
    qsizetype maxBufferSize() const { return m_max; }

    // Appends the bytes and hands every packet they complete to the receiver.
    void feed(QByteArrayView data, const Receiver &receiver);
    // Forgets an unfinished packet.
    void clear();
    qsizetype bufferedBytes() const { return m_buf.size(); }

private:
    QByteArray m_start;
    QByteArray m_stop;
    bool m_include = false;
    qsizetype m_max = 1024;
    QByteArray m_buf;
    // The buffer begins with the start string (or there is none), and no stop
    // or start string ends before m_searched.
    bool m_aligned = false;
    qsizetype m_searched = 0;
};
