/*
 * Checks IniFile by loading or setting lines, changing keys and comparing the lines or the saved
 * bytes. Sections and keys are matched without regard to case, and lines that a change does not
 * concern keep their text and order. Saving writes CRLF line ends whatever the file had before.
 */
#include "devices/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_IniFile : public QObject
{
    Q_OBJECT

private slots:
    void editaSemTocarNoResto();
    void leituraSemCaixa_data();
    void leituraSemCaixa();
    void novoArquivo();
    void removeChave_data();
    void removeChave();

private:
    // Gives an empty array when the file can't be opened, so a missing file fails a comparison
    // with expected bytes. QVERIFY can't be used here because it returns without a value.
    static QByteArray le(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void escreve(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // A failed QVERIFY returns from this helper only: the test is marked as failed, but the
        // calling slot goes on.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

void tst_IniFile::editaSemTocarNoResto()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PORT.INI"));
    // LF line ends and a UNC path with backslashes, as another program left it.
    escreve(path, "; station settings\n[Impressora]\nPorta=\\\\servidor\\zebra\nZ=1\n\n"
                  "[ComPortBalanca]\nPort=COM1\nBaudRate=9600\nExtra=keep me\n\n[Outra]\nB=2\n");
    IniFile ini;
    QVERIFY(ini.load(path));
    // Section and key are found despite their case. The line keeps its place but takes the
    // caller's spelling of the key, so BaudRate=9600 becomes baudrate=19200.
    ini.setValue(QStringLiteral("comportbalanca"), QStringLiteral("baudrate"), QStringLiteral("19200"));
    // A new key goes after the section's last key and before the blank line that separates it from
    // the next section.
    ini.setValue(QStringLiteral("ComPortBalanca"), QStringLiteral("StopBits"), QStringLiteral("1.5"));
    // A section not found is added at the end of the file, after a blank line.
    ini.setValue(QStringLiteral("ComPortLeitor"), QStringLiteral("Port"), QStringLiteral("COM4"));
    QVERIFY(ini.save(path));
    QCOMPARE(le(path), QByteArray("; station settings\r\n[Impressora]\r\nPorta=\\\\servidor\\zebra\r\nZ=1\r\n\r\n"
                                  "[ComPortBalanca]\r\nPort=COM1\r\nbaudrate=19200\r\nExtra=keep me\r\n"
                                  "StopBits=1.5\r\n\r\n[Outra]\r\nB=2\r\n\r\n[ComPortLeitor]\r\nPort=COM4\r\n"));
}

void tst_IniFile::leituraSemCaixa_data()
{
    QTest::addColumn<QString>("secao");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("as written") << "ComPortLeitor"
                                << "Parity"
                                << "Even";
    QTest::newRow("other case") << "COMPORTLEITOR"
                                << "parity"
                                << "Even";
    QTest::newRow("blanks and quotes around the value") << "ComPortLeitor"
                                                        << "Port"
                                                        << "/dev/ttyUSB0";
    QTest::newRow("missing key") << "ComPortLeitor"
                                 << "DataBits"
                                 << "<none>";
    QTest::newRow("same key in another section") << "Outra"
                                                 << "Parity"
                                                 << "Odd";
    QTest::newRow("comment is no key") << "ComPortLeitor"
                                       << ";BaudRate"
                                       << "<none>";
}

void tst_IniFile::leituraSemCaixa()
{
    QFETCH(QString, secao);
    QFETCH(QString, chave);
    QFETCH(QString, esperado);
    IniFile ini;
    // The Port line has blanks around the key, the equals sign and the value; these and the quotes
    // must go, leaving /dev/ttyUSB0.
    ini.setLines(
        {"[ComPortLeitor]", "Parity=Even", "  Port =  \"/dev/ttyUSB0\"  ", ";BaudRate=1200", "[Outra]", "Parity=Odd"});
    QCOMPARE(ini.value(secao, chave, QStringLiteral("<none>")), esperado);
}

void tst_IniFile::novoArquivo()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("novo.ini"));
    IniFile ini;
    // A file that does not exist yet loads as an empty one and counts as success.
    QVERIFY(ini.load(path));
    QVERIFY(ini.lines().isEmpty());
    ini.setValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"));
    // Removing a key that is not there must change nothing, as the saved bytes below confirm.
    ini.removeKey(QStringLiteral("A"), QStringLiteral("missing"));
    QVERIFY(ini.save(path));
    // The first section of an empty file gets no blank line before it.
    QCOMPARE(le(path), QByteArray("[A]\r\nk=v\r\n"));
    // Saving does not create missing folders; it reports the failure through its result.
    QVERIFY(!ini.save(dir.filePath(QStringLiteral("no/such/folder/x.ini"))));
}

void tst_IniFile::removeChave_data()
{
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<QStringList>("esperado");
    // The whole key name must match: BaudRate is the tail of CustomBaudRate and has to stay.
    QTest::newRow("the key's line") << QStringList{"[ComPortBalanca]", "BaudRate=9600", "CustomBaudRate=31250",
                                                   "Parity=None"}
                                    << QStringList{"[ComPortBalanca]", "BaudRate=9600", "Parity=None"};
    // The second line would be read once the first is gone.
    QTest::newRow("a key written twice") << QStringList{"[ComPortBalanca]", "CustomBaudRate=3125", "BaudRate=9600",
                                                        "customBaudRate = 31250"}
                                         << QStringList{"[ComPortBalanca]", "BaudRate=9600"};
    // The section that keeps its key comes first, so a removal that ignored sections would take
    // the wrong line.
    QTest::newRow("the same key in another section stays")
        << QStringList{"[Outra]", "CustomBaudRate=1", "[ComPortBalanca]", "CustomBaudRate=2"}
        << QStringList{"[Outra]", "CustomBaudRate=1", "[ComPortBalanca]"};
    QTest::newRow("a commented key stays")
        << QStringList{"[ComPortBalanca]", ";CustomBaudRate=2"} << QStringList{"[ComPortBalanca]", ";CustomBaudRate=2"};
}

void tst_IniFile::removeChave()
{
    QFETCH(QStringList, linhas);
    QFETCH(QStringList, esperado);
    IniFile ini;
    ini.setLines(linhas);
    ini.removeKey(QStringLiteral("ComPortBalanca"), QStringLiteral("CustomBaudRate"));
    QCOMPARE(ini.lines(), esperado);
    // Also holds where the key remains in [Outra] or behind a semicolon, since neither counts as a
    // key of this section.
    QVERIFY(!ini.contains(QStringLiteral("ComPortBalanca"), QStringLiteral("CustomBaudRate")));
}

QTEST_GUILESS_MAIN(tst_IniFile)
#include "tst_IniFile.moc"
