#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTestData>
#include <QVariant>

// The two stand-ins of the host database the tests run on, a Qt Test row each.
enum class HostEngine { Sqlite, Postgres };

// In a test's init(): a row whose engine cannot run here is skipped, unless the
// test command declared that engine (PESAGEM_TEST_ENGINES, see required()): then
// the row fails, so that a cluster that died or a wrong PESAGEM_PG_DIR never
// passes as a skip.
#define PESAGEM_SKIP_WITHOUT_ENGINE_OF(engine)                                                                         \
    do {                                                                                                               \
        const HostEngine e_ = (engine);                                                                                \
        QString why_;                                                                                                  \
        if (!HostDbFixture::available(e_, &why_)) {                                                                    \
            if (HostDbFixture::required(e_))                                                                           \
                QFAIL(qPrintable(why_));                                                                               \
            QSKIP(qPrintable(why_));                                                                                   \
        }                                                                                                              \
    } while (0)
#define PESAGEM_SKIP_WITHOUT_ENGINE() PESAGEM_SKIP_WITHOUT_ENGINE_OF(HostDbFixture::rowEngine())

// A host database of its own, opened on the calling thread under the alias
// "Data_Base" with the host's functions and rewrites, session company 1:
//  - SQLite: in a temporary folder;
//  - PostgreSQL: a new database in the private cluster of scripts/pg-cluster.sh
//    (folder $PESAGEM_PG_DIR, default /tmp/pesagem-pg-<user>), copied from a
//    model database made once a day; dropped at the end.
// exec()/scalar() run the host's own SQL on the same connection, to stage or
// check data; they bypass the module's statement trace. The host's bookkeeping
// tables are "main.HOSTDB_..." on SQLite and "hostdb.HOSTDB_..." on PostgreSQL;
// exec() and scalar() take either.
class HostDbFixture
{
public:
    // The engine is the current test row's (rowEngine()) unless given.
    explicit HostDbFixture(bool demoPlant = true, const QString &alias = QStringLiteral("Data_Base"),
                           HostEngine engine = rowEngine());
    // Opens an existing host database (a SQLite file, or a PostgreSQL database name)
    // without owning it, as another station of the same plant.
    HostDbFixture(HostEngine engine, const QString &existing, const QString &alias);
    ~HostDbFixture();
    HostDbFixture(const HostDbFixture &) = delete;
    HostDbFixture &operator=(const HostDbFixture &) = delete;

    // A test runs on each engine as rows of its _data, named "sqlite: ..." and
    // "postgresql: ...": addEngineRows() adds one row per engine to a test
    // without data of its own; rowEngine() is the engine of the current row.
    // engines() is both, or the one named by PESAGEM_TEST_ONLY_ENGINE.
    static QString engineName(HostEngine e);
    static QList<HostEngine> engines();
    static void addEngineRows();
    // A row of a table of cases on one engine, named "<engine>: <name>"; a _data
    // function runs its table once per engine of engines().
    static QTestData &newEngineRow(HostEngine e, const char *name);
    static HostEngine rowEngine();
    // Whether the PostgreSQL cluster accepts a connection (why not, when it does not).
    static bool postgresRunning(QString *why = nullptr);
    // Whether the engine can run here (why not, when it cannot).
    static bool available(HostEngine e, QString *why);
    // Whether the test command started the engine and declared it in
    // PESAGEM_TEST_ENGINES (engine names separated by commas, e.g.
    // "sqlite,postgresql"): a declared engine that cannot run fails the row.
    // SQLite, built in, is always required.
    static bool required(HostEngine e);

    HostEngine engine() const { return m_engine; }
    // The SQLite file, or the PostgreSQL database name.
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    QString alias() const { return m_alias; }
    QString qtConnectionName() const { return m_qtName; }
    QSqlDatabase db() const;

    // Moves the host's server clock (SYSDATE) away from the workstation's.
    void deslocaRelogioServidor(qint64 segundos);
    // Puts the server clock at noon of the given day (by default the demo plant's
    // slaughter day, the day its database was made) and gives that day: a test
    // that reads the server's date then never sees it change at midnight.
    QDate fixaDiaDoServidor(QDate dia = QDate());

    // The connection options of a tool (pesagem-sql, pesagem-check) for this
    // database; the PostgreSQL password goes through the environment variable
    // named, which this sets in the test's process (children inherit it).
    QStringList opcoesFerramenta(const QString &variavelSenha = QStringLiteral("PESAGEM_TESTE_SENHA_PG")) const;

    void exec(const QString &sql) const;
    QVariant scalar(const QString &sql) const;
    int count(const QString &tableAndWhere) const; // "OKTRA_PEC.X WHERE ..."

private:
    void openPostgres(const QString &database);
    QString hostSql(const QString &sql) const;

    HostEngine m_engine;
    bool m_owner = true;
    QTemporaryDir m_dir;
    QString m_path;
    QString m_alias;
    QString m_qtName;
};
