// pesagem-label-preview as IT runs it: a ZPL file in, one PNG a label out at
// the printer's dots, the unknown commands told, and a clear message and exit
// code for a missing file, a text without a label or bad arguments.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the label preview tool as a child process and judges it from outside, by exit code, output
// streams and the PNG files it leaves. A case writes its ZPL text with arquivo, hands the path to
// roda and checks the returned Saida. The temporary folder is shared, so a file written by one row
// is still there for the next.
class TstPesagemLabelPreview : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

    // A codigo of -1 stands for a run with no usable exit code (not started, timed out or
    // crashed); no row expects it, so such a run fails the comparison.
    struct Saida {
        int codigo = -1;
        QString out, err;
    };

    // A timeout or a failed start gives the default Saida; p is then destroyed, which kills a
    // process still running.
    Saida roda(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(PESAGEM_LABEL_PREVIEW), args);
        if (!p.waitForFinished(60000))
            return {};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // An empty result means the file could not be written whole, which callers check. f closes on
    // return, so the bytes are flushed before the tool reads them.
    QString arquivo(const QString &nome, const QByteArray &conteudo)
    {
        const QString caminho = m_tmp.filePath(nome);
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
            return {};
        return caminho;
    }

private slots:
    void duasEtiquetas_data()
    {
        QTest::addColumn<QString>("dpmm"); // empty: the default, 8
        QTest::addColumn<int>("largura");
        QTest::newRow("203 dpi por omissão") << QString() << 800;
        QTest::newRow("300 dpi") << QStringLiteral("12") << 800;
    }
    void duasEtiquetas()
    {
        QFETCH(QString, dpmm);
        QFETCH(int, largura);
        // The first box is 100 by 50 dots with a border of 50, so it is solid from x 10 to 109 and
        // y 10 to 59: the pixel at (50, 30) is black, the one at (150, 30) white.
        const QString zpl = arquivo(QStringLiteral("duas.zpl"), "^XA^PW800^LL400^FO10,10^GB100,50,50^FS^PR4^XZ\r\n"
                                                                "^XA^PW800^LL200^PQ2^FO0,0^GB10,10,10^FS^XZ\r\n");
        QVERIFY(!zpl.isEmpty());
        const QString png = m_tmp.filePath(QStringLiteral("saida.png"));
        QStringList args{zpl, png};
        if (!dpmm.isEmpty())
            args << QStringLiteral("--dpmm") << dpmm;
        const Saida s = roda(args);
        QCOMPARE(s.codigo, 0);
        const QImage primeira(png), segunda(m_tmp.filePath(QStringLiteral("saida-2.png")));
        QCOMPARE(primeira.size(), QSize(largura, 400));
        QCOMPARE(segunda.size(), QSize(largura, 200));
        QCOMPARE(qGray(primeira.pixel(50, 30)), 0);
        QCOMPARE(qGray(primeira.pixel(150, 30)), 255);
        // Dots per millimetre times 1000: 8 gives 8000 dots per metre, 12 gives 12000. The image
        // stays 800 pixels wide in both rows because ^PW counts dots.
        const int d = dpmm.isEmpty() ? 8 : dpmm.toInt();
        QCOMPARE(primeira.dotsPerMeterX(), d * 1000);
        QVERIFY2(s.out.contains(QStringLiteral("1 copy")) && s.out.contains(QStringLiteral("2 copies")),
                 qPrintable(s.out));
        QVERIFY2(s.out.contains(QStringLiteral("not drawn (unknown commands): ^PR4")), qPrintable(s.out));
    }

    void erros_data()
    {
        QTest::addColumn<QStringList>("args"); // %1: the temporary folder
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensagem"); // the start of standard error
        // Exit code 2 goes with a file that cannot be read, used or written, 1 with a wrong
        // command line.
        QTest::newRow("arquivo inexistente")
            << QStringList{QStringLiteral("%1/nao-existe.zpl"), QStringLiteral("%1/x.png")} << 2
            << QStringLiteral("pesagem-label-preview: cannot read %1/nao-existe.zpl: ");
        QTest::newRow("texto sem etiqueta")
            << QStringList{QStringLiteral("%1/texto.zpl"), QStringLiteral("%1/x.png")} << 2
            << QStringLiteral("pesagem-label-preview: no label in the text: no ^XA ... ^XZ");
        QTest::newRow("pasta de saída inexistente")
            << QStringList{QStringLiteral("%1/boa.zpl"), QStringLiteral("%1/nao/existe/x.png")} << 2
            << QStringLiteral("pesagem-label-preview: cannot write %1/nao/existe/x.png");
        QTest::newRow("sem a saída") << QStringList{QStringLiteral("%1/boa.zpl")} << 1
                                     << QStringLiteral("usage: pesagem-label-preview FILE.zpl OUT.png [--dpmm 8]");
        QTest::newRow("resolução inválida")
            << QStringList{QStringLiteral("%1/boa.zpl"), QStringLiteral("%1/x.png"), QStringLiteral("--dpmm"),
                           QStringLiteral("oito")}
            << 1 << QStringLiteral("usage: pesagem-label-preview FILE.zpl OUT.png [--dpmm 8]");
    }
    void erros()
    {
        QFETCH(QStringList, args);
        QFETCH(int, codigo);
        QFETCH(QString, mensagem);
        QVERIFY(!arquivo(QStringLiteral("texto.zpl"), "AB  X\r\n").isEmpty());
        QVERIFY(!arquivo(QStringLiteral("boa.zpl"), "^XA^FO10,10^GB5,5,5^FS^XZ").isEmpty());
        // Rows hold %1 where the folder's path goes; arguments without it, such as --dpmm, come
        // back unchanged.
        for (QString &a : args)
            a = a.arg(m_tmp.path());
        const Saida s = roda(args);
        QCOMPARE(s.codigo, codigo);
        QVERIFY2(s.err.contains(mensagem.arg(m_tmp.path())), qPrintable(s.err));
        // A refused run must leave no x.png; one left by an earlier row would fail here too.
        QVERIFY(!QFile::exists(m_tmp.filePath(QStringLiteral("x.png"))));
    }
};

QTEST_GUILESS_MAIN(TstPesagemLabelPreview)
#include "tst_pesagem_label_preview.moc"
