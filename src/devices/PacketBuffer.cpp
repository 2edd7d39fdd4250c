/*
 * Collects arriving bytes in one buffer and cuts it in a loop: align on the start string, find the
 * packet's end, hand the packet over, go on with the rest. m_aligned and m_searched carry the
 * progress of an unfinished packet from one arrival to the next, so bytes already searched are not
 * searched again. Code that removes bytes from the front must therefore bring both up to date.
 */
#include "PacketBuffer.h"

#include <algorithm>

void PacketBuffer::setStartString(const QByteArray &s)
{
    m_start = s;
    // Progress measured with the old string means nothing for the new one, so a partial packet is
    // dropped.
    clear();
}

void PacketBuffer::setStopString(const QByteArray &s)
{
    m_stop = s;
    clear();
}

void PacketBuffer::setMaxBufferSize(qsizetype bytes)
{
    m_max = std::max<qsizetype>(bytes, 16);
}

void PacketBuffer::clear()
{
    m_buf.clear();
    m_aligned = false;
    m_searched = 0;
}

void PacketBuffer::feed(QByteArrayView data, const Receiver &receiver)
{
    if (data.isEmpty())
        return;
    if (m_start.isEmpty() && m_stop.isEmpty()) {
        receiver(data.toByteArray());
        return;
    }
    m_buf.append(data);

    for (;;) {
        if (!m_start.isEmpty() && !m_aligned) {
            const qsizetype i = m_buf.indexOf(m_start);
            if (i < 0) {
                // Keep what could be the beginning of a start string.
                const qsizetype keep = std::min<qsizetype>(m_buf.size(), m_start.size() - 1);
                m_buf.remove(0, m_buf.size() - keep);
                m_searched = 0;
                break;
            }
            m_buf.remove(0, i);
            m_aligned = true;
            m_searched = m_start.size();
        }
        const qsizetype bodyFrom = m_start.size();
        const qsizetype from = std::max(m_searched, bodyFrom);

        if (!m_stop.isEmpty()) {
            const qsizetype j = m_buf.indexOf(m_stop, from);
            if (!m_start.isEmpty()) {
                const qsizetype k = m_buf.indexOf(m_start, from);
                // The search begins behind the packet's own start string, so a hit is a newer one,
                // and m_aligned stays true because the buffer begins with it again. On a tie, as
                // with identical strings, the stop wins.
                if (k >= 0 && (j < 0 || k < j)) {
                    m_buf.remove(0, k);
                    m_searched = m_start.size();
                    continue;
                }
            }
            if (j < 0) {
                // Both strings may still end inside the bytes already seen.
                const qsizetype back = std::max(m_stop.size(), m_start.size()) - 1;
                // With a 1-byte start, a 2-byte stop and 10 bytes buffered, the next search begins
                // at index 9, where the stop's first byte may already be.
                m_searched = std::max(bodyFrom, m_buf.size() - back);
                break;
            }
            const qsizetype end = j + m_stop.size();
            const QByteArray packet = m_include ? m_buf.left(end) : m_buf.mid(bodyFrom, j - bodyFrom);
            m_buf.remove(0, end);
            m_aligned = false;
            m_searched = 0;
            // The packet is a copy and the state is already reset, so the receiver may call
            // clear().
            receiver(packet);
            continue;
        }

        // Only a start string: the packet ends at the next start string or at
        // the end of what has arrived.
        const qsizetype k = m_buf.indexOf(m_start, from);
        const qsizetype end = k >= 0 ? k : m_buf.size();
        if (end == bodyFrom) {
            if (k < 0)
                break;          // only the start string so far
            m_buf.remove(0, k); // an empty packet: the next start string begins another
            continue;
        }
        const QByteArray packet = m_include ? m_buf.left(end) : m_buf.mid(bodyFrom, end - bodyFrom);
        m_buf.remove(0, end);
        m_aligned = false;
        m_searched = 0;
        receiver(packet);
        if (k < 0)
            break;
    }

    // Checked after the loop, so a large arrival is first cut into its complete packets and only
    // the leftover is trimmed.
    if (m_buf.size() > m_max) {
        m_buf.remove(0, m_buf.size() - m_max);
        m_aligned = false;
        m_searched = 0;
    }
}
