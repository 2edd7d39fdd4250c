// The DIF screen's statements on the real SQLite host database: each behaviour
// on a small staged fixture whose right answer is known by hand.
#include "dif/DIFStatements.h"
#include "HostDb.h"
#include "HostDbFixture.h"
#include "db/Database.h"
#include "base/PesagemError.h"

#include <QtTest>
#include <memory>

namespace {

// The slaughter day of the staged carcasses.
const QDate kDia(2026, 3, 10);
// The same day as kDia, as an SQL literal with its quotes already in place, so it is spliced into
// statements as it stands. The two must change together, or the staged rows fall on a day the
// tests do not ask for.
const QString kDiaSql = QStringLiteral("'2026-03-10 00:00:00'");

// Walks the whole result and returns one column as text, in the order the rows come. That order is
// part of what most callers compare. The walk leaves the cursor at the end, so a test that then
// reads the first of several rows calls first() again.
QStringList ids(db::Query &q, const QString &column)
{
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.fieldByName(column).asString();
    return out;
}

} // namespace

// Each test runs on its own host database: init() builds it with the common rows, the test adds
// what it needs through exec() and carcaca(), opens a statement on st and reads the matching
// public query. What was written is checked with plain SQL through fx->scalar(), not through the
// statement that wrote it. The demo tests at the end replace that database by the demo plant.
class TstDIFStatements : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void registroAbateBranches_data();
    void registroAbateBranches();
    void tipoMovimento_data();
    void tipoMovimento();
    // Where the data function only calls addEngineRows(), the test body fetches no column: it does
    // the same work for each row the fixture adds.
    void registroAbateModifyWritesClassification_data() { HostDbFixture::addEngineRows(); }
    void registroAbateModifyWritesClassification();
    void enderecoBranchesAndCapacity_data() { HostDbFixture::addEngineRows(); }
    void enderecoBranchesAndCapacity();
    void gridPrincipalIgnoresCaseUltimoPesoDoesNot_data();
    void gridPrincipalIgnoresCaseUltimoPesoDoesNot();
    void totalCarcacaCountsHalves_data() { HostDbFixture::addEngineRows(); }
    void totalCarcacaCountsHalves();
    void ultimoPesoIsTheStationsOwnHalf_data() { HostDbFixture::addEngineRows(); }
    void ultimoPesoIsTheStationsOwnHalf();
    void classifPeso_data();
    void classifPeso();
    void gravaPesagemInsertAndModifyThroughQuotedAliases();
    void registroAbateDifNeverModifiesEntryWeights_data() { HostDbFixture::addEngineRows(); }
    void registroAbateDifNeverModifiesEntryWeights();
    void ocorrenciaGridInsertAndDelete();
    void enviaClassificacaoAbate_data();
    void enviaClassificacaoAbate();
    void enviaPesoResgate();
    void listsAndParameters_data() { HostDbFixture::addEngineRows(); }
    void listsAndParameters();
    void fatorPesagem();
    void arredondaPeso_data();
    void arredondaPeso();
    void noRoundingNeverAsksTheDatabase();
    void demoBadges_data();
    void demoBadges();
    void demoDayOfTheStation();

private:
    // Valid only between init() and cleanup(), while fx holds a database.
    void exec(const QString &sql) { fx->exec(sql); }
    // A carcass of lot 401 on the staged day.
    void carcaca(int id, const QString &cracha, int especie = 1, const QString &sexo = QStringLiteral("M"),
                 const QString &extra = QString(), const QString &extraValues = QString());

    // Declared before st on purpose: members are destroyed in reverse order, so the statements go
    // before the database they use. cleanup() keeps the same order.
    std::unique_ptr<HostDbFixture> fx;
    std::unique_ptr<DIFStatements> st;
};

// Runs before every test function and again before each of its data rows, so no row sees what
// another one wrote. The rows staged here are the common ground. Their ids and numbers are
// repeated as expected values in the tests below, so changing one here means changing those too.
void TstDIFStatements::init()
{
    PESAGEM_SKIP_WITHOUT_ENGINE();
    // The staged tests pass false and insert their own plant; demo() passes true to get the demo
    // one.
    fx = std::make_unique<HostDbFixture>(false);
    fx->fixaDiaDoServidor(kDia); // the staged day is the server's
    // An owner, a farm without CNPJ, a purchase order and its lot of 30 head.
    exec("INSERT INTO OKTRA_VEN.ENTIDADE (ID_ENTIDADE, NOME, CPF_CNPJ, RG_INSCRICAO) VALUES (101, 'José Dono', "
         "'111.222.333-44', 'RG-9')");
    // The CNPJ is NULL so that enviaClassificacaoAbate() can check the fallback: the supplier's
    // number is then the owner's, 111.222.333-44, while the state registration still comes from
    // the farm as IE-7.
    exec("INSERT INTO OKTRA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, NOME, CNPJ_PROPRIEDADE, INSCRICAO_PRODUTOR) "
         "VALUES (201, 'Fazenda', NULL, 'IE-7')");
    exec("INSERT INTO OKTRA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, ID_ENTIDADE_PROPRIETARIO, "
         "ID_PROPRIEDADE_RURAL) VALUES (301, 1, 101, 201)");
    // Lot number 15 and sequence 3 differ so that a mix-up shows: the traceability sets name this
    // lot "301-3", from the purchase order and the sequence, while the carcass lookup returns both
    // numbers side by side.
    exec("INSERT INTO OKTRA_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, NUMERO_LOTE, SEQUENCIA, DATA) VALUES "
         "(401, 301, 15, 3, " +
         kDiaSql + ")");
    // The 30 head are split over two pens, 18 + 12, so a statement that reads only one pen gives a
    // wrong last sequence in enviaClassificacaoAbate().
    exec("INSERT INTO OKTRA_PEC.LOTE_ABATE_CURRAL (ID_LOTE_ABATE_CURRAL, ID_LOTE_ABATE, QUANTIDADE) VALUES (501, 401, "
         "18), (502, 401, 12)");
    // Species 1 and 4 are both male and differ by the word "Inteiro" in the description, which is
    // what separates MC from MI in the traceability set. All three belong to group 1, the group
    // that later gets a tare.
    exec("INSERT INTO OKTRA_PEC.ESPECIE_GADO (ID_ESPECIE_GADO, DESCRICAO, SEXO, PESAGEM, PESO_MINIMO, "
         "ID_GRUPO_ESPECIE) VALUES "
         "(1, 'BOI', 'M', 'N', 40, 1), (2, 'VACA', 'F', 'N', 35, 1), (4, 'Boi Inteiro', 'M', 'N', 40, 1)");
    // Rows 3 and 5 must stay out of the destination list: 3 is no condemnation, 5 is inactive
    // although marked as standard. Row 2 is the active standard one and so comes first, ahead of
    // ATUALIZADA and LIBERADA.
    exec("INSERT INTO OKTRA_PEC.TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, DESCRICAO, SIGLA, CONDENACAO, ATIVO, PADRAO, "
         "GERA_QUARTEIO_VIRTUAL) VALUES "
         "(1, 'LIBERADA', 'LIB', 1, 1, 0, 1), (2, 'CONSERVA', 'CON', 1, 1, 1, 0), (3, 'NORMAL', 'NOR', 0, 1, 0, 0), "
         "(4, 'ATUALIZADA', 'ATU', 1, 1, 0, 0), (5, 'INATIVA', 'INA', 1, 0, 1, 0)");
    exec("INSERT INTO OKTRA_PEC.MOTIVO_ENTRADA_DIF (ID_MOTIVO_ENTRADA_DIF, CODIGO_MOTIVO_ENTRADA_DIF, "
         "DESCRICAO_MOTIVO_ENTRADA_DIF) VALUES (1, '01', 'CONTUSÃO')");
    exec("INSERT INTO OKTRA_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO, ID_CLASSIFICACAO, PADRAO) VALUES "
         "(1, 'MAGRA', 1, 0), (3, 'MEDIANA', 3, 1)");
    // Classes 11, 12 and 13 follow each other in steps of 0.001 kg. Rows 19 (inactive) and 31
    // (company 2) span 0 to 99999, so a lookup that forgot the active flag or the company would
    // return an extra id for any staged weight.
    exec("INSERT INTO OKTRA_PEC.CLASSIFICACAO_PESAGEM (ID_CLASSIFICACAO_PESAGEM, DESCRICAO, PESO_INICIAL, PESO_FINAL, "
         "CODIGO_EMPRESA, ID_ESPECIE_GADO, ATIVO) VALUES "
         "(11, 'ATÉ 180', 0.1, 180, 1, 1, 1), (12, '180 A 240', 180.001, 240, 1, 1, 1), (13, '240 A 400', 240.001, "
         "400, 1, 1, 1), "
         "(19, 'INATIVA', 0, 99999, 1, 1, 0), (21, 'VACA', 0.1, 400, 1, 2, 1), (31, 'OUTRA EMPRESA', 0, 99999, 2, 1, "
         "1)");
    st = std::make_unique<DIFStatements>();
}

// Runs after every row. The statements are released before the database they work on, and
// resetting an empty pointer does nothing, so this also holds when init() stopped early.
void TstDIFStatements::cleanup()
{
    st.reset();
    fx.reset();
}

// Inserts one carcass for company 1. The slaughter sequence is id - 1000, so 1007 gets sequence 7
// and ids must lie above 1000. The names in extra and the values in extraValues must match in
// number and order; the values are raw SQL and bring their own quotes.
void TstDIFStatements::carcaca(int id, const QString &cracha, int especie, const QString &sexo, const QString &extra,
                               const QString &extraValues)
{
    // QString::arg() fills the lowest marker still left, so the calls must follow the order %1 to
    // %8. The two-argument calls fill their pair in one pass, so a percent sign in the first text
    // cannot be taken for the marker of the second.
    exec(QStringLiteral(
             "INSERT INTO OKTRA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, DATA_ABATE, ID_LOTE_ABATE, "
             "CRACHA, SEQUENCIA_ABATE, ID_ESPECIE, SEXO, ID_IDADE, ID_RACA%1) VALUES (%2, 1, %3, 401, '%4', %5, %6, "
             "'%7', 2, 1%8)")
             .arg(extra.isEmpty() ? QString() : QStringLiteral(", ") + extra)
             .arg(id)
             .arg(kDiaSql, cracha)
             .arg(id - 1000)
             .arg(especie)
             .arg(sexo, extraValues.isEmpty() ? QString() : QStringLiteral(", ") + extraValues));
}

// ---- the carcass lookup ---------------------------------------------------------

void TstDIFStatements::registroAbateBranches_data()
{
    // The id is a double here and in the query call, as the traceability key comes out of
    // CrachaDIF as a double too.
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("cracha");
    QTest::addColumn<double>("id");
    QTest::addColumn<QStringList>("esperado");
    QTest::newRow("badge: first four chars of the trimmed badge") << "C"
                                                                  << "1234" << 0.0 << QStringList{"1001", "1002"};
    QTest::newRow("badge given with spaces") << "C"
                                             << " 1234 " << 0.0 << QStringList{"1001", "1002"};
    // The id points at 1001 but the badge at 1003, so the expected 1003 shows which of the two was
    // used. The "R" row further down crosses them the other way round.
    QTest::newRow("badge branch ignores the id") << "C"
                                                 << "5678" << 1001.0 << QStringList{"1003"};
    // Two carcasses carry badge 9999: 1004 was slaughtered the day before and 1005 belongs to
    // company 2. Either filter missing would bring one of them back.
    QTest::newRow("badge of another day or company") << "C"
                                                     << "9999" << 0.0 << QStringList{};
    QTest::newRow("traceability label by id") << "R"
                                              << "0000" << 1003.0 << QStringList{"1003"};
    QTest::newRow("traceability branch ignores the badge") << "R"
                                                           << "1234" << 1003.0 << QStringList{"1003"};
    QTest::newRow("traceability id of another day") << "R"
                                                    << "0000" << 1004.0 << QStringList{};
    // A kind that is neither C nor R finds nothing, even with a badge and an id that both exist.
    QTest::newRow("unknown reading kind") << "X"
                                          << "1234" << 1001.0 << QStringList{};
}

// Stages five carcasses that differ in badge, day and company, then opens the lookup with the
// row's arguments. Each expected list holds the carcasses that must come, so an extra row fails as
// surely as a missing one.
void TstDIFStatements::registroAbateBranches()
{
    QFETCH(QString, tipo);
    QFETCH(QString, cracha);
    QFETCH(double, id);
    QFETCH(QStringList, esperado);
    carcaca(1001, "1234");
    carcaca(1002, " 1234.015.002"); // trimmed, then its first four characters
    carcaca(1003, "5678");
    exec("INSERT INTO OKTRA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, DATA_ABATE, ID_LOTE_ABATE, CRACHA, "
         "ID_ESPECIE) VALUES "
         "(1004, 1, '2026-03-09 00:00:00', 401, '9999', 1), (1005, 2, " +
         kDiaSql + ", 401, '9999', 1)");
    st->abreRegistroAbate("B", 1, kDia, cracha, tipo, id);
    QStringList got = ids(st->Q_RegistroAbate, "ID_REGISTRO_ABATE");
    // The order of the rows is not part of this check, so the ids are sorted to match the
    // ascending expected lists.
    got.sort();
    QCOMPARE(got, esperado);
    // The carcasses found are all species 1 of lot 401, so the joined fields are the same for
    // every non-empty row of the table. BANDA is simply the "B" given to the call, not something
    // stored with the carcass.
    if (!esperado.isEmpty()) {
        st->Q_RegistroAbate.first();
        QCOMPARE(st->Q_RegistroAbate.fieldByName("BANDA").asString(), QString("B"));
        QCOMPARE(st->Q_RegistroAbate.fieldByName("PECUARISTAS").asString(), QString("José Dono"));
        QCOMPARE(st->Q_RegistroAbate.fieldByName("NUMERO_LOTE").asFloat(), 15.0);
        QCOMPARE(st->Q_RegistroAbate.fieldByName("SEQUENCIA").asFloat(), 3.0);
        QCOMPARE(st->Q_RegistroAbate.fieldByName("PESO_MINIMO").asFloat(), 40.0);
        QCOMPARE(st->Q_RegistroAbate.fieldByName("DESCRICAO_ESPECIE").asString(), QString("BOI"));
    }
}

void TstDIFStatements::tipoMovimento_data()
{
    QTest::addColumn<QString>("dif"); // exit weights of the DIF row, "" for no row
    QTest::addColumn<QString>("esperado");
    // N means no DIF row, E a row without any exit weight, S a row with at least one half weighed
    // out.
    QTest::newRow("no DIF row") << ""
                                << "N";
    QTest::newRow("DIF row, exits missing") << "NULL, NULL"
                                            << "E";
    // An exit weight of zero counts like a missing one: the carcass is still inside, so E and not
    // S.
    QTest::newRow("DIF row, exits zero") << "0, 0"
                                         << "E";
    QTest::newRow("DIF row, one exit missing, other weighed") << "NULL, 110.5"
                                                              << "S";
    QTest::newRow("DIF row, banda A out") << "120, NULL"
                                          << "S";
}

// The text in dif goes unquoted into the VALUES list as the last two columns, so each non-empty
// entry must hold exactly two SQL values, the exit weights of banda 1 and banda 2.
void TstDIFStatements::tipoMovimento()
{
    QFETCH(QString, dif);
    QFETCH(QString, esperado);
    carcaca(1001, "1234");
    if (!dif.isEmpty())
        exec("INSERT INTO OKTRA_PEC.REGISTRO_ABATE_DIF (ID_REGISTRO_ABATE_DIF, ID_REGISTRO_ABATE, PESO_BANDA1_SAIDA, "
             "PESO_BANDA2_SAIDA) VALUES (1, 1001, " +
             dif + ")");
    st->abreRegistroAbate("A", 1, kDia, "1234", "C", 0);
    // One row even when a DIF row is joined: the movement is a column of the carcass row, not a
    // row of its own.
    QCOMPARE(st->Q_RegistroAbate.recordCount(), 1);
    QCOMPARE(st->Q_RegistroAbate.fieldByName("TIPO_MOVIMENTO").asString(), esperado);
}

// Checks that an edit stays in the dataset until it is applied. After post() the table must still
// be unchanged; only after applyUpdates() and commitUpdates() may the new values be there.
void TstDIFStatements::registroAbateModifyWritesClassification()
{
    carcaca(1001, "1234");
    st->abreRegistroAbate("A", 1, kDia, "1234", "C", 0);
    db::Query &q = st->Q_RegistroAbate;
    q.edit();
    q.fieldByName("CLASSIFICADO_DIF").setAsFloat(1);
    q.fieldByName("ID_TIPIFICACAO").setAsFloat(2);
    q.fieldByName("ULTIMO_PONTO_ATUALIZADO").setAsString("DIF");
    q.fieldByName("DATA_PESAGEM_BANDA_A").setAsDateTime(QDateTime(kDia, QTime(8, 15, 30)));
    q.fieldByName("ID_CARCACA_PESAGEM").setAsFloat(9001);
    q.post();
    // carcaca() left this column NULL, which reads as an empty string. Any other text would mean
    // that post() alone had written to the table.
    QCOMPARE(
        fx->scalar("SELECT CLASSIFICADO_DIF FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1001").toString(),
        QString());
    q.applyUpdates();
    q.commitUpdates();
    // In SQL a NULL in a || chain makes the whole result NULL, so one column left unwritten fails
    // the comparison for all five. The time also checks the stored text form, 08:15:30 on the
    // staged day.
    QCOMPARE(fx->scalar("SELECT CLASSIFICADO_DIF || '|' || ID_TIPIFICACAO || '|' || ULTIMO_PONTO_ATUALIZADO || '|' || "
                        "DATA_PESAGEM_BANDA_A || '|' || ID_CARCACA_PESAGEM FROM OKTRA_PEC.REGISTRO_ABATE WHERE "
                        "ID_REGISTRO_ABATE = 1001")
                 .toString(),
             QString("1|2|DIF|2026-03-10 08:15:30|9001"));
}

// ---- addresses -------------------------------------------------------------------

void TstDIFStatements::enderecoBranchesAndCapacity()
{
    // Storage 10 is in use (in V_ALMOXARIFADO), 11 is not; 12 belongs to an
    // inactive line. Chamber 1: seizure, active, room for 2; 2: seizure,
    // inactive; 3: not a seizure chamber; 4: seizure without capacity.
    exec("INSERT INTO OKTRA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, DESCRICAO, CODIGO_EMPRESA, ATIVO) VALUES (10, 'A', "
         "1, 1), (11, 'B', 1, 0), (12, 'C', 1, 1)");
    exec("INSERT INTO OKTRA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_EMPRESA, "
         "CODIGO_ALMOXARIFADO_PRODUCAO, ATIVA) VALUES "
         "(1, 'L1', 1, 10, 1), (2, 'L2', 1, 11, 1), (3, 'L3', 1, 12, 0), (4, 'L4 outra', 1, 10, 1)");
    exec("INSERT INTO OKTRA_MAT.CAMARA (ID_CAMARA, CAPACIDADE, ATIVO, TIPO_CAMARA) VALUES (1, 2, 1, 'S'), (2, 5, 0, "
         "'S'), (3, 5, 1, 'R'), (4, 0, 1, 'S')");
    // E1 is listed for the room in its chamber although its storage is not in use; E2 for its
    // storage in use although its chamber is inactive; E7 meets both conditions. The others each
    // miss something: E3 the chamber type, E4 the capacity, E5 its own active flag, E6 an active
    // line.
    exec("INSERT INTO OKTRA_MAT.ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO, CODIGO_ALMOXARIFADO, DESCRICAO, "
         "BUSCA, ID_CAMARA, ATIVO) VALUES "
         "(1, 11, 'E1 sequestro com vaga', 'b', 1, 1), (2, 10, 'E2 camara inativa em uso', 'a', 2, 1), (3, 10, 'E3 "
         "resfriamento', 'c', 3, 1), "
         "(4, 11, 'E4 sem capacidade', 'd', 4, 1), (5, 11, 'E5 inativo', 'e', 1, 0), (6, 12, 'E6 linha inativa', 'f', "
         "1, 1), "
         "(7, 10, 'E7 ambos', 'g', 1, 1)");
    // Today's lot (the rule counts what was stored today) and an old one.
    exec("INSERT INTO OKTRA_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, NUMERO_LOTE, DATA) VALUES "
         "(402, 301, 16, '" +
         kDia.toString(QStringLiteral("yyyy-MM-dd")) + " 00:00:00'), (403, 301, 17, '2020-01-01 00:00:00')");
    // The list comes back as 1, 2, 7. The BUSCA letters would put address 2 first, so they do not
    // set the order.
    st->abreEndereco(1);
    QCOMPARE(ids(st->Q_Endereco, "id_endereco_almoxarifado"), (QStringList{"1", "2", "7"}));
    // Two carcasses of an old lot do not fill the chamber; one of today leaves room.
    exec("INSERT INTO OKTRA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ENDERECO_ALMOXARIFADO) VALUES "
         "(1, 403, 1), (2, 403, 1), (3, 402, 1)");
    // The statement has to be opened again after each insert; the result already read does not
    // change by itself. Address 1 now holds three carcasses, but only number 3 is from today's
    // lot, and 1 is below the capacity of 2.
    st->abreEndereco(1);
    QCOMPARE(ids(st->Q_Endereco, "id_endereco_almoxarifado"), (QStringList{"1", "2", "7"}));
    // Full today: E1 leaves; E7, in the same chamber, counts only its own carcasses.
    exec("INSERT INTO OKTRA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_ENDERECO_ALMOXARIFADO) VALUES "
         "(4, 402, 1)");
    // Carcasses 3 and 4 are both of today's lot 402, so address 1 reaches its capacity of 2 and
    // drops out.
    st->abreEndereco(1);
    QCOMPARE(ids(st->Q_Endereco, "id_endereco_almoxarifado"), (QStringList{"2", "7"}));
    // No production line here belongs to company 2, so it has no address to offer.
    st->abreEndereco(2);
    QVERIFY(st->Q_Endereco.isEmpty());
}

// ---- the terminal's day and last weighing -------------------------------------------

// The last weighings: the halves the station weighed (the module's table of
// them), or, on a plant that has not installed that table, the halves of the
// weighing records the station made.
void TstDIFStatements::gridPrincipalIgnoresCaseUltimoPesoDoesNot_data()
{
    QTest::addColumn<bool>("tabelaInstalada");
    // Each engine runs both cases, and the test body expects the same results from both: a plant
    // without the station table must see no difference in this scenario.
    for (HostEngine e : HostDbFixture::engines()) {
        HostDbFixture::newEngineRow(e, "station table installed") << true;
        HostDbFixture::newEngineRow(e, "station table not installed") << false;
    }
}

// The two lists treat the station's name differently. The rows are stored under "Estacao-01": the
// day grid finds them when asked for "ESTACAO-01", the last weighing only when the name matches
// letter for letter. The rest compares the columns both lists build from one carcass with two
// weighed halves.
void TstDIFStatements::gridPrincipalIgnoresCaseUltimoPesoDoesNot()
{
    QFETCH(bool, tabelaInstalada);
    if (tabelaInstalada)
        exec("INSERT INTO OKTRA_PEC.DIF_PESAGEM_ESTACAO (ID_PESAGEM_ESTACAO, ID_REGISTRO_ABATE, BANDA, "
             "ID_CARCACA_PESAGEM, NOME_TERMINAL, DATA_ABATE, DATA_PESAGEM) VALUES (1, 1001, 'A', 9001, 'Estacao-01', " +
             kDiaSql + ", " + kDiaSql + "), (2, 1001, 'B', 9001, 'Estacao-01', " + kDiaSql + ", " + kDiaSql + ")");
    else {
        exec("DROP TABLE OKTRA_PEC.DIF_PESAGEM_ESTACAO");
        // A new object after the drop, so that nothing the old one may have learned about the
        // table while it existed can carry over.
        st = std::make_unique<DIFStatements>();
    }
    QCOMPARE(st->pesagemEstacaoInstalada(), tabelaInstalada);
    // Half A at 08:00 and half B at 08:05, both through the DIF and both on weighing record 9001.
    // The grid is therefore expected to show B above A.
    carcaca(
        1001, "1234", 1, "M",
        "ID_CARCACA_PESAGEM, CLASSIFICADO_DIF, CLASSIFICADO_DIF_BANDA_B, DATA_PESAGEM_BANDA_A, DATA_PESAGEM_BANDA_B",
        "9001, 1, 1, '2026-03-10 08:00:00', '2026-03-10 08:05:00'");
    // Banda A weighed but not through the DIF: in neither list.
    carcaca(1002, "2222", 1, "M", "ID_CARCACA_PESAGEM, CLASSIFICADO_DIF, DATA_PESAGEM_BANDA_A",
            "9002, 0, '2026-03-10 09:00:00'");
    // Record 9001 holds both halves, 1234.5 + 110.25 = 1344.75 kg, each with its own destination:
    // 1 for half A and 2 for half B. The first weight is above a thousand so that the display
    // format shows its thousands separator.
    exec("INSERT INTO OKTRA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, CARCACA1, PESO1, CARCACA2, PESO2, "
         "ID_ESPECIE_GADO, ID_CLASSIFICACAO_PESAGEM, "
         "ID_QUALIDADE_CARCACA, ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_GADO_B, ID_LOTE_ABATE, NOME_TERMINAL) VALUES "
         "(9001, 1001, 1234.5, 1001, 110.25, 1, 13, 3, 1, 2, 401, 'Estacao-01'), (9002, 1002, 150, NULL, NULL, 1, 11, "
         "3, 1, NULL, 401, 'Estacao-01')");
    exec("INSERT INTO OKTRA_PEC.REGISTRO_ABATE_DIF (ID_REGISTRO_ABATE_DIF, ID_REGISTRO_ABATE, ID_TIPIFICACAO, "
         "ID_MOTIVO_ENTRADA_DIF) VALUES (1, 1001, 1, 1), (2, 1002, 1, 1)");
    // Two occurrences for B and one for "AB". The grid must count 2 for half B and 0 for half A,
    // so here an "AB" occurrence is counted for neither half.
    exec("INSERT INTO OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, "
         "ID_OCORRENCIA_QUALIDADE, BANDA) VALUES "
         "(1, 1001, 1, 'B'), (2, 1001, 2, 'B'), (3, 1001, 1, 'AB')");

    st->abreGridPrincipal(kDia, "ESTACAO-01");
    db::Query &g = st->Q_GridPrincipal;
    QCOMPARE(ids(g, "BANDA"), (QStringList{"B", "A"})); // latest first
    g.first();
    QCOMPARE(g.fieldByName("Peso").asFloat(), 110.25);
    QCOMPARE(g.fieldByName("Tipificação").asString(), QString("CONSERVA")); // the half's own destination
    QCOMPARE(g.fieldByName("QUANTIDADE_OCORRENCIA").asFloat(), 2.0);
    QCOMPARE(g.fieldByName("DESCRICAO_MOTIVO_ENTRADA_DIF").asString(), QString("CONTUSÃO"));
    QCOMPARE(g.fieldByName("Rastreabilidade").asFloat(), 1.0);
    g.next();
    // The display text has one decimal and a thousands separator: the total 1344.75 shows as
    // 1,344.8. The value itself is not rounded, as the PESO_TOTAL check below shows.
    QCOMPARE(g.fieldByName("Peso").displayText(), QString("1,234.5"));
    QCOMPARE(g.fieldByName("Total").displayText(), QString("1,344.8"));
    QCOMPARE(g.fieldByName("Tipificação").asString(), QString("LIBERADA"));
    QCOMPARE(g.fieldByName("QUANTIDADE_OCORRENCIA").asFloat(), 0.0);
    // Follows the half's destination: half A went to LIBERADA, the only staged destination with
    // this flag set.
    QCOMPARE(g.fieldByName("GERA_QUARTEIO_VIRTUAL").asFloat(), 1.0);

    // The upper-case name that worked for the grid must find nothing here.
    st->abreUltimoPeso(kDia, "ESTACAO-01");
    QVERIFY(st->Q_UltimoPeso.isEmpty());
    st->abreUltimoPeso(kDia, "Estacao-01");
    db::Query &u = st->Q_UltimoPeso;
    QCOMPARE(ids(u, "BANDA"), (QStringList{"B", "A"}));
    u.first();
    QCOMPARE(u.fieldByName("PESO").asFloat(), 110.25);
    QCOMPARE(u.fieldByName("PESO_TOTAL").asFloat(), 1344.75);
    // Counts the halves weighed, so 2 for this carcass, and the same value stands on each half's
    // row.
    QCOMPARE(u.fieldByName("POSSUI_DUAS_BANDAS").asFloat(), 2.0);
    QCOMPARE(u.fieldByName("ID_REGISTRO_ABATE").asFloat(), 1001.0);
    QCOMPARE(u.fieldByName("SEQUENCIA_ABATE").asFloat(), 1.0);
    QCOMPARE(u.fieldByName("NUMERO_LOTE").asString(), QStringLiteral("15"));
}

// Station 1 made the carcass's weighing record with half A; station 2 weighed
// half B on it, later. Each station's last weighing is its own half, and a
// half written by a registration (or taken away by a reversal) moves it.
void TstDIFStatements::ultimoPesoIsTheStationsOwnHalf()
{
    // Both halves carry the same time, so the carcass row alone cannot tell which was weighed last
    // or by whom.
    carcaca(1001, "0001", 1, "M",
            "ID_CARCACA_PESAGEM, CLASSIFICADO_DIF, CLASSIFICADO_DIF_BANDA_B, DATA_PESAGEM_BANDA_A, "
            "DATA_PESAGEM_BANDA_B",
            "9001, 1, 1, '2026-03-10 08:00:00', '2026-03-10 08:00:00'");
    // The record names ESTACAO-1 only, the station that created it. Taking the station from here
    // would hand half B to station 1 as well; the rows registered next are what tells them apart.
    exec("INSERT INTO OKTRA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, CARCACA1, PESO1, CARCACA2, PESO2, "
         "ID_ESPECIE_GADO, ID_LOTE_ABATE, NOME_TERMINAL) VALUES (9001, 1, 120, 2, 110, 1, 401, 'ESTACAO-1')");
    st->registraPesagemEstacao(1001, "A", 9001, "ESTACAO-1");
    st->registraPesagemEstacao(1001, "B", 9001, "ESTACAO-2");
    // Gives a station's last weighing as "half/weight", such as "A/120", or a null string when it
    // has none. The statement is opened anew on every call, so each call sees the registrations
    // made just before it.
    auto ultima = [this](const QString &estacao) {
        st->abreUltimoPeso(kDia, estacao);
        if (st->Q_UltimoPeso.isEmpty())
            return QString();
        st->Q_UltimoPeso.first();
        return st->Q_UltimoPeso.fieldByName("BANDA").asString() + QLatin1Char('/') +
               QString::number(st->Q_UltimoPeso.fieldByName("PESO").asFloat());
    };
    QCOMPARE(ultima("ESTACAO-1"), QStringLiteral("A/120"));
    QCOMPARE(ultima("ESTACAO-2"), QStringLiteral("B/110"));
    // The half weighed again elsewhere (after the ERP undid it): its newest row counts.
    st->registraPesagemEstacao(1001, "A", 9001, "ESTACAO-2");
    // Station 1's only half now belongs to station 2, so station 1 has no last weighing left, not
    // an older one.
    QCOMPARE(ultima("ESTACAO-1"), QString());
    QCOMPARE(ultima("ESTACAO-2"), QStringLiteral("A/120"));
    // Removal goes by carcass and half, without a station. Station 2 then falls back to the half B
    // it weighed earlier.
    st->removePesagemEstacao(1001, "A");
    QCOMPARE(ultima("ESTACAO-2"), QStringLiteral("B/110"));
    // Half A was registered twice and half B once. A single row left means that nothing of half A
    // remains, neither station 1's registration nor station 2's.
    QCOMPARE(fx->count("OKTRA_PEC.DIF_PESAGEM_ESTACAO"), 1);
}

// The lot's weighed halves: their count and their highest number. Carcass 1002
// lost its half B to a reversal (the record keeps its number 3, not weighed any
// more), and carcass 1005's half A, number 6, is the lot's highest.
void TstDIFStatements::totalCarcacaCountsHalves()
{
    // The count goes by the weighing times on the carcasses: 1001 gives two, 1002 one, 1003 one
    // and 1005 one, so 5. Carcass 1003 counts although it has no weighing record, and 1004 has no
    // time and adds nothing.
    carcaca(1001, "0001", 1, "M", "ID_CARCACA_PESAGEM, DATA_PESAGEM_BANDA_A, DATA_PESAGEM_BANDA_B",
            "9001, '2026-03-10 08:00:00', '2026-03-10 08:01:00'");
    carcaca(1002, "0002", 1, "M", "ID_CARCACA_PESAGEM, DATA_PESAGEM_BANDA_A", "9002, '2026-03-10 08:02:00'");
    carcaca(1003, "0003", 1, "M", "DATA_PESAGEM_BANDA_B", "'2026-03-10 08:03:00'");
    carcaca(1004, "0004");
    carcaca(1005, "0005", 1, "M", "ID_CARCACA_PESAGEM, DATA_PESAGEM_BANDA_A", "9005, '2026-03-10 08:05:00'");
    // The numbers of the halves are CARCACA1 and CARCACA2. For half A they are 1, 4 and 6, so the
    // highest is 6. For half B the 3 on record 9002 must not count, because carcass 1002 has no
    // time for B any more; that leaves 2.
    exec("INSERT INTO OKTRA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, CARCACA1, PESO1, CARCACA2, PESO2, "
         "ID_ESPECIE_GADO, ID_LOTE_ABATE) VALUES (9001, 1, 120, 2, 110, 1, 401), (9002, 4, 100, 3, 0, 1, 401), "
         "(9005, 6, 130, 0, 0, 1, 401)");
    st->abreTotalCarcaca(401);
    QCOMPARE(st->Q_TotalCarcaca.fieldByName("QTDE").asFloat(), 5.0);
    QCOMPARE(st->Q_TotalCarcaca.fieldByName("MAIOR_NUMERO_A").asFloat(), 6.0);
    QCOMPARE(st->Q_TotalCarcaca.fieldByName("MAIOR_NUMERO_B").asFloat(), 2.0);
    // Takes no lot: it answers for the lot abreTotalCarcaca() opened last, as the larger of the
    // two maxima, here 6 out of 6 and 2.
    QCOMPARE(st->maiorNumeroDoLote(), 6.0);
    // No such lot is staged. The statement still gives one row, with zeros, so a first weighing
    // can read it without a special case.
    st->abreTotalCarcaca(402);
    QCOMPARE(st->Q_TotalCarcaca.recordCount(), 1);
    QCOMPARE(st->Q_TotalCarcaca.fieldByName("QTDE").asFloat(), 0.0);
    QCOMPARE(st->maiorNumeroDoLote(), 0.0);
}

void TstDIFStatements::classifPeso_data()
{
    QTest::addColumn<double>("peso");
    QTest::addColumn<double>("especie");
    QTest::addColumn<double>("empresa");
    QTest::addColumn<QString>("esperado");
    // A weight of exactly 0 is looked up as 0.1 and lands in class 11. The 0.05 two rows below
    // gets no such help: it lies under the first lower end and finds no class.
    QTest::newRow("0 takes the class holding 0.1") << 0.0 << 1.0 << 1.0 << "11";
    QTest::newRow("0.1 lower end") << 0.1 << 1.0 << 1.0 << "11";
    QTest::newRow("0.05 in no class") << 0.05 << 1.0 << 1.0 << "";
    QTest::newRow("180 upper end") << 180.0 << 1.0 << 1.0 << "11";
    // Both ends of a class are inclusive, and the next one starts 0.001 higher, so 180 is still
    // class 11 and 180.001 already class 12.
    QTest::newRow("180.001 next lower end") << 180.001 << 1.0 << 1.0 << "12";
    QTest::newRow("240 upper end") << 240.0 << 1.0 << 1.0 << "12";
    QTest::newRow("400 last upper end") << 400.0 << 1.0 << 1.0 << "13";
    QTest::newRow("400.5 above every class") << 400.5 << 1.0 << 1.0 << "";
    // Class 21 covers this weight for species 2; for species 1 the same 250 kg would be class 13.
    QTest::newRow("another species") << 250.0 << 2.0 << 1.0 << "21";
    QTest::newRow("another company") << 100.0 << 1.0 << 2.0 << "31";
}

void TstDIFStatements::classifPeso()
{
    QFETCH(double, peso);
    QFETCH(double, especie);
    QFETCH(double, empresa);
    QFETCH(QString, esperado);
    st->abreClassifPeso(peso, especie, empresa);
    // The ids are joined, so a weight that fell into two classes would read like "11,12" and fail.
    // An empty text means that no class was found.
    QCOMPARE(ids(st->Q_ClassifPeso, "ID_CLASSIFICACAO_PESAGEM").join(','), esperado);
}

// ---- datasets that hold changes ---------------------------------------------------

void TstDIFStatements::gravaPesagemInsertAndModifyThroughQuotedAliases()
{
    // The carcass already points at record 9001, which does not exist yet; the test inserts it
    // below.
    carcaca(1001, "1234", 1, "M", "ID_CARCACA_PESAGEM", "9001");
    // Opened for a record that is not there: the empty result is the normal way to start an
    // insert.
    st->abreGravaPesagem(9001);
    db::Query &q = st->Q_GravaPesagem;
    QVERIFY(q.isEmpty());
    q.insert();
    q.fieldByName("ID_CARCACA_PESAGEM").setAsFloat(9001);
    // This field and "Peso" are quoted aliases of the statement, with accents and mixed case. The
    // insert has to carry them to the plain columns CARCACA1 and PESO1.
    q.fieldByName("Número Carcaça1").setAsFloat(1001);
    q.fieldByName("Peso").setAsFloat(120.5);
    q.fieldByName("PESO1").setAsFloat(999); // the insert writes PESO1 from "Peso"
    q.fieldByName("PESO2").setAsFloat(0);
    q.fieldByName("ID_CLASSIFICACAO_PESAGEM").setAsFloat(11);
    q.fieldByName("ID_ESPECIE_GADO").setAsFloat(1);
    q.fieldByName("ID_LOTE_ABATE").setAsFloat(401);
    q.fieldByName("ID_TIPIFICACAO_GADO").setAsFloat(1);
    q.fieldByName("CODIGO_ALMOXARIFADO").setAsFloat(10);
    q.fieldByName("LOCAL_PESAGEM_DIF").setAsString("D");
    q.fieldByName("NOME_TERMINAL").setAsString("ESTACAO-01");
    q.post();
    q.applyUpdates();
    q.commitUpdates();
    // CARCACA2 is still NULL and would turn the whole || chain NULL, so IFNULL shows it as a dash.
    // PESO1 must be 120.5 and not the 999 set above.
    QCOMPARE(fx->scalar("SELECT CARCACA1 || '|' || PESO1 || '|' || IFNULL(CARCACA2, '-') || '|' || PESO2 || '|' || "
                        "LOCAL_PESAGEM_DIF "
                        "FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = 9001")
                 .toString(),
             QString("1001|120.5|-|0|D"));

    // Read back through the statement: the second half comes, the class changes;
    // the lot, storage and place of weighing are never modified.
    st->abreGravaPesagem(9001);
    // q is a reference to the dataset in st, so it shows the reopened result. Species and owner
    // come from joined tables and are there only to be read.
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.fieldByName("Peso").asFloat(), 120.5);
    QCOMPARE(q.fieldByName("Espécie").asString(), QString("BOI"));
    QCOMPARE(q.fieldByName("NOME_PECUARISTA").asString(), QString("José Dono"));
    q.edit();
    q.fieldByName("Número Carcaça2").setAsFloat(1001);
    q.fieldByName("PESO2").setAsFloat(118.25);
    q.fieldByName("ID_CLASSIFICACAO_PESAGEM").setAsFloat(12);
    // This value and the two below it are deliberate wrong ones: they are set and posted like the
    // rest, but 401, 10 and D must still stand in the table afterwards.
    q.fieldByName("ID_LOTE_ABATE").setAsFloat(999);
    q.fieldByName("CODIGO_ALMOXARIFADO").setAsFloat(99);
    q.fieldByName("LOCAL_PESAGEM_DIF").setAsString("X");
    q.post();
    q.applyUpdates();
    q.commitUpdates();
    QCOMPARE(fx->scalar("SELECT CARCACA1 || '|' || PESO1 || '|' || CARCACA2 || '|' || PESO2 || '|' || "
                        "ID_CLASSIFICACAO_PESAGEM || '|' || "
                        "ID_LOTE_ABATE || '|' || CODIGO_ALMOXARIFADO || '|' || LOCAL_PESAGEM_DIF "
                        "FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = 9001")
                 .toString(),
             QString("1001|120.5|1001|118.25|12|401|10|D"));
}

// Insert and modify do not write the same columns of the DIF row. The insert stores the entry
// weights; a later modify stores the exit weight and the destination but leaves the entry weights
// alone, even when the dataset was given another value.
void TstDIFStatements::registroAbateDifNeverModifiesEntryWeights()
{
    carcaca(1001, "1234", 1, "M", "DATA_PESAGEM_BANDA_A", "'2026-03-10 08:00:00'");
    exec("INSERT INTO OKTRA_PEC.GRAU_MULTILACAO_CONTUSAO (ID_GRAU_MULTILACAO_CONTUSAO, DESCRICAO) VALUES (1, 'LEVE')");
    // This set is opened by day, not by carcass. The carcass on its own gives no row: there is no
    // DIF entry yet.
    st->abreRegistroAbateDIF(kDia);
    db::Query &q = st->Q_RegistroAbateDIF;
    QVERIFY(q.isEmpty());
    q.append();
    q.fieldByName("ID_REGISTRO_ABATE_DIF").setAsFloat(1);
    q.fieldByName("ID_REGISTRO_ABATE").setAsFloat(1001);
    q.fieldByName("ID_TIPIFICACAO").setAsFloat(1);
    q.fieldByName("ID_MOTIVO_ENTRADA_DIF").setAsFloat(1);
    q.fieldByName("MUTILACAO").setAsFloat(1);
    q.fieldByName("ID_GRAU_MUTILACAO").setAsFloat(1);
    q.fieldByName("CONTUSAO").setAsFloat(0);
    q.fieldByName("PESO_BANDA1_ENTRADA").setAsFloat(130);
    q.fieldByName("PESO_BANDA2_ENTRADA").setAsFloat(0);
    q.post();
    q.applyUpdates();
    q.commitUpdates();

    // Reopened so that the columns from joined tables and the words for the flags are read from
    // the database; the appended row had been given only the ids and the numbers.
    st->abreRegistroAbateDIF(kDia);
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.fieldByName("DESCRICAO_MUTILACAO").asString(), QString("Presente"));
    QCOMPARE(q.fieldByName("DESCRICAO_CONTUSAO").asString(), QString("Ausenta"));
    QCOMPARE(q.fieldByName("DESC_GRAU_MUTILACAO").asString(), QString("LEVE"));
    QCOMPARE(q.fieldByName("DESCRICAO_DESTINO").asString(), QString("LIBERADA"));
    QCOMPARE(q.fieldByName("POSSUI_DUAS_BANDAS").asFloat(), 0.0);
    q.edit();
    // Set to 777 only to be ignored: the final check still expects the 130 written by the insert,
    // next to the new exit weight and destination.
    q.fieldByName("PESO_BANDA1_ENTRADA").setAsFloat(777);
    q.fieldByName("PESO_BANDA1_SAIDA").setAsFloat(128.5);
    q.fieldByName("ID_TIPIFICACAO").setAsFloat(2);
    q.post();
    q.applyUpdates();
    q.commitUpdates();
    QCOMPARE(fx->scalar("SELECT PESO_BANDA1_ENTRADA || '|' || PESO_BANDA1_SAIDA || '|' || ID_TIPIFICACAO FROM "
                        "OKTRA_PEC.REGISTRO_ABATE_DIF")
                 .toString(),
             QString("130|128.5|2"));
}

// Mixes an insert and a delete in one set of pending changes and applies both together. The set is
// limited to one carcass and one half, so the row of half B must come through untouched.
void TstDIFStatements::ocorrenciaGridInsertAndDelete()
{
    carcaca(1001, "1234");
    exec("INSERT INTO OKTRA_PEC.LOCAL_OCORRENCIA (ID_LOCAL_OCORRENCIA, DESCRICAO) VALUES (1, 'DIANTEIRO')");
    exec("INSERT INTO OKTRA_PEC.TIPO_OCORRENCIA_QUALIDADE (ID_TIPO_OCORRENCIA_QUALIDADE, DESCRICAO) VALUES (1, "
         "'HEMATOMA')");
    exec("INSERT INTO OKTRA_PEC.OCORRENCIA_QUALIDADE (ID_OCORRENCIA_QUALIDADE, CODIGO, ID_LOCAL_OCORRENCIA, "
         "ID_TIPO_OCORRENCIA_QUALIDADE) VALUES (7, 'HEM-D', 1, 1)");
    exec("INSERT INTO OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, "
         "ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (1, 1001, 7, 'A'), (2, 1001, 7, 'B')");
    st->abreOcorrenciaGrid(1001, "A");
    db::Query &q = st->Q_OcorrenciaGrid;
    QCOMPARE(ids(q, "ID_REGISTRO_ABATE_OCORRENCIA"), QStringList{"1"});
    QCOMPARE(q.fieldByName("CODIGO").asString(), QString("HEM-D"));
    QCOMPARE(q.fieldByName("DESCRICAO_TIPO").asString(), QString("HEMATOMA"));
    QCOMPARE(q.fieldByName("DESCRICAO_LOCAL").asString(), QString("DIANTEIRO"));
    q.append();
    q.fieldByName("ID_REGISTRO_ABATE_OCORRENCIA").setAsFloat(3);
    q.fieldByName("ID_REGISTRO_ABATE").setAsFloat(1001);
    q.fieldByName("ID_OCORRENCIA_QUALIDADE").setAsFloat(7);
    q.fieldByName("BANDA").setAsString("A");
    q.post();
    // append() left the cursor on the new row 3, and remove() deletes the current row, so the
    // cursor must first go back to row 1.
    QVERIFY(q.locate("ID_REGISTRO_ABATE_OCORRENCIA", 1.0));
    q.remove();
    q.applyUpdates();
    q.commitUpdates();
    // The inner ORDER BY hands the rows over by id, so the result reads 2B,3A: row 1 deleted, row
    // 2 of the other half kept, row 3 added.
    QCOMPARE(fx->scalar("SELECT GROUP_CONCAT(ID_REGISTRO_ABATE_OCORRENCIA || BANDA) FROM "
                        "(SELECT * FROM OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA ORDER BY 1)")
                 .toString(),
             QString("2B,3A"));
}

// ---- traceability sets --------------------------------------------------------------

void TstDIFStatements::enviaClassificacaoAbate_data()
{
    QTest::addColumn<int>("especie");
    QTest::addColumn<QString>("sexo");
    QTest::addColumn<int>("banda");
    QTest::addColumn<bool>("dif");
    QTest::addColumn<QString>("genero");
    QTest::addColumn<double>("peso");
    QTest::addColumn<QString>("mercado");
    QTest::addColumn<int>("contusao");
    // The gender code comes from the record's sex and, for a male, from the species description:
    // MC in general, MI when it says "Inteiro". The last row pairs a female species with a male
    // record and expects MC, so the species' own sex does not decide.
    QTest::newRow("castrated male, banda 1, weighed") << 1 << "M" << 1 << false << "MC" << 121.5 << "EX" << 1;
    QTest::newRow("whole male (\"Inteiro\"), banda 2") << 4 << "M" << 2 << false << "MI" << 119.0 << "NR" << 0;
    // Sent from the DIF, the set carries -1 in place of a weight, for either half.
    QTest::newRow("female, DIF sends -1") << 2 << "F" << 1 << true << "F" << -1.0 << "EX" << 1;
    QTest::newRow("female species, male record, DIF banda 2") << 2 << "M" << 2 << true << "MC" << -1.0 << "NR" << 0;
}

// Opens the traceability set for one half of carcass 1007 and compares nearly every column. The
// market and the weight depend on the half asked for: banda 1 gives EX and 121.5, banda 2 gives NR
// and 119.
void TstDIFStatements::enviaClassificacaoAbate()
{
    QFETCH(int, especie);
    QFETCH(QString, sexo);
    QFETCH(int, banda);
    QFETCH(bool, dif);
    QFETCH(QString, genero);
    QFETCH(double, peso);
    QFETCH(QString, mercado);
    QFETCH(int, contusao);
    // Sequences 5 (lowest of the lot) and 7; 30 head: the last sequence is 34.
    exec(QStringLiteral("UPDATE OKTRA_PEC.ESPECIE_GADO SET DESCRICAO = 'Boi Inteiro' WHERE ID_ESPECIE_GADO = 4"));
    // This carcass is there only for its sequence 5, the lowest of the lot. With 30 head the last
    // sequence is 5 + 30 - 1 = 34, whichever carcass is sent.
    carcaca(1005, "0005");
    carcaca(1007, "0007", especie, sexo,
            "CLASSIFICADO, CLASSIFICADO_BANDA_B, ID_CARCACA_PESAGEM, ID_QUALIDADE, ID_TIPIFICACAO_CARCACA, "
            "ID_TIPIFICACAO, PROCEDENCIA_CLASSFINAL, PROCEDENCIA_CLASSFINAL_B, NUMERO_BRINCO",
            "1, 1, 9007, 3, 2, 1, 'EX', 'NR', '105500001234567'");
    // The same lot and day but not classified; the end of the test asks for it and must get
    // nothing.
    carcaca(1008, "0008", 1, "M", "CLASSIFICADO", "0");
    exec("INSERT INTO OKTRA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, PESO1, PESO2) VALUES (9007, 121.5, 119)");
    // An occurrence on both halves ("AB") counts for banda 1 only; 'A' as well.
    exec("INSERT INTO OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, "
         "ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (1, 1007, 1, 'AB')");

    st->abreEnviaClassificacaoAbate(banda, dif, 401, 1007);
    db::Query &q = st->Q_EnviaClassificacaoAbate;
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.fieldByName("nr_banda").asFloat(), double(banda));
    QCOMPARE(q.fieldByName("st_genero_animal").asString(), genero);
    QCOMPARE(q.fieldByName("peso").asFloat(), peso);
    QCOMPARE(q.fieldByName("in_dif").asString(), QString(dif ? "S" : "N"));
    QCOMPARE(q.fieldByName("id_destino_mercado").asString(), mercado);
    QCOMPARE(q.fieldByName("id_contusao").asFloat(), double(contusao));
    // An R and the carcass id padded to 13 digits, the same label that tst_CrachaDIF reads back as
    // 1007.
    QCOMPARE(q.fieldByName("cod_barra_ind").asString(), QString("R0000000001007"));
    QCOMPARE(q.fieldByName("nr_sequencial").asFloat(), 7.0);
    QCOMPARE(q.fieldByName("nr_sequencial_final").asFloat(), 34.0);
    QCOMPARE(q.fieldByName("nr_lote_abate").asString(), QString("301-3"));
    QCOMPARE(q.fieldByName("st_forn_cpf_cnpj").asString(), QString("111.222.333-44")); // farm without CNPJ
    QCOMPARE(q.fieldByName("st_forn_ie").asString(), QString("IE-7"));
    QCOMPARE(q.fieldByName("id_empresa_abate").asFloat(), 1.0);
    // Quality 3 is sent as the finish and carcass type 2 as the conformation; the different
    // numbers would show if the two were swapped.
    QCOMPARE(q.fieldByName("id_acabamento").asFloat(), 3.0);
    QCOMPARE(q.fieldByName("id_conformacao").asFloat(), 2.0);
    QCOMPARE(q.fieldByName("st_sisbov").asString(), QString("105500001234567"));
    QCOMPARE(q.fieldByName("id_status_integracao").asFloat(), 0.0);

    // A carcass not classified yet is not sent.
    st->abreEnviaClassificacaoAbate(banda, dif, 401, 1008);
    QVERIFY(q.isEmpty());
}

// One weighing record becomes two rows, one for each half: row 1 has PESO1 and row 2 has PESO2.
void TstDIFStatements::enviaPesoResgate()
{
    carcaca(1001, "0001", 1, "M", "ID_CARCACA_PESAGEM", "9001");
    exec("INSERT INTO OKTRA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, PESO1, PESO2) VALUES (9001, 121.5, 119.25)");
    st->abreEnviaPesoResgate(401, 1001);
    db::Query &q = st->Q_EnviaPesoResgate;
    QCOMPARE(ids(q, "carcaca"), (QStringList{"1", "2"}));
    q.first();
    QCOMPARE(q.fieldByName("peso").asFloat(), 121.5);
    QCOMPARE(q.fieldByName("ID_LOTE_ECOTRACE").asString(), QString("301-3"));
    QCOMPARE(q.fieldByName("numero_lote").asFloat(), 15.0);
    q.next();
    QCOMPARE(q.fieldByName("peso").asFloat(), 119.25);
    // The carcass exists but belongs to lot 401. Both arguments must match, so asking for it under
    // lot 402 gives nothing.
    st->abreEnviaPesoResgate(402, 1001);
    QVERIFY(q.isEmpty());
}

// ---- lists and parameters -----------------------------------------------------------

void TstDIFStatements::listsAndParameters()
{
    st->abreListas();
    // Condemnation destinations that are active, the standard one first.
    QCOMPARE(ids(st->Q_SiglaTipificacao, "DESCRICAO"), (QStringList{"CONSERVA", "ATUALIZADA", "LIBERADA"}));
    // The standard quality comes first here too, although its id is the higher one.
    QCOMPARE(ids(st->Q_QualidadeCarcaca, "DESCRICAO"), (QStringList{"MEDIANA", "MAGRA"}));

    exec("INSERT INTO OKTRA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME) VALUES (2, 'GRADING')");
    exec("INSERT INTO OKTRA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO) VALUES (5, 'CLASSIFICACAO', 1)");
    // Company 1 has the automatic classification flag NULL and label layout 5, which exists and is
    // active. Company 2 names layout 6, which has no row.
    exec("INSERT INTO OKTRA_PEC.PARAMETROS (CODIGO_EMPRESA, TARA_PESAGEM_CARCACA, UTILIZA_CLASS_AUTO_CARCACA, "
         "ID_API_CLASS_AUTO_CARCACA, LAYOUT_ETIQUETA_CLASSIFICACAO) "
         "VALUES (1, 2.5, NULL, 2, 5), (2, 1, 1, NULL, 6)");
    st->abreParametroCompraGado(1);
    QCOMPARE(st->Q_ParametroCompraGado.fieldByName("DESC_API_CLASS_AUTO_CARCACA").asString(), QString("GRADING"));
    st->abreParametro(1);
    QCOMPARE(st->Q_Parametro.fieldByName("TARA_PESAGEM_CARCACA").asFloat(), 2.5);
    // A NULL flag has to read as 0, so the screen need not tell "not set" from "off".
    QCOMPARE(st->Q_Parametro.fieldByName("UTILIZA_CLASS_AUTO_CARCACA").asFloat(), 0.0);
    QCOMPARE(st->Q_Parametro.fieldByName("LAYOUT_ATIVO").asFloat(), 1.0);
    st->abreParametro(2);
    // A layout that does not exist counts as inactive: the answer is 0, and the parameter row
    // itself must still come.
    QCOMPARE(st->Q_Parametro.fieldByName("LAYOUT_ATIVO").asFloat(), 0.0);

    exec("INSERT INTO OKTRA_PEC.TARA_GRUPO_ESPECIE (ID_GRUPO_ESPECIE, CODIGO_EMPRESA, TARA) VALUES (1, 1, 3.5)");
    // The result tells whether a tare exists for this group and company. Company 2 has none for
    // group 1 and gets false, not the tare of company 1.
    QVERIFY(st->abreTaraGrupoEspecie(1, 1));
    QCOMPARE(st->qryTaraGrupoEspecie.fieldByName("tara").asFloat(), 3.5);
    QVERIFY(!st->abreTaraGrupoEspecie(1, 2));

    // An integration row, GRADING with id 2, is already there, so this false shows that not just
    // any integration will do; the ECOTRACE row turns it true.
    QVERIFY(!st->abreTestaMetodo());
    exec("INSERT INTO OKTRA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME) VALUES (1, 'ECOTRACE')");
    QVERIFY(st->abreTestaMetodo());

    st->abreTransacao();
    QCOMPARE(st->Q_Transacao.recordCount(), 1);
}

// Without a parameter row there is no factor to fall back on, so reading it must throw.
void TstDIFStatements::fatorPesagem()
{
    QVERIFY_THROWS_EXCEPTION(PesagemError, st->lerFatorPesagem());
    exec("INSERT INTO OKTRA_PEC.PARAMETRO_PESAGEM (ID_PARAMETRO_PESAGEM, TIPO_FATOR, FATOR, K, FATOR_MACHO, "
         "FATOR_FEMEA) VALUES (1, 'A', 2.5, 1.25, 1.5, 2)");
    FatorPesagem f = st->lerFatorPesagem();
    QCOMPARE(f.tipoFator, QString("A"));
    QCOMPARE(f.fator, 2); // ties to even
    QCOMPARE(f.multiplicador, 1.25);
    QCOMPARE(f.fatorMacho, 1.5);
    QCOMPARE(f.fatorFemea, 2.0);
    exec("UPDATE OKTRA_PEC.PARAMETRO_PESAGEM SET FATOR = 3.5");
    // 3.5 gives 4 and 2.5 gave 2. Together they fix the rule: cutting off would give 3 here, and
    // rounding halves up would have given 3 before.
    QCOMPARE(st->lerFatorPesagem().fator, 4);
}

// ---- rounding to the scale's division ----------------------------------------------------

void TstDIFStatements::arredondaPeso_data()
{
    // decimais is the number of decimals and intervalo the scale's step in the last one: 1 and 5
    // mean steps of 0.5 kg, 2 and 5 steps of 0.05 kg.
    QTest::addColumn<int>("decimais");
    QTest::addColumn<int>("intervalo");
    QTest::addColumn<double>("peso");
    QTest::addColumn<double>("esperado");
    for (HostEngine e : HostDbFixture::engines()) {
        // Returns the row by reference so that the << values can follow directly. The engine is
        // captured by value, one lambda for each pass of the loop.
        const auto row = [e](const char *name) -> QTestData & { return HostDbFixture::newEngineRow(e, name); };
        row("n1 t5: 123.46 -> 123.5") << 1 << 5 << 123.46 << 123.5;
        // 123.31 rounds to 123.3, which is no multiple of 0.5, so the weight is rounded again one
        // place coarser, to 123 and not to the nearest step, 123.5. With 123.46 the first rounding
        // gives 123.5, a multiple, and it stays.
        row("n1 t5: 123.31 -> 123 (whole kg)") << 1 << 5 << 123.31 << 123.0;
        row("n1 t5: 123.76 -> 124") << 1 << 5 << 123.76 << 124.0;
        row("n1 t5: 123.45 -> 123.5 (decimal half away from zero)") << 1 << 5 << 123.45 << 123.5;
        row("n2 t5: 10.123 -> 10.1 (one place coarser)") << 2 << 5 << 10.123 << 10.1;
        row("n2 t5: 10.149 -> 10.15") << 2 << 5 << 10.149 << 10.15;
        // With a step of 2 the remainder is added: 10.33 rounds to 10.3, the remainder by 0.2 is
        // 0.1, and the result is 10.4. In the next row 10.4 is already a multiple and stays.
        row("n1 t2: 10.33 -> 10.4") << 1 << 2 << 10.33 << 10.4;
        row("n1 t2: 10.41 -> 10.4") << 1 << 2 << 10.41 << 10.4;
        row("n1 t1: 10.44 -> 10.4") << 1 << 1 << 10.44 << 10.4;
        // Outside 1 to 3 decimals, or with a step other than 1, 2 or 5, these rows expect the
        // weight back exactly as given, not even rounded to its decimals.
        row("n0 t5: unchanged") << 0 << 5 << 123.46 << 123.46;
        row("n4 t5: unchanged") << 4 << 5 << 123.46 << 123.46;
        row("t0: unchanged") << 1 << 0 << 123.46 << 123.46;
        row("t3: unchanged") << 1 << 3 << 123.46 << 123.46;
    }
}

void TstDIFStatements::arredondaPeso()
{
    QFETCH(int, decimais);
    QFETCH(int, intervalo);
    QFETCH(double, peso);
    QFETCH(double, esperado);
    // QCOMPARE on doubles allows a tiny relative difference, so a binary remainder in the engine's
    // decimal arithmetic does not fail a row.
    QCOMPARE(st->arredondaPeso(decimais, intervalo, peso), esperado);
}

void TstDIFStatements::noRoundingNeverAsksTheDatabase()
{
    // On a connection that does not exist, asking the database fails: the cases
    // without rounding answer anyway.
    DIFStatements semBanco(QStringLiteral("Sem_Conexao"));
    QCOMPARE(semBanco.arredondaPeso(0, 5, 123.46), 123.46);
    QCOMPARE(semBanco.arredondaPeso(1, 0, 123.46), 123.46);
    QCOMPARE(semBanco.arredondaPeso(1, 3, 123.46), 123.46);
    // The counterpart of the three lines above: a case that does round has to reach the database
    // and so fails on this connection. It shows that the others really answered without one.
    QVERIFY_THROWS_EXCEPTION(DbError, semBanco.arredondaPeso(1, 5, 123.46));
    // The statement carries the expression as the system writes it.
    const QString texto = DIFStatements::sqlArredondaPeso(5);
    // A comparison of text, character for character, blanks included. Reformatting the statement
    // breaks it even when the result stays the same.
    QVERIFY(texto.contains("case when mod(round(:peso,:decimais),:fator_intervalo) = 0 then round(:peso,:decimais)"));
    QVERIFY(texto.contains("else decode( :decimais, 1, round(:peso) , round(:peso, (:decimais - 1) ))"));
    QVERIFY(texto.contains("end peso"));
    // The step picks the else branch: 5 rounds one place coarser, while 2 adds the remainder.
    QVERIFY(DIFStatements::sqlArredondaPeso(2).contains(
        "else round(:peso,:decimais) + mod(round(:peso,:decimais),:fator_intervalo)"));
}

// ---- the demo plant ----------------------------------------------------------------------

namespace {

// The demo plant with the demo station's weighings of today.
std::unique_ptr<HostDbFixture> demo()
{
    auto fx = std::make_unique<HostDbFixture>(true);
    QFile f(QStringLiteral(":/hostdb/sql/demo_weighings.sql"));
    // Throws because QVERIFY cannot be used here: it leaves with a bare return, and this function
    // returns a value.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("demo_weighings.sql not in the resources");
    QSqlDatabase d = fx->db();
    HostDb::runScript(d, QString::fromUtf8(f.readAll()), QStringLiteral("demo_weighings.sql"));
    // No date is given, unlike in init(). The tests call it again for its return value, the day
    // they then ask for.
    fx->fixaDiaDoServidor();
    return fx;
}

} // namespace

void TstDIFStatements::demoBadges_data()
{
    // Each row checks one column of one badge's lookup. An empty expected text stands for a column
    // without a value.
    QTest::addColumn<QString>("cracha");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("valor");
    QTest::newRow("0001 unweighed") << "0001"
                                    << "DATA_PESAGEM_BANDA_A"
                                    << "";
    QTest::newRow("0101 banda A classified") << "0101"
                                             << "CLASSIFICADO"
                                             << "1";
    QTest::newRow("0102 banda A through the DIF") << "0102"
                                                  << "CLASSIFICADO_DIF"
                                                  << "1";
    QTest::newRow("0103 banda B through the DIF") << "0103"
                                                  << "CLASSIFICADO_DIF_BANDA_B"
                                                  << "1";
    QTest::newRow("0104 banda B classified") << "0104"
                                             << "CLASSIFICADO_BANDA_B"
                                             << "1";
    QTest::newRow("0105 automatic class A") << "0105"
                                            << "ID_CLASSIFICACAO_AUTO"
                                            << "3";
    QTest::newRow("0105 automatic class B") << "0105"
                                            << "ID_CLASSIFICACAO_AUTO_B"
                                            << "4";
    QTest::newRow("0106 no automatic class B") << "0106"
                                               << "ID_CLASSIFICACAO_AUTO_B"
                                               << "";
    // Class 0 is a value of its own and must come back as "0", unlike the missing class of badge
    // 0106, which reads as empty.
    QTest::newRow("0107 automatic class 0") << "0107"
                                            << "ID_CLASSIFICACAO_AUTO"
                                            << "0";
    // Badge 0109 has only half A weighed. This row shows that B is open, and demoBadges() adds a
    // check that A's time is set.
    QTest::newRow("0109 half weighed") << "0109"
                                       << "CLASSIFICADO_DIF_BANDA_B"
                                       << "";
    QTest::newRow("0109 moved out of the DIF") << "0109"
                                               << "TIPO_MOVIMENTO"
                                               << "S";
    QTest::newRow("0110 both halves through the DIF") << "0110"
                                                      << "CLASSIFICADO_DIF_BANDA_B"
                                                      << "1";
    QTest::newRow("0111 entered the DIF") << "0111"
                                          << "TIPO_MOVIMENTO"
                                          << "E";
    QTest::newRow("0108 no DIF row") << "0108"
                                     << "TIPO_MOVIMENTO"
                                     << "N";
}

// Swaps the staged database from init() for the demo plant, then looks the badge up as the screen
// would on the demo's day. The plant is built anew for each row.
void TstDIFStatements::demoBadges()
{
    QFETCH(QString, cracha);
    QFETCH(QString, coluna);
    QFETCH(QString, valor);
    st.reset();
    fx.reset(); // its alias goes before the demo's is registered
    // The old fixture has to be gone by now: assigning demo() directly would build the new one
    // while the old one still lived.
    fx = demo();
    st = std::make_unique<DIFStatements>();
    st->abreRegistroAbate("A", 1, fx->fixaDiaDoServidor(), cracha, "C", 0);
    QCOMPARE(st->Q_RegistroAbate.recordCount(), 1);
    QCOMPARE(st->Q_RegistroAbate.fieldByName(coluna).asString(), valor);
    if (cracha == "0109")
        QVERIFY(!st->Q_RegistroAbate.fieldByName("DATA_PESAGEM_BANDA_A").isNull());
}

// Goes through the demo station's day as the screen does: label lookup, lists, addresses, tare,
// factor, weight classes, and then the grid, the last weighing and the lot totals. The expected
// values are those of the demo data, so a change in its scripts may need a change here.
void TstDIFStatements::demoDayOfTheStation()
{
    st.reset();
    fx.reset(); // its alias goes before the demo's is registered
    fx = demo();
    st = std::make_unique<DIFStatements>();
    const QDate hoje = fx->fixaDiaDoServidor();
    // Badge, label and destination data the screen needs.
    st->abreRegistroAbate("A", 1, hoje, "0000", "R", 2108);
    // Opened with kind R, so the badge text 0000 is ignored and carcass 2108 is found by its id;
    // it carries badge 0108.
    QCOMPARE(ids(st->Q_RegistroAbate, "CRACHA"), QStringList{"0108"});
    st->abreListas();
    QVERIFY(st->Q_SiglaTipificacao.locate("PESAGEM_CARCACA_DIF", 1.0));
    st->abreEndereco(1);
    QVERIFY(st->Q_Endereco.recordCount() >= 4);
    QVERIFY(st->abreTaraGrupoEspecie(1, 1));
    QCOMPARE(st->lerFatorPesagem().tipoFator, QString("K"));
    // Each species needs exactly one class at every one of these weights: none would leave the
    // screen without a class, and two would mean that ranges overlap. The list takes in 0, the
    // smallest weight, and both sides of the 180 kg limit.
    for (int especie = 1; especie <= 4; ++especie)
        for (double peso : {0.0, 0.1, 180.0, 180.001, 240.0, 300.0, 400.0}) {
            st->abreClassifPeso(peso, especie, 1);
            QVERIFY2(st->Q_ClassifPeso.recordCount() == 1,
                     qPrintable(QString("%1 kg, species %2").arg(peso).arg(especie)));
        }
    // The day grid: the station's four halves, one weighed under a lower-case name.
    st->abreGridPrincipal(hoje, "ESTACAO-DEMO");
    // The third entry, 52, is the half stored under the lower-case name. The grid includes it,
    // while the last weighing below, which compares the name exactly, leaves it out.
    QCOMPARE(ids(st->Q_GridPrincipal, "Rastreabilidade").join(','), QString("50,50,52,49"));
    // Its last weighing to reverse: banda B of 2110; 2112 is not the station's.
    st->abreUltimoPeso(hoje, "ESTACAO-DEMO");
    QCOMPARE(ids(st->Q_UltimoPeso, "ID_REGISTRO_ABATE").join(','), QString("2110,2110,2109"));
    st->Q_UltimoPeso.first();
    QCOMPARE(st->Q_UltimoPeso.fieldByName("BANDA").asString(), QString("B"));
    st->abreTotalCarcaca(402);
    QCOMPARE(st->Q_TotalCarcaca.fieldByName("QTDE").asFloat(), 4.0);
    QCOMPARE(st->maiorNumeroDoLote(), 4.0);
    // Opening another lot moves maiorNumeroDoLote() along with it: lot 401 has no weighed half in
    // the demo, so the 4 of lot 402 must not linger.
    st->abreTotalCarcaca(401);
    QCOMPARE(st->Q_TotalCarcaca.fieldByName("QTDE").asFloat(), 0.0);
    QCOMPARE(st->maiorNumeroDoLote(), 0.0);
}

QTEST_GUILESS_MAIN(TstDIFStatements)
#include "tst_DIFStatements.moc"
