#pragma once

#include <QSqlDatabase>
#include <QString>

// The server stand-in of the ERP's database: PostgreSQL with the orafce extension.
// The six ERP schemas are schemas, the sequences sequences, a package is a schema
// "schema__pkg" with its routines as server functions (hostdb/pgsql/), package
// variables live per session, and the stand-in's own bookkeeping (user rights,
// role passwords, the server clock) is schema "hostdb".
//
// Tables, columns, keys, indexes, views, sequences and the demo plant come from
// the SQLite host's own definitions: a SQLite host database is made in a
// temporary folder from hostdb/sql/ and rendered for PostgreSQL from its
// catalogue (render), rows and sequence values included, so both hosts always
// have the same tables.
class PgHostDb
{
public:
    struct Options {
        QString host; // a host name, or the folder of the server's unix socket
        int port = 5432;
        QString user;
        QString password;
        QString database;
    };

    // Fills an empty database on an open QPSQL connection (throws std::runtime_error
    // naming the step and statement that failed; the creation is one transaction).
    static void create(QSqlDatabase &db, bool demoPlant, bool demoWeighings = false);
    // True when the database on the connection already holds the host's schemas.
    static bool exists(QSqlDatabase &db);

    // Opens and prepares a QPSQL connection; erpUser is the ERP's user name the
    // session answers for USER and the security package.
    static QSqlDatabase open(const Options &o, const QString &qtConnectionName,
                             const QString &erpUser = QStringLiteral("OKTRA"));
    // Prepares an open connection (also clones made by the module's jobs): search
    // path with Oracle's functions first, the workstation's time zone, the ERP user.
    static void prepare(QSqlDatabase &db, const QString &erpUser = QString());

    // The PostgreSQL DDL and data of a SQLite host database at sqlitePath.
    static QStringList render(const QString &sqlitePath);

    // Runs statements of the server's own SQL (separated as the server's scripts are).
    static void exec(QSqlDatabase &db, const QString &sql, const QString &what);

    // The server clock: SYSDATE is the server's clock moved by this many seconds.
    static void setServerClockOffset(QSqlDatabase &db, qint64 seconds);
};
