#pragma once
// The bar codes of a label's fields: the field's data made ready for its
// symbology (^BC invocation codes, ^BE's twelve digits, ^BQ's "QA," start),
// encoded by libzint and drawn at ^BY's module width and ratio, with the
// interpretation line of a linear symbol.

#include "ZplField.h"

#include <QByteArray>
#include <QStringList>

class QPainter;

namespace labelpreview {

class ZplTextPainter;

class ZplBarcodePainter
{
public:
    // ^BY: what the label's bar codes take unless a field says otherwise.
    struct Defaults {
        int moduleWidth = 2;
        double ratio = 3.0;
        int barHeight = 10;
    };

    // dpmm: the printer's dots per millimetre; text: draws the interpretation lines.
    ZplBarcodePainter(int dpmm, ZplTextPainter &text) : m_dpmm(dpmm), m_text(text) {}

    // Draws the field's symbol; a symbol that cannot be encoded is not drawn,
    // and notes tells where and why.
    void draw(QPainter &p, const ZplField &field, const Defaults &by, QStringList &notes);

private:
    static QByteArray code128Data(const QByteArray &d);
    static QByteArray eanData(const QByteArray &d);
    void drawMatrix(QPainter &p, const ZplField &field, const BarcodeMatrix &m, int byModuleWidth);
    void drawLinear(QPainter &p, const ZplField &field, const BarcodeMatrix &m, const QByteArray &data,
                    const Defaults &by);

    int m_dpmm;
    ZplTextPainter &m_text;
};

} // namespace labelpreview
