// The label preview on its own: where fields land at the printer's dots, boxes,
// reverse fields and field blocks, every bar code symbology in every turn read
// back by a scanner library, and broken or unknown input told, never a crash.
#include "LeitorCodigos.h"

#include "labelpreview/ZplRenderer.h"

#include <QTemporaryDir>
#include <QtTest>

using labelpreview::LabelPreview;
using labelpreview::ZplRenderer;

namespace {

// The threshold of 128 splits the grey scale in half, so a softened edge dot counts as black only
// when it is more than half dark. The point must lie inside the image, since QImage::pixel gives
// no useful value outside it.
bool preto(const QImage &img, int x, int y)
{
    return qGray(img.pixel(x, y)) < 128;
}

// The smallest rectangle holding every black dot (null when there is none).
QRect tinta(const QImage &img)
{
    // The bounds start inside out (left and top at the far edge, right and bottom at -1), so the
    // first black dot sets all four and an image without ink leaves x1 at -1.
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y) {
        // Reading the row as QRgb needs an image with 32 bits per pixel; with a narrower format
        // the cast would read wrong colours and run past the row.
        const QRgb *linha = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (qGray(linha[x]) < 128) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    // Both corners belong to the rectangle: ink in columns 100 to 299 gives a width of 200, not
    // 199.
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// Gives the picture only when rendering succeeded with exactly one label, otherwise a null image.
// Callers check isNull() before they measure, so a failed render is told as such and not as ink in
// the wrong place.
QImage unica(const LabelPreview &p)
{
    if (!p.ok() || p.labels.size() != 1)
        return {};
    return p.labels.first().image;
}

} // namespace

// Each test renders a short ZPL text and measures the picture in dots, so a ZPL coordinate can be
// compared directly with a pixel. Qt Test runs each private slot as a test, and a slot with the
// same name plus _data fills its table of rows first. The tests share no state and can run in any
// order.
class TstZplRenderer : public QObject
{
    Q_OBJECT

private slots:
    void posicoes_data()
    {
        // Column names and types must match the QFETCH lines of posicoes(), and the columns must
        // exist before the first row is added.
        QTest::addColumn<QByteArray>("zpl");
        QTest::addColumn<QRect>("esperado"); // the ink's rectangle, to a dot
        QTest::newRow("caixa em ^FO com ^LH 0,0")
            << QByteArray("^XA^PW400^LL300^LH0,0^FO100,50^GB200,80,5^FS^XZ") << QRect(100, 50, 200, 80);
        // The label home is added to the field's origin: 30 + 100 = 130 across and 40 + 50 = 90
        // down.
        QTest::newRow("caixa em ^FO com outra origem")
            << QByteArray("^XA^PW400^LL300^LH30,40^FO100,50^GB200,80,5^FS^XZ") << QRect(130, 90, 200, 80);
        // With ^FT the given point is the bottom left corner: the bottom is at 10 + 150 = 160, so
        // a box 40 high starts at 120.
        QTest::newRow("caixa em ^FT: o campo acaba na linha")
            << QByteArray("^XA^PW400^LL300^LH10,10^FT100,150^GB60,40,2^FS^XZ") << QRect(110, 120, 60, 40);
        // A height of 0 is raised to the line's thickness, which makes a bar 4 dots high.
        QTest::newRow("linha mais fina que a espessura")
            << QByteArray("^XA^PW400^LL300^FO20,30^GB300,0,4^FS^XZ") << QRect(20, 30, 300, 4);
        // The expected width of 0 means that posicoes() leaves the width unchecked. The text line
        // under the bars is switched off, so the ink is as high as the bars alone.
        QTest::newRow("código de barras em ^FO")
            << QByteArray("^XA^PW600^LL300^LH5,7^FO120,60^BY2^BCN,50,N,N,N^FD12345678^FS^XZ") << QRect(125, 67, 0, 50);
        // Code 39 of 6 characters and its start and stop: 3 wide and 6 narrow elements
        // each, a narrow gap between them; wide is ^BY's ratio times narrow.
        QTest::newRow("code 39 proporção 3")
            << QByteArray("^XA^PW600^LL300^FO50,50^BY2,3^B3N,N,50,N^FDABC123^FS^XZ") << QRect(50, 50, 8 * 32 - 2, 50);
        // At ratio 2 a wide element has 4 dots and a narrow one 2: 3 * 4 + 6 * 2 = 24, or 26 with
        // the gap. Eight characters less the last gap make 206 dots, against 254 at ratio 3.
        QTest::newRow("code 39 proporção 2")
            << QByteArray("^XA^PW600^LL300^FO50,50^BY2,2^B3N,N,50,N^FDABC123^FS^XZ") << QRect(50, 50, 8 * 26 - 2, 50);
        // The smallest QR code has 21 modules a side, and at 3 dots each that is 63 dots.
        QTest::newRow("QR code em ^FO") << QByteArray("^XA^PW600^LL300^FO40,30^BQN,2,3^FDMA,ABC^FS^XZ")
                                        << QRect(40, 30, 63, 63);
    }
    void posicoes()
    {
        QFETCH(QByteArray, zpl);
        QFETCH(QRect, esperado);
        const QImage img = unica(ZplRenderer(8).render(zpl));
        QVERIFY(!img.isNull());
        const QRect r = tinta(img);
        QVERIFY2(qAbs(r.left() - esperado.left()) <= 1, qPrintable(QStringLiteral("left %1").arg(r.left())));
        QVERIFY2(qAbs(r.top() - esperado.top()) <= 1, qPrintable(QStringLiteral("top %1").arg(r.top())));
        // A width of 0 in the row stands for "not checked"; the other three measures are compared
        // in every row.
        if (esperado.width() > 0) {
            QVERIFY2(qAbs(r.width() - esperado.width()) <= 1, qPrintable(QStringLiteral("width %1").arg(r.width())));
        }
        QVERIFY2(qAbs(r.height() - esperado.height()) <= 1, qPrintable(QStringLiteral("height %1").arg(r.height())));
    }

    // The box covers columns 100 to 299 and rows 50 to 129. Sampling the middle of each side shows
    // that the line's thickness grows inwards and leaves the outer size unchanged.
    void espessuraDaCaixa()
    {
        const QImage img = unica(ZplRenderer(8).render("^XA^PW400^LL300^FO100,50^GB200,80,5^FS^XZ"));
        QVERIFY(!img.isNull());
        // Five dots of line on each side, paper inside.
        for (int d = 0; d < 5; ++d) {
            QVERIFY(preto(img, 100 + d, 90));
            QVERIFY(preto(img, 299 - d, 90));
            QVERIFY(preto(img, 200, 50 + d));
            QVERIFY(preto(img, 200, 129 - d));
        }
        // The first dots past the line on the inside: 100 + 5 = 105 and 299 - 5 = 294 across, 50 +
        // 5 = 55 and 129 - 5 = 124 down.
        QVERIFY(!preto(img, 105, 90));
        QVERIFY(!preto(img, 294, 90));
        QVERIFY(!preto(img, 200, 55));
        QVERIFY(!preto(img, 200, 124));
        // One dot outside the left and right sides must still be paper.
        QVERIFY(!preto(img, 99, 90));
        QVERIFY(!preto(img, 300, 90));
    }

    // A thickness as large as the box's shorter side fills it. The black square covers 50 to 149
    // and the reverse one 75 to 124, so (100,100) lies in both while (60,60) and (130,130) lie in
    // the first only.
    void campoReverso()
    {
        // A reverse field turns over what is under it: paper inside the black box.
        const QImage img =
            unica(ZplRenderer(8).render("^XA^PW300^LL300^FO50,50^GB100,100,100^FS^FR^FO75,75^GB50,50,50^FS^XZ"));
        QVERIFY(!img.isNull());
        QVERIFY(preto(img, 60, 60));
        QVERIFY(!preto(img, 100, 100));
        QVERIFY(preto(img, 130, 130));
        // The outer rectangle stays that of the first box, because the second one changes only
        // dots within it.
        QCOMPARE(tinta(img), QRect(50, 50, 100, 100));
        // On bare paper it prints black.
        const QImage papel = unica(ZplRenderer(8).render("^XA^PW300^LL300^FR^FO40,60^GB30,20,20^FS^XZ"));
        QVERIFY(!papel.isNull());
        QCOMPARE(tinta(papel), QRect(40, 60, 30, 20));
    }

    void texto_data()
    {
        QTest::addColumn<QByteArray>("zpl");
        QTest::addColumn<QRect>("caixa"); // the ink stays inside
        // The smallest height and width catch text that is missing or drawn far too small, which
        // would still fit inside the box.
        QTest::addColumn<int>("alturaMinima");
        QTest::addColumn<int>("larguraMinima");
        QTest::newRow("fonte 0 normal") << QByteArray("^XA^PW600^LL300^FO100,100^A0N,40,40^FDHEH^FS^XZ")
                                        << QRect(100, 100, 120, 40) << 25 << 40;
        // The point's 140 is the baseline, so letters 40 dots high start at 100. The box has one
        // row more than in the ^FO row, to take in row 140 itself.
        QTest::newRow("fonte 0 em ^FT: a linha de base")
            << QByteArray("^XA^PW600^LL300^FT100,140^A0N,40,40^FDHEH^FS^XZ") << QRect(100, 100, 120, 41) << 25 << 40;
        // A quarter turn swaps the box's sides and the two minimums, while ^FO still gives the top
        // left corner of the turned field.
        QTest::newRow("girada 90 graus") << QByteArray("^XA^PW600^LL400^FO100,100^A0R,40,40^FDHEH^FS^XZ")
                                         << QRect(100, 100, 40, 120) << 40 << 25;
        QTest::newRow("girada 270 graus")
            << QByteArray("^XA^PW600^LL400^FO100,100^A0B,40,40^FDHEH^FS^XZ") << QRect(100, 100, 40, 120) << 40 << 25;
        QTest::newRow("de cabeça para baixo")
            << QByteArray("^XA^PW600^LL400^FO100,100^A0I,40,40^FDHEH^FS^XZ") << QRect(100, 100, 120, 40) << 25 << 40;
        // The second size of ^A0 is the character width: 80 instead of 40 doubles the box to 240
        // dots, and the height stays as it was.
        QTest::newRow("largura dobrada") << QByteArray("^XA^PW600^LL300^FO100,100^A0N,40,80^FDHEH^FS^XZ")
                                         << QRect(100, 100, 240, 40) << 25 << 90;
        // Three lines of 30 dots with 10 more between them make 3 * 30 + 2 * 10 = 110. Two lines
        // span at most 70, so the minimum height asks for the third.
        QTest::newRow("bloco de três linhas")
            << QByteArray("^XA^PW600^LL400^FO50,50^FB200,3,10,L^A0N,30,30^FDAAAA BBBB CCCC DDDD EEEE^FS^XZ")
            << QRect(50, 50, 200, 110) << 70 << 60;
        // The text holds \& once C++ has read the escape. The minimum height of 40 is more than
        // one 30-dot line, so the break must have worked; the width is left open.
        QTest::newRow("bloco com quebra \\&")
            << QByteArray("^XA^PW600^LL400^FO50,50^FB400,2,0,C^A0N,30,30^FDA\\&B^FS^XZ") << QRect(50, 50, 400, 60) << 40
            << 0;
        QTest::newRow("fonte pelo nome ^A@")
            << QByteArray("^XA^PW600^LL300^FO100,100^A@N,40,40,E:ARIAL.TTF^FDHEH^FS^XZ") << QRect(100, 100, 120, 40)
            << 25 << 40;
        // After ^FH, _48 is the byte 0x48, the letter H, so the field reads HEH and has the same
        // limits as the plain row.
        QTest::newRow("hexadecimal em ^FH") << QByteArray("^XA^PW600^LL300^FO100,100^FH^A0N,40,40^FD_48E_48^FS^XZ")
                                            << QRect(100, 100, 120, 40) << 25 << 40;
    }
    void texto()
    {
        QFETCH(QByteArray, zpl);
        QFETCH(QRect, caixa);
        QFETCH(int, alturaMinima);
        QFETCH(int, larguraMinima);
        const QImage img = unica(ZplRenderer(8).render(zpl));
        QVERIFY(!img.isNull());
        const QRect r = tinta(img);
        QVERIFY(!r.isNull());
        // The box is widened by one dot on each side to allow for rounding.
        QVERIFY2(caixa.adjusted(-1, -1, 1, 1).contains(r),
                 qPrintable(QStringLiteral("ink %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
        QVERIFY2(r.height() >= alturaMinima, qPrintable(QString::number(r.height())));
        QVERIFY2(r.width() >= larguraMinima, qPrintable(QString::number(r.width())));
    }

    // The block runs from column 50 to 449. A word 60 dots wide would start near 50 on the left,
    // at 50 + (400 - 60) / 2 = 220 centred, and at 450 - 60 = 390 on the right, which is where the
    // three limits come from.
    void blocoCentralizado()
    {
        // The same word left, centred and right in a 400-dot block.
        QList<int> esquerdas;
        for (const char *j : {"L", "C", "R"}) {
            const QImage img = unica(
                ZplRenderer(8).render(QByteArray("^XA^PW600^LL200^FO50,50^FB400,1,0,") + j + "^A0N,30,30^FDHEH^FS^XZ"));
            QVERIFY(!img.isNull());
            esquerdas << tinta(img).left();
        }
        QVERIFY(esquerdas[0] < 60);
        QVERIFY(esquerdas[1] > 200 && esquerdas[1] < 250);
        QVERIFY(esquerdas[2] > 380);
    }

    void simbologias_data()
    {
        QTest::addColumn<QByteArray>("campo");
        // %1 holds the place of the turn's letter. The EAN-13 row gives 12 digits and leaves the
        // 13th to be worked out, and the 2 of 5 row gives 13 digits, which the check digit brings
        // to the even count this symbology needs.
        const QList<QPair<const char *, const char *>> simbolos = {
            {"code 128", "^BY2^BC%1,80,Y,N,N^FDR0000000000042^FS"},
            {"code 128 com códigos de subconjunto", "^BY2^BC%1,80,Y,N,N^FD>;12345678^FS"},
            {"code 39", "^BY2,3^B3%1,N,80,Y,N^FDL15-00000042^FS"},
            {"code 39 proporção 2", "^BY3,2^B3%1,N,80,Y,N^FDABC123^FS"},
            {"2 de 5 intercalado com dígito", "^BY3,3^B2%1,80,Y,N,Y^FD1789000001001^FS"},
            {"ean-13", "^BY3^BE%1,80,Y,N^FD789000001001^FS"},
            {"qr code", "^BQ%1,2,5^FDQA,CX00000042;1001;15^FS"},
            {"qr code manual", "^BQ%1,2,5^FDHM,ABR4321-1001^FS"},
            {"data matrix", "^BX%1,8,200^FDBR4321-1001-00000042^FS"},
        };
        const QList<QPair<const char *, char>> giros = {{"normal", 'N'}, {"90", 'R'}, {"180", 'I'}, {"270", 'B'}};
        // Nine symbols in four turns make 36 rows; with turn R the first field becomes
        // ^FO150,150^BY2^BCR,80 and so on.
        for (const auto &[nome, campo] : simbolos)
            for (const auto &[giro, o] : giros)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromUtf8(nome), QLatin1String(giro))))
                    << ("^FO150,150" + QString::fromLatin1(campo).arg(QLatin1Char(o)).toLatin1());
        // ^FT puts the bars' bottom left corner on the point.
        QTest::newRow("code 128 em ^FT") << QByteArray("^FT150,300^BY2^BCN,80,Y,N,N^FD1001^FS");
    }
    void simbologias()
    {
        QFETCH(QByteArray, campo);
        // A label wide enough for the symbol in any turn.
        const QByteArray zpl = "^XA^PW800^LL800" + campo + "^XZ";
        const LabelPreview p = ZplRenderer(8).render(zpl);
        QVERIFY2(p.ok(), qPrintable(p.error));
        QVERIFY2(p.labels.first().notes.isEmpty(), qPrintable(p.labels.first().notes.join(QLatin1Char('\n'))));
        QCOMPARE(p.unknownCommands, QStringList());
        // The expected code is taken from the ZPL itself, so the rows need no column for it.
        // Requiring exactly one keeps two empty lists from passing as equal and makes first()
        // valid below.
        const QStringList enviados = codigosEnviados(zpl);
        QCOMPARE(enviados.size(), 1);
        QCOMPARE(leCodigos(p.labels.first().image, enviados.first().startsWith(QLatin1String("DATAMATRIX"))), enviados);
    }

    void resolucoes_data()
    {
        // The renderer takes dots per millimetre while the rows are named in dpi: 8 * 25.4 is
        // about 203, and 12 and 24 are the nominal 300 and 600.
        QTest::addColumn<int>("dpmm");
        QTest::newRow("203 dpi") << 8;
        QTest::newRow("300 dpi") << 12;
        QTest::newRow("600 dpi") << 24;
    }
    void resolucoes()
    {
        // Without ^PW and ^LL the picture is a 4 x 6 inch label at the printer's dots.
        QFETCH(int, dpmm);
        const LabelPreview p = ZplRenderer(dpmm).render("^XA^FO10,10^GB20,20,20^FS^XZ");
        QVERIFY(p.ok());
        // 4 inches are 101.6 mm and 6 inches 152.4 mm: at 8 dots that is 812.8 and 1219.2, rounded
        // to 813 x 1219.
        QCOMPARE(p.labels.first().image.width(), qRound(101.6 * dpmm));
        QCOMPARE(p.labels.first().image.height(), qRound(152.4 * dpmm));
        // The image carries its resolution in dots per metre, so programs that honour it show the
        // label at its real size.
        QCOMPARE(p.labels.first().image.dotsPerMeterX(), dpmm * 1000);
    }

    void entradaRuim_data()
    {
        QTest::addColumn<QByteArray>("zpl");
        // An error goes with no label at all; input that is merely damaged still gives its label,
        // and what went wrong is told in the notes or the unknown commands.
        QTest::addColumn<int>("etiquetas");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QStringList>("desconhecidos");
        QTest::addColumn<QString>("nota"); // a note of the first label that starts so
        QTest::newRow("vazio") << QByteArray() << 0 << QStringLiteral("the text is empty") << QStringList()
                               << QString();
        QTest::newRow("texto sem etiqueta")
            << QByteArray("AB  X\r\n") << 0 << QStringLiteral("no label in the text: no ^XA ... ^XZ") << QStringList()
            << QString();
        // Unknown commands are expected in the order of the text and with their parameters, while
        // the box between them is left out of the list.
        QTest::newRow("comandos desconhecidos listados")
            << QByteArray("^XA^PR4^FO10,10^GB5,5,5^FS^XYZ12^JUS^XZ") << 1 << QString()
            << QStringList{"^PR4", "^XYZ12", "^JUS"} << QString();
        // A command before ^XA is listed too, and a label with no fields still counts as one.
        QTest::newRow("desconhecido fora da etiqueta")
            << QByteArray("~JA^XA^XZ") << 1 << QString() << QStringList{"~JA"} << QString();
        QTest::newRow("sem ^XZ") << QByteArray("^XA^FO10,10^GB5,5,5^FS") << 1 << QString() << QStringList()
                                 << QStringLiteral("no ^XZ at the end");
        QTest::newRow("sem ^FS") << QByteArray("^XA^FO10,10^GB5,5,5^XZ") << 1 << QString() << QStringList()
                                 << QStringLiteral("the last field has no ^FS");
        // Sizes are held between 1 and 4096 dots: 999999 comes down to 4096 and -5 goes up to 1.
        QTest::newRow("^PW enorme") << QByteArray("^XA^PW999999^LL-5^XZ") << 1 << QString() << QStringList()
                                    << QStringLiteral("label of 999999 x -5 dots drawn as 4096 x 1");
        QTest::newRow("ean com letras") << QByteArray("^XA^FO10,10^BEN,50^FDABC^FS^XZ") << 1 << QString()
                                        << QStringList() << QStringLiteral("^BE at 10,10 not drawn:");
        // QR data must begin with the error correction level, the input mode and a comma, as in
        // "QA,".
        QTest::newRow("qr sem o início") << QByteArray("^XA^FO10,10^BQN,2,3^FDabc^FS^XZ") << 1 << QString()
                                         << QStringList() << QStringLiteral("^BQ data without");
        QTest::newRow("código vazio") << QByteArray("^XA^FO10,10^BCN,50^FD^FS^XZ") << 1 << QString() << QStringList()
                                      << QStringLiteral("^BC at 10,10 not drawn: no data");
        QTest::newRow("fonte de bitmap") << QByteArray("^XA^FO10,10^ADN,36,20^FDX^FS^XZ") << 1 << QString()
                                         << QStringList() << QStringLiteral("font D drawn as font 0");
        QTest::newRow("fonte enorme") << QByteArray("^XA^PW200^LL200^FO10,10^A0N,99999,99999^FDX^FS^XZ") << 1
                                      << QString() << QStringList()
                                      << QStringLiteral("font of 99999 x 99999 dots drawn as 4096 x 4096");
        // Comments and ~SD are known commands even outside a label, so nothing is listed as
        // unknown.
        QTest::newRow("comentário antes da etiqueta") << QByteArray("^FXlayout de teste^FS~SD20^XA^FXcampo^FS^XZ") << 1
                                                      << QString() << QStringList() << QString();
        QTest::newRow("só um circunflexo")
            << QByteArray("^") << 0 << QStringLiteral("no label in the text: no ^XA ... ^XZ") << QStringList()
            << QString();
        QTest::newRow("duas etiquetas") << QByteArray("^XA^PQ3^XZ^XA^XZ") << 2 << QString() << QStringList()
                                        << QString();
        // The bytes are the same in every run. 7919 % 256 is 239, so each byte is 17 less than the
        // one before, modulo 256, and every value turns up 16 times. A '^' is followed by 'M', so
        // no ^XA or ^XZ arises inside and the count stays at one label.
        QByteArray lixo;
        for (int i = 0; i < 4096; ++i)
            lixo.append(char((i * 7919) % 256));
        QTest::newRow("bytes ao acaso") << QByteArray("^XA" + lixo + "^XZ") << 1 << QString() << QStringList()
                                        << QString();
    }
    void entradaRuim()
    {
        QFETCH(QByteArray, zpl);
        QFETCH(int, etiquetas);
        QFETCH(QString, erro);
        QFETCH(QStringList, desconhecidos);
        QFETCH(QString, nota);
        const LabelPreview p = ZplRenderer(8).render(zpl);
        QCOMPARE(p.labels.size(), etiquetas);
        QCOMPARE(p.error, erro);
        QCOMPARE(p.ok(), erro.isEmpty());
        // For the generated bytes the list of unknown commands is not compared; their label count
        // and empty error still are.
        if (QByteArray(QTest::currentDataTag()) != "bytes ao acaso")
            QCOMPARE(p.unknownCommands, desconhecidos);
        // Rows with no label have an empty note, so first() is not called on an empty list.
        if (!nota.isEmpty()) {
            const QStringList notas = p.labels.first().notes;
            // One matching note is enough, and only its start is compared, so the reason that
            // follows may change freely.
            QVERIFY2(std::any_of(notas.cbegin(), notas.cend(), [&](const QString &n) { return n.startsWith(nota); }),
                     qPrintable(notas.join(QLatin1Char('\n'))));
        }
        // ^PQ3 belongs to its own label: the second one has no ^PQ and must be back at one copy.
        if (QByteArray(QTest::currentDataTag()) == "duas etiquetas") {
            QCOMPARE(p.labels[0].copies, 3);
            QCOMPARE(p.labels[1].copies, 1);
        }
    }

    void arquivoInexistente()
    {
        // A new temporary folder is empty, so the name in it cannot exist.
        QTemporaryDir dir;
        const QString nome = dir.filePath(QStringLiteral("nao-existe.zpl"));
        const LabelPreview p = ZplRenderer(8).renderFile(nome);
        QVERIFY(!p.ok());
        // Only the start is compared, because the reason after the colon may differ between
        // systems.
        QVERIFY2(p.error.startsWith(QStringLiteral("cannot read %1: ").arg(nome)), qPrintable(p.error));
    }

    void acentosEmUtf8()
    {
        // ^CI28 reads the field as UTF-8: "Ç" is one letter, as wide as in Latin-1.
        const QImage utf8 = unica(ZplRenderer(8).render("^XA^PW400^LL100^CI28^FO10,10^A0N,40,40^FD\xc3\x87^FS^XZ"));
        // 0xC7 is the single byte for the same letter, so this picture must equal the UTF-8 one
        // dot for dot.
        const QImage latin1 = unica(ZplRenderer(8).render("^XA^PW400^LL100^CI27^FO10,10^A0N,40,40^FD\xc7^FS^XZ"));
        // Under ^CI0 the two bytes are read as two characters, which must make the ink wider than
        // the one letter.
        const QImage mojibake = unica(ZplRenderer(8).render("^XA^PW400^LL100^CI0^FO10,10^A0N,40,40^FD\xc3\x87^FS^XZ"));
        QVERIFY(!utf8.isNull() && !latin1.isNull() && !mojibake.isNull());
        QCOMPARE(utf8, latin1);
        QVERIFY(tinta(mojibake).width() > tinta(utf8).width());
    }
};

// QTEST_MAIN creates the application object before the tests run. The .moc include after it is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstZplRenderer)
#include "tst_zpl_renderer.moc"
