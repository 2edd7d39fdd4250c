// What the database layer gives the screens' datasets beyond reading and
// writing rows: parameters named by quoted aliases, locating a row, the editing
// hooks, display formats, and transactions that read committed data on the
// SQLite host. On a real SQLite host database.
#include "HostDbFixture.h"
#include "db/Database.h"
#include "db/DisplayFormat.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "db/QueryModel.h"

#include <QtTest>

// Every test starts from the three rows that init() inserts, so the expected counts and positions
// below are relative to them. The two transaction tests with engine rows run on the engine of
// their row; the others use the one the fixture picks.
class TstDataset : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void quotedAliasParameters();
    void locateMovesToTheRow();
    void hooksAroundEditing();
    void beforePostThatThrowsKeepsTheRowInEdit();
    void formatFloat_data();
    void formatFloat();
    void displayFormatOfAColumn();

    void readsCommittedDataUntilTheFirstWrite_data() { HostDbFixture::addEngineRows(); }
    void readsCommittedDataUntilTheFirstWrite();
    void rollbackUndoesTheWriteAfterAnotherCommit_data() { HostDbFixture::addEngineRows(); }
    void rollbackUndoesTheWriteAfterAnotherCommit();
    void transactionWithoutWritesJustEnds();

private:
    // Owned by the test object: created in init(), deleted in cleanup(), null in between.
    HostDbFixture *fx = nullptr;
    // A NULL or non-numeric result converts to 0, so compare it with a value other than 0 to prove
    // that a row was written.
    double scalar(const QString &sql) { return fx->scalar(sql).toDouble(); }
};

void TstDataset::init()
{
    PESAGEM_SKIP_WITHOUT_ENGINE();
    fx = new HostDbFixture(false);
    // The column types differ because PostgreSQL has no NUMBER type.
    fx->exec(fx->engine() == HostEngine::Postgres
                 ? "CREATE TABLE OKTRA.T_ITEM (ID numeric PRIMARY KEY, NOME varchar(30), PESO numeric)"
                 : "CREATE TABLE OKTRA.T_ITEM (ID NUMBER PRIMARY KEY, NOME VARCHAR2(30), PESO NUMBER(10,2))");
    // Read in ID order these are records 0, 1 and 2. The first weight needs a thousands separator,
    // and the third is NULL for the null cases.
    fx->exec("INSERT INTO OKTRA.T_ITEM VALUES (1, 'um', 1234.5), (2, 'dois', 20), (3, 'tres', NULL)");
}

void TstDataset::cleanup()
{
    delete fx;
    // Deleting a null pointer does nothing, so cleanup also works when init() ended before
    // creating the fixture.
    fx = nullptr;
}

void TstDataset::quotedAliasParameters()
{
    // A quoted name is one parameter, bound by its name without the quotes.
    db::Query sel("Data_Base", "select NOME from OKTRA.T_ITEM where ID = :\"Número Item\" or PESO = :\"Número Item\"");
    // The alias stands twice in the text but makes one parameter, so a single value feeds both
    // places.
    QCOMPARE(sel.params().count(), 1);
    QCOMPARE(sel.params()[0].name(), QString("Número Item"));
    // The name is found regardless of case. No weight is 2, so only the ID condition can match,
    // which gives "dois".
    sel.paramByName("número item").setAsFloat(2);
    sel.open();
    QCOMPARE(sel.fieldByName("NOME").asString(), QString("dois"));

    // Applying a row binds :"Peso Líquido" to the row's column "Peso Líquido".
    db::Query q("Data_Base", "select ID, NOME, PESO \"Peso Líquido\" from OKTRA.T_ITEM order by ID");
    q.setCachedUpdates(true);
    // The three texts are insert, update and delete, in that order. Nothing is deleted here, so
    // the last is empty.
    q.setUpdateSql({"insert into OKTRA.T_ITEM (ID, NOME, PESO) values (:ID, :NOME, :\"Peso Líquido\")",
                    "update OKTRA.T_ITEM set PESO = :\"Peso Líquido\" where ID = :OLD_ID", ""});
    q.open();
    q.edit();
    q.fieldByName("Peso Líquido").setAsFloat(99.5);
    q.post();
    // This row goes through the insert text, while the edited one goes through the update text, so
    // both are checked for the quoted name.
    q.append();
    q.fieldByName("ID").setAsFloat(4);
    q.fieldByName("Peso Líquido").setAsFloat(7.25);
    q.post();
    q.applyUpdates();
    q.commitUpdates();
    // Read back from the table rather than from the dataset, so the value proves that the
    // parameter was bound.
    QCOMPARE(scalar("select PESO from OKTRA.T_ITEM where ID = 1"), 99.5);
    QCOMPARE(scalar("select PESO from OKTRA.T_ITEM where ID = 4"), 7.25);
}

void TstDataset::locateMovesToTheRow()
{
    db::Query q("Data_Base", "select ID, NOME, PESO from OKTRA.T_ITEM order by ID");
    q.open();
    QVERIFY(q.locate("nome", "dois"));
    // Record numbers start at 0, so the second row is 1.
    QCOMPARE(q.recNo(), 1);
    // The key may be a double although the column is a whole number.
    QVERIFY(q.locate("ID", 3.0));
    QCOMPARE(q.fieldByName("NOME").asString(), QString("tres"));
    QVERIFY(q.locate("PESO", "1234.50")); // a number given as text compares as a number
    QCOMPARE(q.recNo(), 0);
    // A null value finds the row whose weight is NULL; an SQL comparison with NULL would match
    // nothing.
    QVERIFY(q.locate("PESO", QVariant()));
    QCOMPARE(q.recNo(), 2);
    QVERIFY(!q.locate("NOME", "quatro"));
    QCOMPARE(q.recNo(), 2); // unchanged
    // An unknown column is an error, unlike a value that isn't found, which only returns false.
    QVERIFY_THROWS_EXCEPTION(DbError, q.locate("NAO_EXISTE", 1));
}

void TstDataset::hooksAroundEditing()
{
    db::Query q("Data_Base", "select ID, NOME, PESO from OKTRA.T_ITEM order by ID");
    q.setCachedUpdates(true);
    // No row is edited after being stored, so the update text stays empty.
    q.setUpdateSql({"insert into OKTRA.T_ITEM (ID, NOME, PESO) values (:ID, :NOME, :PESO)", "",
                    "delete from OKTRA.T_ITEM where ID = :OLD_ID"});
    QStringList steps;
    // Runs before the after-insert hook, which therefore already reads the default name "novo".
    q.setOnNewRecord([&](db::Query &d) {
        steps << "new";
        d.fieldByName("NOME").setAsString("novo");
        d.fieldByName("PESO").setAsFloat(0);
    });
    q.setAfterInsert([&](db::Query &d) { steps << "afterInsert:" + d.fieldByName("NOME").asString(); });
    q.setBeforePost([&](db::Query &d) { steps << "beforePost:" + d.fieldByName("ID").asString(); });
    q.setAfterPost([&](db::Query &) { steps << "afterPost"; });
    q.setBeforeDelete([&](db::Query &d) { steps << "beforeDelete:" + d.fieldByName("ID").asString(); });
    // The row is gone by the time this runs: three rows, plus one appended, less one removed,
    // gives 3.
    q.setAfterDelete([&](db::Query &d) { steps << "afterDelete:" + QString::number(d.recordCount()); });
    q.open();
    q.append();
    QCOMPARE(q.state(), db::DataSetState::Insert);
    // Set between append and post, so the new ID is visible to the before-post hook but not to the
    // two insert hooks.
    q.fieldByName("ID").setAsFloat(9);
    q.post();
    q.moveTo(0);
    q.remove();
    // Compared before applyUpdates(), which shows that the hooks belong to editing the dataset and
    // not to writing the database.
    QCOMPARE(steps,
             (QStringList{"new", "afterInsert:novo", "beforePost:9", "afterPost", "beforeDelete:1", "afterDelete:3"}));
    q.applyUpdates();
    q.commitUpdates();
    // The default set by the new-record hook reached the table through the insert text.
    QCOMPARE(fx->scalar("select NOME from OKTRA.T_ITEM where ID = 9").toString(), QString("novo"));
    QCOMPARE(fx->count("OKTRA.T_ITEM WHERE ID = 1"), 0);
}

void TstDataset::beforePostThatThrowsKeepsTheRowInEdit()
{
    // No update texts are set, since the changes of this test are never applied.
    db::Query q("Data_Base", "select ID, NOME from OKTRA.T_ITEM order by ID");
    q.setCachedUpdates(true);
    q.setBeforePost([](db::Query &d) {
        if (d.fieldByName("NOME").asString().isEmpty())
            throw PesagemError("Informe o nome");
    });
    q.open();
    q.edit();
    q.fieldByName("NOME").clear();
    QVERIFY_THROWS_EXCEPTION(PesagemError, q.post());
    // The failed post must leave the row open, so that the user can correct the name and post
    // again without losing the edit.
    QCOMPARE(q.state(), db::DataSetState::Edit);
    q.fieldByName("NOME").setAsString("outro");
    q.post();
    QCOMPARE(q.state(), db::DataSetState::Browse);
    // The row is back in browse state but still marked as changed, because nothing has been
    // applied to the database.
    QCOMPARE(q.updateStatus(), db::UpdateStatus::Modified);
}

void TstDataset::formatFloat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("grid weight") << "##,###,##0.0" << 1234.5 << "1,234.5";
    QTest::newRow("grid weight, small") << "##,###,##0.0" << 20.0 << "20.0";
    QTest::newRow("grid weight, zero") << "##,###,##0.0" << 0.0 << "0.0";
    // Rounded to one decimal, 1234567.89 becomes 1234567.9, and the groups are counted from the
    // decimal point.
    QTest::newRow("millions") << "##,###,##0.0" << 1234567.89 << "1,234,567.9";
    // Rounding has to come before grouping: 999999.96 becomes 1000000.0, which has one digit and
    // one separator more than the unrounded number.
    QTest::newRow("carry into a new group") << "##,###,##0.0" << 999999.96 << "1,000,000.0";
    QTest::newRow("negative") << "##,###,##0.0" << -1234.56 << "-1,234.6";
    // The sign is decided after rounding, so -0.04 shows as 0.0 and not as -0.0.
    QTest::newRow("negative rounding to zero has no sign") << "##,###,##0.0" << -0.04 << "0.0";
    // The double nearest to 0.15 lies slightly below it and would round down to 0.1. Taken at 15
    // significant digits it is exactly 0.15 and rounds up.
    QTest::newRow("half away from zero at 15 digits") << "0.0" << 0.15 << "0.2";
    QTest::newRow("half of a whole") << "0" << 2.5 << "3";
    // Each 0 forces a digit, so 12 is padded to 0012.
    QTest::newRow("label weight") << "0000.0" << 12.34 << "0012.3";
    // A # shows a digit only when there is one, so the second decimal disappears.
    QTest::newRow("optional decimals") << "0.##" << 1.5 << "1.5";
    QTest::newRow("no integer zero") << "#.##" << 0.5 << ".5";
    // The second section formats the value without its sign; the parentheses take the place of the
    // minus.
    QTest::newRow("negative section") << "0.00;(0.00)" << -3.456 << "(3.46)";
    // The third section is used for zero, and its quoted text is shown without the quotes.
    QTest::newRow("zero section") << "0.0;-0.0;\"zero\"" << 0.0 << "zero";
    QTest::newRow("text around the digits") << "\"R$ \"#,##0.00\" kg\"" << 1234.5 << "R$ 1,234.50 kg";
}

void TstDataset::formatFloat()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(db::formatFloat(format, value), text);
}

void TstDataset::displayFormatOfAColumn()
{
    db::Query q("Data_Base", "select ID, NOME, PESO from OKTRA.T_ITEM order by ID");
    // Set before the query is opened, and with the column name in another case than in the select.
    q.setDisplayFormat("peso", "##,###,##0.0");
    q.setDisplayFormat("NOME", "0.0"); // a text column shows its text
    q.open();
    db::QueryModel model(&q);
    QCOMPARE(model.data(model.index(0, 2)).toString(), QString("1,234.5"));
    QCOMPARE(model.data(model.index(1, 2)).toString(), QString("20.0"));
    QCOMPARE(model.data(model.index(2, 2)).toString(), QString()); // null
    QCOMPARE(model.data(model.index(0, 1)).toString(), QString("um"));
    QCOMPARE(model.data(model.index(0, 0)).toString(), QString("1")); // no format
    // The edit role gives the plain number, so an editor doesn't start from text with separators.
    QCOMPARE(model.data(model.index(0, 2), Qt::EditRole).toDouble(), 1234.5);
    // The format stays across reopenings, and follows edits.
    q.close();
    q.open();
    q.edit();
    q.fieldByName("PESO").setAsFloat(5000.25);
    // 5000.25 rounds half away from zero to 5,000.3; the field's own text uses the same format as
    // the model.
    QCOMPARE(q.fieldByName("PESO").displayText(), QString("5,000.3"));
    q.cancel();
    // An empty format removes the earlier one. The value is 1234.5 again because cancel() dropped
    // the edit.
    q.setDisplayFormat("PESO", QString());
    QCOMPARE(q.fieldByName("PESO").displayText(), QString("1234.5"));
}

// ---- transactions on both hosts ---------------------------------------------------
// Read committed, as on the ERP's database: on PostgreSQL natively, on SQLite by
// beginning the transaction in the database at its first write.

void TstDataset::readsCommittedDataUntilTheFirstWrite()
{
    // The station accepts a half (transaction, reads), another connection commits
    // (a label job, a second station), then the station registers and commits.
    db::Database::startTransaction("Data_Base");
    QVERIFY(db::Database::inTransaction("Data_Base"));
    // PostgreSQL has begun at this point, while SQLite waits for the first write.
    QCOMPARE(db::Database::transactionBegun("Data_Base"), fx->engine() == HostEngine::Postgres);
    db::Query count("Data_Base", "select COUNT(*) N from OKTRA.T_ITEM");
    count.open();
    QCOMPARE(count.fieldByName("N").asFloat(), 3.0);
    {
        // A transaction already begun in SQLite would keep the first read's lock or snapshot:
        // either this insert would be locked out or the second count would stay at 3.
        db::ThreadConnection other("Data_Base", "Outra_Estacao");
        db::Query ins(other.alias(), "insert into OKTRA.T_ITEM (ID, NOME) values (10, 'outra estacao')");
        QCOMPARE(ins.execSql(), 1);
    }
    count.open();
    QCOMPARE(count.fieldByName("N").asFloat(), 4.0); // committed data is seen
    db::Query write("Data_Base", "update OKTRA.T_ITEM set NOME = 'pesado' where ID = 1");
    QCOMPARE(write.execSql(), 1);
    // After the first write both engines must have begun, or the update couldn't be rolled back.
    QVERIFY(db::Database::transactionBegun("Data_Base"));
    // Not visible to another connection before the commit.
    {
        db::ThreadConnection other("Data_Base", "Outra_Estacao");
        db::Query look(other.alias(), "select NOME from OKTRA.T_ITEM where ID = 1");
        look.open();
        QCOMPARE(look.fieldByName("NOME").asString(), QString("um"));
    }
    db::Database::commit("Data_Base");
    QVERIFY(!db::Database::inTransaction("Data_Base"));
    QCOMPARE(fx->scalar("select NOME from OKTRA.T_ITEM where ID = 1").toString(), QString("pesado"));
    // Three rows from init() plus the one from the other connection.
    QCOMPARE(fx->count("OKTRA.T_ITEM"), 4);
}

void TstDataset::rollbackUndoesTheWriteAfterAnotherCommit()
{
    db::Database::startTransaction("Data_Base");
    db::Query read("Data_Base", "select NOME from OKTRA.T_ITEM where ID = 2");
    // This read must not begin the transaction on SQLite. In WAL mode a write based on a snapshot
    // older than another connection's commit is refused, and the block below would fail.
    read.open();
    {
        db::ThreadConnection other("Data_Base", "Outra_Estacao");
        db::Query upd(other.alias(), "update OKTRA.T_ITEM set NOME = 'da outra' where ID = 2");
        QCOMPARE(upd.execSql(), 1);
    }
    // A write that is a block of statements begins the transaction as well.
    db::Query block("Data_Base",
                    "BEGIN DELETE FROM OKTRA.T_ITEM WHERE ID = 3; UPDATE OKTRA.T_ITEM SET PESO = 0 WHERE ID = 1; END;");
    block.execSql();
    QCOMPARE(fx->count("OKTRA.T_ITEM"), 2); // seen inside the transaction
    db::Database::rollback("Data_Base");
    QVERIFY(!db::Database::inTransaction("Data_Base"));
    // The deleted row is back, and the weight set to 0 in the same block is 1234.5 again.
    QCOMPARE(fx->count("OKTRA.T_ITEM"), 3);
    QCOMPARE(scalar("select PESO from OKTRA.T_ITEM where ID = 1"), 1234.5);
    // The other connection had committed its own change, so this rollback doesn't touch it.
    QCOMPARE(fx->scalar("select NOME from OKTRA.T_ITEM where ID = 2").toString(), QString("da outra"));
}

void TstDataset::transactionWithoutWritesJustEnds()
{
    db::Database::startTransaction("Data_Base");
    db::Query plain("Data_Base", "select NOME from OKTRA.T_ITEM where ID = 1");
    plain.open();
    // Holds where the begin waits for the first write. On PostgreSQL the transaction has begun by
    // now, as the first transaction test expects, and this test takes no engine rows.
    QVERIFY(!db::Database::transactionBegun("Data_Base"));
    // Commit and rollback must both end the transaction state even though the database was never
    // told to begin one.
    db::Database::commit("Data_Base");
    QVERIFY(!db::Database::inTransaction("Data_Base"));
    db::Database::startTransaction("Data_Base");
    db::Database::rollback("Data_Base");
    QVERIFY(!db::Database::inTransaction("Data_Base"));
    // Afterwards a write commits on its own, as outside any transaction.
    db::Query write("Data_Base", "update OKTRA.T_ITEM set NOME = 'solto' where ID = 1");
    // If the state had survived the rollback above, this update would join a transaction and the
    // next rollback would undo it.
    write.execSql();
    db::Database::rollback("Data_Base"); // nothing open: nothing undone
    QCOMPARE(fx->scalar("select NOME from OKTRA.T_ITEM where ID = 1").toString(), QString("solto"));
}

QTEST_MAIN(TstDataset)
#include "tst_dataset.moc"
