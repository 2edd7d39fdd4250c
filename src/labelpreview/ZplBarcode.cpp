/*
 * Turns a field's bytes into a matrix of modules through libzint. Options are set on a fresh
 * symbol, the data is encoded, and the result is copied out before the symbol is freed; a refusal
 * comes back as text in error.
 */
#include "ZplBarcode.h"

#include <zint.h>

#include <memory>

namespace labelpreview {

namespace {

int zintSymbology(Symbology s)
{
    switch (s) {
    case Symbology::Code128: return BARCODE_CODE128;
    case Symbology::Code39: return BARCODE_CODE39;
    case Symbology::Interleaved2of5: return BARCODE_C25INTER;
    case Symbology::Ean13: return BARCODE_EANX;
    case Symbology::QrCode: return BARCODE_QRCODE;
    case Symbology::DataMatrix: return BARCODE_DATAMATRIX;
    }
    // Reached only by a value outside the enumerators above.
    return BARCODE_CODE128;
}

struct ZintDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

} // namespace

BarcodeMatrix encodeBarcode(Symbology symbology, const QByteArray &data, const BarcodeOptions &options)
{
    BarcodeMatrix m;
    if (data.isEmpty()) {
        m.error = QStringLiteral("no data");
        return m;
    }
    // Owned by a smart pointer, so the early returns below free the symbol too.
    std::unique_ptr<zint_symbol, ZintDeleter> s(ZBarcode_Create());
    if (!s) {
        m.error = QStringLiteral("libzint could not allocate a symbol");
        return m;
    }
    s->symbology = zintSymbology(symbology);
    s->input_mode = DATA_MODE;
    if ((symbology == Symbology::Code39 || symbology == Symbology::Interleaved2of5) && options.checkDigit)
        s->option_2 = 1;
    if (symbology == Symbology::QrCode)
        s->option_1 = options.qrErrorLevel;
    const int rc =
        ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    // Codes below ZINT_ERROR are warnings: a symbol was still made and is used.
    if (rc >= ZINT_ERROR) {
        m.error = QString::fromUtf8(s->errtxt);
        return m;
    }
    m.rows = s->rows;
    m.columns = s->width;
    // Module (r, c) is stored at r * columns + c, the place isSet reads. In libzint's row, column
    // 10 is bit 2 of byte 1.
    m.modules.resize(std::size_t(m.rows) * std::size_t(m.columns));
    // libzint keeps each row's modules as bits, the first module in the lowest bit.
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.columns; ++c)
            m.modules[std::size_t(r) * std::size_t(m.columns) + c] = (s->encoded_data[r][c >> 3] >> (c & 7)) & 1;
    m.humanReadable = QString::fromUtf8(reinterpret_cast<const char *>(s->text));
    return m;
}

} // namespace labelpreview
