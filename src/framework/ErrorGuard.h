#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class QObject;

// Where errors that escape the module's event handlers end up.
//
// Qt has no application-wide handler of uncaught errors, and the module cannot
// override QApplication::notify because the host owns the application object.
// An exception that leaves a slot or an event handler unwinds through Qt's event
// dispatch, which Qt does not support: the host would be torn down. So the net is
// put where the module's own code meets Qt:
//   - every screen binds its buttons, menu items and signals through slot(), which
//     runs the handler and hands an escaping error to the installed handler;
//   - the base screens wrap their own event() in run(), so errors from their key,
//     show, close and activation handlers (and from everything those call) are
//     caught before they reach Qt, and the screen stays open.
// The handler is TF_Erro::Translate once the session is synchronised; until then
// the raw text goes to an error box.
class ErrorGuard
{
public:
    using Handler = std::function<void(QObject *sender, const QString &message)>;

    static void setHandler(Handler h);
    static Handler handler();

    // Routes an error to the handler. A failure of the handler itself shows the
    // original text in an error box: nothing ever escapes.
    static void report(QObject *sender, const QString &message);
    static QString messageOf(std::exception_ptr e);

    template <class F> static bool run(QObject *sender, F &&f)
    {
        try {
            std::forward<F>(f)();
            return true;
        } catch (...) {
            report(sender, messageOf(std::current_exception()));
            return false;
        }
    }

    // A callable for connect(): the handler with its errors routed.
    template <class F> static auto slot(QObject *sender, F f)
    {
        return [sender, f = std::move(f)](auto &&...args) {
            run(sender, [&] {
                // Signals may carry more arguments than the handler takes (clicked(bool)).
                if constexpr (std::is_invocable_v<const F &, decltype(args)...>)
                    f(std::forward<decltype(args)>(args)...);
                else
                    f();
            });
        };
    }
};
