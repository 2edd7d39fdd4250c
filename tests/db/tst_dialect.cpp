// The host stand-ins speak the ERP's dialect: each text rewrite, and Oracle's
// results for the built-ins the module's statements use, on SQLite and PostgreSQL.
#include "HostDbFixture.h"
#include "OracleFunctions.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "db/HostDialect.h"

#include <QtTest>
#include <memory>

// The rewrite tests compare texts and the number format test calls its function directly; the
// remaining tests run statements on a host database. Only oracleResults keeps its host between
// rows, in m_fx.
class TstDialect : public QObject
{
    Q_OBJECT
private slots:
    void init();
    // Releases the shared host when oracleResults was the last test to run, for example when it is
    // run alone.
    void cleanupTestCase() { m_fx.reset(); }
    void rewrites_data();
    void rewrites();
    void oracleResults_data();
    void oracleResults();
    void blockRunsAsOneUnit();
    void packageVariablesPerSession();
    void numberToCharFormats_data();
    void numberToCharFormats();

private:
    // The rows of oracleResults only read: they share one host database per engine.
    std::unique_ptr<HostDbFixture> m_fx;
};

void TstDialect::init()
{
    // QtTest calls init() before every data row, so the test name decides: rows of oracleResults
    // keep the host, and any other test drops it before it creates a fixture of its own.
    if (QLatin1String(QTest::currentTestFunction()) != QLatin1String("oracleResults"))
        m_fx.reset();
}

void TstDialect::rewrites_data()
{
    // Each statement as the module writes it, and what the SQLite and the
    // PostgreSQL host run for it.
    QTest::addColumn<QString>("oracle");
    // Lists, because a block becomes one entry for each of its statements.
    QTest::addColumn<QStringList>("sqlite");
    QTest::addColumn<QStringList>("postgresql");
    // The sequence name turns into a text argument, in upper case for SQLite and in lower case for
    // PostgreSQL, which folds unquoted names that way.
    QTest::newRow("nextval")
        << "SELECT OKTRA_PEC.SQ_CARCACA_PESAGEM.NEXTVAL SEQUENCIAL FROM DUAL"
        << QStringList{"SELECT HOSTDB_NEXTVAL('OKTRA_PEC.SQ_CARCACA_PESAGEM') SEQUENCIAL FROM DUAL"}
        << QStringList{"SELECT nextval('oktra_pec.sq_carcaca_pesagem') SEQUENCIAL FROM DUAL"};
    QTest::newRow("currval") << "SELECT OKTRA_PEC.SQ_CARCACA_PESAGEM.CURRVAL FROM DUAL"
                             << QStringList{"SELECT HOSTDB_CURRVAL('OKTRA_PEC.SQ_CARCACA_PESAGEM') FROM DUAL"}
                             << QStringList{"SELECT currval('oktra_pec.sq_carcaca_pesagem') FROM DUAL"};
    QTest::newRow("sysdate") << "select SYSDATE Data from DUAL" << QStringList{"select HOSTDB_SYSDATE() Data from DUAL"}
                             << QStringList{"select hostdb.sysdate() Data from DUAL"};
    // Quoted text is data, and rewriting it would change the value the statement returns.
    QTest::newRow("sysdate in a literal stays")
        << "select 'SYSDATE' x from dual" << QStringList{"select 'SYSDATE' x from dual"}
        << QStringList{"select 'SYSDATE' x from dual"};
    // Oracle allows a call without parentheses, so the text alone can't tell a function from a
    // package variable. This name is in the set that rewrites() passes, so it becomes a call.
    QTest::newRow("parameterless package function")
        << "select OKTRA.PKG_OKTRA.Get_Empresa EMPRESA from dual"
        << QStringList{"select OKTRA__PKG_OKTRA__GET_EMPRESA() EMPRESA from dual"}
        << QStringList{"select oktra__pkg_oktra.get_empresa() EMPRESA from dual"};
    // Written just like the function above but absent from the set, so it is read as a package
    // variable.
    QTest::newRow("package variable read")
        << "select oktra_pcp.pkg_lote_entrada.v_cancelando_impressao v from dual"
        << QStringList{"select HOSTDB_PKGVAR('OKTRA_PCP.PKG_LOTE_ENTRADA.V_CANCELANDO_IMPRESSAO') v from dual"}
        << QStringList{"select hostdb.pkgvar('OKTRA_PCP.PKG_LOTE_ENTRADA.V_CANCELANDO_IMPRESSAO') v from dual"};
    // The parentheses with arguments mark this as a call, so the name doesn't have to be in the
    // set.
    QTest::newRow("dotted call with arguments")
        << "select oktra.pkg_erro.mensagem_erro(:1) mensagem from dual"
        << QStringList{"select OKTRA__PKG_ERRO__MENSAGEM_ERRO(:1) mensagem from dual"}
        << QStringList{"select oktra__pkg_erro.mensagem_erro(:1) mensagem from dual"};
    // A dotted name before a parenthesis looks like a call, but after INSERT INTO the parenthesis
    // holds the column list. Only SYSDATE changes.
    QTest::newRow("insert into a schema table is no call")
        << "INSERT INTO OKTRA_PEC.X (A, B) VALUES (:A, SYSDATE)"
        << QStringList{"INSERT INTO OKTRA_PEC.X (A, B) VALUES (:A, HOSTDB_SYSDATE())"}
        << QStringList{"INSERT INTO OKTRA_PEC.X (A, B) VALUES (:A, hostdb.sysdate())"};
    // The BEGIN and END go, and the procedure call becomes a select of the function that stands in
    // for it.
    QTest::newRow("block with one call") << "BEGIN OKTRA.PKG_OKTRA.SET_EMPRESA(:empresa); END;"
                                         << QStringList{"SELECT OKTRA__PKG_OKTRA__SET_EMPRESA(:empresa)"}
                                         << QStringList{"SELECT oktra__pkg_oktra.set_empresa(:empresa)"};
    // Where a statement is expected, a dotted name alone is a procedure call, even though it isn't
    // in the set. The block gives two entries in their original order, and the DELETE gains its
    // FROM.
    QTest::newRow("block of procedure without arguments and a delete")
        << "BEGIN  OKTRA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
           "OKTRA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"
        << QStringList{"SELECT OKTRA_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA()",
                       "DELETE FROM OKTRA_FIS.INCONSISTENCIA_CONTABILIZACAO"}
        << QStringList{"SELECT oktra_fis__pkg_inconsistencia_contabil.zera_inconsistencia()",
                       "DELETE FROM OKTRA_FIS.INCONSISTENCIA_CONTABILIZACAO"};
    // Lower-case keywords, line breaks and outer blanks must not keep a block from being
    // recognised.
    QTest::newRow("block over three lines")
        << " begin \n   oktra_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); \n end; "
        << QStringList{"SELECT OKTRA_VEN__PKG_LAYOUT_EXP__SETAR_DATA_UTILIZACAO(:id_layout_exp)"}
        << QStringList{"SELECT oktra_ven__pkg_layout_exp.setar_data_utilizacao(:id_layout_exp)"};
    // PostgreSQL receives the value as text. The parentheses make the cast cover a whole
    // expression, since :: binds tighter than the arithmetic operators.
    QTest::newRow("package variable assignment")
        << "BEGIN oktra_pcp.pkg_lote_entrada.v_cancelando_impressao := 1; END;"
        << QStringList{"SELECT HOSTDB_SET_PKGVAR('OKTRA_PCP.PKG_LOTE_ENTRADA.V_CANCELANDO_IMPRESSAO', 1)"}
        << QStringList{"SELECT hostdb.set_pkgvar('OKTRA_PCP.PKG_LOTE_ENTRADA.V_CANCELANDO_IMPRESSAO', (1)::text)"};
    // Oracle lets DELETE leave out FROM, but SQLite and PostgreSQL require it.
    QTest::newRow("delete without from") << "delete oktra.oktra_session where name like '*BDE*%'"
                                         << QStringList{"delete FROM oktra.oktra_session where name like '*BDE*%'"}
                                         << QStringList{"delete FROM oktra.oktra_session where name like '*BDE*%'"};
    QTest::newRow("delete with from stays")
        << "DELETE FROM A.B" << QStringList{"DELETE FROM A.B"} << QStringList{"DELETE FROM A.B"};
    // The role and its password become two text arguments of a function.
    QTest::newRow("set role") << "SET ROLE OKTRA_USER IDENTIFIED BY ABC123"
                              << QStringList{"SELECT HOSTDB_SET_ROLE('OKTRA_USER', 'ABC123')"}
                              << QStringList{"SELECT hostdb.set_role('OKTRA_USER', 'ABC123')"};
    // Both hosts divide integers without decimals, so 5 / 2 would give 2. Multiplying first, 5 *
    // 1.0 / 2, gives 2.5 as in Oracle.
    QTest::newRow("division in decimal") << "select PESO / 2 X from T" << QStringList{"select PESO * 1.0 / 2 X from T"}
                                         << QStringList{"select PESO * 1.0 / 2 X from T"};
    // Taking these slashes for divisions would put the factor inside the comment marks and break
    // the statement.
    QTest::newRow("comment slashes are no division")
        << "select /*PRG# 1*/ A from T" << QStringList{"select /*PRG# 1*/ A from T"}
        << QStringList{"select /*PRG# 1*/ A from T"};
    // The same word stands first as the value and then as its alias, so the position decides which
    // one is replaced.
    QTest::newRow("USER pseudo-column but not its alias")
        << "select user USER from dual" << QStringList{"select HOSTDB_SESSION_USER() USER from dual"}
        << QStringList{"select hostdb.session_user() USER from dual"};
    // Inside TRIM it is the session's user, but after "X." it is a column and stays.
    QTest::newRow("USER in an update") << "UPDATE T SET U = TRIM(USER), X.USER = 1"
                                       << QStringList{"UPDATE T SET U = TRIM(HOSTDB_SESSION_USER()), X.USER = 1"}
                                       << QStringList{"UPDATE T SET U = TRIM(hostdb.session_user()), X.USER = 1"};
    QTest::newRow("program tag comment kept")
        << "SELECT /*PRG# 7184*/ SYSDATE FROM DUAL" << QStringList{"SELECT /*PRG# 7184*/ HOSTDB_SYSDATE() FROM DUAL"}
        << QStringList{"SELECT /*PRG# 7184*/ hostdb.sysdate() FROM DUAL"};
    // PostgreSQL has a built-in decode of its own for binary text, so the call names the hostdb
    // schema. SQLite keeps the text as it is.
    QTest::newRow("DECODE") << "select DECODE(RAD.MUTILACAO, 0, 'Ausenta', 'Presente') D from T"
                            << QStringList{"select DECODE(RAD.MUTILACAO, 0, 'Ausenta', 'Presente') D from T"}
                            << QStringList{"select hostdb.decode(RAD.MUTILACAO, 0, 'Ausenta', 'Presente') D from T"};
    // Without an argument list the word is a column name, with or without a table in front.
    QTest::newRow("a column named DECODE stays")
        << "select T.DECODE, DECODE from T" << QStringList{"select T.DECODE, DECODE from T"}
        << QStringList{"select T.DECODE, DECODE from T"};
    // SQLite has no row locks: the layer begins the write transaction for the
    // statement instead (it is not a plain read), and the clause goes.
    QTest::newRow("FOR UPDATE")
        << "SELECT ID_LOTE_ABATE FROM OKTRA_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE FOR UPDATE"
        << QStringList{"SELECT ID_LOTE_ABATE FROM OKTRA_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE"}
        << QStringList{"SELECT ID_LOTE_ABATE FROM OKTRA_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE FOR "
                       "UPDATE"};
    // The clause goes together with its column list, NOWAIT and the line break before it, while
    // the subselect just ahead of it must stay complete.
    QTest::newRow("FOR UPDATE OF, NOWAIT, lower case, over lines")
        << "select L.ID from T L\n where L.ID = (select X from U)\n for  update of L.ID nowait"
        << QStringList{"select L.ID from T L\n where L.ID = (select X from U)"}
        << QStringList{"select L.ID from T L\n where L.ID = (select X from U)\n for  update of L.ID nowait"};
    QTest::newRow("FOR UPDATE inside a literal or an update stays")
        << "UPDATE T SET A = 'FOR UPDATE' WHERE B = 1" << QStringList{"UPDATE T SET A = 'FOR UPDATE' WHERE B = 1"}
        << QStringList{"UPDATE T SET A = 'FOR UPDATE' WHERE B = 1"};
}

// The database layer picks the dialect by the connection's driver.
void TstDialect::rewrites()
{
    QFETCH(QString, oracle);
    QFETCH(QStringList, sqlite);
    QFETCH(QStringList, postgresql);
    // Names are given in the flattened upper-case form, schema, package and function joined by two
    // underscores.
    const QSet<QString> functions = {"OKTRA__PKG_OKTRA__GET_EMPRESA"};
    QCOMPARE(db::HostDialect::forDriver("QSQLITE")->adapt(oracle, functions), sqlite);
    QCOMPARE(db::HostDialect::forDriver("QPSQL")->adapt(oracle, functions), postgresql);
    // The Oracle driver has no dialect, since the statements are already written for it.
    QVERIFY(!db::HostDialect::forDriver("QOCI"));
}

// The type of the expected value selects the comparison in oracleResults(): a double is compared
// as a number, a text as text, and an empty QVariant asks for NULL.
void TstDialect::oracleResults_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("expected");
    // The engine is the outer loop, so the rows of one engine follow each other and can share its
    // host.
    for (HostEngine e : HostDbFixture::engines()) {
        const bool pg = e == HostEngine::Postgres;
        const auto row = [e](const char *name) -> QTestData & { return HostDbFixture::newEngineRow(e, name); };
        // A date as each host keeps it: text on SQLite, a timestamp on PostgreSQL.
        const auto dia = [pg](const char *texto) {
            return pg ? QStringLiteral("TO_DATE('%1', 'YYYY-MM-DD HH24:MI:SS')").arg(QLatin1String(texto))
                      : QStringLiteral("'%1'").arg(QLatin1String(texto));
        };
        // 10.33 rounds to 10.3, and 10.3 less 51 times 0.2 leaves 0.1. An integer remainder would
        // lose the decimals.
        row("MOD of ROUND, decimal") << "MOD(ROUND(10.33,1),0.2)" << QVariant(0.1);
        row("MOD decimal") << "MOD(10.3, 0.2)" << QVariant(0.1);
        // -11 is -2 times 4 less 3, so the result is -3 and not 1.
        row("MOD negative keeps the sign of m") << "MOD(-11, 4)" << QVariant(-3.0);
        // Oracle returns the first argument here, where PostgreSQL's own operator raises an error
        // and SQLite's gives NULL.
        row("MOD by zero gives m") << "MOD(7, 0)" << QVariant(7.0);
        row("ROUND half away from zero") << "ROUND(2.5)" << QVariant(3.0);
        row("ROUND negative half away from zero") << "ROUND(-2.5)" << QVariant(-3.0);
        // The double nearest to 1.005 lies slightly below it, so rounding the binary value would
        // give 1.00.
        row("ROUND decimal 1.005") << "ROUND(1.005, 2)" << QVariant(1.01);
        // Negative places round to the left of the point; 1250 lies halfway between 1200 and 1300
        // and goes away from zero.
        row("ROUND negative places") << "ROUND(1250, -2)" << QVariant(1300.0);
        // Digits are cut and not rounded, which would give 12.8.
        row("TRUNC number") << "TRUNC(12.789, 1)" << QVariant(12.7);
        row("TRUNC date") << "TRUNC(" + dia("2024-05-31 13:45:10") + ")" << QVariant("2024-05-31 00:00:00");
        row("TRUNC date to month") << "TRUNC(" + dia("2024-05-31 13:45:10") + ", 'MM')"
                                   << QVariant("2024-05-01 00:00:00");
        row("DECODE match") << "DECODE(2, 1, 'um', 2, 'dois', 'outro')" << QVariant("dois");
        row("DECODE default") << "DECODE(9, 1, 'um', 'outro')" << QVariant("outro");
        // An ordinary comparison of NULL with NULL isn't true, but DECODE treats the two as equal.
        row("DECODE null equals null") << "DECODE(NULL, NULL, 'nulo', 'x')" << QVariant("nulo");
        row("DECODE no default gives null") << "DECODE(9, 1, 'um')" << QVariant();
        // PostgreSQL refuses an untyped NULL among orafce's NVLs; the module's NVLs
        // always get a column or a typed parameter.
        row("NVL") << (pg ? "NVL(CAST(NULL AS NUMERIC), 5)" : "NVL(NULL, 5)") << QVariant(5.0);
        row("TO_CHAR date") << "TO_CHAR(" + dia("2024-05-31 08:05:09") + ", 'DD/MM/YYYY HH24:MI:SS')"
                            << QVariant("31/05/2024 08:05:09");
        row("TO_CHAR date compact") << "TO_CHAR(" + dia("2024-05-31 08:05:09") + ", 'YYYYMMDD')"
                                    << QVariant("20240531");
        // The third argument names the decimal character first and the group character second, so
        // D prints a comma and G a dot.
        row("TO_CHAR number with NLS") << "TO_CHAR(1234.5, 'FM999G990D00', 'NLS_NUMERIC_CHARACTERS='',.''')"
                                       << QVariant("1.234,50");
        row("TO_DATE") << "TO_DATE('31/05/2024', 'DD/MM/YYYY')" << QVariant("2024-05-31 00:00:00");
        row("LPAD") << "LPAD('42', 6, '0')" << QVariant("000042");
        // The number becomes text before it is padded.
        row("LPAD number") << "LPAD(42, 6, '0')" << QVariant("000042");
        // The pad functions also shorten: the length of 3 is the final length of the result.
        row("RPAD truncates") << "RPAD('ABCDEF', 3)" << QVariant("ABC");
        // SQLite's built-in upper() changes only ASCII letters, so the accented ones need a
        // replacement.
        row("UPPER accented") << "UPPER('ação')" << QVariant("AÇÃO");
        // Oracle reads position 0 as 1. The hosts' own substr counts the place before the first
        // character and would return only "A".
        row("SUBSTR from zero") << "SUBSTR('ABCDEF', 0, 2)" << QVariant("AB");
        row("SUBSTR negative") << "SUBSTR('ABCDEF', -2)" << QVariant("EF");
        row("USER") << "USER" << QVariant("OKTRA");
        row("integer division is decimal") << "5 / 2" << QVariant(2.5);
        // Oracle's empty text is NULL and its TO_CHAR of a number without a format
        // drops the leading zero. PostgreSQL does neither (a known difference of the
        // server host; the module asks for no TO_CHAR without a format): these rows
        // are the SQLite host's only.
        if (!pg) {
            // Oracle treats the empty text as NULL, so NVL moves on to its second argument.
            row("NVL of empty text") << "NVL('', 'x')" << QVariant("x");
            row("TRIM to null") << "NVL(TRIM('   '), 'nulo')" << QVariant("nulo");
            row("TO_CHAR number plain") << "TO_CHAR(0.5)" << QVariant(".5");
        }
        // With integer division 2 / 100 would be 0 and the result 300; in decimal it is 300 *
        // 0.98.
        row("percent of an integer") << "300 * (1 - 2 / 100)" << QVariant(294.0);
    }
}

void TstDialect::oracleResults()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, expected);
    PESAGEM_SKIP_WITHOUT_ENGINE();
    // A new host is created only for the first row and when the engine changes.
    if (!m_fx || m_fx->engine() != HostDbFixture::rowEngine()) {
        // Destroys the old host first. The assignment alone would build the new one while the old
        // one still existed.
        m_fx.reset();
        m_fx = std::make_unique<HostDbFixture>(false);
    }
    db::Query q("Data_Base", "select " + expression + " R from dual");
    try {
        q.open();
    } catch (const DbError &e) {
        // Reports the database's message as the failure of this row, so that the following rows
        // still run.
        QFAIL(e.what());
    }
    QVariant got = q.fieldByName("R").value();
    // PostgreSQL gives a timestamp where SQLite gives the text it keeps.
    if (got.typeId() == QMetaType::QDateTime)
        got = got.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Checked before the other types, because a NULL would otherwise convert to 0 or to an empty
    // text and could pass for a value.
    if (expected.isNull()) {
        QVERIFY2(got.isNull(), qPrintable(got.toString()));
    } else if (expected.typeId() == QMetaType::Double) {
        // The hosts may return a number in different types, so both sides are converted to double
        // before they are compared.
        QCOMPARE(got.toDouble(), expected.toDouble());
    } else {
        QCOMPARE(got.toString(), expected.toString());
    }
}

void TstDialect::blockRunsAsOneUnit()
{
    // A failing statement in a block leaves nothing of the block's earlier statements.
    HostDbFixture fx(false);
    // The single row that the failing block below must leave in place.
    fx.exec("INSERT INTO OKTRA.OKTRA_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*A', '1', 1)");
    // The delete can run, but the second statement calls a procedure that doesn't exist, so the
    // error comes after the first change.
    db::Query q("Data_Base", "BEGIN DELETE OKTRA.OKTRA_SESSION; oktra.nao_existe(1); END;");
    QVERIFY_THROWS_EXCEPTION(DbError, q.execSql());
    // Still 1, so the delete was undone together with the failed call.
    QCOMPARE(fx.count("OKTRA.OKTRA_SESSION"), 1);
}

void TstDialect::packageVariablesPerSession()
{
    HostDbFixture fx(false);
    // A bound parameter is assigned here, not a constant as in the rewrite rows.
    db::Query set("Data_Base", "BEGIN oktra_pcp.pkg_lote_entrada.v_motivo_nao_impressao := :m; END;");
    set.paramByName("m").setAsString("03-Falha");
    set.execSql();
    // A second query on the same alias reads the value, so it outlives the statement that set it.
    db::Query get("Data_Base", "select oktra_pcp.pkg_lote_entrada.v_motivo_nao_impressao M from dual");
    get.open();
    QCOMPARE(get.fieldByName("M").asString(), QString("03-Falha"));
}

void TstDialect::numberToCharFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // FM removes the padding, and the unused 9s before the number print nothing, while the zeros
    // after the point always print a digit.
    QTest::newRow("fixed two decimals") << 245.3 << "FM99990.00"
                                        << "245.30";
    QTest::newRow("leading zero kept") << 0.5 << "FM0.00"
                                       << "0.50";
    // Without FM the result has one place for the sign and one for each 9: four characters, of
    // which 12 fills the last two.
    QTest::newRow("padded with sign space") << 12.0 << "999"
                                            << "  12";
    // -3.25 rounds half away from zero to -3.3.
    QTest::newRow("negative") << -3.25 << "FM990.0"
                              << "-3.3";
    // Five digits don't fit into three places, so the full width of four, sign included, is filled
    // with # and no shortened number is shown.
    QTest::newRow("overflow") << 12345.0 << "999"
                              << "####";
}

void TstDialect::numberToCharFormats()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(oracle::numberToChar(value, format, QString()), expected);
}

QTEST_MAIN(TstDialect)
#include "tst_dialect.moc"
