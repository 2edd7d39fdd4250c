#include "base/InstallSettings.h"

#include "VariavelAmbiente.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

class tst_InstallSettings : public QObject
{
    Q_OBJECT

private slots:
    void limites_data();
    void limites();
};

void tst_InstallSettings::limites_data()
{
    constexpr qint64 mega = 1024 * 1024;
    constexpr qint64 maximo = std::numeric_limits<qint64>::max();
    QTest::addColumn<QByteArray>("arquivo");
    QTest::addColumn<qint64>("logBytes");
    QTest::addColumn<qint64>("respostaBytes");
    QTest::newRow("unset") << QByteArray("[database]\ndriver=QSQLITE\n") << 20 * mega << mega;
    QTest::newRow("as set") << QByteArray("[log]\nsql_trace_max_mb=5\n[trace]\nmax_answer_kb=64\n") << 5 * mega
                            << qint64(64 * 1024);
    // A log limit of 0 or less never moves the log; an answer limit that is no
    // size is the usual one.
    QTest::newRow("zero and negative") << QByteArray("[log]\nsql_trace_max_mb=-1\n[trace]\nmax_answer_kb=-1\n") << -mega
                                       << mega;
    QTest::newRow("not a number") << QByteArray("[log]\nsql_trace_max_mb=abc\n[trace]\nmax_answer_kb=abc\n")
                                  << qint64(0) << mega;
    // Sizes too large to count in bytes: as good as no limit, never an overflow.
    QTest::newRow("too large to count in bytes")
        << QByteArray("[log]\nsql_trace_max_mb=9223372036854775807\n[trace]\nmax_answer_kb=9223372036854775807\n")
        << maximo / mega * mega << maximo / 1024 * 1024;
    // Qt would read the value as serialized data and allocate gigabytes: the
    // file is not read at all.
    QTest::newRow("a value in Qt's serialized form")
        << QByteArray(
               "[log]\nsql_trace_max_mb=5\n[trace]\nmax_answer_kb=64\nkey=@Variant(\\0\\0\\0\\t(\\0\\0\\0\\x7f)\n")
        << 20 * mega << mega;
    QTest::newRow("too small to count in bytes")
        << QByteArray("[log]\nsql_trace_max_mb=-9223372036854775807\n") << -(maximo / mega * mega) << mega;
}

void tst_InstallSettings::limites()
{
    QFETCH(QByteArray, arquivo);
    QFETCH(qint64, logBytes);
    QFETCH(qint64, respostaBytes);
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("pesagemdif.ini"));
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(arquivo);
    f.close();
    VariavelAmbiente config("PESAGEMDIF_CONFIG", caminho.toLocal8Bit());
    QCOMPARE(InstallSettings::logMaxBytes(QStringLiteral("sql_trace_max_mb")), logBytes);
    QCOMPARE(InstallSettings::traceMaxAnswerBytes(), respostaBytes);
}

QTEST_GUILESS_MAIN(tst_InstallSettings)
#include "tst_InstallSettings.moc"
