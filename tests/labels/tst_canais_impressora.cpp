// The printer channels against a private cupsd whose raw queues deliver to local
// listeners, and against real files and devices.
#include "labels/CanaisImpressora.h"
#include "labels/CodePage.h"
#include "CupsFixture.h"

#include "base/PesagemError.h"
#include "framework/MessageService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Drives the printer channels end to end and compares the bytes that come out with the expected
// ones, at a plain file, a device, a pipe or a cupsd queue. Text goes through EnviaTextoImpressora
// or ImprimeSpoolRaw, label files through ImprimeArquivoPorta or ImprimeArquivoSpool. Port
// failures show in two ways: the text channel throws PesagemError, while the file channels return
// a failure value and may post a message, which the responder set in init collects in m_mensagens.
// The selected printer is kept outside this class, so init clears it together with the list before
// each run.
class TstCanaisImpressora : public QObject
{
    Q_OBJECT

    QList<MessageService::PadraoRecord> m_mensagens;

    // A file that cannot be opened reads as empty, so comparing with empty bytes does not prove
    // that the file exists; tests that care check that separately.
    static QByteArray leArquivo(const QString &p)
    {
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Replaces what the file held and writes the bytes as given, with no line-end translation, so
    // CR LF in a label stays exactly that. The file is closed on return, so callers may read it or
    // hand it to a channel at once.
    static void escreveArquivo(const QString &p, const QByteArray &b)
    {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(b);
    }

private slots:
    void init()
    {
        m_mensagens.clear();
        // Sending can leave a queue selected (see genericEmQualquerCaixaVaiParaFilaGeneric), and a
        // later test would inherit it without this reset.
        SelecionaImpressoraAtual(QString());
        // Messages are recorded here with their font size and error-sound flag, so a test can
        // check how one would be shown as well as its text.
        MessageService::setPadraoResponder([this](const QString &t, int fonte, bool som) {
            m_mensagens.append({t, fonte, som});
        });
    }
    // The responder holds a pointer to this object, so it is taken out after each run and set
    // again by init.
    void cleanup() { MessageService::clearPadraoResponder(); }

    void codePageDaEstacao()
    {
        // "€" and "‰" tell Windows-1252 from Latin-1: they become the bytes 80 and 89, which
        // Latin-1 gives to control characters.
        const QString texto = QStringLiteral("Ação € çÃ ‰");
        const QByteArray b = CodePage::paraCodePage(texto);
        QCOMPARE(b, QByteArray("A\xe7\xe3o \x80 \xe7\xc3 \x89"));
        QCOMPARE(CodePage::deCodePage(b), texto);
        // A character with no place in the code page becomes a single "?", so the round trip above
        // holds only for characters the page has.
        QCOMPARE(CodePage::paraCodePage(QStringLiteral("日")), QByteArray("?"));
    }

    void textoEmArquivoOuDispositivo_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QByteArray>("esperado");
        // This route sends UTF-8, not the station's code page: "Á" leaves as the two bytes C3 81,
        // and one CR LF is added at the end of the text.
        QTest::newRow("zpl com acentos em UTF-8")
            << QStringLiteral("^XA^FDCRACHÁ Ç^FS^XZ") << QByteArray("^XA^FDCRACH\xc3\x81 \xc3\x87^FS^XZ\r\n");
        // The inner LF passes as it is; only the added end is CR LF.
        QTest::newRow("linhas mantidas") << QStringLiteral("^XA\n^XZ") << QByteArray("^XA\n^XZ\r\n");
        QTest::newRow("somente espacos nada envia") << QStringLiteral("   \t ") << QByteArray();
    }
    void textoEmArquivoOuDispositivo()
    {
        QFETCH(QString, texto);
        QFETCH(QByteArray, esperado);
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("LPT1"));
        EnviaTextoImpressora(texto, QStringLiteral("FILE:") + arquivo);
        QVERIFY(m_mensagens.isEmpty());
        // An empty expected value means that no file may exist at all, not that an empty one is
        // made.
        QCOMPARE(QFile::exists(arquivo), !esperado.isEmpty());
        if (esperado.isEmpty())
            return;
        QCOMPARE(leArquivo(arquivo), esperado);
        // Made on purpose, it is the station user's only.
        QCOMPARE(QFile::permissions(arquivo) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QVERIFY(m_mensagens.isEmpty());
    }

    // The name TSPRN is matched with its case. In lower case it is an ordinary port name, which as
    // a relative path would land in the current folder; that folder is therefore an empty
    // temporary one, where a stray file would show.
    void tsprnMinusculoNaoViraArquivo()
    {
        QTemporaryDir dir;
        const QString anterior = QDir::currentPath();
        QDir::setCurrent(dir.path());
        QString erro;
        try {
            EnviaTextoImpressora(QStringLiteral("^XA^XZ"), QStringLiteral("tsprn"));
        } catch (const PesagemError &e) {
            erro = e.message();
        }
        // Restored before the checks, because a failed check leaves the function at once and the
        // process would stay in a folder that is about to be deleted.
        QDir::setCurrent(anterior);
        QCOMPARE(erro, QStringLiteral("Problemas ao abrir conexão com a porta tsprn da impressora !"));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // A port from the database that names nothing never makes a file, a folder
    // is no port, and a link under "FILE:" is never followed: the
    // printer-missing message instead, from both channels.
    void portaNuncaCriaNemSobrescreveArquivo_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::newRow("dispositivo ausente") << QStringLiteral("ausente");
        QTest::newRow("pasta") << QStringLiteral("pasta");
        QTest::newRow("FILE: sobre um link") << QStringLiteral("link");
    }
    void portaNuncaCriaNemSobrescreveArquivo()
    {
        QFETCH(QString, caso);
        QTemporaryDir dir;
        const QString caminho = dir.filePath(QStringLiteral("LPT1"));
        const QString alvo = dir.filePath(QStringLiteral("alvo.txt"));
        escreveArquivo(alvo, "ALVO");
        QString porta = caminho;
        if (caso == QLatin1String("pasta"))
            QVERIFY(QDir().mkpath(caminho));
        else if (caso == QLatin1String("link")) {
            QVERIFY(QFile::link(alvo, caminho));
            porta = QStringLiteral("FILE:") + caminho;
        }
        // QFileInfo follows links, so in the link case this reads the target, "ALVO". A folder or
        // a missing path gives empty bytes, and the existence check below tells those two apart.
        const auto conteudo = [&caminho] { return QFileInfo(caminho).isFile() ? leArquivo(caminho) : QByteArray(); };
        const QByteArray antes = conteudo();

        QString erro;
        try {
            EnviaTextoImpressora(QStringLiteral("^XA^FDNOVO^FS^XZ"), porta);
        } catch (const PesagemError &e) {
            erro = e.message();
        }
        QCOMPARE(erro, QStringLiteral("Problemas ao abrir conexão com a porta ") + porta +
                           QStringLiteral(" da impressora !"));

        // The label file has to exist for the port to be what fails: with a missing one
        // ImprimeArquivoPorta fails without a message (see arquivoAusenteFalhaSemMensagem).
        const QString etiqueta = dir.filePath(QStringLiteral("etiqueta_ISENTO"));
        escreveArquivo(etiqueta, "NOVO\r\n");
        QVERIFY(ImprimeArquivoPorta(etiqueta, porta));
        // Exactly one message, although both channels have failed by now: the text channel's
        // failure came only as the exception.
        QCOMPARE(m_mensagens.size(), 1);
        QCOMPARE(m_mensagens[0].text,
                 QStringLiteral("Problemas ao abrir a porta ") + porta + QStringLiteral(" da impressora !"));

        QCOMPARE(QFileInfo::exists(caminho), caso != QLatin1String("ausente"));
        QCOMPARE(conteudo(), antes);
        QCOMPARE(leArquivo(alvo), QByteArray("ALVO"));
    }

    // A port that names an existing plain file (without "FILE:") is written
    // like a device: the label takes the place of what the file held.
    void portaComArquivoComumRecebeAEtiqueta()
    {
        QTemporaryDir dir;
        const QString caminho = dir.filePath(QStringLiteral("LPT1"));
        // Longer than either label, so a tail of the old content would show if the port were
        // written without being cut first.
        escreveArquivo(caminho, "ANTIGO CONTEUDO MAIS LONGO QUE A ETIQUETA");
        EnviaTextoImpressora(QStringLiteral("^XA^FDNOVO^FS^XZ"), caminho);
        QCOMPARE(leArquivo(caminho), QByteArray("^XA^FDNOVO^FS^XZ\r\n"));
        const QString etiqueta = dir.filePath(QStringLiteral("etiqueta_ISENTO"));
        escreveArquivo(etiqueta, "L1\r\nL2\r\n");
        QVERIFY(!ImprimeArquivoPorta(etiqueta, caminho));
        // The file channel joins the lines of the label and ends the result with one CR LF: "L1",
        // "L2" become "L1L2".
        QCOMPARE(leArquivo(caminho), QByteArray("L1L2\r\n"));
        QVERIFY(m_mensagens.isEmpty());
    }

    // A port that does not take the label (a pipe nobody opens, or one whose
    // reader stopped reading with a label larger than the pipe holds) is given
    // up at the port's deadline, with the channel's message.
    void portaQueNaoAtendeDesisteNoPrazo_data()
    {
        QTest::addColumn<bool>("comLeitor");
        QTest::newRow("pipe sem leitor: a abertura espera") << false;
        QTest::newRow("pipe que nao le: a escrita espera") << true;
    }
    void portaQueNaoAtendeDesisteNoPrazo()
    {
        QFETCH(bool, comLeitor);
        // Shortens the port's deadline to 800 ms for this test; the guard removes the variable on
        // every way out, so that later tests do not run with it.
        qputenv("PESAGEMDIF_LABELS_PORT_TIMEOUT_MS", "800");
        auto restaura = qScopeGuard([] { qunsetenv("PESAGEMDIF_LABELS_PORT_TIMEOUT_MS"); });
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("zebra.fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // With O_NONBLOCK the read end opens at once; a blocking open would wait here for a writer
        // that comes only later. This descriptor is never read, so the pipe can only fill up.
        const int leitor = comLeitor ? ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK) : -1;
        auto fecha = qScopeGuard([leitor] {
            if (leitor >= 0)
                ::close(leitor);
        });
        QElapsedTimer t;
        t.start();
        QString erro;
        try {
            // 300000 bytes are far more than the 65536 a Linux pipe holds by default, so with a
            // reader present the write must stall partway. A short label would fit in the pipe and
            // succeed.
            EnviaTextoImpressora(QString(300000, QLatin1Char('Z')), fifo);
        } catch (const PesagemError &e) {
            erro = e.message();
        }
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        // The lower bound shows that the channel waited for its deadline instead of failing at
        // once; 700 leaves some slack below the 800 ms set above.
        QVERIFY(t.elapsed() >= 700);
        QCOMPARE(erro,
                 QStringLiteral("Problemas ao abrir conexão com a porta ") + fifo + QStringLiteral(" da impressora !"));
    }

    void portaQueNaoAbreDaErroDoCanal_data()
    {
        QTest::addColumn<QString>("porta");
        QTest::newRow("pasta inexistente") << QStringLiteral("/nao/existe/LPT9");
        // /dev/full opens normally and refuses every write for lack of space. The text channel
        // reports this with the same "abrir conexão" message as a failed opening, unlike the file
        // channel in arquivoParaPorta.
        QTest::newRow("dispositivo cheio") << QStringLiteral("/dev/full");
    }
    void portaQueNaoAbreDaErroDoCanal()
    {
        QFETCH(QString, porta);
        try {
            EnviaTextoImpressora(QStringLiteral("^XA^XZ"), porta);
            QFAIL("sem erro");
        } catch (const PesagemError &e) {
            QCOMPARE(e.message(), QStringLiteral("Problemas ao abrir conexão com a porta ") + porta +
                                      QStringLiteral(" da impressora !"));
        }
    }

    void genericEmQualquerCaixaVaiParaFilaGeneric()
    {
        CupsFixture cups;
        QVERIFY2(cups.ok(), qPrintable(cups.erro()));
        CapturaPorta *outra = cups.adicionaFila(QStringLiteral("Zebra_Expedicao"), true);
        CapturaPorta *generica = cups.adicionaFila(QStringLiteral("Zebra_Generic_Abate"));
        QVERIFY(outra && generica);
        // The queue is found by part of its name and without regard to case: "generic" matches
        // "Zebra_Generic_Abate", although "Zebra_Expedicao" was added first.
        EnviaTextoImpressora(QStringLiteral("^XA^FDÇ^FS^XZ"), QStringLiteral("generic"));
        QVERIFY(generica->aguardaConexoes(1));
        // Raw: the text as UTF-8, no line end added.
        QCOMPARE(generica->tudo(), QByteArray("^XA^FD\xc3\x87^FS^XZ"));
        QVERIFY(!outra->aguardaConexoes(1, 1500)); // nothing arrives there, not even late
        // Sending by the generic name also leaves the queue it found as the current printer.
        QCOMPARE(ImpressoraAtual(), QStringLiteral("Zebra_Generic_Abate"));
        QVERIFY(m_mensagens.isEmpty());
    }

    void semFilaGenericUsaImpressoraAtual()
    {
        CupsFixture cups;
        QVERIFY2(cups.ok(), qPrintable(cups.erro()));
        CapturaPorta *padrao = cups.adicionaFila(QStringLiteral("Zebra_Expedicao"), true);
        QVERIFY(padrao);
        // No queue name contains "Generic" here, so the text falls back to the one queue there is
        // instead of being dropped.
        ImprimeSpoolRaw(QStringLiteral("Generic"), QStringLiteral("^XA^XZ"));
        QVERIFY(padrao->aguardaConexoes(1));
        QCOMPARE(padrao->tudo(), QByteArray("^XA^XZ"));
    }

    void filaRemovidaNaoReporta()
    {
        CupsFixture cups;
        QVERIFY2(cups.ok(), qPrintable(cups.erro()));
        // Another queue stays: the text for the removed one must not end up there.
        CapturaPorta *outra = cups.adicionaFila(QStringLiteral("Zebra_Expedicao"));
        CapturaPorta *generica = cups.adicionaFila(QStringLiteral("GENERIC_1"), true);
        QVERIFY(outra && generica);
        // The queue goes away before the send. The text is then lost quietly: an exception would
        // fail the test, and neither a message nor a delivery to the other queue is accepted.
        QVERIFY(cups.removeFila(QStringLiteral("GENERIC_1")));
        EnviaTextoImpressora(QStringLiteral("^XA^XZ"), QStringLiteral("GENERIC"));
        QVERIFY(m_mensagens.isEmpty());
        QVERIFY(!outra->aguardaConexoes(1, 1500));
    }

    void tsprnDesenhaLinhasNaImpressoraAtual()
    {
        CupsFixture cups;
        QVERIFY2(cups.ok(), qPrintable(cups.erro()));
        CapturaPorta *fila = cups.adicionaFila(QStringLiteral("Texto_Generic"), true);
        QVERIFY(fila);
        ImprimeSpoolRaw(QStringLiteral("Texto_Generic"), QString()); // selects it, sends nothing
        // In upper case TSPRN goes to the current printer, selected just above, and the lines are
        // drawn on a page: the queue receives a PDF and not the raw text.
        EnviaTextoImpressora(QStringLiteral("LINHA UM\r\nLINHA DOIS"), QStringLiteral("TSPRN"));
        QVERIFY(fila->aguardaConexoes(1, 20000));
        const QByteArray pdf = fila->conexoes().constLast();
        QVERIFY(pdf.startsWith("%PDF"));
        QTemporaryDir dir;
        escreveArquivo(dir.filePath(QStringLiteral("p.pdf")), pdf);
        QProcess p;
        // Needs the pdftotext program on the machine; the final "-" sends the text to standard
        // output. If it cannot be started, the wait below returns false and the test fails there.
        p.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), dir.filePath(QStringLiteral("p.pdf")), QStringLiteral("-")});
        QVERIFY(p.waitForFinished(10000));
        const QString texto = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(texto.contains(QLatin1String("LINHA UM")) && texto.contains(QLatin1String("LINHA DOIS")),
                 qPrintable(texto));
        // Position in the extracted text stands for position on the page, so this shows that the
        // first line was drawn above the second.
        QVERIFY(texto.indexOf(QLatin1String("LINHA UM")) < texto.indexOf(QLatin1String("LINHA DOIS")));
    }

    void arquivoParaPorta_data()
    {
        QTest::addColumn<QString>("porta");
        QTest::addColumn<bool>("falhou");
        QTest::addColumn<QByteArray>("naPorta");
        QTest::addColumn<QString>("mensagem");
        // The three lines "AB  C", "DAÇÃO" and "FIM" come out as one, with the double space kept.
        // "Ç" and "Ã" stay the single bytes C7 and C3, where the text channel would send UTF-8.
        QTest::newRow("tres linhas viram uma em cp1252")
            << QStringLiteral("LPT1") << false << QByteArray("AB  CDA\xc7\xc3OFIM\r\n") << QString();
        QTest::newRow("porta que nao abre")
            << QStringLiteral("/nao/existe/LPT1") << true << QByteArray()
            << QStringLiteral("Problemas ao abrir a porta /nao/existe/LPT1 da impressora !");
        // The device opens and only the write fails, which has its own message in this channel.
        QTest::newRow("escrita recusada") << QStringLiteral("/dev/full") << true << QByteArray()
                                          << QStringLiteral("Problemas ao enviar dados para a impressora !");
    }
    void arquivoParaPorta()
    {
        QFETCH(QString, porta);
        QFETCH(bool, falhou);
        QFETCH(QByteArray, naPorta);
        QFETCH(QString, mensagem);
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("etiqueta_ISENTO"));
        escreveArquivo(arquivo, "AB  C\r\nDA\xc7\xc3O\r\nFIM\r\n");
        // Only the "LPT1" row is turned into a file of the temporary folder, and it needs "FILE:"
        // because that file does not exist yet. The other rows pass their port unchanged.
        const QString destino = porta == QLatin1String("LPT1") ? QStringLiteral("FILE:") + dir.filePath(porta) : porta;
        // The return value is true on failure, the reverse of the usual sense.
        QCOMPARE(ImprimeArquivoPorta(arquivo, destino), falhou);
        // The failing rows leave nothing that could be read back, so their expected bytes are
        // empty and the comparison is skipped.
        if (!naPorta.isEmpty()) {
            QCOMPARE(leArquivo(dir.filePath(porta)), naPorta);
        }
        if (mensagem.isEmpty()) {
            QVERIFY(m_mensagens.isEmpty());
        } else {
            QCOMPARE(m_mensagens.size(), 1);
            QCOMPARE(m_mensagens[0].text, mensagem);
            QCOMPARE(m_mensagens[0].fontSize, 20);
            QVERIFY(m_mensagens[0].somErro);
        }
    }

    void arquivoAusenteFalhaSemMensagem()
    {
        QTemporaryDir dir;
        // With no label file the return value is the only sign of failure; a caller that wants the
        // user to know must say so itself.
        QVERIFY(ImprimeArquivoPorta(dir.filePath(QStringLiteral("nada")), dir.filePath(QStringLiteral("LPT1"))));
        QVERIFY(m_mensagens.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("LPT1"))));
    }

    void arquivoQueNaoAbre()
    {
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("etiqueta_X"));
        QVERIFY(QDir().mkpath(arquivo)); // a folder where the label file should be
        // Unlike a missing label file, a path that exists but cannot be opened as a file is
        // reported, with the path in the message.
        QVERIFY(ImprimeArquivoPorta(arquivo, dir.filePath(QStringLiteral("LPT1"))));
        QCOMPARE(m_mensagens.size(), 1);
        QCOMPARE(m_mensagens[0].text,
                 QStringLiteral("Problemas ao acessar o arquivo de impressão \"") + arquivo + QStringLiteral("\"!"));
    }

    void arquivoPelaFilaMantemLinhas()
    {
        CupsFixture cups;
        QVERIFY2(cups.ok(), qPrintable(cups.erro()));
        CapturaPorta *fila = cups.adicionaFila(QStringLiteral("Zebra_Spool"), true);
        QVERIFY(fila);
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("etiqueta_1"));
        escreveArquivo(arquivo, "AB\r\nCD\r\nEF\r\n");
        // This channel returns 0 on success, not a bool. The empty queue name leaves the choice to
        // the channel, which takes the only queue present.
        QCOMPARE(ImprimeArquivoSpool(arquivo, QString()), 0);
        QVERIFY(fila->aguardaConexoes(1));
        // The spool channel passes the file byte for byte, line ends included, while
        // ImprimeArquivoPorta would have joined the three lines.
        QCOMPARE(fila->tudo(), QByteArray("AB\r\nCD\r\nEF\r\n"));
        QVERIFY(m_mensagens.isEmpty());
    }

    void filaQueSumiuDaMensagem()
    {
        CupsFixture cups;
        QVERIFY2(cups.ok(), qPrintable(cups.erro()));
        QVERIFY(cups.adicionaFila(QStringLiteral("Zebra_Spool"), true));
        QVERIFY(cups.removeFila(QStringLiteral("Zebra_Spool")));
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("etiqueta_1"));
        escreveArquivo(arquivo, "AB\r\n");
        // The same situation as filaRemovidaNaoReporta, but the file channel does report it: a
        // nonzero result and one message, in font size 9 where the port messages use 20.
        QVERIFY(ImprimeArquivoSpool(arquivo, QStringLiteral("Zebra_Spool")) != 0);
        QCOMPARE(m_mensagens.size(), 1);
        QCOMPARE(m_mensagens[0].text,
                 QStringLiteral("Impressora Padrão não localizada !\nCaso não exista impressora Padrão Instale uma ou "
                                "use impressão diretamente para porta da Impressora selecionando por exemplo a porta "
                                "\"LPT1\"!"));
        QCOMPARE(m_mensagens[0].fontSize, 9);
        QVERIFY(m_mensagens[0].somErro);
    }
};

// Creates the application object and runs the private slots in the order they are declared, with
// init and cleanup around each data row. The moc file is included after it because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TstCanaisImpressora)
#include "tst_canais_impressora.moc"
