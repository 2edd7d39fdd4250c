/*
 * Checks how PacketBuffer cuts a stream of arriving bytes into packets. A test sets the start and
 * stop strings first, then feeds arrivals and collects the packets handed to the callback.
 * Unfinished data stays in the buffer between calls, so a packet or a delimiter may be split over
 * arrivals. The last slot checks that this data stays within the size limit.
 */
#include "devices/PacketBuffer.h"

#include <QTest>

class tst_PacketBuffer : public QObject
{
    Q_OBJECT

private slots:
    void pacotes_data();
    void pacotes();
    void limiteDoBuffer();
};

void tst_PacketBuffer::pacotes_data()
{
    QTest::addColumn<QByteArray>("inicio");
    QTest::addColumn<QByteArray>("fim");
    QTest::addColumn<bool>("inclui");
    QTest::addColumn<QList<QByteArray>>("chegadas");
    QTest::addColumn<QList<QByteArray>>("esperados");

    // Bytes before the first start are dropped, and the second frame is completed by the next
    // arrival.
    QTest::newRow("scale frames keep their start and end characters")
        << QByteArray("\x02") << QByteArray("\x03") << true
        << QList<QByteArray>{"noise\x02S001250\x03\x02S0012", "60\x03"}
        << QList<QByteArray>{"\x02S001250\x03", "\x02S001260\x03"};
    // The stop string itself is split here, \r in one arrival and \n in the next. The literal is
    // broken after \x02 because A, B and C are hex digits and would be read as part of the escape.
    QTest::newRow("reader packets are the text between the strings")
        << QByteArray("\x02") << QByteArray("\r\n") << false
        << QList<QByteArray>{"\x02"
                             "ABC123\r",
                             "\n\x02XYZ\r\n"}
        << QList<QByteArray>{"ABC123", "XYZ"};
    QTest::newRow("multi-character strings split over arrivals")
        << QByteArray("<<") << QByteArray(">>") << false << QList<QByteArray>{"x<", "<A1>", ">y<<B2>>"}
        << QList<QByteArray>{"A1", "B2"};
    QTest::newRow("a new start before the stop abandons the unfinished packet")
        << QByteArray("\x02") << QByteArray("\x03") << true << QList<QByteArray>{"\x02S00\x02S001250\x03"}
        << QList<QByteArray>{"\x02S001250\x03"};
    // Without a start string a packet begins right after the previous stop, so B and 2 from two
    // arrivals join as B2.
    QTest::newRow("only a stop string") << QByteArray() << QByteArray("\r") << false
                                        << QList<QByteArray>{"A1\rB", "2\r"} << QList<QByteArray>{"A1", "B2"};
    // The end of an arrival closes a packet only if something follows the start: the lone \x02
    // gives nothing and waits for C.
    QTest::newRow("only a start string: up to the next start or the end of the arrival")
        << QByteArray("\x02") << QByteArray() << true
        << QList<QByteArray>{"\x02"
                             "A\x02"
                             "B",
                             "\x02", "C"}
        << QList<QByteArray>{"\x02"
                             "A",
                             "\x02"
                             "B",
                             "\x02"
                             "C"};
    QTest::newRow("neither: every arrival is a packet")
        << QByteArray() << QByteArray() << false << QList<QByteArray>{"AB", "C"} << QList<QByteArray>{"AB", "C"};
    // Equal strings take turns as start and stop: the second bar closes A and the third opens B,
    // so nothing is reported between them.
    QTest::newRow("start equal to stop") << QByteArray("|") << QByteArray("|") << false << QList<QByteArray>{"|A||B|"}
                                         << QList<QByteArray>{"A", "B"};
    // A stop right after the start still delivers a packet, with no bytes in it.
    QTest::newRow("empty packet") << QByteArray("\x02") << QByteArray("\x03") << false << QList<QByteArray>{"\x02\x03"}
                                  << QList<QByteArray>{""};
}

void tst_PacketBuffer::pacotes()
{
    QFETCH(QByteArray, inicio);
    QFETCH(QByteArray, fim);
    QFETCH(bool, inclui);
    QFETCH(QList<QByteArray>, chegadas);
    QFETCH(QList<QByteArray>, esperados);

    PacketBuffer b;
    b.setStartString(inicio);
    b.setStopString(fim);
    b.setIncludeStrings(inclui);
    QList<QByteArray> recebidos;
    for (const QByteArray &c : chegadas)
        b.feed(c, [&](const QByteArray &p) { recebidos << p; });
    QCOMPARE(recebidos, esperados);

    // Byte by byte gives the same packets wherever the stop string is set.
    if (!fim.isEmpty()) {
        // Limited to cases with a stop string, because without one the end of an arrival can end a
        // packet: AB fed byte by byte would come out as A and B.
        PacketBuffer porByte;
        porByte.setStartString(inicio);
        porByte.setStopString(fim);
        porByte.setIncludeStrings(inclui);
        QList<QByteArray> recebidosPorByte;
        for (const QByteArray &c : chegadas)
            for (char ch : c)
                porByte.feed(QByteArrayView(&ch, 1), [&](const QByteArray &p) { recebidosPorByte << p; });
        QCOMPARE(recebidosPorByte, esperados);
    }
}

void tst_PacketBuffer::limiteDoBuffer()
{
    PacketBuffer b;
    b.setStartString("\x02");
    b.setStopString("\x03");
    b.setIncludeStrings(true);
    // With the start byte, six blocks of ten make 61 bytes; the seventh would make 71, so from
    // there on the buffer has to discard data.
    b.setMaxBufferSize(64);
    QList<QByteArray> recebidos;
    const auto receiver = [&](const QByteArray &p) { recebidos << p; };
    // Opens a frame that the loop never closes, so the bytes pile up without a packet being
    // delivered.
    b.feed("\x02", receiver);
    for (int i = 0; i < 1000; ++i) {
        b.feed("ABCDEFGHIJ", receiver);
        QVERIFY(b.bufferedBytes() <= 64);
    }
    QVERIFY(recebidos.isEmpty());
    // After the overflow a complete frame must still come through alone, with none of the
    // discarded letters in it.
    b.feed("\x02S001250\x03", receiver);
    QCOMPARE(recebidos, QList<QByteArray>{"\x02S001250\x03"});
}

QTEST_GUILESS_MAIN(tst_PacketBuffer)
#include "tst_PacketBuffer.moc"
