/*
 * Shows error, warning, information and question boxes, or lets an installed responder answer in
 * their place. The short calls lead to show(), which settles the caption, hands the work to
 * ExecutaNaInterface, gets the answer, tells the observer and returns the result. The replaceable
 * callbacks share one mutex; those run here are copied under the lock and called after it is
 * released. Static initialisation also installs AvisoOperadorTelas, which takes the lower layers'
 * messages to the operator window.
 */
#include "MessageService.h"

#include "AvisoOperadorTelas.h"
#include "session/Idioma.h"

#include <QApplication>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>

namespace {

// Guards the four callbacks below, which one thread may replace while another shows a message.
// QMutex is not recursive, so a callback that sets a responder or shows a second message would
// deadlock if it were called with the lock held.
QMutex g_mutexResponders;
MessageService::Responder g_responder;
MessageService::PadraoResponder g_padraoResponder;
MessageService::Observer g_observer;
MessageService::PadraoObserver g_padraoObserver;

// The framework is what shows things to the operator: in every program that
// links the message service (every screen does), what the lower layers tell the
// operator (base/AvisoOperador.h) comes to its windows from start-up on.
[[maybe_unused]] const bool g_avisoOperadorInstalado = [] {
    AvisoOperador::instala(std::make_shared<AvisoOperadorTelas>());
    return true;
}();

QMessageBox::Icon iconOf(MessageService::Kind kind)
{
    switch (kind) {
    case MessageService::Error: return QMessageBox::Critical;
    case MessageService::Warning: return QMessageBox::Warning;
    case MessageService::Information: return QMessageBox::Information;
    case MessageService::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Adds its own buttons, so their captions follow the session language, and finds the answer by
// comparing the clicked button with these pointers. A button that was not offered stays null,
// which is why each comparison first checks that clicked is not null.
MessageService::Result showBox(MessageService::Kind kind, const QString &caption, const QString &text,
                               MessageService::Buttons buttons)
{
    // With no active window the parent is null and the box stands on its own.
    QMessageBox box(iconOf(kind), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageServiceBox"));
    QPushButton *ok = nullptr, *yes = nullptr, *no = nullptr, *cancel = nullptr;
    switch (buttons) {
    case MessageService::Ok:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        ok->setObjectName(QStringLiteral("btnOk"));
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        break;
    case MessageService::YesNoCancel:
        cancel = box.addButton(Traduz(QStringLiteral("Cancelar"), QStringLiteral("Cancelar"), QStringLiteral("Cancel")),
                               QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        // The three-button box takes the yes and no buttons from the next case; a non-null cancel
        // is then all that tells the two apart.
        [[fallthrough]];
    case MessageService::YesNo:
        yes = box.addButton(Traduz(QStringLiteral("&Sim"), QStringLiteral("&Sí"), QStringLiteral("&Yes")),
                            QMessageBox::YesRole);
        yes->setObjectName(QStringLiteral("btnYes"));
        no = box.addButton(Traduz(QStringLiteral("&Não"), QStringLiteral("&No"), QStringLiteral("&No")),
                           QMessageBox::NoRole);
        no->setObjectName(QStringLiteral("btnNo"));
        // Enter answers yes; Escape answers cancel where that button exists, otherwise no.
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel ? cancel : no);
        break;
    }
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (clicked && clicked == yes)
        return MessageService::ResultYes;
    if (clicked && clicked == no)
        return MessageService::ResultNo;
    if (clicked && clicked == ok)
        return MessageService::ResultOk;
    // Closed by the window manager: the safest answer the buttons allow.
    switch (buttons) {
    // A click on the cancel button also ends here, as no test above looks for it, and gives
    // ResultCancel.
    case MessageService::Ok: return MessageService::ResultOk;
    case MessageService::YesNo: return MessageService::ResultNo;
    case MessageService::YesNoCancel: return MessageService::ResultCancel;
    }
    return MessageService::ResultCancel;
}

} // namespace

void MessageService::runOnUiThread(const std::function<void()> &f)
{
    ExecutaNaInterface(f);
}

MessageService::Result MessageService::show(Kind kind, const QString &text, Buttons buttons, const QString &caption)
{
    const QString cap = caption.isEmpty() ? defaultCaption(kind) : caption;
    // Written by the lambda through a reference, like the other locals it uses, so
    // ExecutaNaInterface has to finish the call before it returns.
    Result result = ResultCancel;
    runOnUiThread([&] {
        Responder responder;
        {
            QMutexLocker lock(&g_mutexResponders);
            responder = g_responder;
        }
        // The responder's answer is taken as it is, without a check that it fits the buttons
        // offered.
        result = responder ? responder(kind, cap, text, buttons) : showBox(kind, cap, text, buttons);
        // Fetched only after the answer, so an observer set while the box was open still gets this
        // record.
        Observer observer;
        {
            QMutexLocker lock(&g_mutexResponders);
            observer = g_observer;
        }
        if (observer)
            observer(Record{kind, cap, text, buttons, result});
    });
    return result;
}

void MessageService::error(const QString &text, const QString &caption)
{
    show(Error, text, Ok, caption);
}

void MessageService::warning(const QString &text, const QString &caption)
{
    show(Warning, text, Ok, caption);
}

void MessageService::information(const QString &text, const QString &caption)
{
    show(Information, text, Ok, caption);
}

MessageService::Result MessageService::confirm(const QString &text, Buttons buttons, const QString &caption)
{
    // A question with a lone OK could not be answered no, so Ok becomes YesNo; YesNoCancel passes
    // through.
    return show(Confirmation, text, buttons == Ok ? YesNo : buttons, caption);
}

QString MessageService::defaultCaption(Kind kind)
{
    // Translated at each call, so a change of session language shows from the next message on.
    switch (kind) {
    case Error: return Traduz(QStringLiteral("Erro"), QStringLiteral("Error"), QStringLiteral("Error"));
    case Warning: return Traduz(QStringLiteral("Aviso"), QStringLiteral("Aviso"), QStringLiteral("Warning"));
    case Information:
        return Traduz(QStringLiteral("Informação"), QStringLiteral("Información"), QStringLiteral("Information"));
    case Confirmation:
        return Traduz(QStringLiteral("Confirmação"), QStringLiteral("Confirmación"), QStringLiteral("Confirm"));
    }
    return {};
}

void MessageService::setResponder(Responder r)
{
    QMutexLocker lock(&g_mutexResponders);
    // An empty function removes the responder and brings the real boxes back.
    g_responder = std::move(r);
}

bool MessageService::hasResponder()
{
    QMutexLocker lock(&g_mutexResponders);
    return bool(g_responder);
}

void MessageService::setObserver(Observer o)
{
    QMutexLocker lock(&g_mutexResponders);
    g_observer = std::move(o);
}

void MessageService::setPadraoResponder(PadraoResponder r)
{
    QMutexLocker lock(&g_mutexResponders);
    g_padraoResponder = std::move(r);
}

MessageService::PadraoResponder MessageService::padraoResponder()
{
    QMutexLocker lock(&g_mutexResponders);
    return g_padraoResponder;
}

void MessageService::setPadraoObserver(PadraoObserver o)
{
    QMutexLocker lock(&g_mutexResponders);
    g_padraoObserver = std::move(o);
}

void MessageService::notePadrao(const PadraoRecord &r)
{
    // Copied and then called unlocked, as in show(), but on the caller's own thread.
    PadraoObserver observer;
    {
        QMutexLocker lock(&g_mutexResponders);
        observer = g_padraoObserver;
    }
    if (observer)
        observer(r);
}
