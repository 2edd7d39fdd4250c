// Queries, cached-update datasets, transactions and a worker thread's own
// connection, on a real SQLite host database.
#include "HostDbFixture.h"
#include "db/Database.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "db/SqlTrace.h"

#include <QThread>
#include <QtTest>

// Runs queries, cached updates, transactions and the statement trace against a host database that
// init builds anew before each test and cleanup deletes, so no test sees rows left by another.
// Many tests fill it through makeTable, act through db::Query and db::Database, then read the
// result back through the fixture's own scalar and count, which shows what the database holds
// rather than what the dataset has buffered. The trace file outlives the single test: its folder
// and size limit come from the environment, which main sets before the first statement runs.
class TstQuery : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void aliasIgnoresCase();
    void repeatedParameterBoundOnce();
    void navigation();
    void numbersReadAsDoubles();
    void columnTypesFromTheDatabase_data();
    void columnTypesFromTheDatabase();
    void cachedUpdatesApplyWithOldKeys();
    void cancelUpdatesRestores();
    void pendingDeletionsHiddenWhileReading();
    void failedApplyKeepsChangesPending();
    void transactionRollback();
    void workerConnectionWritesWhileTransactionOpen();
    void traceKeepsSecretsOut();
    void commitInsideBlockEndsTransaction();
    void traceRotatesPastItsLimit();

private:
    // Set only between init and cleanup. QtTest calls that pair around each test function and, for
    // data-driven tests, around each data row.
    HostDbFixture *fx = nullptr;
    void makeTable();
};

void TstQuery::init()
{
    fx = new HostDbFixture(false);
}
void TstQuery::cleanup()
{
    delete fx;
    fx = nullptr;
}

// Expected counts and lists in the tests rest on these three rows with IDs 1 to 3. A test calls
// this at most once, because a second CREATE TABLE on the same database would fail.
void TstQuery::makeTable()
{
    fx->exec("CREATE TABLE OKTRA.T_TESTE (ID NUMBER PRIMARY KEY, NOME VARCHAR2(30), PESO NUMBER(10,2))");
    fx->exec("INSERT INTO OKTRA.T_TESTE VALUES (1, 'um', 10.5), (2, 'dois', 20), (3, 'tres', 30.25)");
}

void TstQuery::aliasIgnoresCase()
{
    db::Query q("data_base", "select 1 X from dual");
    q.open();
    QCOMPARE(q.fieldByName("x").asFloat(), 1.0);
    // Building a query on an unknown alias must not throw. The error belongs to open, which is why
    // only that call sits inside the macro.
    db::Query unknown("Outra_Base", "select 1 X from dual");
    QVERIFY_THROWS_EXCEPTION(DbError, unknown.open());
}

void TstQuery::repeatedParameterBoundOnce()
{
    makeTable();
    // :id and :ID are one parameter, and the ':id' in quotes is plain text, hence a count of 1.
    // With the value 1 the conditions match ID 1 and ID 1 + 1 = 2, and no NOME equals the quoted
    // text, so N is 2.
    db::Query q("Data_Base", "select COUNT(*) N from OKTRA.T_TESTE where ID = :id or ID = :ID + 1 or NOME = ':id'");
    QCOMPARE(q.params().count(), 1);
    q.paramByName("Id").setAsFloat(1);
    q.open();
    QCOMPARE(q.fieldByName("N").asFloat(), 2.0);
    QVERIFY_THROWS_EXCEPTION(DbError, q.paramByName("outro"));
}

void TstQuery::navigation()
{
    makeTable();
    db::Query q("Data_Base", "select ID, NOME from OKTRA.T_TESTE order by ID");
    q.open();
    QCOMPARE(q.recordCount(), 3);
    QVERIFY(q.bof());
    QStringList nomes;
    while (!q.eof()) {
        nomes << q.fieldByName("NOME").asString();
        q.next();
    }
    QCOMPARE(nomes, (QStringList{"um", "dois", "tres"}));
    // The loop left the cursor past the end. last has to bring it back onto row 3 before prior can
    // step to row 2.
    q.last();
    QCOMPARE(q.fieldByName("ID").asFloat(), 3.0);
    q.prior();
    QCOMPARE(q.fieldByName("ID").asFloat(), 2.0);
    QVERIFY_THROWS_EXCEPTION(DbError, q.fieldByName("NAO_EXISTE"));
}

void TstQuery::numbersReadAsDoubles()
{
    makeTable();
    db::Query q("Data_Base", "select ID from OKTRA.T_TESTE where ID = 2");
    q.open();
    // Checks the type held in the variant, because comparing asFloat with 2.0 would not show
    // whether the whole number had been kept as an integer.
    QCOMPARE(q.fieldByName("ID").value().typeId(), int(QMetaType::Double));
}

// A column has the type the database gives it, whatever its first value: a DATE
// column reads as a date (also when every value is null), a NUMBER column whose
// values are whole as a number. Expressions the host cannot type are judged by value.
void TstQuery::columnTypesFromTheDatabase_data()
{
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QVariant>("valor");
    const QDateTime abate(QDate(2026, 12, 15), QTime(8, 30));
    QTest::newRow("DATE column") << "DATA" << int(db::FieldType::DateTime) << QVariant(abate);
    // An invalid QVariant as the expected value means null; the test then checks isNull instead of
    // comparing values.
    QTest::newRow("DATE column, null in every row") << "DATA_NULA" << int(db::FieldType::DateTime) << QVariant();
    QTest::newRow("DATE column through an alias") << "D" << int(db::FieldType::DateTime) << QVariant(abate);
    QTest::newRow("NUMBER column") << "PESO" << int(db::FieldType::Float) << QVariant(245.5);
    // Read as a number this would become 42 and lose its leading zeros.
    QTest::newRow("VARCHAR2 column holding digits") << "CODIGO" << int(db::FieldType::String) << QVariant("0042");
    QTest::newRow("CLOB column") << "OBS" << int(db::FieldType::Memo) << QVariant("texto longo");
    QTest::newRow("number expression") << "DOBRO" << int(db::FieldType::Float) << QVariant(491.0);
}

void TstQuery::columnTypesFromTheDatabase()
{
    QFETCH(QString, coluna);
    QFETCH(int, tipo);
    QFETCH(QVariant, valor);
    // Each data row gets a fresh database from init, so the table can be created again every time.
    fx->exec(
        "CREATE TABLE OKTRA.T_TIPOS (DATA DATE, DATA_NULA DATE, PESO NUMBER(10,2), CODIGO VARCHAR2(10), OBS CLOB)");
    fx->exec("INSERT INTO OKTRA.T_TIPOS VALUES ('2026-12-15 08:30:00', NULL, 245.5, '0042', 'texto longo')");
    db::Query q("Data_Base", "select DATA, DATA_NULA, DATA D, PESO, CODIGO, OBS, PESO * 2 DOBRO from OKTRA.T_TIPOS");
    q.open();
    const db::Field f = q.fieldByName(coluna);
    QCOMPARE(int(f.type()), tipo);
    if (!valor.isValid())
        QVERIFY(f.isNull());
    else
        QCOMPARE(f.value(), valor);
    if (valor.typeId() == QMetaType::QDateTime) {
        QCOMPARE(f.asDateTime(), valor.toDateTime());
        QCOMPARE(f.asString(), QStringLiteral("2026-12-15 08:30:00"));
    }
}

void TstQuery::cachedUpdatesApplyWithOldKeys()
{
    makeTable();
    db::Query q("Data_Base", "select ID, NOME, PESO from OKTRA.T_TESTE order by ID");
    q.setCachedUpdates(true);
    // The statements go in the order insert, update, delete. :OLD_ID carries the key as it was
    // read, while :ID carries the edited one: for the first row 1 and 10.
    q.setUpdateSql({"insert into OKTRA.T_TESTE (ID, NOME, PESO) values (:ID, :NOME, :PESO)",
                    "update OKTRA.T_TESTE set ID = :ID, NOME = :NOME, PESO = :PESO where ID = :OLD_ID",
                    "delete from OKTRA.T_TESTE where ID = :OLD_ID"});
    q.open();
    // Change the key of row 1: the update must find it by its old key.
    q.edit();
    q.fieldByName("ID").setAsFloat(10);
    q.fieldByName("NOME").setAsString("dez");
    q.post();
    q.next();
    q.remove(); // row 2
    q.append();
    q.fieldByName("ID").setAsFloat(4);
    q.fieldByName("NOME").setAsString("quatro");
    q.fieldByName("PESO").setAsFloat(40);
    q.post();
    QVERIFY(q.updatesPending());
    // Nothing reached the database yet.
    QCOMPARE(fx->scalar("select group_concat(ID) from (select ID from OKTRA.T_TESTE order by ID)").toString(),
             QString("1,2,3"));
    // applyUpdates sends the buffered changes and commitUpdates then clears their pending state.
    // Row 1 has become 10, row 2 is gone, row 3 is untouched and 4 is new, which gives the list
    // expected below.
    q.applyUpdates();
    q.commitUpdates();
    QVERIFY(!q.updatesPending());
    QCOMPARE(
        fx->scalar("select group_concat(ID || ':' || NOME) from (select * from OKTRA.T_TESTE order by ID)").toString(),
        QString("3:tres,4:quatro,10:dez"));
}

void TstQuery::cancelUpdatesRestores()
{
    makeTable();
    db::Query q("Data_Base", "select ID, NOME from OKTRA.T_TESTE order by ID");
    q.setCachedUpdates(true);
    q.open();
    q.edit();
    q.fieldByName("NOME").setAsString("mudado");
    q.post();
    q.append();
    q.fieldByName("ID").setAsFloat(9);
    q.post();
    QCOMPARE(q.recordCount(), 4);
    // Drops the posted edit and the appended row together, so the count falls from 4 back to 3 and
    // the first name is "um" again.
    q.cancelUpdates();
    QCOMPARE(q.recordCount(), 3);
    q.first();
    QCOMPARE(q.fieldByName("NOME").asString(), QString("um"));
}

void TstQuery::pendingDeletionsHiddenWhileReading()
{
    makeTable();
    db::Query q("Data_Base", "select ID from OKTRA.T_TESTE order by ID");
    q.setCachedUpdates(true);
    q.open();
    // Walks the dataset with its own cursor and leaves it at the end, so a test has to call moveTo
    // again before it removes a row.
    auto ids = [&q] {
        QStringList l;
        for (q.first(); !q.eof(); q.next())
            l << q.fieldByName("ID").asString();
        return l.join(',');
    };
    q.moveTo(1);
    q.remove();
    QCOMPARE(q.recordCount(), 2);
    QCOMPARE(ids(), QString("1,3"));
    // Row indexes count visible rows only: with ID 2 hidden, index 1 is ID 3.
    QCOMPARE(q.valueAt(1, 0).toDouble(), 3.0);
    q.cancelUpdates();
    QCOMPARE(ids(), QString("1,2,3"));
    q.moveTo(0);
    q.remove();
    // Called without applyUpdates: the removed row stays out of the dataset and nothing is pending
    // any more, so a later cancelUpdates would have no deletion to restore.
    q.commitUpdates();
    QCOMPARE(ids(), QString("2,3"));
    QVERIFY(!q.updatesPending());
}

void TstQuery::failedApplyKeepsChangesPending()
{
    makeTable();
    db::Query q("Data_Base", "select ID, NOME from OKTRA.T_TESTE order by ID");
    q.setCachedUpdates(true);
    q.setUpdateSql({"insert into OKTRA.T_TESTE (ID, NOME) values (:ID, :NOME)", "", ""});
    q.open();
    q.append();
    q.fieldByName("ID").setAsFloat(1); // duplicate key
    q.post();
    db::Database::startTransaction("Data_Base");
    QVERIFY_THROWS_EXCEPTION(DbError, q.applyUpdates());
    db::Database::rollback("Data_Base");
    // The rollback undoes work in the database but leaves the dataset's buffer alone. Since
    // commitUpdates was not reached, the appended row is still pending.
    QVERIFY(q.updatesPending());
    QCOMPARE(fx->count("OKTRA.T_TESTE"), 3);
}

void TstQuery::transactionRollback()
{
    makeTable();
    db::Database::startTransaction("Data_Base");
    db::Database::startTransaction("DATA_BASE"); // one already open: nothing new
    QVERIFY(db::Database::inTransaction("data_base"));
    // Oracle accepts DELETE without FROM and SQLite does not, so this statement also depends on
    // being adapted for the host database.
    db::Query q("Data_Base", "delete OKTRA.T_TESTE where ID = :id");
    q.paramByName("id").setAsFloat(1);
    QCOMPARE(q.execSql(), 1);
    // Starts are not counted: one rollback ends the transaction although startTransaction was
    // called twice.
    db::Database::rollback("Data_Base");
    QVERIFY(!db::Database::inTransaction("Data_Base"));
    QCOMPARE(fx->count("OKTRA.T_TESTE"), 3);
}

void TstQuery::workerConnectionWritesWhileTransactionOpen()
{
    makeTable();
    db::Database::startTransaction("Data_Base");
    db::Query read("Data_Base", "select COUNT(*) N from OKTRA.T_TESTE");
    read.open();
    QString failure;
    // An exception must not leave the thread's function, as that would end the whole program. Its
    // text is carried out in failure, which the main thread reads only after wait has returned.
    QThread *t = QThread::create([&failure] {
        try {
            // Declared before the query so that it is destroyed after it: the query still uses
            // this connection's alias. The alias must be gone once the block ends, as the last
            // check verifies.
            db::ThreadConnection own("Data_Base", "Etiqueta_1");
            db::Query q(
                own.alias(),
                "insert into OKTRA.T_TESTE (ID, NOME) values (OKTRA_PEC.SQ_CARCACA_PESAGEM.NEXTVAL + 100, 'job')");
            q.execSql();
        } catch (const PesagemError &e) {
            failure = e.message();
        }
    });
    t->start();
    QVERIFY(t->wait(20000));
    delete t;
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    db::Database::commit("Data_Base");
    QCOMPARE(fx->count("OKTRA.T_TESTE WHERE NOME = 'job'"), 1);
    QVERIFY(!db::Database::hasAlias("Etiqueta_1"));
}

void TstQuery::traceKeepsSecretsOut()
{
    db::Query q("Data_Base", "select 'SEGREDO123' X from dual where 1 = :p");
    q.setTraceSecret("SEGREDO123");
    q.paramByName("p").setAsFloat(1);
    q.open();
    // Entries are gathered in memory first; without the flush the file might not hold this
    // statement yet.
    db::SqlTrace::flush();
    QFile f(db::SqlTrace::logFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray log = f.readAll();
    // Finding the masked text proves that the statement was logged. The absence check alone would
    // also pass on an empty trace.
    QVERIFY(log.contains("select '********' X from dual where 1 = :p"));
    QVERIFY(!log.contains("SEGREDO123"));
}

void TstQuery::commitInsideBlockEndsTransaction()
{
    // A block that ends with its own COMMIT (the reversal does) commits what the
    // screen's transaction held, and leaves no transaction open.
    makeTable();
    db::Database::startTransaction("Data_Base");
    db::Query del("Data_Base", "delete OKTRA.T_TESTE where ID = 1");
    del.execSql();
    db::Query block("Data_Base", "BEGIN UPDATE OKTRA.T_TESTE SET NOME = 'x' WHERE ID = 2; COMMIT; END;");
    block.execSql();
    QVERIFY(!db::Database::inTransaction("Data_Base"));
    db::Database::rollback("Data_Base"); // nothing to undo any more
    // Three rows less the deleted one: the delete made before the block was committed by the
    // block's COMMIT, so the rollback could not bring it back.
    QCOMPARE(fx->count("OKTRA.T_TESTE"), 2);
    QCOMPARE(fx->scalar("select NOME from OKTRA.T_TESTE where ID = 2").toString(), QString("x"));
}

void TstQuery::traceRotatesPastItsLimit()
{
    // The limit is read once per process; this test runs with 1 MB set before the
    // first statement (see main below).
    const QString path = db::SqlTrace::logFile();
    const QString big(2000, QLatin1Char('x'));
    // 600 statements of over 2000 characters make more than 1,200,000 bytes, past the limit of
    // 1,048,576, so at least one rotation must happen. The padding sits in a comment and leaves
    // the result unchanged.
    for (int i = 0; i < 600; ++i) {
        db::Query q("Data_Base", "select 1 X from dual /* " + big + QString::number(i) + " */");
        q.open();
    }
    QVERIFY(QFile::exists(path + ".1"));
    // The current file may run 8192 bytes over the limit, while the file moved aside must have
    // reached the full limit, which shows that rotation did not come early.
    QVERIFY(QFileInfo(path).size() < 1024 * 1024 + 8192);
    QVERIFY(QFileInfo(path + ".1").size() >= 1024 * 1024);
}

int main(int argc, char **argv)
{
    // This program's trace moves to sql-trace.log.1 past 1 MB; the dialect check
    // reads both files.
    qputenv("PESAGEMDIF_LOG_SQL_TRACE_MAX_MB", "1");
    // Run by hand, outside the test run: a folder of its own, never the station's log.
    QTemporaryDir logs;
    // A folder already given by the environment is kept. The temporary one lives until main
    // returns, so it outlasts every test that writes to it.
    if (qEnvironmentVariableIsEmpty("PESAGEMDIF_LOG_DIR"))
        qputenv("PESAGEMDIF_LOG_DIR", logs.path().toUtf8());
    QCoreApplication app(argc, argv);
    TstQuery t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_query.moc"
