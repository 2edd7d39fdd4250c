#pragma once

#include <QString>

namespace db {

class Query;

// The datasets open at a given moment, so that closing a connection can close
// them first. A dataset notes itself when it opens and when it closes or dies.
class OpenDatasets
{
public:
    static void opened(Query *q);
    static void closed(Query *q);
    // Closes every dataset of the calling thread whose connection is the alias.
    static void closeAll(const QString &alias);
};

} // namespace db
