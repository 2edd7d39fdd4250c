/*
 * Checks MessageService both with a responder that answers in place of the box and with the real
 * QMessageBox clicked by a timer. The result has to come back unchanged through either path, also
 * when the caller is a worker thread. Captions depend on the language set with DefineIdioma.
 * Responder, language and recorded messages outlive a single test, so init puts them back before
 * each test and data row.
 */
#include "GravadorMensagens.h"
#include "session/Idioma.h"
#include "framework/MessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

class tst_MessageService : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Responders set below capture locals by reference. One left behind would answer instead
        // of the real box and write to variables that no longer exist.
        MessageService::clearResponder();
        GravadorMensagens::limpa();
        // Language 1 gives the Portuguese captions the data rows expect; captionFollowsLanguage
        // leaves another one set.
        DefineIdioma(1);
    }

    void responderAnswersAndIsRecorded_data()
    {
        // The enums travel as int, which QTest can store and print without registering a metatype.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("caption");
        QTest::newRow("error ok") << int(MessageService::Error) << int(MessageService::Ok)
                                  << int(MessageService::ResultOk) << "Erro";
        QTest::newRow("confirmation yes") << int(MessageService::Confirmation) << int(MessageService::YesNo)
                                          << int(MessageService::ResultYes) << "Confirmação";
        QTest::newRow("confirmation cancel") << int(MessageService::Confirmation) << int(MessageService::YesNoCancel)
                                             << int(MessageService::ResultCancel) << "Confirmação";
        QTest::newRow("information") << int(MessageService::Information) << int(MessageService::Ok)
                                     << int(MessageService::ResultOk) << "Informação";
    }
    void responderAnswersAndIsRecorded()
    {
        QFETCH(int, kind);
        QFETCH(int, buttons);
        QFETCH(int, answer);
        QFETCH(QString, caption);
        int calls = 0;
        MessageService::setResponder(
            [&](MessageService::Kind k, const QString &cap, const QString &text, MessageService::Buttons b) {
                ++calls;
                // A failing QCOMPARE expands to a bare return, which does not compile in a lambda
                // that must return a Result. The inner void lambda takes that return, so the
                // responder still gives its answer after a mismatch.
                [&] {
                    QCOMPARE(int(k), kind);
                    QCOMPARE(cap, caption);
                    QCOMPARE(text, QStringLiteral("Texto 'x'"));
                    QCOMPARE(int(b), buttons);
                }();
                return MessageService::Result(answer);
            });
        // No caption is passed, so the one the responder receives was derived from the kind and
        // the current language: Error in language 1 becomes "Erro".
        const auto r = MessageService::show(MessageService::Kind(kind), QStringLiteral("Texto 'x'"),
                                            MessageService::Buttons(buttons));
        QCOMPARE(int(r), answer);
        QCOMPARE(calls, 1);
        // The record holds the answer as well as the caption, so a call answered by a responder is
        // logged with its outcome.
        const auto recs = GravadorMensagens::registros();
        QCOMPARE(recs.size(), 1);
        QCOMPARE(int(recs[0].answer), answer);
        QCOMPARE(recs[0].caption, caption);
    }

    void captionFollowsLanguage()
    {
        // 3 selects English and 2 Spanish. The second change shows that the caption is worked out
        // at each call and not kept from the first.
        DefineIdioma(3);
        QCOMPARE(MessageService::defaultCaption(MessageService::Warning), QStringLiteral("Warning"));
        DefineIdioma(2);
        QCOMPARE(MessageService::defaultCaption(MessageService::Confirmation), QStringLiteral("Confirmación"));
    }

    void callFromWorkerRunsOnUiThread()
    {
        QThread *seen = nullptr;
        MessageService::setResponder([&](auto, auto &, auto &, auto) {
            seen = QThread::currentThread();
            return MessageService::ResultNo;
        });
        // Starts with a value other than the expected ResultNo, so the comparison passes only if
        // the responder's answer reached the worker.
        MessageService::Result r = MessageService::ResultCancel;
        QThread *worker = QThread::create([&] { r = MessageService::confirm(QStringLiteral("Pergunta?")); });
        worker->start();
        // The event loop must run while waiting, since the responder is called on this thread.
        // Both seen and r are read only after the worker has finished.
        QTRY_VERIFY(worker->isFinished());
        delete worker;
        QCOMPARE(seen, qApp->thread());
        QCOMPARE(r, MessageService::ResultNo);
    }

    void realBoxAnsweredByClick_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("expected");
        QTest::newRow("ok") << int(MessageService::Ok) << "btnOk" << int(MessageService::ResultOk);
        QTest::newRow("yes") << int(MessageService::YesNo) << "btnYes" << int(MessageService::ResultYes);
        // The last two rows use the same three-button box and click different buttons, so an
        // answer fixed by the button set alone would fail one of them.
        QTest::newRow("no") << int(MessageService::YesNoCancel) << "btnNo" << int(MessageService::ResultNo);
        QTest::newRow("cancel") << int(MessageService::YesNoCancel) << "btnCancel" << int(MessageService::ResultCancel);
    }
    void realBoxAnsweredByClick()
    {
        QFETCH(int, buttons);
        QFETCH(QString, button);
        QFETCH(int, expected);
        QString shownText;
        // Queued before show(), which blocks. The zero timer fires once an event loop runs, and
        // that is the loop of the box itself, so the box is already the active modal widget.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            shownText = box->text();
            // Looked up by object name and not by label, which keeps the lookup independent of the
            // language.
            auto *b = box->findChild<QPushButton *>(button);
            QVERIFY(b);
            QTest::mouseClick(b, Qt::LeftButton);
        });
        const auto r = MessageService::show(MessageService::Confirmation, QStringLiteral("Gravar?"),
                                            MessageService::Buttons(buttons));
        QCOMPARE(shownText, QStringLiteral("Gravar?"));
        QCOMPARE(int(r), expected);
    }
};

QTEST_MAIN(tst_MessageService)
#include "tst_MessageService.moc"
