#pragma once

#include <QString>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace db {

// The prepared queries of the calling thread's connections, kept so that a
// statement run again on a connection is not prepared again: on SQLite a
// prepare parses and plans the text; on PostgreSQL a prepare and its release
// are two round trips of their own. A Qt connection is used only on the thread
// that opened it, so each thread holds the queries of its own connections;
// they go with the connection (forget) or with the thread.
class PreparedQueries
{
public:
    // The query prepared with `text` on d: a held one (reused = true), or one
    // prepared now. nullptr, with the driver's error, when the text does not
    // prepare. The query stays valid until the next call for the same connection.
    static QSqlQuery *get(QSqlDatabase &d, const QString &text, bool *reused, QSqlError *error);
    // Drops every query held for a connection: it is being closed, or its
    // prepared statements are gone from the server.
    static void forget(const QString &qtConnectionName);
    // The number of queries held for a connection by the calling thread.
    static int count(const QString &qtConnectionName);
};

} // namespace db
