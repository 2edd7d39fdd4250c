// What a badge text names, before any lookup: a table of the texts a reader or
// the keyboard gives at the DIF.
#include "dif/CrachaDIF.h"

#include <QTest>

// A single data-driven test. Qt Test calls interpreta_data() to build the table, then runs
// interpreta() once for each row, and each run compares every field that one parse returns.
class tst_CrachaDIF : public QObject
{
    Q_OBJECT

private slots:
    void interpreta_data();
    void interpreta();
};

void tst_CrachaDIF::interpreta_data()
{
    // The << values of a row must follow this column order and these types, because QFETCH later
    // looks each one up by name and type.
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("rastreabilidade");
    QTest::addColumn<double>("idRegistro");
    QTest::addColumn<QString>("sequencia");
    QTest::addColumn<QString>("banda");
    QTest::addColumn<QString>("erro");

    // A null QString compares equal to an empty one in QCOMPARE, so this stands for "no half", "no
    // sequence" and "no error" alike.
    const QString nenhum;
    QTest::newRow("half A at 13") << "0007.015.007A" << false << 0.0 << "0007"
                                  << "A" << nenhum;
    QTest::newRow("half B at 13") << "0007.015.007B" << false << 0.0 << "0007"
                                  << "B" << nenhum;
    QTest::newRow("no letter: by the lookup") << "0007.015.007" << false << 0.0 << "0007"
                                              << "AB" << nenhum;
    QTest::newRow("sequence alone") << "0007" << false << 0.0 << "0007"
                                    << "AB" << nenhum;
    QTest::newRow("another letter at 13") << "0007.015.007C" << false << 0.0 << "0007"
                                          << "AB" << nenhum;
    QTest::newRow("lower-case half: by the lookup") << "0007.015.007a" << false << 0.0 << "0007"
                                                    << "AB" << nenhum;
    // The letter is the 13th character only once the two leading blanks are gone, so trimming has
    // to come before the position is counted.
    QTest::newRow("blanks around") << "  0007.015.007B \t" << false << 0.0 << "0007"
                                   << "B" << nenhum;
    QTest::newRow("short text") << "12" << false << 0.0 << "12"
                                << "AB" << nenhum;
    QTest::newRow("blank inside the sequence") << "07 0.015.007A" << false << 0.0 << "07 0"
                                               << "A" << nenhum;
    QTest::newRow("traceability label") << "R0000000001007" << true << 1007.0 << "R000"
                                        << "AB" << nenhum;
    // Only 13 digits after the R count: of 00000000010079 the first 13 are 0000000001007, hence
    // 1007 and not 10079.
    QTest::newRow("traceability label, more than 13 digits") << "R00000000010079" << true << 1007.0 << "R000"
                                                             << "AB" << nenhum;
    QTest::newRow("traceability label, short key") << "R12" << true << 12.0 << "R12"
                                                   << "AB" << nenhum;
    QTest::newRow("RA is a badge label") << "RA07.015.007A" << false << 0.0 << "RA07"
                                         << "A" << nenhum;
    QTest::newRow("R alone") << "R" << true << 0.0 << nenhum << nenhum << "'' não é um número válido.";
    QTest::newRow("traceability label with a letter")
        << "R00000000010X7" << true << 0.0 << nenhum << nenhum << "'00000000010X7' não é um número válido.";
    QTest::newRow("traceability label with a blank")
        << "R000000 001007" << true << 0.0 << nenhum << nenhum << "'000000 001007' não é um número válido.";
    QTest::newRow("traceability label with a sign")
        << "R-000000001007" << true << 0.0 << nenhum << nenhum << "'-000000001007' não é um número válido.";
    QTest::newRow("traceability label with a non-ASCII digit")
        << QStringLiteral("R00000000010٠7") << true << 0.0 << nenhum << nenhum
        << QStringLiteral("'00000000010٠7' não é um número válido.");
    // Empty and blank texts give no error message, yet they are not valid either; the last
    // comparison in interpreta() checks that.
    QTest::newRow("empty") << nenhum << false << 0.0 << nenhum << nenhum << nenhum;
    QTest::newRow("blanks") << "   " << false << 0.0 << nenhum << nenhum << nenhum;
}

void tst_CrachaDIF::interpreta()
{
    QFETCH(QString, texto);
    QFETCH(bool, rastreabilidade);
    QFETCH(double, idRegistro);
    QFETCH(QString, sequencia);
    QFETCH(QString, banda);
    QFETCH(QString, erro);

    const CrachaDIF c = CrachaDIF::interpreta(texto);
    QCOMPARE(c.texto, texto.trimmed());
    QCOMPARE(c.rastreabilidade, rastreabilidade);
    QCOMPARE(c.idRegistro, idRegistro);
    QCOMPARE(c.sequencia, sequencia);
    QCOMPARE(c.banda, banda);
    QCOMPARE(c.erro, erro);
    // Validity needs both a text and no error. For "   " the error is empty, so only the trimmed
    // text makes the expected value false.
    QCOMPARE(c.valido(), !texto.trimmed().isEmpty() && erro.isEmpty());
}

// No GUI is needed, so the test runs under QCoreApplication. The .moc include must stay below,
// since the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_CrachaDIF)
#include "tst_CrachaDIF.moc"
