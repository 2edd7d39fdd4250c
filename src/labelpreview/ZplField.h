#pragma once
// One field of a label (^FO or ^FT ... ^FS) as its commands set it up: where it
// goes, its font or its bar code or its box, and its data.

#include "ZplBarcode.h"

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QString>
#include <QTransform>

#include <optional>

class QPainter;

namespace labelpreview {

struct ZplField {
    struct Font {
        char name = 'A'; // the printer's default font until ^CF or ^A says otherwise
        QString file;    // ^A@: the font's name on the printer
        char orientation = 'N';
        int height = 9;
        int width = 5;
    };

    enum class Kind { None, Box, Barcode };

    struct Barcode {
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

    bool positioned = false;
    int x = 0;
    int y = 0;
    bool baseline = false; // ^FT
    std::optional<Font> font;
    bool block = false;
    int blockWidth = 0;
    int blockLines = 1;
    int blockSpacing = 0;
    char blockJustify = 'L';
    bool reverse = false;
    char hexIndicator = 0;
    Kind kind = Kind::None;
    int boxWidth = 1, boxHeight = 1, boxThickness = 1, boxRounding = 0;
    bool boxWhite = false;
    Barcode barcode;
    QByteArray data;
    bool hasData = false;

    // The data's bytes, with ^FH's hexadecimal escapes read.
    QByteArray bytes() const;

    // Saves the painter's state and, for reverse print (^FR), makes it turn
    // over each dot it paints; the caller restores it.
    void begin(QPainter &p) const;
    // The colour the field burns with (white for a white box).
    QColor ink(bool white = false) const;

    // Orientation of a field: N normal, R turned 90° clockwise, I upside down, B 270°.
    static int angleOf(char orientation);
    static char orientationOr(char orientation, char fallback);

    // Where a field's content (drawn in its own frame of size w x h) goes on the
    // label. ^FO puts the top left corner of what is printed at the origin, whatever
    // the turn; ^FT puts the given point of the content (the text's baseline, the
    // bars' bottom) there.
    static QTransform placement(char orientation, int x, int y, qreal w, qreal h, bool baseline, QPointF baselinePoint);
};

} // namespace labelpreview
