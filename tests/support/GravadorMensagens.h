#pragma once

// Records the message boxes and the operator-window calls a test causes, through
// the message service's observers (the module itself keeps none of them). The
// recorder is installed by limpa(), which a test calls before the calls it
// checks, and by the first reading.
#include "framework/MessageService.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

class GravadorMensagens
{
public:
    // Empties the record and makes sure the recorder listens.
    static void limpa()
    {
        instala();
        QMutexLocker lock(&estado().mutex);
        estado().caixas.clear();
        estado().padrao.clear();
    }

    // Every box shown or answered since the last limpa(), oldest first.
    static QList<MessageService::Record> registros()
    {
        instala();
        QMutexLocker lock(&estado().mutex);
        return estado().caixas;
    }

    // Every call of the operator window since the last limpa(), oldest first.
    static QList<MessageService::PadraoRecord> registrosPadrao()
    {
        instala();
        QMutexLocker lock(&estado().mutex);
        return estado().padrao;
    }

private:
    struct Estado {
        QMutex mutex;
        QList<MessageService::Record> caixas;
        QList<MessageService::PadraoRecord> padrao;
        bool instalado = false;
    };

    static Estado &estado()
    {
        static Estado e;
        return e;
    }

    static void instala()
    {
        {
            QMutexLocker lock(&estado().mutex);
            if (estado().instalado)
                return;
            estado().instalado = true;
        }
        MessageService::setObserver([](const MessageService::Record &r) {
            QMutexLocker lock(&estado().mutex);
            estado().caixas.append(r);
        });
        MessageService::setPadraoObserver([](const MessageService::PadraoRecord &r) {
            QMutexLocker lock(&estado().mutex);
            estado().padrao.append(r);
        });
    }
};
