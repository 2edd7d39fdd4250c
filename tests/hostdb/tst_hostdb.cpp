// The ERP's database objects as the stand-in provides them, called the way the
// module calls them (statements in the ERP's dialect through the db layer).
#include "DiaDeTeste.h"
#include "HostDb.h"
#include "HostDbFixture.h"
#include "PgHostDb.h"
#include "db/Database.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "session/RotinasSessao.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <array>

// Checks the packages, sequences, tables and demo data of the host database on SQLite and
// PostgreSQL. Before each row, init() makes a new fixture for the row's engine and cleanup()
// deletes it, so what one row writes does not reach the next. Statements in the ERP's dialect go
// through db::Query on the alias "Data_Base", while preparation and checks mostly use the fixture.
// The last two tests have no engine rows and make databases of their own.
class TstHostDb : public QObject
{
    Q_OBJECT
private slots:
    // Every test runs on both hosts: its rows are "sqlite: ..." and "postgresql: ...".
    void init()
    {
        const HostEngine engine = HostDbFixture::rowEngine();
        // Placed before the fixture is made, so an engine that is not available skips the row and
        // no connection to it is tried.
        PESAGEM_SKIP_WITHOUT_ENGINE_OF(engine);
        hoje = diaDeTeste();
        fx = new HostDbFixture(true, QStringLiteral("Data_Base"), engine);
    }
    void cleanup()
    {
        // fx is null if init() stopped early, and deleting null does nothing. Clearing it
        // afterwards leaves no pointer to a deleted fixture.
        delete fx;
        fx = nullptr;
    }

    void sequences_data();
    void sequences();
    void mensagemErro_data();
    void mensagemErro();
    // These tests need no values of their own, only one run per engine, so their data functions
    // add just the engine rows.
    void permissionsPerUser_data() { HostDbFixture::addEngineRows(); }
    void permissionsPerUser();
    void layoutMarkedAsUsed_data() { HostDbFixture::addEngineRows(); }
    void layoutMarkedAsUsed();
    void integrationLogEntry_data() { HostDbFixture::addEngineRows(); }
    void integrationLogEntry();
    void productionOrderState_data() { HostDbFixture::addEngineRows(); }
    void productionOrderState();
    void sessionStateIsPerConnection_data() { HostDbFixture::addEngineRows(); }
    void sessionStateIsPerConnection();
    void createRefusesExistingDatabase_data() { HostDbFixture::addEngineRows(); }
    void createRefusesExistingDatabase();
    void demoPlantIsReadyToWeigh_data() { HostDbFixture::addEngineRows(); }
    void demoPlantIsReadyToWeigh();
    void sameTablesOnBothHosts();
    void sequencesOfAnOlderDatabaseMoveToTheirSchemas();

private:
    // Owned by this class: made in init(), deleted in cleanup().
    HostDbFixture *fx = nullptr;
    QDate hoje; // the day the demo plant was made on
    // Gives the first column of the result through the db layer, for statements that return one
    // row. A NULL arrives as a null QVariant, on which productionOrderState() relies.
    QVariant select(const QString &sql)
    {
        db::Query q("Data_Base", sql);
        q.open();
        return q.field(0).value();
    }
};

void TstHostDb::sequences_data()
{
    QTest::addColumn<QString>("name");
    // Each sequence is paired with each engine: with two engines the five names make ten rows.
    for (const char *s :
         {"OKTRA_PEC.SQ_REGISTRO_ABATE_DIF", "OKTRA_PEC.SQ_CARCACA_PESAGEM", "OKTRA_PEC.SQ_REGISTRO_ABATE_OCORRENCIA",
          "OKTRA_PCP.SQ_NUMERO_CAIXA", "OKTRA_PCP.SQ_LOTE_ENTRADA_LOTE_ABATE"})
        for (HostEngine e : HostDbFixture::engines())
            QTest::addRow("%s: %s", qPrintable(HostDbFixture::engineName(e)), s) << QString(s);
}

void TstHostDb::sequences()
{
    QFETCH(QString, name);
    const double a = ProximoSequencial(name);
    // The starting value is left open, as the demo plant may have drawn numbers already; only the
    // step counts. If the first call gives 7, the lower-case name must give 8, which also proves
    // that both spellings reach the same counter.
    QCOMPARE(ProximoSequencial(name.toLower()), a + 1);
}

void TstHostDb::mensagemErro_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("wording");
    // The three databases' wordings of the same faults, on each host.
    const QList<std::array<QString, 3>> rows{
        {"unique key", "UNIQUE constraint failed: REGISTRO_ABATE_DIF.ID_REGISTRO_ABATE_DIF Unable to fetch row",
         "Registro já cadastrado: chave duplicada (REGISTRO_ABATE_DIF.ID_REGISTRO_ABATE_DIF)."},
        {"Oracle unique key", "ORA-00001: unique constraint (OKTRA_PEC.PK_X) violated",
         "Registro já cadastrado: chave duplicada (OKTRA_PEC.PK_X)."},
        {"PostgreSQL unique key",
         "ERROR:  duplicate key value violates unique constraint \"registro_abate_dif_pkey\"\n"
         "DETAIL:  Key (id_registro_abate_dif)=(7) already exists.(23505) QPSQL: Unable to create query",
         "Registro já cadastrado: chave duplicada (registro_abate_dif_pkey)."},
        {"not null", "NOT NULL constraint failed: CARCACA_PESAGEM.PESO",
         "O campo PESO é obrigatório e não foi informado."},
        {"Oracle not null", "ORA-01400: cannot insert NULL into (\"OKTRA_PEC\".\"CARCACA_PESAGEM\".\"PESO\")",
         "O campo PESO é obrigatório e não foi informado."},
        {"PostgreSQL not null",
         "ERROR:  null value in column \"peso\" of relation \"carcaca_pesagem\" violates not-null constraint",
         "O campo PESO é obrigatório e não foi informado."},
        {"PostgreSQL foreign key", "ERROR:  insert or update on table \"x\" violates foreign key constraint \"x_fkey\"",
         "Registro relacionado não encontrado ou em uso por outro cadastro."},
        {"anything else stays raw", "disk I/O error", "disk I/O error"},
    };
    // Each wording is tried on each engine, so the SQLite host must also translate Oracle's and
    // PostgreSQL's messages. In r, 0 is the row's name, 1 the raw message and 2 the expected text.
    // Constraint names keep their case, but PostgreSQL's column "peso" must come out as PESO, like
    // the other two databases' columns.
    for (const auto &r : rows)
        for (HostEngine e : HostDbFixture::engines())
            QTest::addRow("%s: %s", qPrintable(HostDbFixture::engineName(e)), qPrintable(r[0])) << r[1] << r[2];
}

void TstHostDb::mensagemErro()
{
    QFETCH(QString, raw);
    QFETCH(QString, wording);
    db::Query q("Data_Base", "select oktra.pkg_erro.mensagem_erro(:1) mensagem from dual");
    // Bound as a parameter named "1", after the :1 in the statement, because the raw messages
    // contain quotes and line breaks that would upset the SQL if pasted in.
    q.paramByName("1").setAsString(raw);
    q.open();
    QCOMPARE(q.fieldByName("mensagem").asString(), wording);
}

void TstHostDb::permissionsPerUser()
{
    // Without a row of rights the getters may give NULL; NVL turns that into 0 so the three can be
    // read as numbers.
    const QString sql = "select NVL(oktra.pkg_oktra.get_NO_INSERT, 0) I, NVL(oktra.pkg_oktra.get_NO_UPDATE, 0) U, "
                        "NVL(oktra.pkg_oktra.get_NO_DELETE, 0) D from dual";
    db::Query q("Data_Base", sql);
    q.open();
    QCOMPARE(q.fieldByName("I").asFloat() + q.fieldByName("U").asFloat() + q.fieldByName("D").asFloat(), 0.0);
    fx->exec("INSERT INTO main.HOSTDB_USER_RIGHTS VALUES ('OKTRA', 1, NULL, 1)");
    // A second user with all three rights refused: if the lookup did not go by user, U below could
    // come out as 1.
    fx->exec("INSERT INTO main.HOSTDB_USER_RIGHTS VALUES ('OUTRO', 1, 1, 1)");
    // The same query is opened again, so the rows just inserted must show within the running
    // session.
    q.open();
    QCOMPARE(q.fieldByName("I").asFloat(), 1.0);
    // The NULL stored for OKTRA in the second right must count as not refused.
    QCOMPARE(q.fieldByName("U").asFloat(), 0.0);
    QCOMPARE(q.fieldByName("D").asFloat(), 1.0);
}

void TstHostDb::layoutMarkedAsUsed()
{
    const double id = fx->scalar("select min(ID_LAYOUT_EXP) from OKTRA_VEN.LAYOUT_EXP").toDouble();
    // Cleared first, so a date already in the demo plant cannot make the test pass.
    fx->exec(QString("UPDATE OKTRA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = NULL WHERE ID_LAYOUT_EXP = %1").arg(id));
    SetaDataUtilizacaoLayout("Data_Base", id);
    const QString used =
        fx->scalar(QString("select DATA_UTILIZACAO from OKTRA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = %1").arg(id))
            .toString();
    // Only the date part is compared, since the time of the call is not known: "2024-05-31
    // 08:05:09" would be cut to "2024-05-31".
    QCOMPARE(used.left(10), hoje.toString("yyyy-MM-dd"));
}

void TstHostDb::integrationLogEntry()
{
    db::Query q("Data_Base", "BEGIN oktra_mat.pkg_integracao_log.inserir_log_ecotrace(:id_recurso, :datahora, "
                             ":identificador, :chave, :situacao, :json_envio, :json_retorno, :mensagem_retorno); END;");
    q.paramByName("id_recurso").setAsFloat(3);
    // Passed as day/month/year text with two spaces before the time; the entry must be stored as
    // 2024-05-31 08:05:09, which the count below looks for.
    q.paramByName("datahora").setAsString("31/05/2024  08:05:09");
    q.paramByName("identificador").setAsString("R0000000001007");
    q.paramByName("chave").setAsFloat(1007);
    q.paramByName("situacao").setAsString("Executada");
    q.paramByName("json_envio").setAsString("{\"a\":1}");
    q.paramByName("json_retorno").setAsString("{}");
    q.paramByName("mensagem_retorno").setAsString("");
    q.execSql();
    // The argument carries its own WHERE clause. With all conditions in one count, a single wrong
    // field gives 0 and an entry written twice gives 2, so only 1 passes.
    QCOMPARE(fx->count("OKTRA_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_RECURSO = 3 AND CHAVE = 1007 "
                       "AND DATA_HORA = '2024-05-31 08:05:09' AND SITUACAO = 'Executada' "
                       "AND MENSAGEM_RETORNO IS NULL"),
             1);
}

void TstHostDb::productionOrderState()
{
    fx->exec(
        "INSERT INTO OKTRA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, SITUACAO) VALUES (90001, 1, 'Iniciada')");
    QCOMPARE(select("select substr(oktra_pcp.pkg_historico_horas_tabela_pcp.situacao_tabela_pcp(90001),1,30) S "
                    "from dual")
                 .toString(),
             QString("Iniciada"));
    // An order number that this test did not insert must answer NULL and not raise an error.
    QVERIFY(select("select oktra_pcp.pkg_historico_horas_tabela_pcp.situacao_tabela_pcp(99999) S from dual").isNull());
}

void TstHostDb::sessionStateIsPerConnection()
{
    // Company and package variables belong to one session: a job's own connection starts clean.
    db::Query set("Data_Base", "BEGIN oktra_pcp.pkg_lote_entrada.v_cancelando_impressao := 1; END;");
    set.execSql();
    {
        // Opens a second session beside the fixture's. The query is declared after the connection
        // and so is destroyed before it at the end of the block.
        db::ThreadConnection own("Data_Base", "Outra_Sessao");
        db::Query q(own.alias(), "select NVL(oktra_pcp.pkg_lote_entrada.v_cancelando_impressao, 0) V, "
                                 "NVL(OKTRA.PKG_OKTRA.Get_Empresa, 0) E from dual");
        q.open();
        QCOMPARE(q.fieldByName("V").asFloat(), 0.0);
        // The company must be unset as well, so code running on its own connection cannot count on
        // the one chosen in the main session.
        QCOMPARE(q.fieldByName("E").asFloat(), 0.0);
    }
    // Read after the other session has ended: the first one must still hold its own 1.
    QCOMPARE(select("select oktra_pcp.pkg_lote_entrada.v_cancelando_impressao V from dual").toDouble(), 1.0);
}

void TstHostDb::createRefusesExistingDatabase()
{
    // The hosts need different proof that a refusal destroyed nothing: PostgreSQL is asked for its
    // demo rows, SQLite for its files.
    if (fx->engine() == HostEngine::Postgres) {
        QSqlDatabase d = fx->db();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, PgHostDb::create(d, false));
        QVERIFY(fx->count("OKTRA_PEC.REGISTRO_ABATE") >= 40);
        return;
    }
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, HostDb::create(fx->path(), false));
    QVERIFY(QFile::exists(fx->path()));
    // A SQLite host is a main file and one file per schema, so each must still exist after the
    // refusal. Their contents are not looked at here.
    for (const QString &s : HostDb::schemas())
        QVERIFY2(QFile::exists(HostDb::schemaFile(fx->path(), s)), qPrintable(s));
}

void TstHostDb::demoPlantIsReadyToWeigh()
{
    // The first word has 11 characters, and the comparison minds upper and lower case, the small í
    // included. What follows it in the company's name is left open.
    QCOMPARE(NomeEmpresa(1).left(11), QString("FRIGORíFICO").left(11));
    QVERIFY(fx->count("OKTRA_PEC.REGISTRO_ABATE") >= 40);
    QCOMPARE(fx->count("OKTRA_PCP.PARAMETRO_BALANCA WHERE ESTACAO = 'ESTACAO-DEMO'"), 1);
    QVERIFY(fx->count("OKTRA_MAT.INTEGRACAO_API") >= 1);
    QVERIFY(fx->count("OKTRA_VEN.LAYOUT_EXP") >= 1);
    // The slaughter lot is today's, by the server's clock.
    QVERIFY(select("select count(*) from OKTRA_PEC.REGISTRO_ABATE where TRUNC(DATA_ABATE) = TRUNC(SYSDATE)").toInt() >=
            40);
}

// One definition, two hosts: every table and column of the SQLite host is on the
// PostgreSQL host, with the same rows in the demo plant.
void TstHostDb::sameTablesOnBothHosts()
{
    PESAGEM_SKIP_WITHOUT_ENGINE_OF(HostEngine::Postgres);
    // Both fixtures have connection names of their own, so they stand beside the one init() made
    // under "Data_Base".
    HostDbFixture sqlite(true, QStringLiteral("Sqlite_Base"), HostEngine::Sqlite);
    HostDbFixture pg(true, QStringLiteral("Pg_Base"), HostEngine::Postgres);
    int tables = 0;
    for (const QString &schema : HostDb::schemas()) {
        // Goes from SQLite to PostgreSQL only: a table that exists on PostgreSQL alone is not
        // noticed.
        QSqlQuery t(sqlite.db());
        // The sequences a schema keeps in its file are the server's own sequences there.
        QVERIFY(t.exec(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name <> "
                                      "'HOSTDB_SEQUENCE' ORDER BY name")
                           .arg(schema)));
        while (t.next()) {
            const QString table = schema + QLatin1Char('.') + t.value(0).toString();
            QStringList sqliteColumns, pgColumns;
            QSqlQuery c(sqlite.db());
            // Names are put in upper case on both sides because PostgreSQL keeps unquoted names in
            // lower case. Both lists are in the order of definition, so a column in another
            // position fails too.
            QVERIFY(c.exec(QStringLiteral("SELECT upper(name) FROM %1.pragma_table_info('%2') ORDER BY cid")
                               .arg(schema, t.value(0).toString())));
            while (c.next())
                sqliteColumns << c.value(0).toString();
            QSqlQuery p(pg.db());
            // A table PostgreSQL does not have gives no rows and no error here; the empty list
            // then fails the comparison below.
            QVERIFY(p.exec(QStringLiteral("SELECT upper(column_name) FROM information_schema.columns WHERE "
                                          "table_schema = lower('%1') AND table_name = lower('%2') ORDER BY "
                                          "ordinal_position")
                               .arg(schema, t.value(0).toString())));
            while (p.next())
                pgColumns << p.value(0).toString();
            QCOMPARE(pgColumns, sqliteColumns);
            // Compares the number of rows, not what they contain.
            QCOMPARE(pg.count(table), sqlite.count(table));
            ++tables;
        }
    }
    // Keeps the test from passing on nothing: had the loops found no tables, no comparison would
    // have run.
    QVERIFY(tables > 30);
}

// A plant database made when every sequence lived in the main file: opening it
// moves them into the files of their schemas, at the values they had reached.
void TstHostDb::sequencesOfAnOlderDatabaseMoveToTheirSchemas()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("antigo.db"));
    // Makes a database in the present layout, which the block below turns back into the older one.
    HostDb::create(path, false);
    {
        QSqlDatabase d = HostDb::open(path, QStringLiteral("antigo"));
        QString old = QStringLiteral("CREATE TABLE main.HOSTDB_SEQUENCE (NAME TEXT PRIMARY KEY, LAST_VALUE INTEGER NOT "
                                     "NULL DEFAULT 0, INCREMENT_BY INTEGER NOT NULL DEFAULT 1);\n");
        // For each schema, the rows are copied into the main table before the schema's own table
        // is dropped. Adding 40 gives values that a sequence simply made anew would not have.
        for (const QString &schema : HostDb::schemas())
            old += QStringLiteral("INSERT INTO main.HOSTDB_SEQUENCE SELECT NAME, LAST_VALUE + 40, INCREMENT_BY FROM "
                                  "%1.HOSTDB_SEQUENCE;\nDROP TABLE %1.HOSTDB_SEQUENCE;\n")
                       .arg(schema);
        HostDb::runScript(d, old, QStringLiteral("older layout"));
        d.close();
    }
    // The block above has ended, so no QSqlDatabase still refers to the connection; Qt warns when
    // one is removed while in use. The name is then free for the second opening.
    QSqlDatabase::removeDatabase(QStringLiteral("antigo"));
    {
        // This second opening is the step under test: it finds the older layout and has to move
        // the sequences.
        QSqlDatabase d = HostDb::open(path, QStringLiteral("antigo"));
        QSqlQuery q(d);
        QVERIFY(q.exec(QStringLiteral("SELECT HOSTDB_NEXTVAL('OKTRA_PEC.SQ_CARCACA_PESAGEM')")) && q.next());
        // A fresh sequence stands at 0, the script made it 40, and the next number is 41. A result
        // of 1 would mean the value was lost in the move.
        QCOMPARE(q.value(0).toInt(), 41);
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM main.sqlite_master WHERE name = 'HOSTDB_SEQUENCE'")) &&
                q.next());
        // The old table must be gone from the main file, so that no second set of counters
        // remains.
        QCOMPARE(q.value(0).toInt(), 0);
        QVERIFY(q.exec(QStringLiteral("SELECT LAST_VALUE FROM OKTRA_PCP.HOSTDB_SEQUENCE WHERE NAME = "
                                      "'OKTRA_PCP.SQ_NUMERO_CAIXA'")) &&
                q.next());
        // Nothing was drawn from this sequence, so it must still stand at exactly 40, now in the
        // file of its own schema.
        QCOMPARE(q.value(0).toInt(), 40);
        d.close();
    }
    // Closed and removed before the function ends, because the temporary folder deletes the
    // database files when it goes out of scope.
    QSqlDatabase::removeDatabase(QStringLiteral("antigo"));
}

QTEST_MAIN(TstHostDb)
#include "tst_hostdb.moc"
