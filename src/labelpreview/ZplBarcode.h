#pragma once
// A bar code symbol encoded by libzint, as a matrix of modules the label
// renderer draws at the printer's dots.

#include <QByteArray>
#include <QString>

#include <vector>

namespace labelpreview {

enum class Symbology { Code128, Code39, Interleaved2of5, Ean13, QrCode, DataMatrix };

struct BarcodeOptions {
    bool checkDigit = false; // Code 39 (mod 43) and interleaved 2 of 5 (mod 10)
    int qrErrorLevel = 2;    // 1 L, 2 M, 3 Q, 4 H
};

struct BarcodeMatrix {
    int rows = 0;
    int columns = 0;
    std::vector<bool> modules; // row after row, true where the printer burns
    QString humanReadable;     // the interpretation line of a linear symbol
    QString error;             // why nothing was encoded (empty when it was)

    bool isSet(int row, int column) const { return modules[std::size_t(row) * std::size_t(columns) + column]; }
    bool ok() const { return error.isEmpty() && rows > 0 && columns > 0; }
};

// Encodes data (the field's bytes) in the given symbology. Never throws: a
// symbol libzint refuses comes back with its reason in error.
BarcodeMatrix encodeBarcode(Symbology symbology, const QByteArray &data, const BarcodeOptions &options = {});

} // namespace labelpreview
