/*
 * Gives each test a host database of its own on SQLite or PostgreSQL, connected and registered
 * under an alias for the module's database layer. On PostgreSQL the owning constructor clones a
 * model database, building it first under a cluster-wide lock when it is missing; on SQLite it
 * creates a file in a temporary folder. Both constructors end by setting session company 1, and
 * the staging calls then go through the fixture's own Qt connection rather than the alias. The
 * destructor undoes this in reverse: rollback, alias, connection, then the database if the fixture
 * owns it.
 */
#include "HostDbFixture.h"

#include "HostDb.h"
#include "PgHostDb.h"
#include "db/Database.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <stdexcept>
#include <unistd.h>
#include <pwd.h>

namespace {

// Without PESAGEM_PG_DIR the folder takes its suffix from the password entry of the process's real
// user id, not from $USER; "user" stands in when the id has no entry.
QString pgFolder()
{
    const QString dir = qEnvironmentVariable("PESAGEM_PG_DIR");
    if (!dir.isEmpty())
        return dir;
    const passwd *pw = getpwuid(getuid());
    return QStringLiteral("/tmp/pesagem-pg-") + QString::fromLocal8Bit(pw ? pw->pw_name : "user");
}

// An unset or non-numeric PESAGEM_PG_PORT reads as 0 and becomes 5432. When the password file
// cannot be opened the password stays empty, and trimming drops the newline that ends the file.
PgHostDb::Options pgOptions(const QString &database)
{
    PgHostDb::Options o;
    o.host = pgFolder();
    o.port = qEnvironmentVariableIntValue("PESAGEM_PG_PORT");
    if (o.port == 0)
        o.port = 5432;
    o.user = QStringLiteral("pesagem");
    QFile f(pgFolder() + QStringLiteral("/password"));
    if (f.open(QIODevice::ReadOnly))
        o.password = QString::fromUtf8(f.readAll()).trimmed();
    o.database = database;
    return o;
}

// A connection to the cluster's maintenance database, closed and removed on scope exit.
class Maintenance
{
public:
    // The random connection name lets several instances exist at once, since Qt replaces a
    // connection when its name is added again. The constructor throws if the server refuses, so a
    // constructed object is always connected.
    Maintenance() : m_name(QStringLiteral("pg-maintenance-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        const PgHostDb::Options o = pgOptions(QStringLiteral("postgres"));
        d.setHostName(o.host);
        d.setPort(o.port);
        d.setUserName(o.user);
        d.setPassword(o.password);
        d.setDatabaseName(o.database);
        if (!d.open())
            throw std::runtime_error(("PostgreSQL cluster: " + d.lastError().text()).toStdString());
    }
    ~Maintenance()
    {
        {
            // The handle lives in its own block because removeDatabase() warns about, and breaks,
            // a connection that still has a QSqlDatabase copy alive.
            QSqlDatabase d = QSqlDatabase::database(m_name, false);
            d.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    void exec(const QString &sql)
    {
        QSqlDatabase d = QSqlDatabase::database(m_name, false);
        PgHostDb::exec(d, sql, QStringLiteral("PostgreSQL cluster"));
    }
    // Takes a LIKE pattern, in which an underscore also matches any single character. A query that
    // fails gives an empty list.
    QStringList names(const QString &like)
    {
        QStringList out;
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (q.exec(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE '%1'").arg(like)))
            while (q.next())
                out << q.value(0).toString();
        return out;
    }
    bool exists(const QString &database)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = '%1'").arg(database)) && q.next();
    }

private:
    QString m_name;
};

} // namespace

QString HostDbFixture::engineName(HostEngine e)
{
    return e == HostEngine::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
}

QList<HostEngine> HostDbFixture::engines()
{
    // A long program runs as one ctest test per engine (pesagem_add_test's
    // PER_ENGINE), side by side: PESAGEM_TEST_ONLY_ENGINE keeps the rows of one.
    const QString only = qEnvironmentVariable("PESAGEM_TEST_ONLY_ENGINE").trimmed().toLower();
    QList<HostEngine> out;
    for (HostEngine e : {HostEngine::Sqlite, HostEngine::Postgres})
        if (only.isEmpty() || only == engineName(e))
            out << e;
    return out;
}

void HostDbFixture::addEngineRows()
{
    QTest::addColumn<QString>("engine");
    for (HostEngine e : engines())
        QTest::newRow(qPrintable(engineName(e))) << engineName(e);
}

QTestData &HostDbFixture::newEngineRow(HostEngine e, const char *name)
{
    return QTest::addRow("%s: %s", qPrintable(engineName(e)), name);
}

// The engine is read back from the row's name: "postgresql: some case" gives Postgres, and any
// other tag, or a test without rows, gives Sqlite. Row names must therefore keep the engine's name
// first.
HostEngine HostDbFixture::rowEngine()
{
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    return tag.startsWith(engineName(HostEngine::Postgres)) ? HostEngine::Postgres : HostEngine::Sqlite;
}

bool HostDbFixture::postgresRunning(QString *why)
{
    // The server's Unix socket file carries the port, such as .s.PGSQL.5432. Looking for it first
    // avoids a connection attempt when no cluster was started.
    const QString socket = pgFolder() + QStringLiteral("/.s.PGSQL.%1").arg(pgOptions(QString()).port);
    if (!QFileInfo::exists(socket)) {
        if (why)
            *why = QStringLiteral("no PostgreSQL cluster at %1 (bash scripts/pg-cluster.sh start)").arg(pgFolder());
        return false;
    }
    // A socket left by a server that died, or a folder of another cluster's password.
    try {
        // Constructing the object is the whole check: it connects or throws, and the connection
        // closes at the end of the block.
        Maintenance m;
    } catch (const std::exception &e) {
        if (why)
            *why = QStringLiteral("PostgreSQL cluster at %1 does not answer: %2")
                       .arg(pgFolder(), QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool HostDbFixture::available(HostEngine e, QString *why)
{
    return e == HostEngine::Sqlite || postgresRunning(why);
}

bool HostDbFixture::required(HostEngine e)
{
    if (e == HostEngine::Sqlite)
        return true;
    // Case, blanks and empty items do not matter: "sqlite, PostgreSQL," declares both engines.
    const QStringList declared =
        qEnvironmentVariable("PESAGEM_TEST_ENGINES").toLower().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &d : declared)
        if (d.trimmed() == engineName(e))
            return true;
    return false;
}

HostDbFixture::HostDbFixture(bool demoPlant, const QString &alias, HostEngine engine) : m_engine(engine), m_alias(alias)
{
    if (engine == HostEngine::Postgres) {
        // A model database per day (the demo's slaughter is today's) and per version of the
        // host's definitions, copied for each fixture.
        QCryptographicHash definitions(QCryptographicHash::Md5);
        QDirIterator files(QStringLiteral(":/hostdb"), QDir::Files, QDirIterator::Subdirectories);
        QStringList names;
        while (files.hasNext())
            names << files.next();
        // The iterator promises no order, and the digest depends on it. Sorting gives the same
        // definitions the same model name in every test process.
        names.sort();
        for (const QString &n : names) {
            QFile f(n);
            if (f.open(QIODevice::ReadOnly))
                definitions.addData(f.readAll());
        }
        // At most 40 characters, and 45 with the "_novo" suffix below, which stays under
        // PostgreSQL's limit of 63 bytes; a longer name would be cut silently.
        const QString model = QStringLiteral("pesagem_modelo_%1_%2_%3")
                                  .arg(demoPlant ? QStringLiteral("demo") : QStringLiteral("vazio"),
                                       QDate::currentDate().toString(QStringLiteral("yyyyMMdd")),
                                       QString::fromLatin1(definitions.result().toHex().left(10)));
        m_path = QStringLiteral("pesagem_t_") + QUuid::createUuid().toString(QUuid::Id128).left(20);
        {
            Maintenance m;
            // Test processes run side by side: the first to get the lock builds the model and the
            // others wait, then find it. Advisory locks are per database, so this works because
            // every Maintenance connects to "postgres". It is a session lock since CREATE DATABASE
            // cannot run inside a transaction.
            m.exec(QStringLiteral("SELECT pg_advisory_lock(4242)"));
            try {
                if (!m.exists(model)) {
                    // The model is built under another name and renamed when complete, so a run
                    // killed halfway leaves a "_novo" database, which the next build drops, and
                    // never a half-filled model that exists() would accept.
                    const QString building = model + QStringLiteral("_novo");
                    m.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(building));
                    m.exec(QStringLiteral("CREATE DATABASE %1").arg(building));
                    const QString name =
                        QStringLiteral("pg-model-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
                    try {
                        QSqlDatabase d = PgHostDb::open(pgOptions(building), name);
                        PgHostDb::create(d, demoPlant, false);
                        // PostgreSQL refuses to rename a database, or use it as a template, while
                        // another session is connected to it, so this connection must end before
                        // the rename.
                        d.close();
                    } catch (...) {
                        QSqlDatabase::removeDatabase(name);
                        throw;
                    }
                    QSqlDatabase::removeDatabase(name);
                    m.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, model));
                    // Models of other days or definitions are not copied any more.
                    for (const QString &old :
                         m.names(QStringLiteral("pesagem_modelo_%1_%")
                                     .arg(demoPlant ? QStringLiteral("demo") : QStringLiteral("vazio")))) {
                        // The pattern covers models of the same kind only, so building a "demo"
                        // model leaves the "vazio" ones alone. Fixtures already copied from an old
                        // model do not depend on it.
                        if (old != model)
                            m.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(old));
                    }
                }
                m.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_path, model));
            } catch (...) {
                m.exec(QStringLiteral("SELECT pg_advisory_unlock(4242)"));
                throw;
            }
            m.exec(QStringLiteral("SELECT pg_advisory_unlock(4242)"));
        }
        openPostgres(m_path);
    } else {
        if (!m_dir.isValid())
            throw std::runtime_error("cannot create a temporary folder");
        m_path = m_dir.filePath(QStringLiteral("host.db"));
        HostDb::create(m_path, demoPlant);
        m_qtName = QStringLiteral("fixture-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        HostDb::open(m_path, m_qtName);
        db::Database::setPreparer(QStringLiteral("QSQLITE"), [](QSqlDatabase &d) { HostDb::prepare(d); });
    }
    // The alias points to the connection opened above, so it can be registered only once m_qtName
    // is set and open.
    db::Database::registerAlias(m_alias, m_qtName);
    // The same routine has a schema-qualified name on PostgreSQL and a flat function name on
    // SQLite.
    exec(m_engine == HostEngine::Postgres ? QStringLiteral("SELECT oktra__pkg_oktra.set_empresa(1)")
                                          : QStringLiteral("SELECT OKTRA__PKG_OKTRA__SET_EMPRESA(1)"));
}

// With m_owner false the destructor closes the connection but leaves the database to its owner. On
// SQLite the file lies outside this object's m_dir, so folder() is not where path() is.
HostDbFixture::HostDbFixture(HostEngine engine, const QString &existing, const QString &alias)
    : m_engine(engine), m_owner(false), m_path(existing), m_alias(alias)
{
    if (engine == HostEngine::Postgres) {
        openPostgres(existing);
    } else {
        m_qtName = QStringLiteral("fixture-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        HostDb::open(m_path, m_qtName);
        db::Database::setPreparer(QStringLiteral("QSQLITE"), [](QSqlDatabase &d) { HostDb::prepare(d); });
    }
    db::Database::registerAlias(m_alias, m_qtName);
    exec(m_engine == HostEngine::Postgres ? QStringLiteral("SELECT oktra__pkg_oktra.set_empresa(1)")
                                          : QStringLiteral("SELECT OKTRA__PKG_OKTRA__SET_EMPRESA(1)"));
}

QStringList HostDbFixture::opcoesFerramenta(const QString &variavelSenha) const
{
    if (m_engine == HostEngine::Sqlite)
        return {QStringLiteral("--db"), m_path};
    const PgHostDb::Options o = pgOptions(m_path);
    // A child process copies the environment when it starts, so call this before starting the
    // tool.
    qputenv(variavelSenha.toLocal8Bit().constData(), o.password.toUtf8());
    return {QStringLiteral("--driver"),       QStringLiteral("QPSQL"), QStringLiteral("--host"),   o.host,
            QStringLiteral("--port"),         QString::number(o.port), QStringLiteral("--user"),   o.user,
            QStringLiteral("--password-env"), variavelSenha,           QStringLiteral("--dbname"), o.database};
}

void HostDbFixture::openPostgres(const QString &database)
{
    m_qtName = QStringLiteral("fixture-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    PgHostDb::open(pgOptions(database), m_qtName);
    db::Database::setPreparer(QStringLiteral("QPSQL"), [](QSqlDatabase &d) { PgHostDb::prepare(d); });
}

// A destructor must not throw, so failures of the rollback and of the drop are swallowed. The
// connection is closed before the drop, and a SQLite file goes away with m_dir.
HostDbFixture::~HostDbFixture()
{
    try {
        db::Database::rollback(m_alias);
    } catch (...) {
    }
    db::Database::unregisterAlias(m_alias);
    {
        QSqlDatabase d = QSqlDatabase::database(m_qtName, false);
        d.close();
    }
    QSqlDatabase::removeDatabase(m_qtName);
    if (m_engine == HostEngine::Postgres && m_owner) {
        try {
            Maintenance m;
            m.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_path));
        } catch (...) {
        }
    }
}

void HostDbFixture::deslocaRelogioServidor(qint64 segundos)
{
    QSqlDatabase d = db();
    if (m_engine == HostEngine::Postgres)
        PgHostDb::setServerClockOffset(d, segundos);
    else
        HostDb::setServerClockOffset(d, segundos);
}

QDate HostDbFixture::fixaDiaDoServidor(QDate dia)
{
    if (!dia.isValid()) {
        // The driver may give a date-time or text; for text the first ten characters, yyyy-MM-dd,
        // are the day. A missing lot gives a null, which ends as an invalid date and throws below.
        const QVariant v = scalar(QStringLiteral("SELECT DATA FROM OKTRA_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = 401"));
        dia = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date()
                                                 : QDate::fromString(v.toString().left(10), Qt::ISODate);
        if (!dia.isValid())
            throw std::runtime_error("fixture: no demo slaughter day (lot 401) to put the server clock on");
    }
    // The offset is the target minus the workstation's time: at 15:00 on the same day it is -10800
    // seconds. The clock is shifted, not stopped, so noon leaves twelve hours before the date
    // changes.
    deslocaRelogioServidor(QDateTime::currentDateTime().secsTo(QDateTime(dia, QTime(12, 0))));
    return dia;
}

QSqlDatabase HostDbFixture::db() const
{
    // The false argument keeps Qt from reopening a closed connection behind the caller's back.
    return QSqlDatabase::database(m_qtName, false);
}

// Replaces the prefix wherever it occurs in the text, string literals included, in any case.
// Errors quote the SQL as the test wrote it, before this rewrite.
QString HostDbFixture::hostSql(const QString &sql) const
{
    QString s = sql;
    if (m_engine == HostEngine::Postgres)
        s.replace(QStringLiteral("main.HOSTDB_"), QStringLiteral("hostdb.HOSTDB_"), Qt::CaseInsensitive);
    else
        s.replace(QStringLiteral("hostdb.HOSTDB_"), QStringLiteral("main.HOSTDB_"), Qt::CaseInsensitive);
    return s;
}

void HostDbFixture::exec(const QString &sql) const
{
    QSqlQuery q(db());
    if (!q.exec(hostSql(sql)))
        throw std::runtime_error(QStringLiteral("fixture: %1\n  in: %2").arg(q.lastError().text(), sql).toStdString());
}

// No row and a null value both give an invalid QVariant, so a caller cannot tell them apart;
// failed SQL throws.
QVariant HostDbFixture::scalar(const QString &sql) const
{
    QSqlQuery q(db());
    if (!q.exec(hostSql(sql)))
        throw std::runtime_error(QStringLiteral("fixture: %1\n  in: %2").arg(q.lastError().text(), sql).toStdString());
    // A null is a null whatever its column's type (drivers give typed nulls).
    return q.next() && !q.value(0).isNull() ? q.value(0) : QVariant();
}

int HostDbFixture::count(const QString &tableAndWhere) const
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tableAndWhere).toInt();
}
