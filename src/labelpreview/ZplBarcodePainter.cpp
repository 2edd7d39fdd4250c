/*
 * Draws a field's bar code in three steps: the data is stripped of what is meant for the printer,
 * encoded into modules, and painted as squares or as bars. draw chooses the symbology's path and
 * reports a failed symbol in notes; drawMatrix and drawLinear work out the size in dots first,
 * since the placement transform needs it, and then paint in the symbol's own coordinates from its
 * top left corner.
 */
#include "ZplBarcodePainter.h"

#include "ZplTextPainter.h"

#include <QList>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace labelpreview {

// ^BC data in mode N may hold invocation codes (>: start B, >; start C, ...):
// they choose code sets, which libzint chooses itself; ">>" is a ">".
QByteArray ZplBarcodePainter::code128Data(const QByteArray &d)
{
    // ">:AB>>1" gives "AB>1": the start code is dropped and the doubled sign becomes one. A single
    // ">" at the very end is kept as data.
    QByteArray out;
    for (qsizetype i = 0; i < d.size(); ++i) {
        if (d[i] == '>' && i + 1 < d.size()) {
            if (d[i + 1] == '>')
                out.append('>');
            ++i;
            continue;
        }
        out.append(d[i]);
    }
    return out;
}

QByteArray ZplBarcodePainter::eanData(const QByteArray &d)
{
    // Twelve digits; fewer are padded with zeros on the left; the check digit is the printer's own.
    QByteArray digits = d.trimmed();
    // Extra characters are cut from the right, so a thirteenth digit, the check digit, is dropped
    // and computed again by libzint.
    if (digits.size() > 12)
        digits = digits.left(12);
    // "12345" gets seven zeros in front. The cut above keeps the count of zeros from going
    // negative.
    return QByteArray(12 - digits.size(), '0') + digits;
}

void ZplBarcodePainter::draw(QPainter &p, const ZplField &field, const Defaults &by, QStringList &notes)
{
    const ZplField::Barcode &b = field.barcode;
    QByteArray data = field.bytes();
    BarcodeOptions options;
    options.checkDigit = b.checkDigit;
    // Serves only to name the command in the note about a failed symbol.
    const char *name = "^BC";
    switch (b.symbology) {
    case Symbology::Code128:
        if (b.code128Mode)
            data = code128Data(data);
        break;
    case Symbology::Code39: name = "^B3"; break;
    case Symbology::Interleaved2of5: name = "^B2"; break;
    case Symbology::Ean13:
        name = "^BE";
        data = eanData(data);
        break;
    case Symbology::QrCode: {
        name = "^BQ";
        // The data starts with the error correction level and the input mode: "QA,text".
        char level = b.qrErrorLevel;
        // "QA,text" gives level Q, mode A and the data "text".
        if (data.size() >= 3 && data[2] == ',') {
            level = char(std::toupper(static_cast<unsigned char>(data[0])));
            const char mode = char(std::toupper(static_cast<unsigned char>(data[1])));
            data = data.mid(3);
            // "HM,B0004abcd" is "B0004abcd" by now; five characters go and "abcd" is left.
            // "HM,N123" loses just the N. The count itself is not checked against the data.
            if (mode == 'M' && !data.isEmpty()) {
                // Manual input: a character type, and for bytes their count in four digits.
                data = data.mid(std::toupper(static_cast<unsigned char>(data[0])) == 'B' ? 5 : 1);
            }
        } else {
            const QString note = QStringLiteral("^BQ data without its \"QA,\" start: encoded as it is");
            // notes is passed in by the caller and may already hold this text, which is added once
            // only.
            if (!notes.contains(note))
                notes.append(note);
        }
        // A level other than L, Q or H counts as M, which is 2.
        options.qrErrorLevel = level == 'L' ? 1 : level == 'Q' ? 3 : level == 'H' ? 4 : 2;
        break;
    }
    case Symbology::DataMatrix: name = "^BX"; break;
    }
    const BarcodeMatrix m = encodeBarcode(b.symbology, data, options);
    // This return comes before field.begin, so a failed symbol leaves the painter untouched and
    // p.restore() stays paired.
    if (!m.ok()) {
        notes.append(QStringLiteral("%1 at %2,%3 not drawn: %4")
                         .arg(QLatin1String(name))
                         .arg(field.x)
                         .arg(field.y)
                         .arg(m.error));
        return;
    }
    field.begin(p);
    if (b.symbology == Symbology::QrCode || b.symbology == Symbology::DataMatrix)
        drawMatrix(p, field, m, by.moduleWidth);
    else
        drawLinear(p, field, m, data, by);
    p.restore();
}

// A two-dimensional symbol: each module a square of ^BQ's magnification or
// ^BX's element height.
void ZplBarcodePainter::drawMatrix(QPainter &p, const ZplField &field, const BarcodeMatrix &m, int byModuleWidth)
{
    const ZplField::Barcode &b = field.barcode;
    const QColor c = field.ink();
    int module = b.symbology == Symbology::QrCode ? b.magnification : b.elementHeight;
    // Without a size in the field, a QR module is a quarter of a millimetre, 2 dots at 8 dots per
    // mm, and a Data Matrix module is twice the module width passed in.
    if (module <= 0)
        module = b.symbology == Symbology::QrCode ? std::max(1, qRound(m_dpmm / 4.0)) : byModuleWidth * 2;
    const qreal w = m.columns * module, h = m.rows * module;
    // The symbol's bottom left corner, as y grows downwards.
    const QPointF anchor = QPointF(0, h);
    p.setTransform(ZplField::placement(b.orientation, field.x, field.y, w, h, field.baseline, anchor));
    for (int r = 0; r < m.rows; ++r)
        for (int col = 0; col < m.columns; ++col)
            if (m.isSet(r, col))
                p.fillRect(col * module, r * module, module, module, c);
}

// A linear symbol: runs of modules become bars and spaces. Code 39 and
// interleaved 2 of 5 have only narrow and wide elements: a wide one is ^BY's
// ratio times the narrow one.
void ZplBarcodePainter::drawLinear(QPainter &p, const ZplField &field, const BarcodeMatrix &m, const QByteArray &data,
                                   const Defaults &by)
{
    const ZplField::Barcode &b = field.barcode;
    const QColor c = field.ink();
    const bool twoWidths = b.symbology == Symbology::Code39 || b.symbology == Symbology::Interleaved2of5;
    const int narrow = by.moduleWidth;
    // With a narrow width of 2 and a ratio of 3.0 this is 6. It is at least one dot over the
    // narrow one, so the two stay distinct even at a ratio of 1.
    const int wide = std::max(narrow + 1, int(std::lround(narrow * by.ratio)));
    const int bars = b.height > 0 ? b.height : by.barHeight;
    struct Run {
        int x, w;
    };
    // Bars are gathered before any is painted, because the transform needs the total width.
    QList<Run> runs;
    int x = 0;
    for (int col = 0; col < m.columns;) {
        const bool set = m.isSet(0, col);
        int len = 1;
        while (col + len < m.columns && m.isSet(0, col + len) == set)
            ++len;
        // With narrow at 2, a run of three modules is 6 dots wide in Code 128. In the two-width
        // symbologies its length only tells wide from narrow.
        const int w = twoWidths ? (len > 1 ? wide : narrow) : len * narrow;
        if (set)
            runs.append(Run{x, w});
        // Spaces advance x as well, though only bars are stored.
        x += w;
        col += len;
    }
    const int width = x;
    // With narrow at 2 the text is 18 dots high and the gap 4, so bars of 100 make a symbol 122
    // high. With the text above, the bars start at 22.
    const int textHeight = b.interpretation ? std::clamp(narrow * 9, 10, 60) : 0;
    const int gap = b.interpretation ? std::max(2, narrow * 2) : 0;
    const int barsTop = b.interpretation && b.interpretationAbove ? textHeight + gap : 0;
    const int height = bars + textHeight + gap;
    // The anchor is the foot of the bars, not of the text, so an interpretation line below does
    // not lift the bars.
    const QPointF anchor = QPointF(0, barsTop + bars);
    p.setTransform(ZplField::placement(b.orientation, field.x, field.y, width, height, field.baseline, anchor));
    for (const Run &r : runs)
        p.fillRect(r.x, barsTop, r.w, bars, c);
    if (b.interpretation) {
        const ZplTextPainter::ScaledFont &sf = m_text.scaled(textHeight, textHeight);
        p.setFont(sf.font);
        p.setPen(c);
        // The field's own data is printed when libzint supplies no text.
        const QString text = m.humanReadable.isEmpty() ? QString::fromLatin1(data) : m.humanReadable;
        const qreal tw = sf.metrics->horizontalAdvance(text);
        const qreal top = b.interpretationAbove ? 0 : bars + gap;
        // drawText takes the baseline, hence the added ascent. A text wider than the bars gets a
        // negative x and overhangs equally on both sides.
        p.drawText(QPointF((width - tw) / 2, top + sf.ascent), text);
    }
}

} // namespace labelpreview
