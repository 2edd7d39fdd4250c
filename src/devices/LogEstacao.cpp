/*
 * Stamps each event with the local date and time and appends it as one UTF-8 line through a log
 * object that the whole process shares.
 */
#include "LogEstacao.h"

#include "base/ArquivoLog.h"
#include "base/InstallSettings.h"

#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>

QString LogEstacao::arquivo()
{
    return QDir(InstallSettings::logFolder()).filePath(QStringLiteral("station.log"));
}

void LogEstacao::registra(const QString &linha)
{
    // Both statics are built on the first call, so the size limit is read just once per process.
    static QMutex mutex;
    // Like the trace: private folder, 0600, moved to "station.log.1" past its limit.
    static ArquivoLog log(QStringLiteral("station.log"),
                          InstallSettings::logMaxBytes(QStringLiteral("station_log_max_mb")));
    const QString carimbo = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    QMutexLocker lock(&mutex);
    log.escreve((carimbo + QLatin1Char(' ') + linha + QLatin1Char('\n')).toUtf8());
}
