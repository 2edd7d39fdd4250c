/*
 * Turns the connection options of a host tool into a checked choice of one database, SQLite or
 * PostgreSQL, and opens it. The tool's parser takes the options from opcoes, le reads and checks
 * the parsed values, and abre and descricao act on the result. An empty driver is what selects
 * SQLite in both of them, so they lean on le having refused mixed or incomplete options.
 */
#include "ConexaoHost.h"

#include "HostDb.h"
#include "db/Database.h"

#include <QCommandLineParser>
#include <stdexcept>

QList<QCommandLineOption> ConexaoHost::opcoes()
{
    using O = QCommandLineOption;
    return {
        O(QStringLiteral("db"), QStringLiteral("The SQLite host database."), QStringLiteral("PATH")),
        O(QStringLiteral("driver"), QStringLiteral("QPSQL for the PostgreSQL host."), QStringLiteral("DRIVER")),
        O(QStringLiteral("host"), QStringLiteral("With --driver: the server or its socket folder."),
          QStringLiteral("HOST")),
        O(QStringLiteral("port"), QStringLiteral("With --driver: the server's port."), QStringLiteral("PORT")),
        O(QStringLiteral("user"), QStringLiteral("With --driver: the database user."), QStringLiteral("USER")),
        O(QStringLiteral("password-env"),
          QStringLiteral("With --driver: the environment variable that holds the password."), QStringLiteral("VAR")),
        O(QStringLiteral("dbname"), QStringLiteral("With --driver: the database's name."), QStringLiteral("NAME")),
    };
}

// A refusal still returns c, filled as far as the reading got, so the text in *erro is the only
// sign of it. On success *erro is left untouched: the caller should pass in an empty string and
// test it before using the result.
ConexaoHost ConexaoHost::le(const QCommandLineParser &p, QString *erro)
{
    ConexaoHost c;
    auto recusa = [&](const QString &texto) {
        if (erro)
            *erro = texto;
        return c;
    };
    c.caminho = p.value(QStringLiteral("db"));
    c.driver = p.value(QStringLiteral("driver"));
    c.pg.host = p.value(QStringLiteral("host"));
    c.pg.user = p.value(QStringLiteral("user"));
    c.pg.database = p.value(QStringLiteral("dbname"));
    c.variavelSenha = p.value(QStringLiteral("password-env"));
    if (p.isSet(QStringLiteral("port"))) {
        bool ok = false;
        const int v = p.value(QStringLiteral("port")).toInt(&ok);
        if (!ok || v < 1 || v > 65535)
            return recusa(QStringLiteral("--port needs a whole number from 1 to 65535, not '%1'")
                              .arg(p.value(QStringLiteral("port"))));
        c.pg.port = v;
    }
    // Goes by isSet and not by the value, so an option given with an empty value is refused too.
    // The port's range was checked earlier: --port 70000 without --driver gets the range message,
    // --port 5432 gets this one.
    for (const char *d : {"dbname", "host", "port", "user", "password-env"})
        if (p.isSet(QLatin1String(d)) && c.driver.isEmpty())
            return recusa(QStringLiteral("--%1 goes with --driver").arg(QLatin1String(d)));
    // From here on driver is either empty or QPSQL, so the later checks need only ask whether it
    // is empty.
    if (!c.driver.isEmpty() && c.driver != QLatin1String("QPSQL"))
        return recusa(QStringLiteral("the tools know the drivers QSQLITE (--db) and QPSQL"));
    if (!c.driver.isEmpty() && !c.caminho.isEmpty())
        return recusa(QStringLiteral("--db and --driver go apart: one host database"));
    if (c.driver.isEmpty() && c.caminho.isEmpty())
        return recusa(QStringLiteral("give --db PATH (SQLite host database) or --driver QPSQL with its connection "
                                     "options"));
    if (!c.driver.isEmpty() && c.pg.database.isEmpty())
        return recusa(QStringLiteral("--driver needs --dbname"));
    // A variable that is set but empty passes and gives an empty password; only an unset one is
    // refused.
    if (!c.variavelSenha.isEmpty()) {
        if (!qEnvironmentVariableIsSet(c.variavelSenha.toLocal8Bit().constData()))
            return recusa(
                QStringLiteral("--password-env: the environment variable %1 is not set").arg(c.variavelSenha));
        c.pg.password = qEnvironmentVariable(c.variavelSenha.toLocal8Bit().constData());
    }
    return c;
}

void ConexaoHost::abre(const QString &nomeQt, bool cria, bool demo, bool *ausente) const
{
    if (ausente)
        *ausente = false;
    if (!driver.isEmpty()) {
        QSqlDatabase d = PgHostDb::open(pg, nomeQt);
        // An existing database is never created over, even with cria. The second exists then
        // decides for both cases, created or not.
        if (cria && !PgHostDb::exists(d))
            PgHostDb::create(d, demo, demo);
        if (!PgHostDb::exists(d)) {
            if (ausente)
                *ausente = true;
            throw std::runtime_error(
                QStringLiteral("no host database in %1 (use --create or --demo)").arg(pg.database).toStdString());
        }
        db::Database::setPreparer(QStringLiteral("QPSQL"), [](QSqlDatabase &x) { PgHostDb::prepare(x); });
    } else {
        // This exists goes by the path, so it can run before a connection is opened; the
        // PostgreSQL one above needs the open connection.
        if (cria && !HostDb::exists(caminho))
            HostDb::create(caminho, demo, demo);
        if (!HostDb::exists(caminho)) {
            if (ausente)
                *ausente = true;
            throw std::runtime_error(
                QStringLiteral("no host database at %1 (use --create or --demo)").arg(caminho).toStdString());
        }
        HostDb::open(caminho, nomeQt);
        db::Database::setPreparer(QStringLiteral("QSQLITE"), [](QSqlDatabase &x) { HostDb::prepare(x); });
    }
    // Comes last: when anything above throws, the alias is not registered.
    db::Database::registerAlias(QStringLiteral("Data_Base"), nomeQt);
}

QString ConexaoHost::descricao() const
{
    return driver.isEmpty() ? caminho : QStringLiteral("%1 %2").arg(driver, pg.database);
}
