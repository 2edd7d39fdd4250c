/*
 * Checks how a TBalanca turns scale text into weights. One table feeds complete frames to
 * processarString and compares the processed flag, weight and stability after each; another feeds
 * raw arrivals to geraStringLeitura and compares the frames cut out and the text left over. Rows
 * run on a fresh parser, but the entries within a row share it, so their order matters: repeats,
 * previous weights and half-received frames carry over. SomenteNumeros and the state of a new
 * parser are checked on their own.
 */
#include "devices/Rotinas.h"
#include "devices/TBalanca.h"

#include <QTest>

// Settings of one parser; the defaults are the generic frame of the station
// used throughout: weight at 2, six characters, two decimals, stability by
// three repeated readings, no length cutting.
struct Config {
    // Positions count from 1: the start character is at 1, so the field begins at 2 and its six
    // characters end at 7.
    int posPeso = 2;
    int tamPeso = 6;
    // With two decimals the digits 001250 read as 12.50.
    int casas = 2;
    // The rows use 0 for stability by repeats, 1 for the status character, and 2 for a rule that
    // never reports stable.
    int utilizaEstab = 0;
    // Counts repeats after the first reading, so with 3 the fourth equal frame is the first stable
    // one. Zero turns the rule off.
    int verificacoes = 3;
    bool prt1 = false;
    int tamBuffer = 0;
    int formaEnvio = 0;
    int posIndicador = 0;
    int protocolo = 0;
    int posEstab = 0;
    QString caracterEstavel;
};
// QTest keeps table columns as meta types, so the row types are declared to Qt here, at global
// scope, before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(Config)

// What the parser says after each frame.
struct Leitura {
    // False when a frame is refused or still waits for confirmation; the weight then stays what it
    // was before.
    bool processada;
    double peso;
    bool estavel;
};
Q_DECLARE_METATYPE(QList<Leitura>)

namespace {

// Writes every Config field, so a row never depends on the parser's own defaults. A field added to
// Config needs a line here too, or rows that set it would test nothing. The casts need values that
// fit 16 bits.
void configura(TBalanca &b, const Config &c)
{
    b.setPosicaoInicioPeso(qint16(c.posPeso));
    b.setTamanhoPeso(qint16(c.tamPeso));
    b.setCasasDecimaisPeso(qint16(c.casas));
    b.setUtilizaEstabilizacaoBalanca(qint16(c.utilizaEstab));
    b.setQuantidadeVerificacoesPeso(qint16(c.verificacoes));
    b.setUtilizaProtocoloPrt1(c.prt1);
    b.setTamanhoBuffer(qint16(c.tamBuffer));
    b.setFormaEnvioPeso(qint16(c.formaEnvio));
    b.setPosicaoInicioIndicadorPesagem(qint16(c.posIndicador));
    b.setProtocoloCapturaPeso(qint16(c.protocolo));
    b.setPosicaoCaracterEstabilizacao(qint16(c.posEstab));
    b.setCaracterPesoEstavel(c.caracterEstavel);
}

// Kept apart from the text that follows because a hex escape takes every hex digit after it:
// "\x02001250" would be read as one character code.
const QString STX = QStringLiteral("\x02");
const QString ETX = QStringLiteral("\x03");

QString quadro(const QString &campo)
{
    return STX + campo + ETX;
}

} // namespace

class tst_TBalanca : public QObject
{
    Q_OBJECT

private slots:
    void estadoInicial();
    void leituras_data();
    void leituras();
    void somenteNumeros_data();
    void somenteNumeros();
    void geraStringLeitura_data();
    void geraStringLeitura();
};

// Fixes the starting point the tables build on: a first frame without a readable weight reports 0
// because nothing came before it.
void tst_TBalanca::estadoInicial()
{
    TBalanca b;
    QCOMPARE(b.Peso(), 0.0);
    QCOMPARE(b.PesoEstavel(), false);
    QCOMPARE(b.StringProcessada(), false);
    QCOMPARE(b.ProtocoloCapturaPeso(), qint16(0));
    QCOMPARE(b.TamanhoBuffer(), qint16(0));
    QVERIFY(b.StringSerial().isEmpty());
    QVERIFY(!b.UltimaLeituraBalanca().isValid());
}

void tst_TBalanca::leituras_data()
{
    QTest::addColumn<Config>("config");
    QTest::addColumn<QStringList>("quadros");
    QTest::addColumn<QList<Leitura>>("esperado");

    const Config g;
    const Leitura naoEstavel125{true, 12.5, false};

    QTest::newRow("digits only") << g << QStringList{quadro("001250")} << QList<Leitura>{naoEstavel125};
    Config g7 = g;
    // The dot takes a place in the field, so the same six digits need seven characters.
    g7.tamPeso = 7;
    QTest::newRow("dot in the field") << g7 << QStringList{quadro("0012.50")} << QList<Leitura>{naoEstavel125};
    QTest::newRow("comma and trailing blank") << g << QStringList{quadro("12,50 ")} << QList<Leitura>{naoEstavel125};
    // The three refused frames keep 12.5 and still count as its three repeats, so the fourth frame
    // is stable.
    QTest::newRow("sign makes the field invalid: previous weight, counted as a repeat")
        << g << QStringList{quadro("001250"), quadro("-01250"), quadro("-01250"), quadro("-01250")}
        << QList<Leitura>{naoEstavel125, naoEstavel125, naoEstavel125, {true, 12.5, true}};
    // The first frame gives 20.0 so that a kept weight can be told from a weight of 0.
    QTest::newRow("inner blank passes the digit check but does not convert")
        << g << QStringList{quadro("002000"), quadro(" 1 250")}
        << QList<Leitura>{{true, 20.0, false}, {true, 20.0, false}};
    QTest::newRow("letter in the field") << g << QStringList{quadro("0012A0")} << QList<Leitura>{{true, 0, false}};
    QTest::newRow("second comma") << g << QStringList{quadro("1,2,50")} << QList<Leitura>{{true, 0, false}};
    QTest::newRow("four identical frames: the fourth is stable")
        << g << QStringList{quadro("001250"), quadro("001250"), quadro("001250"), quadro("001250")}
        << QList<Leitura>{naoEstavel125, naoEstavel125, naoEstavel125, {true, 12.5, true}};
    // Without the restart the fourth frame would be the stable one. The fifth is only the first
    // repeat of 12.6.
    QTest::newRow("a different weight starts the count again")
        << g << QStringList{quadro("001250"), quadro("001250"), quadro("001250"), quadro("001260"), quadro("001260")}
        << QList<Leitura>{naoEstavel125, naoEstavel125, naoEstavel125, {true, 12.6, false}, {true, 12.6, false}};

    Config nenhuma = g;
    nenhuma.verificacoes = 0;
    QTest::newRow("no rule configured: never stable")
        << nenhuma << QStringList{quadro("001250"), quadro("001250"), quadro("001250")}
        << QList<Leitura>{naoEstavel125, naoEstavel125, naoEstavel125};
    Config prt1 = nenhuma;
    prt1.prt1 = true;
    QTest::newRow("Prt1: always stable") << prt1 << QStringList{quadro("001250"), quadro("001300")}
                                         << QList<Leitura>{{true, 12.5, true}, {true, 13.0, true}};

    Config status = g;
    status.utilizaEstab = 1;
    // Start character at 1, field from 2 to 7, status right after it at 8.
    status.posEstab = 8;
    status.caracterEstavel = QStringLiteral("S");
    QTest::newRow("status character says stable")
        << status << QStringList{STX + "001250S" + ETX} << QList<Leitura>{{true, 12.5, true}};
    QTest::newRow("status character differs: never stable")
        << status << QStringList(6, STX + "001250M" + ETX) << QList<Leitura>(6, naoEstavel125);
    Config statusLonge = status;
    statusLonge.posEstab = 40;
    statusLonge.caracterEstavel = QString();
    // The frame has 8 characters, so place 40 holds none. A missing character must not count as
    // equal to an empty setting.
    QTest::newRow("no status character at its place is never stable, even with an empty setting")
        << statusLonge << QStringList{quadro("001250")} << QList<Leitura>{naoEstavel125};
    Config outraRegra = g;
    outraRegra.utilizaEstab = 2;
    // Five equal frames with three verifications would be stable by repeats from the fourth on;
    // rule 2 does not fall back to that.
    QTest::newRow("stability rule 2: never stable")
        << outraRegra << QStringList(5, quadro("001250")) << QList<Leitura>(5, naoEstavel125);

    Config lf = status;
    lf.posEstab = 3; // LF, STX, then the status character
    lf.posPeso = 3;  // STX, status, then the field: line feeds are not counted here
    QTest::newRow("leading line feed counts for the status, not for the weight")
        << lf << QStringList{"\n" + STX + "S001250" + ETX} << QList<Leitura>{{true, 12.5, true}};
    QTest::newRow("carriage return inside the field is dropped")
        << g << QStringList{STX + "0012\r\n50" + ETX} << QList<Leitura>{naoEstavel125};

    Config buffer10 = status;
    buffer10.tamBuffer = 10;
    buffer10.posEstab = 12;
    // The S at 10 survives the cut, but only place 12 is asked for, so the frame is not stable.
    QTest::newRow("length 10: a 12-character frame is cut, its status at 12 is gone")
        << buffer10 << QStringList{STX + "001250xxS" + ETX + "S"} << QList<Leitura>{naoEstavel125};
    Config buffer10b = g;
    buffer10b.tamBuffer = 10;
    // The first frame has exactly 10 characters and is read. The second has 9, so its 99.9 is
    // ignored and 12.5 stays, with the processed flag back to false.
    QTest::newRow("length 10: a 9-character frame restores the previous reading")
        << buffer10b << QStringList{STX + "001250xyz", STX + "009990x" + ETX}
        << QList<Leitura>{naoEstavel125, {false, 12.5, false}};

    // Only four of the six field characters arrived. Reading them anyway would give 0.12 instead
    // of keeping 12.5.
    QTest::newRow("a frame cut inside the field gives no weight of its own")
        << g << QStringList{quadro("001250"), STX + "0012"} << QList<Leitura>{naoEstavel125, {true, 12.5, false}};
    QTest::newRow("an empty frame") << g << QStringList{QString()} << QList<Leitura>{{true, 0, false}};

    Config seq = g;
    seq.formaEnvio = 1;
    // The weighing number starts at 2, where posPeso still points too; in this mode the weight is
    // taken after the blank instead.
    seq.posIndicador = 2;
    // The 99.99 sent along with number 0008 is passed over, and 20.0 counts from the next frame.
    // Under an unchanged number, 13.0 is stable at once, without repeats.
    QTest::newRow("sequence: a new number gives 0 once, then the weight after the blank")
        << seq
        << QStringList{STX + "0007 001250" + ETX, STX + "0007 001250" + ETX, STX + "0007 001300" + ETX,
                       STX + "0008 009999" + ETX, STX + "0008 002000" + ETX}
        << QList<Leitura>{{true, 0, true}, {true, 12.5, true}, {true, 13.0, true}, {true, 0, true}, {true, 20.0, true}};
    Config seqSemRegra = seq;
    seqSemRegra.verificacoes = 0;
    QTest::newRow("sequence without any stability rule: never stable after the new number")
        << seqSemRegra << QStringList{STX + "0007 001250" + ETX, STX + "0007 001250" + ETX}
        << QList<Leitura>{{true, 0, true}, {true, 12.5, false}};
    // 00X7 neither resets the weight to 0 nor replaces 0007, so 13.0 is taken as part of the
    // running weighing.
    QTest::newRow("sequence: an unreadable number is no new weighing")
        << seq << QStringList{STX + "0007 001250" + ETX, STX + "00X7 001300" + ETX}
        << QList<Leitura>{{true, 0, true}, {true, 13.0, true}};

    Config colchetes = g;
    colchetes.protocolo = 2;
    colchetes.utilizaEstab = 1;
    // Until the third frame the weight stays 0 and the frame unprocessed, though stability is
    // already reported. The text carries its own decimals: 12.345 comes through although casas is
    // 2.
    QTest::newRow("bracket: confirmed on the third identical frame")
        << colchetes << QStringList(3, "[12.345]")
        << QList<Leitura>{{false, 0, true}, {false, 0, true}, {true, 12.345, true}};
    QTest::newRow("bracket: U marks a moving weight")
        << colchetes << QStringList(3, "[U12.345]")
        << QList<Leitura>{{false, 0, false}, {false, 0, false}, {true, 12.345, false}};
    QTest::newRow("bracket: negative weight") << colchetes << QStringList(3, "[-1.5]")
                                              << QList<Leitura>{{false, 0, true}, {false, 0, true}, {true, -1.5, true}};
    QTest::newRow("bracket: two dots rejected")
        << colchetes << QStringList{"[12.3.4]"} << QList<Leitura>{{false, 0, false}};
    QTest::newRow("bracket: two opening brackets rejected")
        << colchetes << QStringList{"[[12]"} << QList<Leitura>{{false, 0, false}};
    QTest::newRow("bracket: U not first rejected")
        << colchetes << QStringList{"[1U2]"} << QList<Leitura>{{false, 0, false}};
    QTest::newRow("bracket: a changing weight is never confirmed")
        << colchetes << QStringList{"[1.0]", "[1.1]", "[1.2]", "[1.3]"} << QList<Leitura>(4, {false, 0, true});
    Config colchetesRepeticao = colchetes;
    colchetesRepeticao.utilizaEstab = 0;
    // Confirmation still takes three frames with verificacoes at 0, so that count does not come
    // from this setting.
    colchetesRepeticao.verificacoes = 0;
    QTest::newRow("bracket without any stability rule: confirmed but not stable")
        << colchetesRepeticao << QStringList(3, "[12.345]")
        << QList<Leitura>{{false, 0, false}, {false, 0, false}, {true, 12.345, false}};
}

void tst_TBalanca::leituras()
{
    QFETCH(Config, config);
    QFETCH(QStringList, quadros);
    QFETCH(QList<Leitura>, esperado);
    // Checked first because the loop indexes both lists with the same i.
    QCOMPARE(quadros.size(), esperado.size());

    // One parser for the whole row, so each frame meets the state left by the earlier ones.
    TBalanca b;
    configura(b, config);
    for (int i = 0; i < quadros.size(); ++i) {
        b.processarString(quadros[i]);
        const QByteArray onde = "frame " + QByteArray::number(i + 1);
        QVERIFY2(b.StringProcessada() == esperado[i].processada, onde);
        // qFuzzyCompare has a relative tolerance and is of no use near 0, a weight many rows
        // expect; adding 1.0 to both sides avoids that.
        QVERIFY2(qFuzzyCompare(1.0 + b.Peso(), 1.0 + esperado[i].peso),
                 onde + ": weight " + QByteArray::number(b.Peso()));
        QVERIFY2(b.PesoEstavel() == esperado[i].estavel, onde);
    }
}

void tst_TBalanca::somenteNumeros_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("mixed") << QStringLiteral("a1-2.3 4,x") << QStringLiteral("1234");
    // The first two are Arabic-Indic digits, which QChar::isDigit would accept; only ASCII 0 to 9
    // may pass.
    QTest::newRow("other digits are not 0 to 9") << QStringLiteral("١٢3") << QStringLiteral("3");
}

void tst_TBalanca::somenteNumeros()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(SomenteNumeros(texto), esperado);
}

void tst_TBalanca::geraStringLeitura_data()
{
    // Zero or a negative length means frames of 25 characters.
    QTest::addColumn<int>("tamanhoBuffer");
    QTest::addColumn<int>("inicio");
    QTest::addColumn<QStringList>("entradas");
    QTest::addColumn<QStringList>("resultados");
    QTest::addColumn<QString>("restante");

    // Thirty characters: a frame of 25 leaves "Z1234" in the buffer. The start character is not
    // part of the frame returned.
    const QString trinta = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    QTest::newRow("start found: 25 characters after it, the rest kept")
        << 0 << 2 << QStringList{"xx" + STX + trinta} << QStringList{trinta.left(25)} << trinta.mid(25);
    // With 24 characters in all, the buffer is left untouched, even the "xx" before the start.
    QTest::newRow("shorter than the frame: nothing yet") << 0 << 2 << QStringList{"xx" + STX + trinta.left(21)}
                                                         << QStringList{QString()} << "xx" + STX + trinta.left(21);
    QTest::newRow("frame completes over two arrivals")
        << 0 << 2 << QStringList{"xx" + STX + trinta.left(22), trinta.mid(22)}
        << QStringList{QString(), trinta.left(25)} << trinta.mid(25);
    // Here 29 characters are waiting but only 20 follow the start, so the buffer is trimmed to
    // begin at the start character.
    QTest::newRow("too few after the start: what precedes it is dropped")
        << 0 << 2 << QStringList{"abcdefgh" + STX + trinta.left(20)} << QStringList{QString()} << STX + trinta.left(20);
    QTest::newRow("no start character: the buffer keeps its last 200")
        << 0 << 2 << QStringList{QString(250, QLatin1Char('z'))} << QStringList{QString()}
        << QString(200, QLatin1Char('z'));
    // The second start character stays in the buffer, so the next frame can still be found.
    QTest::newRow("frame length 5") << 5 << 2 << QStringList{STX + "12345" + STX + "678"}
                                    << QStringList{QStringLiteral("12345")} << STX + "678";
    QTest::newRow("negative length reads as 25")
        << -3 << 2 << QStringList{STX + trinta} << QStringList{trinta.left(25)} << trinta.mid(25);
    // 70000 does not fit a 16-bit QChar. Cut down to 16 bits it would become 4464 and could match
    // a real character.
    QTest::newRow("start code out of range never matches")
        << 0 << 70000 << QStringList{trinta} << QStringList{QString()} << trinta;
}

void tst_TBalanca::geraStringLeitura()
{
    QFETCH(int, tamanhoBuffer);
    QFETCH(int, inicio);
    QFETCH(QStringList, entradas);
    QFETCH(QStringList, resultados);
    QFETCH(QString, restante);

    // The buffer lives in this object: each arrival is added to what the earlier ones left, and
    // the remainder is compared once, after the last.
    TBalanca b;
    b.setTamanhoBuffer(qint16(tamanhoBuffer));
    b.setCaracterInicioString(inicio);
    for (int i = 0; i < entradas.size(); ++i)
        QCOMPARE(b.geraStringLeitura(entradas[i]), resultados[i]);
    QCOMPARE(b.StringSerial(), restante);
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_TBalanca)
#include "tst_TBalanca.moc"
