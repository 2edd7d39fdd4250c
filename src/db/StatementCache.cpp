#include "StatementCache.h"

#include "HostDialect.h"
#include "SqlLexer.h"

#include <QCache>
#include <QHashFunctions>
#include <QMutex>
#include <algorithm>

namespace db {

namespace {

// The texts a station runs are a few hundred; a text built with its values in
// it (a search typed by the operator) is a new entry each time, so the cache is
// bounded and drops the texts used least recently.
constexpr int kMaxTexts = 2000;

// True for a statement that only reads: a SELECT (or WITH) without FOR UPDATE.
// Anything else (DML, blocks, procedure calls, locks) may write.
bool onlyReads(const QList<SqlToken> &tokens)
{
    bool first = true;
    QString previous;
    for (const SqlToken &t : tokens) {
        if (t.kind != SqlToken::Word)
            continue;
        const QString w = t.text.toUpper();
        if (first) {
            if (w != QLatin1String("SELECT") && w != QLatin1String("WITH"))
                return false;
            first = false;
        } else if (previous == QLatin1String("FOR") && w == QLatin1String("UPDATE")) {
            return false;
        }
        previous = w;
    }
    return !first;
}

struct Key {
    const HostDialect *dialect;
    QString sql;
    bool operator==(const Key &o) const { return dialect == o.dialect && sql == o.sql; }
};

size_t qHash(const Key &k, size_t seed = 0)
{
    return qHashMulti(seed, quintptr(k.dialect), k.sql);
}

struct Entry {
    // The host's routines the text was adapted with: a parameterless package
    // function is a call where the host has the routine, a variable elsewhere.
    // Connections to one database share one list (HostDialect::routines), so
    // the comparison is the check that both hold the same list.
    QSet<QString> routines;
    std::shared_ptr<const RunnableStatement> statement;
};

struct Caches {
    QMutex mutex;
    QCache<Key, Entry> runnable{kMaxTexts};
    QCache<QString, QStringList> names{kMaxTexts};
};

Caches &caches()
{
    static Caches c;
    return c;
}

std::shared_ptr<const RunnableStatement> work(const QString &sql, const HostDialect *dialect,
                                              const QSet<QString> &routines)
{
    auto r = std::make_shared<RunnableStatement>();
    r->onlyReads = onlyReads(lexSql(sql));
    const QStringList statements = dialect ? dialect->adapt(sql, routines) : QStringList{sql};
    r->parts.reserve(statements.size());
    for (const QString &s : statements) {
        RunnableStatement::Part part;
        // A COMMIT written in a block ends the connection's transaction, as in the
        // ERP's database (the runner does it).
        part.commit = s.trimmed().compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0;
        if (!part.commit) {
            part.text = toPositional(s, &part.names);
            const QList<SqlToken> tokens = lexSql(s);
            part.columnsFixed = std::none_of(tokens.begin(), tokens.end(), [](const SqlToken &t) {
                return t.kind == SqlToken::Symbol && t.text == QLatin1String("*");
            });
        }
        r->parts << part;
    }
    return r;
}

} // namespace

std::shared_ptr<const RunnableStatement> StatementCache::runnable(const QString &sql, const HostDialect *dialect,
                                                                  const QSet<QString> &routines)
{
    Caches &c = caches();
    const Key key{dialect, sql};
    {
        QMutexLocker lock(&c.mutex);
        if (const Entry *e = c.runnable.object(key); e && e->routines == routines)
            return e->statement;
    }
    // Worked out without the lock: another thread may do the same text meanwhile,
    // and both results are the same.
    auto *e = new Entry{routines, work(sql, dialect, routines)};
    std::shared_ptr<const RunnableStatement> r = e->statement;
    QMutexLocker lock(&c.mutex);
    c.runnable.insert(key, e);
    return r;
}

QStringList StatementCache::parameterNames(const QString &sql)
{
    Caches &c = caches();
    {
        QMutexLocker lock(&c.mutex);
        if (const QStringList *n = c.names.object(sql))
            return *n;
    }
    auto *n = new QStringList(db::parameterNames(sql));
    const QStringList r = *n;
    QMutexLocker lock(&c.mutex);
    c.names.insert(sql, n);
    return r;
}

} // namespace db
