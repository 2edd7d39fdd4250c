#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

namespace db {

class HostDialect;

// One statement text as the driver runs it: adapted for the host, each bind
// parameter in the driver's positional form.
struct RunnableStatement {
    struct Part {
        QString text;        // as the driver runs it, '?' for each parameter
        QStringList names;   // the parameter bound at each '?', in order
        bool commit = false; // a COMMIT written inside a block
        // Its result has the same columns whatever its tables become: no "*" in
        // it (a SELECT's columns are then the ones its text lists).
        bool columnsFixed = false;
    };
    QList<Part> parts;      // more than one for a block ("BEGIN a; b; END;")
    bool onlyReads = false; // a SELECT (or WITH) without FOR UPDATE
};

// The layer's work on a statement text (lexing it, adapting it for the host,
// finding its parameters) done once per text and kept: a statement the station
// runs again, as it does with every scale frame, costs its binding and its
// round trip only. The key is the text exactly as written, with the host's
// dialect and routine list: two texts that differ in one character (a literal,
// a quoted alias) are two entries. The cache holds a bounded number of texts
// and is shared by every thread.
class StatementCache
{
public:
    // dialect: nullptr on the ERP's own database, where the text runs as written.
    static std::shared_ptr<const RunnableStatement> runnable(const QString &sql, const HostDialect *dialect,
                                                             const QSet<QString> &routines);
    // The names of a text's bind parameters in order of appearance, repeats kept.
    static QStringList parameterNames(const QString &sql);
};

} // namespace db
