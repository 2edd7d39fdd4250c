// A SQL console on a host database, for support staff and tests. Statements are
// written in the ERP's dialect and run through the module's own database layer
// (same adaptation; the same trace when asked). One statement per line, or several lines ended
// by a line holding only "/", as in the ERP's own console.
//
//   pesagem-sql --db planta.db [-c "statement"] [--company N] [--create] [--demo] [--trace]
//   pesagem-sql --driver QPSQL --host H|SOCKET-FOLDER [--port P] --user U
//               [--password-env VAR] --dbname NAME [...]   (the PostgreSQL host)
//
// What is typed here may hold secrets (a password in an UPDATE): the statements
// reach the module's statement trace only with --trace, and then with the same
// masking as the module's own (the installation's role password). A statement
// given with -c is visible to other users in the process list; type secrets on
// standard input instead.
#include "HostDb.h"
#include "PgHostDb.h"
#include "base/InstallSettings.h"
#include "db/Database.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "db/SqlTrace.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <QScopeGuard>

#include <iostream>
#include <string>

namespace {

QTextStream out(stdout);

int runStatement(const QString &sql, bool quiet = false)
{
    const QString s = sql.trimmed();
    if (s.isEmpty())
        return 0;
    // Each typed statement's trace entry is on disk before the next is read (the
    // trace gathers its entries until a commit otherwise; Ctrl+C would lose them).
    const auto writeTrace = qScopeGuard([] { db::SqlTrace::flush(); });
    try {
        db::Query q("Data_Base", s);
        q.setTraceSecret(InstallSettings::rolePassword());
        const QString first = s.section(QLatin1Char(' '), 0, 0).toUpper();
        if (first == QLatin1String("SELECT") || first == QLatin1String("WITH")) {
            q.open();
            out << q.fieldNames().join(QLatin1Char('|')) << '\n';
            while (!q.eof()) {
                QStringList cells;
                for (int i = 0; i < q.fieldCount(); ++i)
                    cells << (q.field(i).isNull() ? QStringLiteral("<null>") : q.field(i).asString());
                out << cells.join(QLatin1Char('|')) << '\n';
                q.next();
            }
            out << "(" << q.recordCount() << " rows)\n";
        } else {
            const int n = q.execSql();
            if (!quiet)
                out << "(" << n << " rows changed)\n";
        }
        out.flush();
        return 0;
    } catch (const PesagemError &e) {
        out.flush();
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString path, command, driver, passwordEnv;
    PgHostDb::Options pg;
    int company = 1;
    bool create = false, demo = false, trace = false;
    const QStringList a = app.arguments();
    const char *usage =
        "usage: pesagem-sql (--db PATH | --driver QPSQL --host H [--port P] --user U "
        "[--password-env VAR] --dbname NAME) [-c STATEMENT] [--company N] [--create|--demo] [--trace]\n";
    for (int i = 1; i < a.size(); ++i) {
        if (a[i] == "--db" && i + 1 < a.size())
            path = a[++i];
        else if (a[i] == "--driver" && i + 1 < a.size())
            driver = a[++i];
        else if (a[i] == "--host" && i + 1 < a.size())
            pg.host = a[++i];
        else if (a[i] == "--port" && i + 1 < a.size())
            pg.port = a[++i].toInt();
        else if (a[i] == "--user" && i + 1 < a.size())
            pg.user = a[++i];
        else if (a[i] == "--password-env" && i + 1 < a.size())
            passwordEnv = a[++i];
        else if (a[i] == "--dbname" && i + 1 < a.size())
            pg.database = a[++i];
        else if (a[i] == "-c" && i + 1 < a.size())
            command = a[++i];
        else if (a[i] == "--company" && i + 1 < a.size())
            company = a[++i].toInt();
        else if (a[i] == "--create")
            create = true;
        else if (a[i] == "--trace")
            trace = true;
        else if (a[i] == "--demo") {
            create = true;
            demo = true;
        } else {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    if (!trace)
        qputenv("PESAGEMDIF_LOG_SQL_TRACE", "false");
    if (!driver.isEmpty() && driver != QLatin1String("QPSQL")) {
        std::fprintf(stderr, "error: the console knows the drivers QSQLITE (--db) and QPSQL\n");
        return 2;
    }
    if (driver.isEmpty() ? path.isEmpty() : pg.database.isEmpty()) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    if (!passwordEnv.isEmpty())
        pg.password = qEnvironmentVariable(passwordEnv.toLatin1().constData());
    if (!driver.isEmpty()) {
        try {
            QSqlDatabase d = PgHostDb::open(pg, QStringLiteral("console"));
            if (create && !PgHostDb::exists(d))
                PgHostDb::create(d, demo, demo);
            if (!PgHostDb::exists(d)) {
                std::fprintf(stderr, "error: no host database in %s (use --create or --demo)\n",
                             qPrintable(pg.database));
                return 2;
            }
        } catch (const std::exception &e) {
            std::fprintf(stderr, "error: %s\n", e.what());
            return 2;
        }
        db::Database::setPreparer(QStringLiteral("QPSQL"), [](QSqlDatabase &d) { PgHostDb::prepare(d); });
    } else {
        try {
            if (create && !HostDb::exists(path))
                HostDb::create(path, demo, demo);
            if (!HostDb::exists(path)) {
                std::fprintf(stderr, "error: no host database at %s (use --create or --demo)\n", qPrintable(path));
                return 2;
            }
            HostDb::open(path, QStringLiteral("console"));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "error: %s\n", e.what());
            return 2;
        }
        db::Database::setPreparer(QStringLiteral("QSQLITE"), [](QSqlDatabase &d) { HostDb::prepare(d); });
    }
    db::Database::registerAlias(QStringLiteral("Data_Base"), QStringLiteral("console"));
    runStatement(QStringLiteral("BEGIN OKTRA.PKG_OKTRA.SET_EMPRESA(%1); END;").arg(company), true);

    if (!command.isEmpty())
        return runStatement(command);
    int failures = 0;
    QString pending;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString l = QString::fromStdString(line);
        if (l.trimmed() == QLatin1String("/")) {
            failures += runStatement(pending);
            pending.clear();
        } else if (pending.isEmpty() && !l.trimmed().isEmpty() && !l.trimmed().endsWith(QLatin1Char('\\'))) {
            failures += runStatement(l);
        } else {
            QString part = l;
            if (part.trimmed().endsWith(QLatin1Char('\\')))
                part = part.trimmed().chopped(1);
            pending += part + QLatin1Char('\n');
        }
    }
    if (!pending.trimmed().isEmpty())
        failures += runStatement(pending);
    return failures ? 1 : 0;
}
