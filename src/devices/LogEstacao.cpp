#include "LogEstacao.h"

#include "base/InstallSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString LogEstacao::arquivo()
{
    return QDir(InstallSettings::logFolder()).filePath(QStringLiteral("station.log"));
}

void LogEstacao::registra(const QString &linha)
{
    const QString caminho = arquivo();
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    const QString carimbo = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    f.write((carimbo + QLatin1Char(' ') + linha + QLatin1Char('\n')).toUtf8());
}
