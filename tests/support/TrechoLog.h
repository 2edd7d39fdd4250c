#pragma once

#include "devices/LogEstacao.h"

#include <QFile>
#include <QString>

// What the station's log gained since the mark: made before the events a test
// checks, read after them.
class TrechoLog
{
public:
    TrechoLog() { m_inicio = QFile(LogEstacao::arquivo()).size(); }
    QString texto() const
    {
        QFile f(LogEstacao::arquivo());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        f.seek(m_inicio);
        return QString::fromUtf8(f.readAll());
    }

private:
    qint64 m_inicio = 0;
};
