#pragma once

#include <QString>
#include <functional>

// The one way the module's screens and background jobs talk to the operator
// through message boxes. Every box runs on the user-interface thread: a call
// from another thread is handed over through a blocking queued call and the
// caller waits for the answer.
//
// A responder, when installed, answers instead of a real box (tests, and a
// station that runs unattended). The service keeps nothing of the boxes it
// showed: an observer, when installed (a test's recorder), is told of each.
class MessageService
{
public:
    enum Kind { Error, Warning, Information, Confirmation };
    enum Buttons { Ok, YesNo, YesNoCancel };
    // The button values the ERP's code compares with (6 = Yes, 7 = No).
    enum Result { ResultOk = 1, ResultCancel = 2, ResultYes = 6, ResultNo = 7 };

    struct Record {
        Kind kind;
        QString caption;
        QString text;
        Buttons buttons;
        Result answer;
    };

    // A call of the large operator window (TF_MensagemPadrao).
    struct PadraoRecord {
        QString text; // as the caller gave it
        int fontSize;
        bool somErro;
    };

    using Responder = std::function<Result(Kind, const QString &caption, const QString &text, Buttons)>;
    using PadraoResponder = std::function<void(const QString &text, int fontSize, bool somErro)>;

    // Shows a box and returns the button pressed. An empty caption takes the
    // kind's caption in the session language.
    static Result show(Kind kind, const QString &text, Buttons buttons = Ok, const QString &caption = {});

    static void error(const QString &text, const QString &caption = {});
    static void warning(const QString &text, const QString &caption = {});
    static void information(const QString &text, const QString &caption = {});
    // Confirmation icon; Yes/No by default, or Yes/No/Cancel.
    static Result confirm(const QString &text, Buttons buttons = YesNo, const QString &caption = {});

    static QString defaultCaption(Kind kind);

    // Answers boxes instead of showing them; an empty function shows real boxes again.
    static void setResponder(Responder r);
    static void clearResponder() { setResponder({}); }
    static bool hasResponder();

    // Told of every box shown or answered, after the answer; an empty function
    // removes it.
    using Observer = std::function<void(const Record &)>;
    static void setObserver(Observer o);

    // TF_MensagemPadrao: when a responder is installed the window is not shown and
    // the responder is called (on the user-interface thread) instead.
    static void setPadraoResponder(PadraoResponder r);
    static void clearPadraoResponder() { setPadraoResponder({}); }
    static PadraoResponder padraoResponder();
    // Told of every call of the operator window, before it shows or is answered.
    using PadraoObserver = std::function<void(const PadraoRecord &)>;
    static void setPadraoObserver(PadraoObserver o);
    static void notePadrao(const PadraoRecord &r);

    // Runs f on the user-interface thread and waits for it (directly when already there).
    static void runOnUiThread(const std::function<void()> &f);
};
