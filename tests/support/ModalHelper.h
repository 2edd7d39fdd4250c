#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers the next modal window of class W once it is shown: the callback runs
// inside the window's own event loop and is expected to close it (a failed
// check closes it).
template <class W> QTimer *quandoModal(std::function<void(W *)> f)
{
    auto *t = new QTimer;
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, t, [t, f] {
        auto *w = dynamic_cast<W *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        t->stop();
        t->deleteLater();
        // Shortcuts reach only the active window: a slow machine may show the
        // window before it becomes active.
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w, 5000))
            qWarning("quandoModal: the window did not become active; answering it all the same");
        f(w);
        // A failed check inside the window leaves it open: close it, or the
        // test would wait in its event loop until the time limit.
        if (QTest::currentTestFailed() && w->isVisible())
            w->close();
        // A window the callback meant to close but did not (a key that never
        // arrived) is closed after a while, so the test fails instead of hanging.
        QPointer<QWidget> guarda(w);
        QTimer::singleShot(20000, [guarda] {
            if (guarda && guarda->isVisible()) {
                qWarning("quandoModal: window still open 20 s after its answer; closing it");
                guarda->close();
            }
        });
    });
    t->start();
    return t;
}
