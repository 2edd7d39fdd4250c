#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct sqlite3;

// The stand-in for the ERP's database: a SQLite main file with the stand-in's own
// bookkeeping (routines, user rights) and one attached file per schema of the
// host ("<main>.OKTRA_PEC" and so on), each with the sequences of its schema
// (HOSTDB_SEQUENCE). Every connection to it is prepared the same way: schemas
// attached, WAL with a busy timeout and every commit synced (synchronous=FULL),
// the Oracle built-ins and the ERP's procedures, functions and package
// variables registered as functions, and DUAL as a per-connection view (it also
// answers USER).
//
// SQLite commits a transaction over several attached WAL files file by file: it
// is atomic within each file, not across them. A registration or a reversal
// writes rows and keys of OKTRA_PEC only, so its commit is one commit of one
// file: all or nothing, and on disk when COMMIT returns.
class HostDb
{
public:
    static const QStringList &schemas();
    static QString schemaFile(const QString &mainPath, const QString &schema);

    // Creates a new host database at path (fails if one exists there): schema,
    // sequences, routines and, when asked, the demo plant, and on top of it the
    // DIF weighings already made today at the demo station (demoWeighings). Throws
    // std::runtime_error naming the step and the statement that failed; a failed
    // creation leaves no file.
    static void create(const QString &path, bool demoPlant, bool demoWeighings = false);
    static bool exists(const QString &path);

    // Opens and prepares a Qt connection to the host database at path.
    static QSqlDatabase open(const QString &path, const QString &qtConnectionName,
                             const QString &user = QStringLiteral("OKTRA"));
    // Prepares an open connection (used for clones made by the module's jobs).
    static void prepare(QSqlDatabase &db);

    // Runs a script of SQLite statements (the stand-in's own SQL) on a prepared connection.
    static void runScript(QSqlDatabase &db, const QString &script, const QString &what);

    // The server's clock: SYSDATE is the workstation's clock moved by this many
    // seconds (main.HOSTDB_CLOCK), for every connection to the database, as a
    // server whose clock differs from the station's would answer.
    static void setServerClockOffset(QSqlDatabase &db, qint64 seconds);

    // Registration on a raw handle (functions are per connection).
    static void registerFunctions(sqlite3 *db, const QString &user);
};
