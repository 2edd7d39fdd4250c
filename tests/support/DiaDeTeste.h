#pragma once

#include <QDateTime>
#include <QThread>

// A test that compares dates of "today" taken at different moments (the host's
// SYSDATE, the demo plant's data, the workstation's clock) must not run across
// midnight: this waits, when the day is about to end, until the next one has
// begun, and gives the day the test runs on.
inline QDate diaDeTeste(int margemSegundos = 120)
{
    const QDateTime agora = QDateTime::currentDateTime();
    const qint64 falta = agora.secsTo(QDateTime(agora.date().addDays(1), QTime(0, 0)));
    if (falta <= margemSegundos)
        QThread::sleep(static_cast<unsigned long>(falta + 1));
    return QDate::currentDate();
}
