/*
 * Exercises the standard message window in two ways. Two tests let MostraMensagemPadrao open the
 * real window and inspect it from a callback that quandoModal holds ready; the call blocks until
 * that callback closes the window, so the callback is registered first. The third puts a responder
 * in the window's place and calls from a worker thread. Responder and recorded messages are static
 * state shared between tests, which is why init resets both.
 */
#include "GravadorMensagens.h"
#include "framework/MessageService.h"
#include "ModalHelper.h"
#include "framework/TF_MensagemPadrao.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {
// A valid 8-bit mono PCM WAV of a few samples.
void gravaWav(const QString &path)
{
    // 800 one-byte samples at 8000 per second make a tenth of a second. 0x80 is the midpoint of
    // unsigned 8-bit PCM, so the sound is silence.
    QByteArray d(800, char(0x80));
    QByteArray w;
    // WAV numbers are little-endian, so the low byte goes first: 836 (0x344) is written as 44 03
    // 00 00.
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            w.append(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](quint16 v) {
        w.append(char(v & 0xff));
        w.append(char(v >> 8));
    };
    w += "RIFF";
    // The RIFF size leaves out its own eight-byte header: 4 for WAVE, 24 for the fmt chunk and 8
    // for the data header give 36, plus 800 samples is 836.
    u32(36 + d.size());
    w += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    w += "data";
    u32(d.size());
    w += d;
    QFile f(path);
    // A failed QVERIFY returns from this helper only, though the test is still marked as failed.
    // The file is flushed and closed when f leaves scope, before the caller opens the window.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(w);
}
} // namespace

class tst_MensagemPadrao : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        GravadorMensagens::limpa();
        MessageService::clearPadraoResponder();
    }

    void showsTrimmedRedTextAndEnterCloses()
    {
        // The callback copies what it sees into these locals, and the comparisons wait until the
        // call has returned and the window is closed.
        QString texto;
        int tamanho = 0;
        bool topo = false, simVisivel = true, okVisivel = false;
        QColor cor;
        quandoModal<TF_MensagemPadrao>([&](TF_MensagemPadrao *w) {
            texto = w->lblMsg->text();
            tamanho = w->lblMsg->font().pointSize();
            cor = w->lblMsg->palette().color(QPalette::WindowText);
            topo = w->windowFlags() & Qt::WindowStaysOnTopHint;
            simVisivel = w->btnSim->isVisible() || w->btnNao->isVisible();
            okVisivel = w->btnOk->isVisible();
            QTest::keyClick(w->btnOk, Qt::Key_Return);
        });
        MostraMensagemPadrao(QStringLiteral("  \n Impressora sem papel\nVerifique a etiqueta \n "), 24, false);
        QCOMPARE(texto, QStringLiteral("Impressora sem papel\nVerifique a etiqueta"));
        QCOMPARE(tamanho, 24);
        QCOMPARE(cor, QColor(Qt::red));
        QVERIFY(topo);
        QVERIFY(!simVisivel);
        QVERIFY(okVisivel);
        QCOMPARE(GravadorMensagens::registrosPadrao().size(), 1);
    }

    void soundFileOrBeep_data()
    {
        QTest::addColumn<bool>("som");
        QTest::addColumn<bool>("arquivo");
        QTest::addColumn<int>("esperado");
        QTest::newRow("file present plays it") << true << true << int(TF_MensagemPadrao::Som::Arquivo);
        QTest::newRow("file absent beeps") << true << false << int(TF_MensagemPadrao::Som::Beep);
        // The file exists here and silence is still expected: the flag decides first, the file
        // only after it.
        QTest::newRow("not requested is silent") << false << true << int(TF_MensagemPadrao::Som::Nenhum);
    }
    void soundFileOrBeep()
    {
        QFETCH(bool, som);
        QFETCH(bool, arquivo);
        QFETCH(int, esperado);
        QTemporaryDir dir;
        if (arquivo)
            gravaWav(dir.filePath(QStringLiteral("Erro.wav")));
        // Each row has its own empty folder, so a file from one row is not found by the next. The
        // variable is set before the window opens and removed before the comparisons, because a
        // failing QCOMPARE returns at once and would leave it set.
        qputenv("PESAGEMDIF_SOUNDS_FOLDER", dir.path().toLocal8Bit());
        int tocado = -1;
        QUrl fonte;
        quandoModal<TF_MensagemPadrao>([&](TF_MensagemPadrao *w) {
            tocado = int(w->somTocado());
            fonte = w->PlayerErro->source();
            w->btnOk->click();
        });
        MostraMensagemPadrao(QStringLiteral("Erro"), 12, som);
        qunsetenv("PESAGEMDIF_SOUNDS_FOLDER");
        QCOMPARE(tocado, esperado);
        if (esperado == int(TF_MensagemPadrao::Som::Arquivo))
            QCOMPARE(fonte.toLocalFile(), QFileInfo(dir.filePath(QStringLiteral("Erro.wav"))).absoluteFilePath());
    }

    void fromWorkerThreadRunsOnUiThreadAndWaits()
    {
        QThread *visto = nullptr;
        std::atomic<bool> voltou{false};
        // Starts as true so that the test fails if the responder never runs.
        bool voltouDuranteAMensagem = true;
        MessageService::setPadraoResponder([&](const QString &, int, bool) {
            visto = QThread::currentThread();
            // While the message is up the worker stays in the call: give a worker
            // that did not wait the time to come back, then look.
            QThread::msleep(200);
            voltouDuranteAMensagem = voltou.load();
        });
        QThread *t = QThread::create([&] {
            MostraMensagemPadrao(QStringLiteral("Falha na impressora"), 20, true);
            voltou = true;
        });
        t->start();
        // QTRY_VERIFY keeps the event loop of this thread turning, which the worker needs to have
        // its message handled here. A plain wait() would block the thread that has to answer.
        QTRY_VERIFY(t->isFinished());
        delete t;
        QVERIFY(voltou);
        QVERIFY(!voltouDuranteAMensagem); // the worker waited for the operator
        QCOMPARE(visto, qApp->thread());
        const auto recs = GravadorMensagens::registrosPadrao();
        QCOMPARE(recs.size(), 1);
        QCOMPARE(recs[0].fontSize, 20);
        QVERIFY(recs[0].somErro);
    }
};

QTEST_MAIN(tst_MensagemPadrao)
#include "tst_MensagemPadrao.moc"
