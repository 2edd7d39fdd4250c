#include "SqlTrace.h"

#include "base/ArquivoLog.h"
#include "base/InstallSettings.h"
#include "Param.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMutex>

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

namespace {

// The entries not yet written. Writing each entry as it is made costs the
// statement a system call or two; they are written together instead, when a
// transaction ends, when a statement fails, when the module is unloaded
// (LibExit, or the process ending) and whenever enough has gathered.
struct Pending {
    QMutex mutex;
    QByteArray entries;
    // The log stays open between writes. A station runs for months: past its
    // size limit the log moves to "sql-trace.log.1" (replacing the older one) and
    // a new file starts (ArquivoLog: private folder, 0600, several processes).
    ArquivoLog log{QStringLiteral("sql-trace.log"), InstallSettings::logMaxBytes(QStringLiteral("sql_trace_max_mb"))};

    void write();
    ~Pending()
    {
        QMutexLocker lock(&mutex);
        write();
    }
};

Pending &pending()
{
    static Pending p;
    return p;
}

constexpr qsizetype kWriteAt = 64 * 1024;

// "yyyy-MM-dd HH:mm:ss.zzz", without a format parser for every entry.
void appendTimestamp(QString &out, const QDateTime &now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    auto two = [&out](int n) {
        out += QLatin1Char(char('0' + n / 10));
        out += QLatin1Char(char('0' + n % 10));
    };
    out += QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
    out += QLatin1Char('-');
    two(d.month());
    out += QLatin1Char('-');
    two(d.day());
    out += QLatin1Char(' ');
    two(t.hour());
    out += QLatin1Char(':');
    two(t.minute());
    out += QLatin1Char(':');
    two(t.second());
    out += QLatin1Char('.');
    const int ms = t.msec();
    out += QLatin1Char(char('0' + ms / 100));
    two(ms % 100);
}

// Writes what gathered; the caller holds the mutex.
void Pending::write()
{
    if (entries.isEmpty())
        return;
    log.escreve(entries);
    entries.clear();
}

} // namespace

void SqlTrace::record(const QString &alias, const QString &sql, const Params &params, double ms, int rows,
                      const QString &error, const QString &secret)
{
    static int enabled = -1;
    if (enabled < 0)
        enabled = InstallSettings::sqlTraceEnabled() ? 1 : 0;
    if (!enabled)
        return;

    QString entry;
    entry.reserve(96 + sql.size() + 48 * params.count());
    appendTimestamp(entry, QDateTime::currentDateTime());
    entry += QLatin1Char(' ') + alias + QLatin1Char(' ') + QString::number(ms, 'f', 2) + QLatin1String(" ms");
    if (error.isEmpty())
        entry += QLatin1String(" rows=") + QString::number(rows);
    else
        entry += QLatin1String(" FAILED");
    entry += QLatin1Char('\n');
    const QString text = masked(sql, secret);
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        entry += QLatin1String("  | ");
        entry += line;
        entry += QLatin1Char('\n');
    }
    for (const Param &p : params)
        entry += QLatin1String("  : ") + p.name() + QLatin1String(" = ") + masked(describe(p.value()), secret) +
                 QLatin1String(" (") + fieldTypeName(p.type()) + QLatin1String(")\n");
    if (!error.isEmpty())
        entry += QLatin1String("  ! ") + masked(error, secret).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                 QLatin1Char('\n');

    Pending &p = pending();
    QMutexLocker lock(&p.mutex);
    p.entries += entry.toUtf8();
    // A failed statement is written at once, with everything before it.
    if (!error.isEmpty() || p.entries.size() >= kWriteAt)
        p.write();
}

void SqlTrace::flush()
{
    Pending &p = pending();
    QMutexLocker lock(&p.mutex);
    p.write();
}

QStringList SqlTrace::readStatements(const QString &file)
{
    flush();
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
