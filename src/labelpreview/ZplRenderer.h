#pragma once
// Draws the ZPL a label printer receives into pictures, one pixel per printer
// dot: text in a condensed sans close to the printer's font 0, boxes, and bar
// codes through libzint. Commands it does not know are listed, never dropped
// silently. Needs a QGuiApplication (fonts).

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace labelpreview {

// One label (^XA ... ^XZ) as it prints.
struct RenderedLabel {
    QImage image;      // width ^PW, length ^LL; white paper, black ink
    int copies = 1;    // ^PQ
    QStringList notes; // what the picture shows otherwise than the printer would: refused bar codes, replaced fonts
};

struct LabelPreview {
    QList<RenderedLabel> labels;
    QStringList unknownCommands; // as written (with their parameters), once each, in the order met
    QString error;               // why there is no picture at all

    bool ok() const { return error.isEmpty() && !labels.isEmpty(); }
};

class ZplRenderer
{
public:
    explicit ZplRenderer(int dotsPerMm = 8);

    int dotsPerMm() const { return m_dotsPerMm; }
    LabelPreview render(const QByteArray &zpl) const;
    LabelPreview renderFile(const QString &path) const;

    // The face drawn for the printer's scalable font 0.
    static QString fontFamily();
    // Largest width or length drawn, in dots: a bigger ^PW or ^LL is cut to it.
    static constexpr int kMaxDots = 4096;

private:
    int m_dotsPerMm;
};

} // namespace labelpreview
