#include "InstallSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <limits>

QString InstallSettings::filePath()
{
    const QString env = qEnvironmentVariable("PESAGEMDIF_CONFIG");
    if (!env.isEmpty())
        return env;
    if (QCoreApplication::instance()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pesagemdif.ini"));
        if (QFileInfo::exists(beside))
            return beside;
    }
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("pesagemdif/pesagemdif.ini"));
}

namespace {

// Qt's INI reader turns a value written "@Variant(...)" into whatever its bytes
// describe, and a few bytes there can make it allocate gigabytes. No setting of
// the module is such a value: a file that holds one is not read (every setting
// takes its default), and says so once.
bool legivel(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.readAll().contains("@Variant("))
        return true;
    static QSet<QString> avisados;
    static QMutex mutex;
    const QMutexLocker trava(&mutex);
    if (!avisados.contains(path)) {
        avisados.insert(path);
        qWarning("%s holds a value in Qt's serialized form (@Variant): the file is not read, every setting "
                 "takes its default",
                 qPrintable(path));
    }
    return false;
}

} // namespace

QVariant InstallSettings::value(const QString &groupAndKey, const QVariant &defaultValue)
{
    QString envName = QStringLiteral("PESAGEMDIF_") + groupAndKey.toUpper();
    envName.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (qEnvironmentVariableIsSet(envName.toLatin1().constData()))
        return qEnvironmentVariable(envName.toLatin1().constData());
    const QString path = filePath();
    if (!QFileInfo::exists(path) || !legivel(path))
        return defaultValue;
    QSettings s(path, QSettings::IniFormat);
    return s.value(groupAndKey, defaultValue);
}

QString InstallSettings::text(const QString &groupAndKey, const QString &defaultValue)
{
    return value(groupAndKey, defaultValue).toString();
}

QString InstallSettings::logFolder()
{
    const QString env = qEnvironmentVariable("PESAGEMDIF_LOG_DIR");
    if (!env.isEmpty())
        return env;
    const QString configured = text(QStringLiteral("log/folder"));
    if (!configured.isEmpty())
        return configured;
    // A folder of the user's own: the shared temporary folder would let another
    // user make it first and read or redirect the logs.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("pesagemdif/log"));
}

qint64 InstallSettings::logMaxBytes(const QString &key)
{
    constexpr qint64 mega = 1024 * 1024;
    constexpr qint64 maximo = std::numeric_limits<qint64>::max() / mega;
    // A count of megabytes too large to count in bytes is as good as no limit.
    const qint64 mb = std::clamp(value(QStringLiteral("log/") + key, 20).toLongLong(), -maximo, maximo);
    return mb * mega;
}

bool InstallSettings::sqlTraceEnabled()
{
    const QString v = text(QStringLiteral("log/sql_trace"), QStringLiteral("true")).toLower();
    return !(v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"));
}

QString InstallSettings::rolePassword()
{
    return text(QStringLiteral("database/role_password"));
}
QString InstallSettings::caFile()
{
    return text(QStringLiteral("trace/ca_file"));
}
int InstallSettings::traceRequestDeadlineMs()
{
    bool ok = false;
    const int ms = value(QStringLiteral("trace/request_deadline_ms"), 10000).toInt(&ok);
    return ok && ms > 0 ? ms : 10000;
}

qint64 InstallSettings::traceMaxAnswerBytes()
{
    bool ok = false;
    const qint64 kb = value(QStringLiteral("trace/max_answer_kb"), 1024).toLongLong(&ok);
    // A size too large to count in bytes is as good as no limit.
    return (ok && kb > 0 ? std::min(kb, std::numeric_limits<qint64>::max() / 1024) : 1024) * 1024;
}

int InstallSettings::reversalLabelWaitMs()
{
    bool ok = false;
    const int ms = value(QStringLiteral("labels/reversal_wait_ms"), 15000).toInt(&ok);
    return ok && ms >= 0 ? ms : 15000;
}

int InstallSettings::labelPortTimeoutMs()
{
    bool ok = false;
    const int ms = value(QStringLiteral("labels/port_timeout_ms"), 10000).toInt(&ok);
    return ok && ms > 0 ? ms : 10000;
}

namespace {

// A whole number of the settings above zero, or the default.
int positivo(const QString &chave, int padrao)
{
    bool ok = false;
    const int n = InstallSettings::value(chave, padrao).toInt(&ok);
    return ok && n > 0 ? n : padrao;
}

} // namespace

int InstallSettings::databaseLockTimeoutMs()
{
    return positivo(QStringLiteral("database/lock_timeout_ms"), 30000);
}

int InstallSettings::databaseKeepaliveIdleS()
{
    return positivo(QStringLiteral("database/keepalive_idle_s"), 60);
}

int InstallSettings::databaseKeepaliveIntervalS()
{
    return positivo(QStringLiteral("database/keepalive_interval_s"), 10);
}

int InstallSettings::databaseKeepaliveCount()
{
    return positivo(QStringLiteral("database/keepalive_count"), 3);
}

QString InstallSettings::soundsFolder()
{
    return text(QStringLiteral("sounds/folder"));
}
