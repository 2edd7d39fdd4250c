/*
 * Checks the conversions from database texts and numbers to peripheral settings: parity, flow
 * control, rounded integers and short texts. Each table-driven slot runs once per row of the _data
 * slot with its name, and the row's values are fetched by column name. Unknown text gives a
 * fallback value and a number out of range is clamped, so no case here expects an error.
 */
#include "devices/ConversoesPeriferico.h"

#include <QTest>

class tst_ConversoesPeriferico : public QObject
{
    Q_OBJECT

private slots:
    void paridade_data();
    void paridade();
    void controleFluxo_data();
    void controleFluxo();
    void inteiros_data();
    void inteiros();
    void textos();
};

void tst_ConversoesPeriferico::paridade_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("esperado");
    QTest::newRow("NENHUM") << "NENHUM" << int(ppNenhum);
    QTest::newRow("par") << "par" << int(ppPar);
    QTest::newRow("ímpar in small letters") << "ímpar" << int(ppImpar);
    QTest::newRow("ÍMPAR") << "ÍMPAR" << int(ppImpar);
    // The accent counts: without it the text is not recognised and takes the fallback, ppEspaco,
    // like empty, null and unknown texts.
    QTest::newRow("impar without accent") << "impar" << int(ppEspaco);
    QTest::newRow("Marca") << "Marca" << int(ppMarca);
    QTest::newRow("empty") << "" << int(ppEspaco);
    QTest::newRow("null") << QString() << int(ppEspaco);
    QTest::newRow("other") << "ESPACO" << int(ppEspaco);
}

void tst_ConversoesPeriferico::paridade()
{
    QFETCH(QString, texto);
    QFETCH(int, esperado);
    QCOMPARE(int(ParidadeDeTexto(texto)), esperado);
}

void tst_ConversoesPeriferico::controleFluxo_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("esperado");
    QTest::newRow("nenhum") << "nenhum" << int(cfNenhum);
    QTest::newRow("Hardware") << "Hardware" << int(cfHardware);
    QTest::newRow("software") << "software" << int(cfSoftware);
    QTest::newRow("null") << QString() << int(cfNenhum);
    // The fallback here is cfNenhum, whereas an unknown parity does not become ppNenhum.
    QTest::newRow("other") << "XON" << int(cfNenhum);
}

void tst_ConversoesPeriferico::controleFluxo()
{
    QFETCH(QString, texto);
    QFETCH(int, esperado);
    QCOMPARE(int(ControleFluxoDeTexto(texto)), esperado);
}

// Exact halves go to the even neighbour, so 1.5 and 2.5 both give 2; other fractions go to the
// nearest integer.
void tst_ConversoesPeriferico::inteiros_data()
{
    QTest::addColumn<double>("valor");
    QTest::addColumn<double>("inteiro");
    QTest::addColumn<int>("pequeno");
    QTest::newRow("0.5 to 0") << 0.5 << 0.0 << 0;
    QTest::newRow("1.5 to 2") << 1.5 << 2.0 << 2;
    QTest::newRow("2.5 to 2") << 2.5 << 2.0 << 2;
    QTest::newRow("-0.5 to 0") << -0.5 << 0.0 << 0;
    QTest::newRow("-1.5 to -2") << -1.5 << -2.0 << -2;
    QTest::newRow("2.4 to 2") << 2.4 << 2.0 << 2;
    QTest::newRow("2.6 to 3") << 2.6 << 3.0 << 3;
    // The small field stops at 32767; a plain 16-bit wrap would turn 40000 into -25536.
    QTest::newRow("too large for a small field") << 40000.0 << 40000.0 << 32767;
    QTest::newRow("not a number") << qQNaN() << 0.0 << 0;
}

void tst_ConversoesPeriferico::inteiros()
{
    QFETCH(double, valor);
    QFETCH(double, inteiro);
    QFETCH(int, pequeno);
    QCOMPARE(InteiroMaisProximoPar(valor), inteiro);
    QCOMPARE(int(PequenoDe(valor)), pequeno);
    // Does not depend on the row: a value beyond the int range stops at the largest int.
    QCOMPARE(InteiroDe(1e12), 2147483647);
}

void tst_ConversoesPeriferico::textos()
{
    QCOMPARE(PrimeiroCaracter(QStringLiteral("MX")), QStringLiteral("M"));
    // A null text must give an empty result, with no first character to read.
    QCOMPARE(PrimeiroCaracter(QString()), QString());
    QCOMPARE(MaiusculasLocal(QStringLiteral("com3")), QStringLiteral("COM3"));
}

QTEST_GUILESS_MAIN(tst_ConversoesPeriferico)
#include "tst_ConversoesPeriferico.moc"
