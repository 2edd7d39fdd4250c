/*
 * Draws a field's text with one installed face standing in for the printer's font, stretched to
 * the height and width asked for. The face is chosen once per process, and its fonts are cached
 * per painter by size. draw fetches the scaled font, sets the field's transform and paints one
 * line or a wrapped block in the field's own frame, where the baseline lies one ascent below the
 * top.
 */
#include "ZplTextPainter.h"

#include <QFontDatabase>
#include <QPainter>

#include <algorithm>

namespace labelpreview {

namespace {

// Font 0's face. A field's character height is the face's em: capitals take
// about three quarters of it, and the baseline sits where the face's ascent and
// descent share the height.
struct FaceInfo {
    QString family;
    qreal ascentShare = 0.8;
};

// The static is filled on the first call and kept, so the font database is searched once. That
// call needs a running QGuiApplication.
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
                // The " [" keeps the match exact: "DejaVu Sans" must not accept "DejaVu Sans
                // Condensed".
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
        // A large probe size makes rounding in the metrics negligible. With an ascent of 900 and a
        // descent of 300 the share is 0.75, which puts the baseline of a 40 dot field at 30.
        probe.setPixelSize(1000);
        const QFontMetricsF m(probe);
        const qreal cell = m.ascent() + m.descent();
        if (cell > 0)
            f.ascentShare = m.ascent() / cell;
        return f;
    }();
    return info;
}

} // namespace

QString ZplTextPainter::fontFamily()
{
    return face().family;
}

// Returns the font for a size, building it at first use. The reference points into the hash, and a
// later insertion may move its entries, so don't hold it across another call.
const ZplTextPainter::ScaledFont &ZplTextPainter::scaled(int height, int width)
{
    // The height fills the upper 32 bits and the width the lower; the casts through quint32 keep a
    // negative width from spilling into the height.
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
    // The stretch is a percentage of the face's natural width: height 40 and width 20 give 50.
    // QFont accepts 1 to 4000.
    s.font.setStretch(std::clamp(qRound(100.0 * width / std::max(1, height)), 1, 4000));
    s.metrics = std::make_shared<QFontMetricsF>(s.font);
    s.ascent = height * f.ascentShare;
    return *m_fonts.insert(key, s);
}

// Fills lines word by word. A word wider than the block stays whole on its own line, runs of
// spaces shrink to one, and an empty paragraph still gives an empty line, so "a\&\&b" makes three
// lines.
QStringList ZplTextPainter::blockLines(const QString &text, const QFontMetricsF &m, qreal width)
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

void ZplTextPainter::draw(QPainter &p, const ZplField &field, const ZplField::Font &f, const QString &text)
{
    const ScaledFont &sf = scaled(std::max(1, f.height), std::max(1, f.width));
    // begin saves the painter's state before the font, pen and transform change; both ways out of
    // this method must restore it.
    field.begin(p);
    p.setFont(sf.font);
    p.setPen(field.ink());
    if (!field.block) {
        const qreal w = sf.metrics->horizontalAdvance(text);
        const QPointF anchor = QPointF(0, sf.ascent);
        p.setTransform(ZplField::placement(f.orientation, field.x, field.y, w, f.height, field.baseline, anchor));
        p.drawText(QPointF(0, sf.ascent), text);
        p.restore();
        return;
    }
    const qreal width = field.blockWidth;
    const int pitch = f.height + field.blockSpacing;
    const QStringList lines = blockLines(text, *sf.metrics, width);
    const int maxLines = field.blockLines;
    // The frame's height comes from the lines the block declares, not from those the text fills,
    // so a turned block keeps its place whatever its data. Three lines of 30 dots with spacing 5
    // make 100.
    const qreal h = maxLines * f.height + (maxLines - 1) * field.blockSpacing;
    const QPointF anchor = QPointF(0, sf.ascent);
    p.setTransform(ZplField::placement(f.orientation, field.x, field.y, width, h, field.baseline, anchor));
    for (int i = 0; i < lines.size(); ++i) {
        // Lines past the block's last one print over it.
        const int row = std::min(i, maxLines - 1);
        const qreal y = row * pitch + sf.ascent;
        const QString &line = lines[i];
        const qreal lw = sf.metrics->horizontalAdvance(line);
        const bool lastOfParagraph = i + 1 == lines.size();
        if (field.blockJustify == 'J' && !lastOfParagraph && line.count(QLatin1Char(' ')) > 0) {
            const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            qreal used = 0;
            for (const QString &word : words)
                used += sf.metrics->horizontalAdvance(word);
            // The room left by the words is shared among the gaps: three words taking 200 dots of
            // a 300 dot block stand 50 apart. A line of one word has no gap to widen and is drawn
            // from the left below.
            const qreal gap = (width - used) / std::max<qsizetype>(1, words.size() - 1);
            qreal x = 0;
            for (const QString &word : words) {
                p.drawText(QPointF(x, y), word);
                x += sf.metrics->horizontalAdvance(word) + gap;
            }
            continue;
        }
        // A line wider than the block gives a negative x when centred or set right: 320 dots
        // centred in 300 start at -10.
        qreal x = 0;
        if (field.blockJustify == 'C')
            x = (width - lw) / 2;
        else if (field.blockJustify == 'R')
            x = width - lw;
        p.drawText(QPointF(x, y), line);
    }
    p.restore();
}

} // namespace labelpreview
