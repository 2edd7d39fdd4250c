/*
 * Creates, opens and prepares a database made of a main SQLite file and one attached file per
 * schema. create builds the files from embedded scripts in one transaction and removes them when a
 * step fails. open adds a Qt connection and hands it to prepare, which sets waiting and syncing,
 * attaches the schemas, moves old sequences and then registers functions and temporary views.
 * Attachments, functions and temporary views belong to the connection and not to the files, so a
 * further connection must go through prepare as well. SQLite errors become std::runtime_error with
 * the step in the message.
 */
#include "HostDb.h"

#include "ErpObjects.h"
#include "OracleFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <sqlite3.h>
#include <stdexcept>

namespace {

sqlite3 *handleOf(QSqlDatabase &db)
{
    // Qt returns the handle in a QVariant whose data is itself a sqlite3 pointer, hence the
    // pointer to a pointer below. The type name is checked first because the cast would accept
    // another driver's handle unnoticed.
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw std::runtime_error("not a SQLite connection");
    sqlite3 *h = *static_cast<sqlite3 *const *>(v.constData());
    if (!h)
        throw std::runtime_error("SQLite connection is not open");
    return h;
}

QString readResource(const QString &name)
{
    QFile f(QStringLiteral(":/hostdb/sql/") + name);
    // A missing resource reads as empty text: create treats that as an error for its required
    // scripts, while prepare just skips the views.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

void execOrThrow(sqlite3 *h, const QString &sql, const QString &what)
{
    char *err = nullptr;
    if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is copied before SQLite's buffer is freed, and the buffer is freed before
        // the throw, which would otherwise leak it.
        const QString msg = QStringLiteral("%1: %2").arg(what, QString::fromUtf8(err ? err : "error"));
        sqlite3_free(err);
        throw std::runtime_error(msg.toStdString());
    }
}

// Makes an SQL string literal by doubling apostrophes: the path d'agua.db becomes 'd''agua.db'.
// Needed because the file paths go into ATTACH as text.
QString quoted(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Used both for new databases and for moving old sequences, so it must tolerate an existing table.
// The primary key on NAME is also what the ON CONFLICT (NAME) of the move relies on.
QString sequenceTable(const QString &schema)
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1.HOSTDB_SEQUENCE (\n"
                          "  NAME          TEXT PRIMARY KEY,            -- upper case, with schema\n"
                          "  LAST_VALUE    INTEGER NOT NULL DEFAULT 0,  -- last value handed out\n"
                          "  INCREMENT_BY  INTEGER NOT NULL DEFAULT 1\n"
                          ")")
        .arg(schema);
}

bool hasTable(sqlite3 *h, const QString &schema, const char *table)
{
    sqlite3_stmt *st = nullptr;
    // A schema name cannot be bound as a parameter and goes into the text; the table name is
    // bound. If the query does not compile, for instance because the schema is not attached, the
    // answer is false.
    const QByteArray sql =
        QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ?1").arg(schema).toUtf8();
    bool found = false;
    if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}

// A database made by an older stand-in keeps every sequence in main. They move
// to the files of their schemas: first copied (a value already there is kept
// when higher), then dropped from main, each step a transaction of its own, so
// that a crash in between leaves the values in one place or the other (never
// lower), and the next opening finishes the move.
void moveSequencesToSchemaFiles(sqlite3 *h)
{
    if (!hasTable(h, QStringLiteral("main"), "HOSTDB_SEQUENCE"))
        return;
    // Takes the write lock before reading, so that two stations opening the same old database do
    // not copy at the same time.
    execOrThrow(h, QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("sequences"));
    try {
        // Checked again under the lock: another connection may have finished the move between the
        // first check and BEGIN.
        if (hasTable(h, QStringLiteral("main"), "HOSTDB_SEQUENCE")) {
            for (const QString &schema : HostDb::schemas()) {
                execOrThrow(h, sequenceTable(schema), QStringLiteral("sequences"));
                // The dot in the pattern keeps the schemas apart: OKTRA.% does not match
                // OKTRA_PEC.SQ_X. If main holds 40 and the schema file already 57, MAX keeps 57,
                // so no key is handed out twice; a repeated copy changes nothing.
                execOrThrow(h,
                            QStringLiteral("INSERT INTO %1.HOSTDB_SEQUENCE (NAME, LAST_VALUE, INCREMENT_BY) "
                                           "SELECT NAME, LAST_VALUE, INCREMENT_BY FROM main.HOSTDB_SEQUENCE "
                                           "WHERE NAME LIKE '%1.%' AND true ON CONFLICT (NAME) DO UPDATE SET "
                                           "LAST_VALUE = MAX(LAST_VALUE, excluded.LAST_VALUE)")
                                .arg(schema),
                            QStringLiteral("sequences"));
            }
        }
        execOrThrow(h, QStringLiteral("COMMIT"), QStringLiteral("sequences"));
        execOrThrow(h, QStringLiteral("DROP TABLE IF EXISTS main.HOSTDB_SEQUENCE"), QStringLiteral("sequences"));
    } catch (...) {
        // The result is ignored on purpose. When only the DROP failed, the copy is already
        // committed and there is nothing to roll back; the old table stays for the next opening.
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace

// These names go unquoted into SQL and into file names, and they decide which sequences NEXTVAL
// accepts. A name added here also needs its schema_<name>.sql resource, or create fails.
const QStringList &HostDb::schemas()
{
    static const QStringList s = {QStringLiteral("OKTRA"),     QStringLiteral("OKTRA_PEC"),
                                  QStringLiteral("OKTRA_PCP"), QStringLiteral("OKTRA_VEN"),
                                  QStringLiteral("OKTRA_MAT"), QStringLiteral("OKTRA_FIS")};
    return s;
}

// For plant.db and OKTRA_PEC this gives plant.db.OKTRA_PEC. Creating, attaching and removing all
// use it, so a changed pattern would no longer find existing files.
QString HostDb::schemaFile(const QString &mainPath, const QString &schema)
{
    return mainPath + QLatin1Char('.') + schema;
}

bool HostDb::exists(const QString &path)
{
    return QFileInfo::exists(path);
}

// Compiles and runs one statement at a time, so a statement can use a table made by the one before
// it. The first error stops the script; what ran earlier stays unless the caller has a transaction
// open, as create does.
void HostDb::runScript(QSqlDatabase &db, const QString &script, const QString &what)
{
    sqlite3 *h = handleOf(db);
    const QByteArray utf8 = script.toUtf8();
    const char *sql = utf8.constData();
    while (sql && *sql) {
        sqlite3_stmt *st = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(h, sql, -1, &st, &tail) != SQLITE_OK) {
            // The text starts at the statement that failed to compile and is cut to 300 characters
            // to keep the message readable.
            const QString stmt = QString::fromUtf8(sql).trimmed().left(300);
            throw std::runtime_error(
                QStringLiteral("%1: %2\n  in: %3").arg(what, QString::fromUtf8(sqlite3_errmsg(h)), stmt).toStdString());
        }
        // tail points just past the compiled statement, so the text for a run-time error holds
        // this statement alone. It is taken before sql moves on.
        const QString stmtText = QString::fromUtf8(sql, tail ? int(tail - sql) : -1).trimmed();
        sql = tail;
        if (!st)
            continue;
        int rc;
        // Rows are discarded; stepping to the end is what makes the statement complete.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(QStringLiteral("%1: %2\n  in: %3")
                                         .arg(what, QString::fromUtf8(sqlite3_errmsg(h)), stmtText.left(300))
                                         .toStdString());
    }
}

void HostDb::registerFunctions(sqlite3 *db, const QString &user)
{
    oracle::registerOracleFunctions(db);
    erp::registerSessionObjects(db, user);
}

// A station that finds the database locked (another one registering) tries
// again every 2 ms, for up to 30 s. SQLite's own wait backs off to 100 ms
// between tries, so the lock went to the station that asked last and one that
// had waited longest could wait past any time-out; tried equally often, the
// waiting stations get it in turn.
static int esperaBloqueio(void *, int tentativas)
{
    // tentativas counts the earlier tries for the same lock: 15000 tries of 2 ms make the 30 s.
    // Returning 0 gives up, and the waiting statement fails with SQLITE_BUSY.
    if (tentativas >= 15000)
        return 0;
    sqlite3_sleep(2);
    return 1;
}

// The order matters: the wait for locks is set before the first statement that may meet one, and
// the schemas are attached before the sequences move into them. Most steps tolerate being repeated
// on the same connection.
void HostDb::prepare(QSqlDatabase &db)
{
    sqlite3 *h = handleOf(db);
    const QString mainPath = db.databaseName();
    // Replaces the wait that Qt's driver set up, as a connection has one busy handler.
    sqlite3_busy_handler(h, &esperaBloqueio, nullptr);
    // A commit is on disk when COMMIT returns (FULL syncs the write-ahead log at
    // every commit): a label is printed only for a weighing a power cut keeps.
    execOrThrow(h, QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("WAL"));
    execOrThrow(h, QStringLiteral("PRAGMA synchronous=FULL"), QStringLiteral("sync"));
    // Oracle's LIKE tells capitals from small letters.
    execOrThrow(h, QStringLiteral("PRAGMA case_sensitive_like = ON"), QStringLiteral("LIKE"));
    for (const QString &schema : schemas()) {
        // A connection cloned from a prepared one may already have them.
        sqlite3_stmt *st = nullptr;
        bool attached = false;
        if (sqlite3_prepare_v2(h, "SELECT 1 FROM pragma_database_list WHERE name = ?1 COLLATE NOCASE", -1, &st,
                               nullptr) == SQLITE_OK) {
            // Attaching under a name already in use is an error, so the connection's own list is
            // asked first.
            const QByteArray n = schema.toUtf8();
            sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
            attached = sqlite3_step(st) == SQLITE_ROW;
        }
        sqlite3_finalize(st);
        if (!attached)
            execOrThrow(h, QStringLiteral("ATTACH DATABASE %1 AS %2").arg(quoted(schemaFile(mainPath, schema)), schema),
                        QStringLiteral("attach schema ") + schema);
        // Journal mode and sync level are held per attached file, so the settings made for main
        // are repeated here, also for a schema that was attached beforehand.
        execOrThrow(h, QStringLiteral("PRAGMA %1.journal_mode=WAL").arg(schema), QStringLiteral("WAL ") + schema);
        execOrThrow(h, QStringLiteral("PRAGMA %1.synchronous=FULL").arg(schema), QStringLiteral("sync ") + schema);
    }
    moveSequencesToSchemaFiles(h);
    // open stores the name on the connection, and it becomes what USER answers from DUAL.
    QString user = db.userName().trimmed();
    if (user.isEmpty())
        user = QStringLiteral("OKTRA");
    registerFunctions(h, user);
    erp::registerRoutines(h);
    // A temporary view disappears with the connection, so it is made at each preparation; IF NOT
    // EXISTS covers a connection prepared twice.
    execOrThrow(h,
                QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS DUAL AS SELECT 'X' AS DUMMY, "
                               "HOSTDB_SESSION_USER() AS \"USER\""),
                QStringLiteral("view DUAL"));
    const QString views = readResource(QStringLiteral("temp_views.sql"));
    if (!views.isEmpty()) {
        try {
            runScript(db, views, QStringLiteral("temp_views.sql"));
        } catch (const std::exception &) {
            // Only a database created by an older stand-in lacks what the views read.
            if (QFileInfo(mainPath).exists())
                throw;
        }
    }
}

QSqlDatabase HostDb::open(const QString &path, const QString &qtConnectionName, const QString &user)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), qtConnectionName);
    db.setDatabaseName(path);
    // SQLite has no log-in; the name is only carried along for prepare to read back.
    db.setUserName(user);
    if (!db.open())
        throw std::runtime_error(
            QStringLiteral("cannot open host database %1: %2").arg(path, db.lastError().text()).toStdString());
    try {
        prepare(db);
    } catch (const std::exception &e) {
        db.close();
        throw std::runtime_error(
            QStringLiteral("cannot open host database %1: %2").arg(path, QString::fromUtf8(e.what())).toStdString());
    }
    return db;
}

// Works on a temporary connection of its own, which is closed and removed again. WAL mode is not
// set here; prepare does that when the database is first opened.
void HostDb::create(const QString &path, bool demoPlant, bool demoWeighings)
{
    // Stays outside the try block, so the clean-up below cannot delete a database that was there
    // before.
    if (exists(path))
        throw std::runtime_error(QStringLiteral("host database %1 already exists").arg(path).toStdString());
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        throw std::runtime_error(QStringLiteral("cannot create folder %1").arg(dir).toStdString());
    // Covers the main file and the six schema files, each with its -wal and -shm companions: 7
    // times 3, so 21 names. Names that do not exist are passed over.
    auto removeFiles = [&path] {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile::remove(path + suffix);
            for (const QString &schema : schemas())
                QFile::remove(schemaFile(path, schema) + suffix);
        }
    };
    // A fresh identifier keeps this connection from replacing another one registered in the
    // process.
    const QString name = QStringLiteral("hostdb-create-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (!db.open())
                throw std::runtime_error(QStringLiteral("cannot create host database %1: %2")
                                             .arg(path, db.lastError().text())
                                             .toStdString());
            sqlite3 *h = handleOf(db);
            sqlite3_busy_timeout(h, 10000);
            for (const QString &schema : schemas())
                execOrThrow(h, QStringLiteral("ATTACH DATABASE %1 AS %2").arg(quoted(schemaFile(path, schema)), schema),
                            QStringLiteral("attach schema ") + schema);
            registerFunctions(h, QStringLiteral("OKTRA"));
            // One transaction spans all the scripts, so a script must not contain a BEGIN of its
            // own: SQLite refuses a nested one.
            execOrThrow(h, QStringLiteral("BEGIN"), QStringLiteral("begin"));
            for (const QString &schema : schemas())
                execOrThrow(h, sequenceTable(schema), QStringLiteral("sequences of ") + schema);
            QStringList scripts = {QStringLiteral("main.sql")};
            // Gives names such as schema_OKTRA_PEC.sql, run in the order of schemas() between
            // main.sql and sequences.sql.
            for (const QString &schema : schemas())
                scripts << QStringLiteral("schema_%1.sql").arg(schema);
            scripts << QStringLiteral("sequences.sql") << QStringLiteral("routines.sql");
            for (const QString &s : scripts) {
                const QString sql = readResource(s);
                if (sql.isEmpty())
                    throw std::runtime_error(QStringLiteral("missing script %1").arg(s).toStdString());
                runScript(db, sql, s);
            }
            runScript(db,
                      QStringLiteral("CREATE TABLE IF NOT EXISTS main.HOSTDB_ROLE (ROLE_NAME TEXT PRIMARY KEY, "
                                     "PASSWORD TEXT NOT NULL)"),
                      QStringLiteral("roles"));
            runScript(db,
                      QStringLiteral("CREATE TABLE IF NOT EXISTS main.HOSTDB_CLOCK (OFFSET_SECONDS NUMBER NOT NULL)"),
                      QStringLiteral("server clock"));
            if (demoPlant) {
                // Routines can be registered only now, after the scripts have run; like DUAL
                // below, they are made by hand because prepare has not seen this connection.
                erp::registerRoutines(h);
                execOrThrow(h,
                            QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS DUAL AS SELECT 'X' AS DUMMY, "
                                           "HOSTDB_SESSION_USER() AS \"USER\""),
                            QStringLiteral("view DUAL"));
                runScript(db, readResource(QStringLiteral("demo_plant.sql")), QStringLiteral("demo_plant.sql"));
                // Weighings are loaded only together with the plant; demoWeighings alone has no
                // effect.
                if (demoWeighings)
                    runScript(db, readResource(QStringLiteral("demo_weighings.sql")),
                              QStringLiteral("demo_weighings.sql"));
            }
            execOrThrow(h, QStringLiteral("COMMIT"), QStringLiteral("commit"));
            db.close();
        }
        // Outside the inner block, because Qt wants no QSqlDatabase object left alive when its
        // connection is removed.
        QSqlDatabase::removeDatabase(name);
    } catch (...) {
        {
            // The false keeps Qt from opening the connection again just to close it. The files are
            // removed only after the close, since some systems refuse to delete open files.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        removeFiles();
        throw;
    }
}

void HostDb::setServerClockOffset(QSqlDatabase &db, qint64 seconds)
{
    // Emptying the table before the insert keeps it at one row however often the offset is set;
    // the value replaces the earlier one and is not added to it.
    runScript(db,
              QStringLiteral("CREATE TABLE IF NOT EXISTS main.HOSTDB_CLOCK (OFFSET_SECONDS NUMBER NOT NULL);\n"
                             "DELETE FROM main.HOSTDB_CLOCK;\n"
                             "INSERT INTO main.HOSTDB_CLOCK (OFFSET_SECONDS) VALUES (%1);")
                  .arg(seconds),
              QStringLiteral("server clock"));
}
