#include "SqlTrace.h"

#include "base/ArquivoLog.h"
#include "base/InstallSettings.h"
#include "Param.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMutex>
#include <QTextStream>

namespace db {

namespace {

QString describe(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("null");
    QString s = variantToText(v);
    if (s.size() > 200)
        s = s.left(200) + QStringLiteral("...");
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return s;
}

QString masked(QString s, const QString &secret)
{
    if (!secret.isEmpty())
        s.replace(secret, QStringLiteral("********"));
    return s;
}

} // namespace

QString SqlTrace::logFile()
{
    return QDir(InstallSettings::logFolder()).filePath(QStringLiteral("sql-trace.log"));
}

void SqlTrace::record(const QString &alias, const QString &sql, const Params &params, double ms, int rows,
                      const QString &error, const QString &secret)
{
    static QMutex mutex;
    static int enabled = -1;
    if (enabled < 0)
        enabled = InstallSettings::sqlTraceEnabled() ? 1 : 0;
    if (!enabled)
        return;

    QString entry;
    QTextStream out(&entry);
    out << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) << ' ' << alias << ' '
        << QString::number(ms, 'f', 2) << " ms";
    if (error.isEmpty())
        out << " rows=" << rows;
    else
        out << " FAILED";
    out << '\n';
    for (const QString &line : masked(sql, secret).split(QLatin1Char('\n')))
        out << "  | " << line << '\n';
    for (const Param &p : params)
        out << "  : " << p.name() << " = " << masked(describe(p.value()), secret) << " (" << fieldTypeName(p.type())
            << ")\n";
    if (!error.isEmpty())
        out << "  ! " << masked(error, secret).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
    out.flush();

    // The log stays open between entries. A station runs for months: past its size
    // limit the log moves to "sql-trace.log.1" (replacing the older one) and a new
    // file starts (ArquivoLog: private folder, 0600, several processes).
    static ArquivoLog log(QStringLiteral("sql-trace.log"),
                          InstallSettings::logMaxBytes(QStringLiteral("sql_trace_max_mb")));
    QMutexLocker lock(&mutex);
    log.escreve(entry.toUtf8());
}

QStringList SqlTrace::readStatements(const QString &file)
{
    QStringList statements;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return statements;
    QString current;
    bool in = false;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("  | "))) {
            current += (in ? QStringLiteral("\n") : QString()) + line.mid(4);
            in = true;
        } else if (in) {
            statements << current;
            current.clear();
            in = false;
        }
    }
    if (in)
        statements << current;
    return statements;
}

} // namespace db
