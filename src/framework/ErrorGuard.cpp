/*
 * Keeps the error handler under a mutex, takes the text out of a caught exception and delivers it,
 * with an error box as the fallback.
 */
#include "ErrorGuard.h"

#include "MessageService.h"
#include "base/PesagemError.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_mutexHandler;
ErrorGuard::Handler g_handler;
} // namespace

void ErrorGuard::setHandler(Handler h)
{
    QMutexLocker lock(&g_mutexHandler);
    g_handler = std::move(h);
}

ErrorGuard::Handler ErrorGuard::handler()
{
    QMutexLocker lock(&g_mutexHandler);
    return g_handler;
}

QString ErrorGuard::messageOf(std::exception_ptr e)
{
    // PesagemError is itself a std::exception, so its catch has to come first.
    try {
        std::rethrow_exception(e);
    } catch (const PesagemError &pe) {
        return pe.message();
    } catch (const std::exception &se) {
        return QString::fromUtf8(se.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido");
    }
}

void ErrorGuard::report(QObject *sender, const QString &message)
{
    // A copy is called, outside the lock, so the handler may itself call setHandler().
    Handler h = handler();
    if (h) {
        try {
            h(sender, message);
            return;
        } catch (...) {
        }
    }
    // Reached when no handler is set or when it threw.
    try {
        MessageService::error(message);
    } catch (...) {
    }
}
