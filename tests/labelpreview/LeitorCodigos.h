#pragma once
// Reads the bar codes of a picture back, as a scanner at the plant would: libzbar
// for the linear symbols and QR codes, libdmtx for Data Matrix. Each symbol as
// "TYPE:data" (CODE-128, CODE-39, I2/5, EAN-13, QR-Code, DATAMATRIX). libdmtx
// takes about a second over a picture full of bars, so it looks only when told
// that a Data Matrix was printed.

#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>

#include <dmtx.h>
#include <zbar.h>

#include <algorithm>

inline QStringList leCodigos(const QImage &imagem, bool procuraDataMatrix)
{
    using namespace zbar; // zbar.h declares its C interface there for C++
    QStringList lidos;
    // Only the printed part, with a quiet margin around it, is looked at.
    QImage cinza = imagem.convertToFormat(QImage::Format_Grayscale8);
    int x0 = cinza.width(), y0 = cinza.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < cinza.height(); ++y) {
        const uchar *linha = cinza.constScanLine(y);
        for (int x = 0; x < cinza.width(); ++x) {
            if (linha[x] < 128) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0)
        return lidos;
    const QRect tinta = QRect(QPoint(x0, y0), QPoint(x1, y1)).adjusted(-40, -40, 40, 40);
    QImage papel(tinta.size(), QImage::Format_Grayscale8);
    papel.fill(255);
    for (int y = std::max(0, tinta.top()); y <= std::min(cinza.height() - 1, tinta.bottom()); ++y)
        for (int x = std::max(0, tinta.left()); x <= std::min(cinza.width() - 1, tinta.right()); ++x)
            papel.scanLine(y - tinta.top())[x - tinta.left()] = cinza.constScanLine(y)[x];
    cinza = papel;
    // zbar wants the rows without padding.
    QByteArray y800;
    y800.reserve(qsizetype(cinza.width()) * cinza.height());
    for (int y = 0; y < cinza.height(); ++y)
        y800.append(reinterpret_cast<const char *>(cinza.constScanLine(y)), cinza.width());

    zbar_image_scanner_t *scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t *z = zbar_image_create();
    zbar_image_set_format(z, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(z, unsigned(cinza.width()), unsigned(cinza.height()));
    zbar_image_set_data(z, y800.constData(), unsigned(y800.size()), nullptr);
    if (zbar_scan_image(scanner, z) > 0) {
        for (const zbar_symbol_t *s = zbar_image_first_symbol(z); s; s = zbar_symbol_next(s))
            lidos << QStringLiteral("%1:%2").arg(
                QString::fromLatin1(zbar_get_symbol_name(zbar_symbol_get_type(s))),
                QString::fromUtf8(zbar_symbol_get_data(s), int(zbar_symbol_get_data_length(s))));
    }
    zbar_image_destroy(z);
    zbar_image_scanner_destroy(scanner);

    if (!procuraDataMatrix) {
        lidos.sort();
        return lidos;
    }
    DmtxImage *img =
        dmtxImageCreate(const_cast<uchar *>(cinza.constBits()), cinza.width(), cinza.height(), DmtxPack8bppK);
    dmtxImageSetProp(img, DmtxPropRowPadBytes, int(cinza.bytesPerLine()) - cinza.width());
    dmtxImageSetProp(img, DmtxPropImageFlip, DmtxFlipNone);
    DmtxDecode *dec = dmtxDecodeCreate(img, 2); // looked at every second dot: modules are wider
    DmtxTime limite = dmtxTimeAdd(dmtxTimeNow(), 5000);
    while (DmtxRegion *reg = dmtxRegionFindNext(dec, &limite)) {
        if (DmtxMessage *msg = dmtxDecodeMatrixRegion(dec, reg, DmtxUndefined)) {
            lidos << QStringLiteral("DATAMATRIX:%1")
                         .arg(QString::fromLatin1(reinterpret_cast<const char *>(msg->output), int(msg->outputIdx)));
            dmtxMessageDestroy(&msg);
        }
        dmtxRegionDestroy(&reg);
    }
    dmtxDecodeDestroy(&dec);
    dmtxImageDestroy(&img);
    lidos.sort();
    return lidos;
}

// The check digit of a GTIN (EAN-13, the 14 digits of a shipping code): the
// printer adds it to ^BE data and to ^B2 data asked with one.
inline QChar digitoGtin(const QString &digitos)
{
    int soma = 0;
    for (int i = 0; i < digitos.size(); ++i)
        soma += digitos[digitos.size() - 1 - i].digitValue() * (i % 2 == 0 ? 3 : 1);
    return QChar(u'0' + (10 - soma % 10) % 10);
}

// What a scanner must read from the bar code fields of a ZPL text, read from the
// text itself: "TYPE:data" per field, sorted.
inline QStringList codigosEnviados(const QByteArray &zpl)
{
    QStringList esperados;
    QString tipo;
    QStringList parametros;
    for (const QByteArray &segmento : zpl.split('^')) {
        const QString s = QString::fromUtf8(segmento).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        const QString nome = s.left(2).toUpper();
        if (QStringList{"BC", "B2", "B3", "BE", "BQ", "BX"}.contains(nome)) {
            tipo = nome;
            parametros = s.mid(2).split(QLatin1Char(','));
        } else if (nome == QLatin1String("FD") && !tipo.isEmpty()) {
            const QString d = s.mid(2);
            if (tipo == QLatin1String("BC")) {
                // Subset invocations (">;" start C, ">:" start B ...) choose how the data is packed.
                QString dados = d;
                dados.remove(QRegularExpression(QStringLiteral(">[0-9:;<=]")));
                esperados << QStringLiteral("CODE-128:") + dados.replace(QLatin1String(">>"), QLatin1String(">"));
            } else if (tipo == QLatin1String("B3"))
                esperados << QStringLiteral("CODE-39:") + d;
            else if (tipo == QLatin1String("B2"))
                esperados << QStringLiteral("I2/5:") + d +
                                 (parametros.value(4) == QLatin1String("Y") ? QString(digitoGtin(d)) : QString());
            else if (tipo == QLatin1String("BE"))
                esperados << QStringLiteral("EAN-13:") + d + digitoGtin(d);
            else if (tipo == QLatin1String("BQ")) {
                // "QA,data": error level and automatic input; manual input ("HM,") names the
                // kind of characters first, and for bytes their count in four digits.
                QString dados = d.mid(3);
                if (d.size() > 1 && d[1] == QLatin1Char('M'))
                    dados = dados.mid(dados.startsWith(QLatin1Char('B')) ? 5 : 1);
                esperados << QStringLiteral("QR-Code:") + dados;
            } else
                esperados << QStringLiteral("DATAMATRIX:") + d;
        } else if (nome == QLatin1String("FS")) {
            tipo.clear();
        }
    }
    esperados.sort();
    return esperados;
}
