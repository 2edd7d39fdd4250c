/*
 * Plays one label's commands into an image in two passes: the first finds the size, the second
 * runs the commands in order. Field commands gather their settings in m_field, and flushField
 * draws that field and resets it, while the home, the default font and orientation and the ^BY
 * values stay for later fields. Defaults looked up at the flush (^CF, ^FW for text, ^BY, ^CI) are
 * therefore those in force at ^FS, not at the field's start. Whatever is drawn differently from
 * what was asked goes to the label's notes, and commands not handled go to the caller's list.
 */
#include "ZplLabelPainter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cctype>

namespace labelpreview {

// The iterators, ci and unknown refer to the caller's objects, which must outlive this painter.
// m_text is declared before m_barcodes in the class, so it is already built when it is passed on
// here.
ZplLabelPainter::ZplLabelPainter(int dpmm, QList<ZplCommand>::const_iterator begin,
                                 QList<ZplCommand>::const_iterator end, int &ci, QStringList &unknown)
    : m_dpmm(dpmm), m_begin(begin), m_end(end), m_ci(ci), m_unknown(unknown), m_barcodes(dpmm, m_text)
{
}

RenderedLabel ZplLabelPainter::paint()
{
    // The image must have its final size before the painter opens on it, as QPainter cannot follow
    // a replaced image.
    sizeLabel();
    m_label.image.fill(Qt::white);
    QPainter p(&m_label.image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false); // a thermal head burns whole dots
    m_painter = &p;
    for (auto it = m_begin; it != m_end; ++it)
        run(*it);
    // Tested before the flush, which resets the field and with it the signs that one was left
    // open.
    if (m_field.positioned || m_field.hasData || m_field.kind != ZplField::Kind::None)
        m_label.notes.append(QStringLiteral("the last field has no ^FS: drawn as if it had"));
    flushField();
    m_painter = nullptr;
    p.end(); // a picture still painted on would be copied whole on return
    return m_label;
}

void ZplLabelPainter::noteOnce(const QString &n)
{
    if (!m_label.notes.contains(n))
        m_label.notes.append(n);
}

// Sets the image's size from the last readable ^PW and ^LL, or from the defaults: at 8 dots per mm
// these are 813 x 1219 dots. The defaults are held to the limit too: at 48 dots per mm the width
// would be 4877, so it is cut to 4096 and noted.
void ZplLabelPainter::sizeLabel()
{
    // ^PW and ^LL may come anywhere in the label; the picture is cut once.
    int width = qRound(101.6 * m_dpmm);  // a 4 inch head
    int length = qRound(152.4 * m_dpmm); // a 6 inch label
    for (auto it = m_begin; it != m_end; ++it) {
        const QList<QByteArray> p = splitParams(it->params);
        if (it->key() == "^PW")
            width = intParam(p, 0, width);
        else if (it->key() == "^LL")
            length = intParam(p, 0, length);
    }
    if (width < 1 || width > ZplRenderer::kMaxDots || length < 1 || length > ZplRenderer::kMaxDots) {
        // The note is written before the clamp, so it still shows the size asked for.
        m_label.notes.append(QStringLiteral("label of %1 x %2 dots drawn as %3 x %4")
                                 .arg(width)
                                 .arg(length)
                                 .arg(std::clamp(width, 1, ZplRenderer::kMaxDots))
                                 .arg(std::clamp(length, 1, ZplRenderer::kMaxDots)));
        width = std::clamp(width, 1, ZplRenderer::kMaxDots);
        length = std::clamp(length, 1, ZplRenderer::kMaxDots);
    }
    m_label.image = QImage(width, length, QImage::Format_RGB32);
    const int dotsPerMeter = m_dpmm * 1000;
    m_label.image.setDotsPerMeterX(dotsPerMeter);
    m_label.image.setDotsPerMeterY(dotsPerMeter);
}

// ^A0,h,w or ^A@,o,h,w,name: the field's font; a missing size is the other
// one, both missing are ^CF's.
void ZplLabelPainter::readFont(const QByteArray &key, const QByteArray &params)
{
    ZplField::Font f;
    const QByteArray first = params.left(1).toUpper();
    // For ^A the font's character is the first of the parameters and has no comma after it:
    // "0N,30,20" gives font 0, then N, 30 and 20 from the rest. For ^A@ the parameters begin with
    // the orientation, so nothing is cut off.
    f.name = key == "^A@" ? '@' : (first.isEmpty() ? 'A' : first[0]);
    const QList<QByteArray> q = splitParams(key == "^A@" ? params : params.mid(1));
    f.orientation = ZplField::orientationOr(charParam(q, 0, m_defaultOrientation), m_defaultOrientation);
    f.height = intParam(q, 1, 0);
    f.width = intParam(q, 2, 0);
    // Zero and negative sizes count as missing: 30 with no width gives 30 x 30.
    if (f.height <= 0 && f.width <= 0) {
        f.height = m_defaultFont.height;
        f.width = m_defaultFont.width;
    } else if (f.height <= 0) {
        f.height = f.width;
    } else if (f.width <= 0) {
        f.width = f.height;
    }
    if (key == "^A@")
        f.file = QString::fromLatin1(q.value(3));
    m_field.font = f;
}

void ZplLabelPainter::run(const ZplCommand &c)
{
    const QByteArray key = c.key();
    const QList<QByteArray> p = splitParams(c.params);
    if (key == "^FO" || key == "^FT") {
        m_field.positioned = true;
        // The home is added now, so a later ^LH does not move a field already positioned.
        m_field.x = m_homeX + dotsParam(p, 0, 0);
        m_field.y = m_homeY + dotsParam(p, 1, 0);
        m_field.baseline = key == "^FT";
    } else if (key == "^FD" || key == "^FV") {
        // The whole parameter text is the data, commas included. It is kept raw and its escapes
        // are read at the flush, so ^FH may come before or after it.
        m_field.data = c.params;
        m_field.hasData = true;
    } else if (key == "^FS") {
        flushField();
    } else if (key == "^A" || key == "^A@") {
        readFont(key, c.params);
    } else if (key == "^CF") {
        if (!c.params.isEmpty() && c.params[0] != ',')
            m_defaultFont.name = char(std::toupper(static_cast<unsigned char>(c.params[0])));
        // A height alone sets the width as well, while a width alone leaves the height: after
        // "0,40" the default is 40 x 40, and after a further "0,,20" it is 40 x 20.
        const int h = intParam(p, 1, 0);
        const int w = intParam(p, 2, 0);
        if (h > 0)
            m_defaultFont.height = h;
        if (w > 0)
            m_defaultFont.width = w;
        else if (h > 0)
            m_defaultFont.width = h;
    } else if (key == "^FW") {
        m_defaultOrientation = ZplField::orientationOr(charParam(p, 0, 'N'), m_defaultOrientation);
    } else if (key == "^FB") {
        m_field.block = true;
        m_field.blockWidth = std::max(0, dotsParam(p, 0, 0));
        // The limit keeps the block's arithmetic within an int: with a font of at most 4096 dots
        // and a spacing of at most 32000, the last row lies at 9998 * 36096, about 361 million.
        m_field.blockLines = std::clamp(intParam(p, 1, 1), 1, 9999);
        m_field.blockSpacing = dotsParam(p, 2, 0);
        m_field.blockJustify = charParam(p, 3, 'L');
    } else if (key == "^FR") {
        m_field.reverse = true;
    } else if (key == "^FH") {
        m_field.hexIndicator = c.params.isEmpty() ? '_' : c.params[0];
    } else if (key == "^FX") {
        // a comment
    } else if (key == "^LH") {
        m_homeX = dotsParam(p, 0, m_homeX);
        m_homeY = dotsParam(p, 1, m_homeY);
    } else if (key == "^CI") {
        m_ci = intParam(p, 0, 0);
    } else if (key == "^BY") {
        // A value left out keeps the one in force, so ^BY can change the bar height alone.
        m_by.moduleWidth = std::clamp(intParam(p, 0, m_by.moduleWidth), 1, 10);
        m_by.ratio = std::clamp(doubleParam(p, 1, m_by.ratio), 2.0, 3.0);
        m_by.barHeight = std::max(1, dotsParam(p, 2, m_by.barHeight));
    } else if (key == "^BC") {
        // The three numbers are the places of the height, the text line and the line-above flag
        // among the parameters; place 0 is the orientation.
        ZplField::Barcode b = linear(Symbology::Code128, p, 1, 2, 3);
        const char mode = charParam(p, 5, 'N');
        b.code128Mode = mode == 'N';
        setBarcode(b);
    } else if (key == "^B2") {
        ZplField::Barcode b = linear(Symbology::Interleaved2of5, p, 1, 2, 3);
        b.checkDigit = charParam(p, 4, 'N') == 'Y';
        setBarcode(b);
    } else if (key == "^B3") {
        // The check digit flag stands at place 1 here, which moves the other three one place on.
        ZplField::Barcode b = linear(Symbology::Code39, p, 2, 3, 4);
        b.checkDigit = charParam(p, 1, 'N') == 'Y';
        setBarcode(b);
    } else if (key == "^BE") {
        setBarcode(linear(Symbology::Ean13, p, 1, 2, 3));
    } else if (key == "^BQ") {
        ZplField::Barcode b;
        b.symbology = Symbology::QrCode;
        b.orientation = ZplField::orientationOr(charParam(p, 0, m_defaultOrientation), m_defaultOrientation);
        b.magnification = std::clamp(intParam(p, 2, 0), 0, 100);
        b.qrErrorLevel = charParam(p, 3, 'M');
        b.interpretation = false;
        setBarcode(b);
    } else if (key == "^BX") {
        ZplField::Barcode b;
        b.symbology = Symbology::DataMatrix;
        b.orientation = ZplField::orientationOr(charParam(p, 0, m_defaultOrientation), m_defaultOrientation);
        b.elementHeight = std::clamp(intParam(p, 1, 0), 0, 200);
        b.interpretation = false;
        if (intParam(p, 2, 200) != 200)
            noteOnce(QStringLiteral("^BX quality %1 drawn as ECC 200").arg(intParam(p, 2, 200)));
        setBarcode(b);
    } else if (key == "^GB") {
        m_field.kind = ZplField::Kind::Box;
        // The thickness comes first because neither side may be smaller than it: "300,0,4" gives a
        // box 300 wide and 4 high, a plain line.
        m_field.boxThickness = std::max(1, dotsParam(p, 2, 1));
        m_field.boxWidth = std::max(m_field.boxThickness, dotsParam(p, 0, 1));
        m_field.boxHeight = std::max(m_field.boxThickness, dotsParam(p, 1, 1));
        m_field.boxWhite = charParam(p, 3, 'B') == 'W';
        m_field.boxRounding = std::clamp(intParam(p, 4, 0), 0, 8);
    } else if (key == "^PQ") {
        m_label.copies = std::max(1, intParam(p, 0, 1));
    } else if (key == "^PW" || key == "^LL" || key == "~SD" || key == "^MD") {
        // the size is read before drawing; darkness changes nothing on the picture
    } else {
        // Compared with its parameters, so one command written with two different values is listed
        // twice.
        const QString w = c.written();
        if (!m_unknown.contains(w))
            m_unknown.append(w);
    }
}

ZplField::Barcode ZplLabelPainter::linear(Symbology s, const QList<QByteArray> &p, int heightAt, int lineAt,
                                          int aboveAt)
{
    ZplField::Barcode b;
    b.symbology = s;
    b.orientation = ZplField::orientationOr(charParam(p, 0, m_defaultOrientation), m_defaultOrientation);
    b.height = std::max(0, dotsParam(p, heightAt, 0));
    b.interpretation = charParam(p, lineAt, 'Y') == 'Y';
    b.interpretationAbove = charParam(p, aboveAt, 'N') == 'Y';
    return b;
}

// The last of ^GB and the bar code commands in a field decides its kind; a field draws one or the
// other, not both.
void ZplLabelPainter::setBarcode(const ZplField::Barcode &b)
{
    m_field.kind = ZplField::Kind::Barcode;
    m_field.barcode = b;
}

QString ZplLabelPainter::fieldText(const QByteArray &bytes) const
{
    // ^CI28 is UTF-8; the other character sets are drawn as Latin-1.
    return m_ci == 28 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

// Draws the gathered field and starts a fresh one. A box ignores the data, and a field with
// neither kind nor data draws nothing. The reset puts the position back at 0,0 without the home,
// so a following field without ^FO or ^FT is drawn there.
void ZplLabelPainter::flushField()
{
    if (m_field.kind == ZplField::Kind::Box)
        drawBox();
    else if (m_field.kind == ZplField::Kind::Barcode)
        m_barcodes.draw(*m_painter, m_field, m_by, m_label.notes);
    else if (m_field.hasData)
        m_text.draw(*m_painter, m_field, currentFont(), fieldText(m_field.bytes()));
    m_field = ZplField{};
}

void ZplLabelPainter::drawBox()
{
    QPainter &p = *m_painter;
    m_field.begin(p);
    const int w = m_field.boxWidth, h = m_field.boxHeight, t = m_field.boxThickness;
    // With ^FT the y given is the box's bottom edge, so the top lies one height above it.
    const int x = m_field.x, y = m_field.baseline ? m_field.y - h : m_field.y;
    const QColor c = m_field.ink(m_field.boxWhite);
    if (m_field.boxRounding == 0) {
        if (2 * t >= w || 2 * t >= h) {
            p.fillRect(x, y, w, h, c);
        } else {
            // The sides run between the top and bottom strips so that no dot is painted twice; in
            // reverse print a second XOR would turn the corners back. A box of 100 x 50 with
            // thickness 3 gets two strips of 100 x 3 and two of 3 x 44.
            p.fillRect(x, y, w, t, c);
            p.fillRect(x, y + h - t, w, t, c);
            p.fillRect(x, y + t, t, h - 2 * t, c);
            p.fillRect(x + w - t, y + t, t, h - 2 * t, c);
        }
    } else {
        // The radius is rounding eighths of half the shorter side: 100 x 50 with rounding 4 gives
        // 12.5 dots, and 8 gives 25, fully round ends. The inner outline, with its radius smaller
        // by the thickness, becomes a hole through the odd-even rule; a box too thin for a hole is
        // filled.
        const qreal r = std::min(w, h) / 2.0 * m_field.boxRounding / 8.0;
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addRoundedRect(QRectF(x, y, w, h), r, r);
        if (2 * t < w && 2 * t < h)
            path.addRoundedRect(QRectF(x + t, y + t, w - 2 * t, h - 2 * t), std::max<qreal>(0, r - t),
                                std::max<qreal>(0, r - t));
        p.fillPath(path, c);
    }
    p.restore();
}

// Settles the font for the field being flushed: its own from ^A, or else ^CF's with ^FW's
// orientation. Sizes are cut to 1 to 4096 dots, and since font 0's face stands in for the others,
// a different font name leaves a note, once per name.
ZplField::Font ZplLabelPainter::currentFont()
{
    ZplField::Font f = m_field.font.value_or(m_defaultFont);
    if (!m_field.font)
        f.orientation = m_defaultOrientation;
    const int h = std::clamp(f.height, 1, ZplRenderer::kMaxDots), w = std::clamp(f.width, 1, ZplRenderer::kMaxDots);
    if (h != f.height || w != f.width) {
        noteOnce(QStringLiteral("font of %1 x %2 dots drawn as %3 x %4").arg(f.height).arg(f.width).arg(h).arg(w));
        f.height = h;
        f.width = w;
    }
    if (f.name == '@') {
        if (!f.file.isEmpty() && !f.file.contains(QLatin1String("0.FNT"), Qt::CaseInsensitive))
            noteOnce(QStringLiteral("font %1 drawn as font 0").arg(f.file));
    } else if (f.name != '0') {
        noteOnce(QStringLiteral("font %1 drawn as font 0").arg(QLatin1Char(f.name)));
    }
    return f;
}

} // namespace labelpreview
