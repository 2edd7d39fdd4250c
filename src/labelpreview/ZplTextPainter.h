#pragma once
// The text of a label's fields: font 0 drawn in a condensed sans, scaled to the
// field's height and width in dots, in one line or in a field block (^FB)
// wrapped and justified.

#include "ZplField.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;

namespace labelpreview {

class ZplTextPainter
{
public:
    // The face at one height and width, kept for the label's other fields.
    struct ScaledFont {
        QFont font;
        qreal ascent = 0;
        std::shared_ptr<QFontMetricsF> metrics;
    };

    // The face drawn for the printer's scalable font 0.
    static QString fontFamily();

    const ScaledFont &scaled(int height, int width);

    // Draws the field's text in the font (its height and width at least one dot).
    void draw(QPainter &p, const ZplField &field, const ZplField::Font &font, const QString &text);

private:
    static QStringList blockLines(const QString &text, const QFontMetricsF &m, qreal width);

    QHash<quint64, ScaledFont> m_fonts;
};

} // namespace labelpreview
