/*
 * Turns a field's stored settings into what a painter needs: its data bytes, its ink and painting
 * mode, and the transform that sets it on the label. begin and ink work as a pair, since the XOR
 * mode set by the one turns dots over only with the white returned by the other. Nothing here
 * changes the field.
 */
#include "ZplField.h"

#include <QPainter>

namespace labelpreview {

QByteArray ZplField::bytes() const
{
    QByteArray d = data;
    if (hexIndicator) {
        QByteArray out;
        out.reserve(d.size());
        for (qsizetype i = 0; i < d.size(); ++i) {
            // The indicator and two hexadecimal digits stand for one byte.
            bool ok = false;
            // An indicator without two digits after it stays plain text: with '_' as indicator,
            // "_41" becomes 'A' while "_4" is kept as written.
            const int v = d[i] == hexIndicator && i + 2 < d.size() ? d.mid(i + 1, 2).toInt(&ok, 16) : 0;
            if (ok) {
                out.append(char(v));
                i += 2;
            } else {
                out.append(d[i]);
            }
        }
        d = out;
    }
    return d;
}

void ZplField::begin(QPainter &p) const
{
    p.save();
    if (reverse) {
        // Reverse print: where the field burns, the paper turns over.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    }
}

QColor ZplField::ink(bool white) const
{
    if (reverse)
        return Qt::white; // XOR with white turns each dot over
    return white ? Qt::white : Qt::black;
}

int ZplField::angleOf(char o)
{
    switch (o) {
    case 'R': return 90;
    case 'I': return 180;
    case 'B': return 270;
    default: return 0;
    }
}

char ZplField::orientationOr(char o, char fallback)
{
    return (o == 'N' || o == 'R' || o == 'I' || o == 'B') ? o : fallback;
}

QTransform ZplField::placement(char orientation, int x, int y, qreal w, qreal h, bool baseline, QPointF baselinePoint)
{
    QPointF a;
    if (baseline) {
        a = baselinePoint;
    } else {
        switch (orientation) {
        case 'R': a = QPointF(0, h); break;
        case 'I': a = QPointF(w, h); break;
        case 'B': a = QPointF(w, 0); break;
        default: break;
        }
    }
    // Points go through these calls in reverse: the anchor moves to 0,0, the content turns about
    // it, then it moves to x,y. With R and a frame of 100 x 20 the anchor is (0, 20), so the print
    // covers x to x + 20 and y to y + 100.
    QTransform t;
    t.translate(x, y);
    t.rotate(angleOf(orientation));
    t.translate(-a.x(), -a.y());
    return t;
}

} // namespace labelpreview
