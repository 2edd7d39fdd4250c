/*
 * Two process-wide slots decide where operator messages go: a shared implementation guarded by a
 * mutex, and a hook function kept without a lock. Each setter swaps in a new value and hands back
 * the old one, so a caller can put it back later. Each sender writes to the log when its slot is
 * empty.
 */
#include "AvisoOperador.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

namespace {

QMutex &trava()
{
    static QMutex m;
    return m;
}

std::shared_ptr<AvisoOperador> &implementacao()
{
    static std::shared_ptr<AvisoOperador> atual;
    return atual;
}

AvisoPeriferico &avisoAtual()
{
    static AvisoPeriferico aviso;
    return aviso;
}

} // namespace

std::shared_ptr<AvisoOperador> AvisoOperador::instala(std::shared_ptr<AvisoOperador> aviso)
{
    QMutexLocker lock(&trava());
    std::shared_ptr<AvisoOperador> anterior = std::move(implementacao());
    implementacao() = std::move(aviso);
    return anterior;
}

std::shared_ptr<AvisoOperador> AvisoOperador::atual()
{
    QMutexLocker lock(&trava());
    return implementacao();
}

void MostraMensagemOperador(const QString &texto, int tamanhoFonte, bool somErro)
{
    // The local shared_ptr keeps the implementation alive until the window closes, even if instala
    // replaces it meanwhile; the mutex is already released by then.
    if (const std::shared_ptr<AvisoOperador> aviso = AvisoOperador::atual())
        aviso->mensagem(texto, tamanhoFonte, somErro);
    else
        qWarning().noquote() << texto;
}

AvisoPeriferico DefineAvisoPeriferico(AvisoPeriferico aviso)
{
    AvisoPeriferico anterior = std::move(avisoAtual());
    avisoAtual() = std::move(aviso);
    return anterior;
}

void MostraAvisoPeriferico(const QString &titulo, const QString &texto)
{
    if (avisoAtual())
        avisoAtual()(titulo, texto);
    else
        qWarning().noquote() << titulo << texto;
}

void ExecutaNaInterface(const std::function<void()> &f)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        f();
        return;
    }
    // A blocking queued call to the calling thread itself would deadlock, hence the thread check
    // above.
    QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
}
