#include "ZplRenderer.h"

#include "ZplBarcode.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <optional>

namespace labelpreview {

namespace {

// One command as written: its prefix (^ or ~), its name in upper case and the
// text up to the next command.
struct Command {
    char prefix = '^';
    QByteArray name;
    QByteArray params;

    QByteArray key() const { return QByteArray(1, prefix) + name; }
    QString written() const
    {
        QString t = QString::fromLatin1(key() + params);
        return t.size() > 40 ? t.left(40) + QStringLiteral("…") : t;
    }
};

QList<Command> tokenize(const QByteArray &zpl)
{
    QList<Command> out;
    const qsizetype n = zpl.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = zpl[i];
        if (c != '^' && c != '~') {
            ++i; // line ends and stray text between commands: the printer skips them
            continue;
        }
        Command cmd;
        cmd.prefix = c;
        ++i;
        if (i >= n)
            break;
        const char a = char(std::toupper(static_cast<unsigned char>(zpl[i])));
        if (a == 'A' && c == '^') {
            // ^A names its font in the next character (^A0, ^AD), or takes it by name (^A@).
            if (i + 1 < n && zpl[i + 1] == '@') {
                cmd.name = "A@";
                i += 2;
            } else {
                cmd.name = "A";
                i += 1;
            }
        } else if (i + 1 < n && zpl[i + 1] != '^' && zpl[i + 1] != '~') {
            cmd.name = QByteArray(1, a) + char(std::toupper(static_cast<unsigned char>(zpl[i + 1])));
            i += 2;
        } else {
            cmd.name = QByteArray(1, a);
            i += 1;
        }
        // Field data and comments may hold a tilde; they end at the next caret only.
        const bool data = c == '^' && (cmd.name == "FD" || cmd.name == "FV" || cmd.name == "FX");
        qsizetype j = i;
        while (j < n && zpl[j] != '^' && (data || zpl[j] != '~'))
            ++j;
        cmd.params = zpl.mid(i, j - i);
        cmd.params.replace('\r', QByteArray()).replace('\n', QByteArray());
        i = j;
        out.append(cmd);
    }
    return out;
}

QList<QByteArray> splitParams(const QByteArray &p)
{
    return p.isEmpty() ? QList<QByteArray>{} : p.split(',');
}

int intParam(const QList<QByteArray> &p, int index, int fallback)
{
    if (index >= p.size())
        return fallback;
    bool ok = false;
    const int v = p[index].trimmed().toInt(&ok);
    return ok ? v : fallback;
}

double doubleParam(const QList<QByteArray> &p, int index, double fallback)
{
    if (index >= p.size())
        return fallback;
    bool ok = false;
    const double v = p[index].trimmed().toDouble(&ok);
    return ok ? v : fallback;
}

char charParam(const QList<QByteArray> &p, int index, char fallback)
{
    if (index >= p.size() || p[index].trimmed().isEmpty())
        return fallback;
    return char(std::toupper(static_cast<unsigned char>(p[index].trimmed()[0])));
}

// Orientation of a field: N normal, R turned 90° clockwise, I upside down, B 270°.
int angleOf(char o)
{
    switch (o) {
    case 'R': return 90;
    case 'I': return 180;
    case 'B': return 270;
    default: return 0;
    }
}

char orientationOr(char o, char fallback)
{
    return (o == 'N' || o == 'R' || o == 'I' || o == 'B') ? o : fallback;
}

// Where a field's content (drawn in its own frame of size w x h) goes on the
// label. ^FO puts the top left corner of what is printed at the origin, whatever
// the turn; ^FT puts the given point of the content (the text's baseline, the
// bars' bottom) there.
QTransform placement(char orientation, int x, int y, qreal w, qreal h, bool baseline, QPointF baselinePoint)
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
    QTransform t;
    t.translate(x, y);
    t.rotate(angleOf(orientation));
    t.translate(-a.x(), -a.y());
    return t;
}

struct FontSpec {
    char name = 'A'; // the printer's default font until ^CF or ^A says otherwise
    QString file;    // ^A@: the font's name on the printer
    char orientation = 'N';
    int height = 9;
    int width = 5;
};

enum class FieldKind { None, Box, Barcode };

struct BarcodeSpec {
    Symbology symbology = Symbology::Code128;
    char orientation = 'N';
    int height = 0; // 0: ^BY's
    bool interpretation = true;
    bool interpretationAbove = false;
    bool checkDigit = false;
    int magnification = 0;    // ^BQ
    char qrErrorLevel = 'M';  // ^BQ
    int elementHeight = 0;    // ^BX
    bool code128Mode = false; // ^BC mode N: >x invocation codes in the data
};

struct Field {
    bool positioned = false;
    int x = 0;
    int y = 0;
    bool baseline = false; // ^FT
    std::optional<FontSpec> font;
    bool block = false;
    int blockWidth = 0;
    int blockLines = 1;
    int blockSpacing = 0;
    char blockJustify = 'L';
    bool reverse = false;
    char hexIndicator = 0;
    FieldKind kind = FieldKind::None;
    int boxWidth = 1, boxHeight = 1, boxThickness = 1, boxRounding = 0;
    bool boxWhite = false;
    BarcodeSpec barcode;
    QByteArray data;
    bool hasData = false;
};

// Font 0's face. A field's character height is the face's em: capitals take
// about three quarters of it, and the baseline sits where the face's ascent and
// descent share the height.
struct FaceInfo {
    QString family;
    qreal ascentShare = 0.8;
};

const FaceInfo &face()
{
    static const FaceInfo info = [] {
        FaceInfo f;
        const QStringList families = QFontDatabase::families();
        // A condensed Helvetica-like face is closest to the printer's font 0.
        for (const QString &candidate : {QStringLiteral("Nimbus Sans Narrow"), QStringLiteral("DejaVu Sans Condensed"),
                                         QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans")}) {
            // Fontconfig names a face found twice with its foundry: "Nimbus Sans Narrow [urw]".
            const auto found = std::find_if(families.cbegin(), families.cend(), [&](const QString &family) {
                return family == candidate || family.startsWith(candidate + QLatin1String(" ["));
            });
            if (found != families.cend()) {
                f.family = *found;
                break;
            }
        }
        if (f.family.isEmpty())
            f.family = QFont().defaultFamily();
        QFont probe(f.family);
        probe.setBold(true);
        probe.setPixelSize(1000);
        const QFontMetricsF m(probe);
        const qreal cell = m.ascent() + m.descent();
        if (cell > 0)
            f.ascentShare = m.ascent() / cell;
        return f;
    }();
    return info;
}

struct ScaledFont {
    QFont font;
    qreal ascent = 0;
    std::shared_ptr<QFontMetricsF> metrics;
};

class LabelPainter
{
public:
    LabelPainter(int dpmm, QList<Command>::const_iterator begin, QList<Command>::const_iterator end, int &ci,
                 QStringList &unknown)
        : m_dpmm(dpmm), m_begin(begin), m_end(end), m_ci(ci), m_unknown(unknown)
    {
    }

    RenderedLabel paint()
    {
        sizeLabel();
        m_label.image.fill(Qt::white);
        QPainter p(&m_label.image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false); // a thermal head burns whole dots
        m_painter = &p;
        for (auto it = m_begin; it != m_end; ++it)
            run(*it);
        if (m_field.positioned || m_field.hasData || m_field.kind != FieldKind::None)
            m_label.notes.append(QStringLiteral("the last field has no ^FS: drawn as if it had"));
        flushField();
        m_painter = nullptr;
        p.end(); // a picture still painted on would be copied whole on return
        return m_label;
    }

    void noteOnce(const QString &n)
    {
        if (!m_label.notes.contains(n))
            m_label.notes.append(n);
    }

private:
    int m_dpmm;
    QList<Command>::const_iterator m_begin, m_end;
    int &m_ci;
    QStringList &m_unknown;
    RenderedLabel m_label;
    QPainter *m_painter = nullptr;
    int m_homeX = 0, m_homeY = 0;
    FontSpec m_defaultFont;
    char m_defaultOrientation = 'N';
    int m_moduleWidth = 2;
    double m_ratio = 3.0;
    int m_barHeight = 10;
    Field m_field;
    QHash<quint64, ScaledFont> m_fonts;

    void sizeLabel()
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

    void run(const Command &c)
    {
        const QByteArray key = c.key();
        const QList<QByteArray> p = splitParams(c.params);
        if (key == "^FO" || key == "^FT") {
            m_field.positioned = true;
            m_field.x = m_homeX + intParam(p, 0, 0);
            m_field.y = m_homeY + intParam(p, 1, 0);
            m_field.baseline = key == "^FT";
        } else if (key == "^FD" || key == "^FV") {
            m_field.data = c.params;
            m_field.hasData = true;
        } else if (key == "^FS") {
            flushField();
        } else if (key == "^A" || key == "^A@") {
            FontSpec f;
            const QByteArray first = c.params.left(1).toUpper();
            f.name = key == "^A@" ? '@' : (first.isEmpty() ? 'A' : first[0]);
            const QList<QByteArray> q = splitParams(key == "^A@" ? c.params : c.params.mid(1));
            f.orientation = orientationOr(charParam(q, 0, m_defaultOrientation), m_defaultOrientation);
            f.height = intParam(q, 1, 0);
            f.width = intParam(q, 2, 0);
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
        } else if (key == "^CF") {
            if (!c.params.isEmpty() && c.params[0] != ',')
                m_defaultFont.name = char(std::toupper(static_cast<unsigned char>(c.params[0])));
            const int h = intParam(p, 1, 0);
            const int w = intParam(p, 2, 0);
            if (h > 0)
                m_defaultFont.height = h;
            if (w > 0)
                m_defaultFont.width = w;
            else if (h > 0)
                m_defaultFont.width = h;
        } else if (key == "^FW") {
            m_defaultOrientation = orientationOr(charParam(p, 0, 'N'), m_defaultOrientation);
        } else if (key == "^FB") {
            m_field.block = true;
            m_field.blockWidth = std::max(0, intParam(p, 0, 0));
            m_field.blockLines = std::clamp(intParam(p, 1, 1), 1, 9999);
            m_field.blockSpacing = intParam(p, 2, 0);
            m_field.blockJustify = charParam(p, 3, 'L');
        } else if (key == "^FR") {
            m_field.reverse = true;
        } else if (key == "^FH") {
            m_field.hexIndicator = c.params.isEmpty() ? '_' : c.params[0];
        } else if (key == "^FX") {
            // a comment
        } else if (key == "^LH") {
            m_homeX = intParam(p, 0, m_homeX);
            m_homeY = intParam(p, 1, m_homeY);
        } else if (key == "^CI") {
            m_ci = intParam(p, 0, 0);
        } else if (key == "^BY") {
            m_moduleWidth = std::clamp(intParam(p, 0, m_moduleWidth), 1, 10);
            m_ratio = std::clamp(doubleParam(p, 1, m_ratio), 2.0, 3.0);
            m_barHeight = std::max(1, intParam(p, 2, m_barHeight));
        } else if (key == "^BC") {
            BarcodeSpec b = linear(Symbology::Code128, p, 1, 2, 3);
            const char mode = charParam(p, 5, 'N');
            b.code128Mode = mode == 'N';
            setBarcode(b);
        } else if (key == "^B2") {
            BarcodeSpec b = linear(Symbology::Interleaved2of5, p, 1, 2, 3);
            b.checkDigit = charParam(p, 4, 'N') == 'Y';
            setBarcode(b);
        } else if (key == "^B3") {
            BarcodeSpec b = linear(Symbology::Code39, p, 2, 3, 4);
            b.checkDigit = charParam(p, 1, 'N') == 'Y';
            setBarcode(b);
        } else if (key == "^BE") {
            setBarcode(linear(Symbology::Ean13, p, 1, 2, 3));
        } else if (key == "^BQ") {
            BarcodeSpec b;
            b.symbology = Symbology::QrCode;
            b.orientation = orientationOr(charParam(p, 0, m_defaultOrientation), m_defaultOrientation);
            b.magnification = std::clamp(intParam(p, 2, 0), 0, 100);
            b.qrErrorLevel = charParam(p, 3, 'M');
            b.interpretation = false;
            setBarcode(b);
        } else if (key == "^BX") {
            BarcodeSpec b;
            b.symbology = Symbology::DataMatrix;
            b.orientation = orientationOr(charParam(p, 0, m_defaultOrientation), m_defaultOrientation);
            b.elementHeight = std::clamp(intParam(p, 1, 0), 0, 200);
            b.interpretation = false;
            if (intParam(p, 2, 200) != 200)
                noteOnce(QStringLiteral("^BX quality %1 drawn as ECC 200").arg(intParam(p, 2, 200)));
            setBarcode(b);
        } else if (key == "^GB") {
            m_field.kind = FieldKind::Box;
            m_field.boxThickness = std::max(1, intParam(p, 2, 1));
            m_field.boxWidth = std::max(m_field.boxThickness, intParam(p, 0, 1));
            m_field.boxHeight = std::max(m_field.boxThickness, intParam(p, 1, 1));
            m_field.boxWhite = charParam(p, 3, 'B') == 'W';
            m_field.boxRounding = std::clamp(intParam(p, 4, 0), 0, 8);
        } else if (key == "^PQ") {
            m_label.copies = std::max(1, intParam(p, 0, 1));
        } else if (key == "^PW" || key == "^LL" || key == "~SD" || key == "^MD") {
            // the size is read before drawing; darkness changes nothing on the picture
        } else {
            const QString w = c.written();
            if (!m_unknown.contains(w))
                m_unknown.append(w);
        }
    }

    BarcodeSpec linear(Symbology s, const QList<QByteArray> &p, int heightAt, int lineAt, int aboveAt)
    {
        BarcodeSpec b;
        b.symbology = s;
        b.orientation = orientationOr(charParam(p, 0, m_defaultOrientation), m_defaultOrientation);
        b.height = std::max(0, intParam(p, heightAt, 0));
        b.interpretation = charParam(p, lineAt, 'Y') == 'Y';
        b.interpretationAbove = charParam(p, aboveAt, 'N') == 'Y';
        return b;
    }

    void setBarcode(const BarcodeSpec &b)
    {
        m_field.kind = FieldKind::Barcode;
        m_field.barcode = b;
    }

    QByteArray fieldBytes() const
    {
        QByteArray d = m_field.data;
        if (m_field.hexIndicator) {
            QByteArray out;
            out.reserve(d.size());
            for (qsizetype i = 0; i < d.size(); ++i) {
                // The indicator and two hexadecimal digits stand for one byte.
                bool ok = false;
                const int v = d[i] == m_field.hexIndicator && i + 2 < d.size() ? d.mid(i + 1, 2).toInt(&ok, 16) : 0;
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

    QString fieldText(const QByteArray &bytes) const
    {
        // ^CI28 is UTF-8; the other character sets are drawn as Latin-1.
        return m_ci == 28 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    }

    const ScaledFont &scaled(int height, int width)
    {
        const quint64 key = (quint64(quint32(height)) << 32) | quint32(width);
        auto it = m_fonts.find(key);
        if (it != m_fonts.end())
            return *it;
        const FaceInfo &f = face();
        ScaledFont s;
        s.font = QFont(f.family);
        s.font.setBold(true);
        s.font.setStyleStrategy(QFont::NoAntialias);
        s.font.setPixelSize(std::max(1, height));
        s.font.setStretch(std::clamp(qRound(100.0 * width / std::max(1, height)), 1, 4000));
        s.metrics = std::make_shared<QFontMetricsF>(s.font);
        s.ascent = height * f.ascentShare;
        return *m_fonts.insert(key, s);
    }

    void beginField(QPainter &p)
    {
        p.save();
        if (m_field.reverse) {
            // Reverse print: where the field burns, the paper turns over.
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        }
    }

    QColor ink(bool white = false) const
    {
        if (m_field.reverse)
            return Qt::white; // XOR with white turns each dot over
        return white ? Qt::white : Qt::black;
    }

    void flushField()
    {
        if (m_field.kind == FieldKind::Box)
            drawBox();
        else if (m_field.kind == FieldKind::Barcode)
            drawBarcode();
        else if (m_field.hasData)
            drawText();
        m_field = Field{};
    }

    void drawBox()
    {
        QPainter &p = *m_painter;
        beginField(p);
        const int w = m_field.boxWidth, h = m_field.boxHeight, t = m_field.boxThickness;
        const int x = m_field.x, y = m_field.baseline ? m_field.y - h : m_field.y;
        const QColor c = ink(m_field.boxWhite);
        if (m_field.boxRounding == 0) {
            if (2 * t >= w || 2 * t >= h) {
                p.fillRect(x, y, w, h, c);
            } else {
                p.fillRect(x, y, w, t, c);
                p.fillRect(x, y + h - t, w, t, c);
                p.fillRect(x, y + t, t, h - 2 * t, c);
                p.fillRect(x + w - t, y + t, t, h - 2 * t, c);
            }
        } else {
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

    FontSpec currentFont()
    {
        FontSpec f = m_field.font.value_or(m_defaultFont);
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

    QStringList blockLines(const QString &text, const QFontMetricsF &m, qreal width) const
    {
        QStringList lines;
        // "\&" starts a new line inside a field block.
        for (const QString &paragraph : text.split(QStringLiteral("\\&"))) {
            QString line;
            for (const QString &word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QString tried = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
                if (!line.isEmpty() && m.horizontalAdvance(tried) > width) {
                    lines.append(line);
                    line = word;
                } else {
                    line = tried;
                }
            }
            lines.append(line);
        }
        return lines;
    }

    void drawText()
    {
        const FontSpec f = currentFont();
        const ScaledFont &sf = scaled(std::max(1, f.height), std::max(1, f.width));
        const QString text = fieldText(fieldBytes());
        QPainter &p = *m_painter;
        beginField(p);
        p.setFont(sf.font);
        p.setPen(ink());
        if (!m_field.block) {
            const qreal w = sf.metrics->horizontalAdvance(text);
            const QPointF anchor = QPointF(0, sf.ascent);
            p.setTransform(placement(f.orientation, m_field.x, m_field.y, w, f.height, m_field.baseline, anchor));
            p.drawText(QPointF(0, sf.ascent), text);
        } else {
            const qreal width = m_field.blockWidth;
            const int pitch = f.height + m_field.blockSpacing;
            QStringList lines = blockLines(text, *sf.metrics, width);
            const int maxLines = m_field.blockLines;
            const qreal h = maxLines * f.height + (maxLines - 1) * m_field.blockSpacing;
            const QPointF anchor = QPointF(0, sf.ascent);
            p.setTransform(placement(f.orientation, m_field.x, m_field.y, width, h, m_field.baseline, anchor));
            for (int i = 0; i < lines.size(); ++i) {
                // Lines past the block's last one print over it.
                const int row = std::min(i, maxLines - 1);
                const qreal y = row * pitch + sf.ascent;
                const QString &line = lines[i];
                const qreal lw = sf.metrics->horizontalAdvance(line);
                const bool lastOfParagraph = i + 1 == lines.size();
                if (m_field.blockJustify == 'J' && !lastOfParagraph && line.count(QLatin1Char(' ')) > 0) {
                    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    qreal used = 0;
                    for (const QString &word : words)
                        used += sf.metrics->horizontalAdvance(word);
                    const qreal gap = (width - used) / std::max<qsizetype>(1, words.size() - 1);
                    qreal x = 0;
                    for (const QString &word : words) {
                        p.drawText(QPointF(x, y), word);
                        x += sf.metrics->horizontalAdvance(word) + gap;
                    }
                    continue;
                }
                qreal x = 0;
                if (m_field.blockJustify == 'C')
                    x = (width - lw) / 2;
                else if (m_field.blockJustify == 'R')
                    x = width - lw;
                p.drawText(QPointF(x, y), line);
            }
        }
        p.restore();
    }

    // ^BC data in mode N may hold invocation codes (>: start B, >; start C, ...):
    // they choose code sets, which libzint chooses itself; ">>" is a ">".
    static QByteArray code128Data(const QByteArray &d)
    {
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

    static QByteArray eanData(const QByteArray &d)
    {
        // Twelve digits; fewer are padded with zeros on the left; the check digit is the printer's own.
        QByteArray digits = d.trimmed();
        if (digits.size() > 12)
            digits = digits.left(12);
        return QByteArray(12 - digits.size(), '0') + digits;
    }

    void drawBarcode()
    {
        const BarcodeSpec &b = m_field.barcode;
        QByteArray data = fieldBytes();
        BarcodeOptions options;
        options.checkDigit = b.checkDigit;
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
            if (data.size() >= 3 && data[2] == ',') {
                level = char(std::toupper(static_cast<unsigned char>(data[0])));
                const char mode = char(std::toupper(static_cast<unsigned char>(data[1])));
                data = data.mid(3);
                if (mode == 'M' && !data.isEmpty()) {
                    // Manual input: a character type, and for bytes their count in four digits.
                    data = data.mid(std::toupper(static_cast<unsigned char>(data[0])) == 'B' ? 5 : 1);
                }
            } else {
                noteOnce(QStringLiteral("^BQ data without its \"QA,\" start: encoded as it is"));
            }
            options.qrErrorLevel = level == 'L' ? 1 : level == 'Q' ? 3 : level == 'H' ? 4 : 2;
            break;
        }
        case Symbology::DataMatrix: name = "^BX"; break;
        }
        const BarcodeMatrix m = encodeBarcode(b.symbology, data, options);
        if (!m.ok()) {
            m_label.notes.append(QStringLiteral("%1 at %2,%3 not drawn: %4")
                                     .arg(QLatin1String(name))
                                     .arg(m_field.x)
                                     .arg(m_field.y)
                                     .arg(m.error));
            return;
        }
        QPainter &p = *m_painter;
        beginField(p);
        const QColor c = ink();
        if (b.symbology == Symbology::QrCode || b.symbology == Symbology::DataMatrix) {
            int module = b.symbology == Symbology::QrCode ? b.magnification : b.elementHeight;
            if (module <= 0)
                module = b.symbology == Symbology::QrCode ? std::max(1, qRound(m_dpmm / 4.0)) : m_moduleWidth * 2;
            const qreal w = m.columns * module, h = m.rows * module;
            const QPointF anchor = QPointF(0, h);
            p.setTransform(placement(b.orientation, m_field.x, m_field.y, w, h, m_field.baseline, anchor));
            for (int r = 0; r < m.rows; ++r)
                for (int col = 0; col < m.columns; ++col)
                    if (m.isSet(r, col))
                        p.fillRect(col * module, r * module, module, module, c);
            p.restore();
            return;
        }
        // A linear symbol: runs of modules become bars and spaces. Code 39 and
        // interleaved 2 of 5 have only narrow and wide elements: a wide one is
        // ^BY's ratio times the narrow one.
        const bool twoWidths = b.symbology == Symbology::Code39 || b.symbology == Symbology::Interleaved2of5;
        const int narrow = m_moduleWidth;
        const int wide = std::max(narrow + 1, int(std::lround(narrow * m_ratio)));
        const int bars = b.height > 0 ? b.height : m_barHeight;
        struct Run {
            int x, w;
        };
        QList<Run> runs;
        int x = 0;
        for (int col = 0; col < m.columns;) {
            const bool set = m.isSet(0, col);
            int len = 1;
            while (col + len < m.columns && m.isSet(0, col + len) == set)
                ++len;
            const int w = twoWidths ? (len > 1 ? wide : narrow) : len * narrow;
            if (set)
                runs.append(Run{x, w});
            x += w;
            col += len;
        }
        const int width = x;
        const int textHeight = b.interpretation ? std::clamp(narrow * 9, 10, 60) : 0;
        const int gap = b.interpretation ? std::max(2, narrow * 2) : 0;
        const int barsTop = b.interpretation && b.interpretationAbove ? textHeight + gap : 0;
        const int height = bars + textHeight + gap;
        const QPointF anchor = QPointF(0, barsTop + bars);
        p.setTransform(placement(b.orientation, m_field.x, m_field.y, width, height, m_field.baseline, anchor));
        for (const Run &r : runs)
            p.fillRect(r.x, barsTop, r.w, bars, c);
        if (b.interpretation) {
            const ScaledFont &sf = scaled(textHeight, textHeight);
            p.setFont(sf.font);
            p.setPen(c);
            const QString text = m.humanReadable.isEmpty() ? QString::fromLatin1(data) : m.humanReadable;
            const qreal tw = sf.metrics->horizontalAdvance(text);
            const qreal top = b.interpretationAbove ? 0 : bars + gap;
            p.drawText(QPointF((width - tw) / 2, top + sf.ascent), text);
        }
        p.restore();
    }
};

} // namespace

ZplRenderer::ZplRenderer(int dotsPerMm) : m_dotsPerMm(std::clamp(dotsPerMm, 1, 48))
{
}

QString ZplRenderer::fontFamily()
{
    return face().family;
}

LabelPreview ZplRenderer::render(const QByteArray &zpl) const
{
    LabelPreview out;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        out.error = QStringLiteral("the label preview needs a QGuiApplication (fonts)");
        return out;
    }
    const QList<Command> commands = tokenize(zpl);
    int ci = 0; // the character set stays the printer's until changed
    auto it = commands.cbegin();
    while (it != commands.cend()) {
        if (it->key() != "^XA") {
            // Before ^XA only the printer's settings belong: darkness and the character set
            // (and comments).
            if (it->key() == "^CI")
                ci = intParam(splitParams(it->params), 0, 0);
            else if (it->key() != "~SD" && it->key() != "^MD" && it->key() != "^XZ" && it->key() != "^FX" &&
                     it->key() != "^FS" && !out.unknownCommands.contains(it->written()))
                out.unknownCommands.append(it->written());
            ++it;
            continue;
        }
        auto end = std::find_if(it + 1, commands.cend(), [](const Command &c) { return c.key() == "^XZ"; });
        LabelPainter painter(m_dotsPerMm, it + 1, end, ci, out.unknownCommands);
        RenderedLabel label = painter.paint();
        if (end == commands.cend())
            label.notes.append(QStringLiteral("no ^XZ at the end: the label is drawn as far as it goes"));
        out.labels.append(label);
        it = end == commands.cend() ? end : end + 1;
    }
    if (out.labels.isEmpty())
        out.error = zpl.trimmed().isEmpty() ? QStringLiteral("the text is empty")
                                            : QStringLiteral("no label in the text: no ^XA ... ^XZ");
    return out;
}

LabelPreview ZplRenderer::renderFile(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        LabelPreview out;
        out.error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return out;
    }
    return render(f.readAll());
}

} // namespace labelpreview
