#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace db {

class Params;

// The statement trace: every statement the module sends, as written (before any
// adaptation), with its parameters, duration and outcome, appended to
// "<log folder>/sql-trace.log" in a form a plant's IT can read:
//
//   2026-12-15 08:01:02.345 Data_Base 0.41 ms rows=1
//     | select SYSDATE Data from DUAL
//     : empresa = 1 (Float)
//     ! <error text, when it failed>
//
// Entries gather in memory and reach the file together: when a transaction
// ends, when a statement fails (with everything before it), when enough has
// gathered, at flush() (LibExit calls it) and when the module is unloaded.
class SqlTrace
{
public:
    static void record(const QString &alias, const QString &sql, const Params &params, double ms, int rows,
                       const QString &error, const QString &secret);
    // Writes the entries gathered so far.
    static void flush();
    static QString logFile();
    // Statements read back from a trace file (for the dialect check), with this
    // process's entries written first.
    static QStringList readStatements(const QString &file);
};

} // namespace db
