// The statement runner's kept work on both host databases: adaptations kept by
// the text as written, prepared queries kept per connection, and the savepoint
// that lets a failed statement undo only itself inside a PostgreSQL transaction.
#include "HostDbFixture.h"
#include "base/PesagemError.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/SqlTrace.h"

#include <QtTest>

class TstStatementRunner : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keptAdaptationServesOnlyItsOwnText_data();
    void keptAdaptationServesOnlyItsOwnText();
    void failedStatementUndoesOnlyItself_data() { HostDbFixture::addEngineRows(); }
    void failedStatementUndoesOnlyItself();
    void keptQueryFollowsTheTableAndTheConnection_data() { HostDbFixture::addEngineRows(); }
    void keptQueryFollowsTheTableAndTheConnection();

private:
    HostDbFixture *fx = nullptr;
};

namespace {

int execSql(const QString &sql)
{
    db::Query q(QStringLiteral("Data_Base"), sql);
    return q.execSql();
}

QVariant scalar(const QString &sql)
{
    db::Query q(QStringLiteral("Data_Base"), sql);
    q.open();
    return q.field(0).value();
}

} // namespace

void TstStatementRunner::init()
{
    PESAGEM_SKIP_WITHOUT_ENGINE();
    fx = new HostDbFixture(false);
}

void TstStatementRunner::cleanup()
{
    delete fx;
    fx = nullptr;
}

void TstStatementRunner::keptAdaptationServesOnlyItsOwnText_data()
{
    // Two texts that differ in one place only, each with the column and the value it
    // must give. A cache keyed by anything less than the whole text (the text without
    // its literals, its shape, a hash) would serve the first for the second.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("column1");
    QTest::addColumn<QString>("value1");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("column2");
    QTest::addColumn<QString>("value2");
    for (HostEngine e : HostDbFixture::engines()) {
        const QString engine = HostDbFixture::engineName(e);
        QTest::newRow(qPrintable(engine + ": a literal")) << "select 'A' X from dual where SYSDATE is not null"
                                                          << "X"
                                                          << "A"
                                                          << "select 'B' X from dual where SYSDATE is not null"
                                                          << "X"
                                                          << "B";
        QTest::newRow(qPrintable(engine + ": a quoted alias"))
            << "select OKTRA.PKG_OKTRA.Get_Empresa \"Peso A\" from dual"
            << "Peso A"
            << "1"
            << "select OKTRA.PKG_OKTRA.Get_Empresa \"Peso B\" from dual"
            << "Peso B"
            << "1";
    }
}

void TstStatementRunner::keptAdaptationServesOnlyItsOwnText()
{
    QFETCH(QString, first);
    QFETCH(QString, column1);
    QFETCH(QString, value1);
    QFETCH(QString, second);
    QFETCH(QString, column2);
    QFETCH(QString, value2);
    // Each text twice, in turns: the second run of each is served from what was kept.
    for (int round = 0; round < 2; ++round) {
        for (const auto &[sql, column, value] :
             {std::tuple{first, column1, value1}, std::tuple{second, column2, value2}}) {
            db::Query q(QStringLiteral("Data_Base"), sql);
            q.open();
            QCOMPARE(q.fieldCount(), 1);
            QCOMPARE(q.fieldNames().first().toUpper(), column.toUpper());
            QCOMPARE(q.field(0).asString(), value);
        }
    }
    // The trace holds each statement as written, in the order run.
    const QStringList traced = db::SqlTrace::readStatements(db::SqlTrace::logFile());
    QVERIFY(traced.size() >= 4);
    QCOMPARE(traced.mid(traced.size() - 4), (QStringList{first, second, first, second}));
}

void TstStatementRunner::failedStatementUndoesOnlyItself()
{
    // Inside one transaction: writes, reads and failed statements of both kinds in
    // turns. Each failure undoes itself only; every write before and after it stays.
    fx->exec("CREATE TABLE OKTRA.T_SAVEPOINT (ID NUMERIC PRIMARY KEY, NOME VARCHAR(30))");
    db::Database::startTransaction("Data_Base");
    execSql("insert into OKTRA.T_SAVEPOINT (ID, NOME) values (1, 'um')");
    QVERIFY_THROWS_EXCEPTION(DbError, execSql("insert into OKTRA.T_SAVEPOINT (ID, NOME) values (1, 'outra vez')"));
    QCOMPARE(scalar("select COUNT(*) N from OKTRA.T_SAVEPOINT").toDouble(), 1.0);
    execSql("insert into OKTRA.T_SAVEPOINT (ID, NOME) values (2, 'dois')");
    QVERIFY_THROWS_EXCEPTION(DbError, scalar("select NAO_EXISTE from OKTRA.T_SAVEPOINT"));
    execSql("update OKTRA.T_SAVEPOINT set NOME = 'dois!' where ID = 2");
    QCOMPARE(scalar("select NOME from OKTRA.T_SAVEPOINT where ID = 2").toString(), QString("dois!"));
    QVERIFY_THROWS_EXCEPTION(DbError, scalar("select NAO_EXISTE from OKTRA.T_SAVEPOINT"));
    QVERIFY_THROWS_EXCEPTION(DbError, execSql("insert into OKTRA.T_SAVEPOINT (ID, NOME) values (2, 'outra vez')"));
    execSql("insert into OKTRA.T_SAVEPOINT (ID, NOME) values (3, 'tres')");
    db::Database::commit("Data_Base");
    QCOMPARE(fx->count("OKTRA.T_SAVEPOINT"), 3);
    QCOMPARE(fx->scalar("select NOME from OKTRA.T_SAVEPOINT where ID = 2").toString(), QString("dois!"));
    // And the next transaction starts with no savepoint of the last one.
    db::Database::startTransaction("Data_Base");
    execSql("delete from OKTRA.T_SAVEPOINT where ID = 3");
    QVERIFY_THROWS_EXCEPTION(DbError, execSql("insert into OKTRA.T_SAVEPOINT (ID, NOME) values (1, 'outra vez')"));
    db::Database::rollback("Data_Base");
    QCOMPARE(fx->count("OKTRA.T_SAVEPOINT"), 3);
}

void TstStatementRunner::keptQueryFollowsTheTableAndTheConnection()
{
    // A statement kept prepared answers as one prepared now would: after its table
    // gained a column (inside a transaction too, where the first try is undone
    // without undoing the write before it), and after its connection was closed
    // and opened again under the same name.
    fx->exec("CREATE TABLE OKTRA.T_KEPT (ID NUMERIC)");
    fx->exec("INSERT INTO OKTRA.T_KEPT (ID) VALUES (1)");
    db::Query q("Data_Base", "select * from OKTRA.T_KEPT");
    db::Query named("Data_Base", "select ID, :x X from OKTRA.T_KEPT");
    named.paramByName("x").setAsString("um");
    q.open();
    named.open();
    QCOMPARE(q.fieldCount(), 1);
    fx->exec("ALTER TABLE OKTRA.T_KEPT ADD NOME VARCHAR(10)");
    q.open();
    QCOMPARE(q.fieldCount(), 2);
    named.paramByName("x").setAsString("dois");
    named.open();
    QCOMPARE(named.fieldCount(), 2);
    QCOMPARE(named.fieldByName("X").asString(), QString("dois"));

    fx->exec("ALTER TABLE OKTRA.T_KEPT ADD PESO NUMERIC");
    db::Database::startTransaction("Data_Base");
    execSql("insert into OKTRA.T_KEPT (ID) values (2)");
    q.open();
    QCOMPARE(q.fieldCount(), 3);
    QCOMPARE(q.recordCount(), 2);
    db::Database::commit("Data_Base");
    QCOMPARE(fx->count("OKTRA.T_KEPT"), 2);

    {
        QSqlDatabase d = fx->db();
        d.close();
        QVERIFY(d.open());
        db::Database::prepare(d);
    }
    q.open();
    QCOMPARE(q.recordCount(), 2);
    named.open();
    QCOMPARE(named.recordCount(), 2);
    db::Database::startTransaction("Data_Base");
    execSql("insert into OKTRA.T_KEPT (ID) values (3)");
    QCOMPARE(scalar("select COUNT(*) N from OKTRA.T_KEPT").toDouble(), 3.0);
    db::Database::commit("Data_Base");
    QCOMPARE(fx->count("OKTRA.T_KEPT"), 3);
}

int main(int argc, char **argv)
{
    // Run by hand, outside the test run: a folder of its own, never the station's log.
    QTemporaryDir logs;
    if (qEnvironmentVariableIsEmpty("PESAGEMDIF_LOG_DIR"))
        qputenv("PESAGEMDIF_LOG_DIR", logs.path().toUtf8());
    QCoreApplication app(argc, argv);
    TstStatementRunner t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_statement_runner.moc"
