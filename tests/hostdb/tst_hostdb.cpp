// The ERP's database objects as the stand-in provides them, called the way the
// module calls them (statements in the ERP's dialect through the db layer).
#include "DiaDeTeste.h"
#include "HostDb.h"
#include "HostDbFixture.h"
#include "db/Database.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "session/RotinasSessao.h"

#include <QtTest>

class TstHostDb : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        hoje = diaDeTeste();
        fx = new HostDbFixture(true);
    }
    void cleanup()
    {
        delete fx;
        fx = nullptr;
    }

    void sequences_data();
    void sequences();
    void mensagemErro_data();
    void mensagemErro();
    void permissionsPerUser();
    void layoutMarkedAsUsed();
    void integrationLogEntry();
    void productionOrderState();
    void sessionStateIsPerConnection();
    void createRefusesExistingDatabase();
    void demoPlantIsReadyToWeigh();

private:
    HostDbFixture *fx = nullptr;
    QDate hoje; // the day the demo plant was made on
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
    for (const char *s :
         {"OKTRA_PEC.SQ_REGISTRO_ABATE_DIF", "OKTRA_PEC.SQ_CARCACA_PESAGEM", "OKTRA_PEC.SQ_REGISTRO_ABATE_OCORRENCIA",
          "OKTRA_PCP.SQ_NUMERO_CAIXA", "OKTRA_PCP.SQ_LOTE_ENTRADA_LOTE_ABATE"})
        QTest::newRow(s) << QString(s);
}

void TstHostDb::sequences()
{
    QFETCH(QString, name);
    const double a = ProximoSequencial(name);
    QCOMPARE(ProximoSequencial(name.toLower()), a + 1);
}

void TstHostDb::mensagemErro_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("wording");
    QTest::newRow("unique key")
        << "UNIQUE constraint failed: REGISTRO_ABATE_DIF.ID_REGISTRO_ABATE_DIF Unable to fetch row"
        << "Registro já cadastrado: chave duplicada (REGISTRO_ABATE_DIF.ID_REGISTRO_ABATE_DIF).";
    QTest::newRow("Oracle unique key") << "ORA-00001: unique constraint (OKTRA_PEC.PK_X) violated"
                                       << "Registro já cadastrado: chave duplicada (OKTRA_PEC.PK_X).";
    QTest::newRow("not null") << "NOT NULL constraint failed: CARCACA_PESAGEM.PESO"
                              << "O campo PESO é obrigatório e não foi informado.";
    QTest::newRow("Oracle not null")
        << "ORA-01400: cannot insert NULL into (\"OKTRA_PEC\".\"CARCACA_PESAGEM\".\"PESO\")"
        << "O campo PESO é obrigatório e não foi informado.";
    QTest::newRow("anything else stays raw") << "disk I/O error"
                                             << "disk I/O error";
}

void TstHostDb::mensagemErro()
{
    QFETCH(QString, raw);
    QFETCH(QString, wording);
    db::Query q("Data_Base", "select oktra.pkg_erro.mensagem_erro(:1) mensagem from dual");
    q.paramByName("1").setAsString(raw);
    q.open();
    QCOMPARE(q.fieldByName("mensagem").asString(), wording);
}

void TstHostDb::permissionsPerUser()
{
    const QString sql = "select NVL(oktra.pkg_oktra.get_NO_INSERT, 0) I, NVL(oktra.pkg_oktra.get_NO_UPDATE, 0) U, "
                        "NVL(oktra.pkg_oktra.get_NO_DELETE, 0) D from dual";
    db::Query q("Data_Base", sql);
    q.open();
    QCOMPARE(q.fieldByName("I").asFloat() + q.fieldByName("U").asFloat() + q.fieldByName("D").asFloat(), 0.0);
    fx->exec("INSERT INTO main.HOSTDB_USER_RIGHTS VALUES ('OKTRA', 1, NULL, 1)");
    fx->exec("INSERT INTO main.HOSTDB_USER_RIGHTS VALUES ('OUTRO', 1, 1, 1)");
    q.open();
    QCOMPARE(q.fieldByName("I").asFloat(), 1.0);
    QCOMPARE(q.fieldByName("U").asFloat(), 0.0);
    QCOMPARE(q.fieldByName("D").asFloat(), 1.0);
}

void TstHostDb::layoutMarkedAsUsed()
{
    const double id = fx->scalar("select min(ID_LAYOUT_EXP) from OKTRA_VEN.LAYOUT_EXP").toDouble();
    fx->exec(QString("UPDATE OKTRA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = NULL WHERE ID_LAYOUT_EXP = %1").arg(id));
    SetaDataUtilizacaoLayout("Data_Base", id);
    const QString used =
        fx->scalar(QString("select DATA_UTILIZACAO from OKTRA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = %1").arg(id))
            .toString();
    QCOMPARE(used.left(10), hoje.toString("yyyy-MM-dd"));
}

void TstHostDb::integrationLogEntry()
{
    db::Query q("Data_Base", "BEGIN oktra_mat.pkg_integracao_log.inserir_log_ecotrace(:id_recurso, :datahora, "
                             ":identificador, :chave, :situacao, :json_envio, :json_retorno, :mensagem_retorno); END;");
    q.paramByName("id_recurso").setAsFloat(3);
    q.paramByName("datahora").setAsString("31/05/2024  08:05:09");
    q.paramByName("identificador").setAsString("R0000000001007");
    q.paramByName("chave").setAsFloat(1007);
    q.paramByName("situacao").setAsString("Executada");
    q.paramByName("json_envio").setAsString("{\"a\":1}");
    q.paramByName("json_retorno").setAsString("{}");
    q.paramByName("mensagem_retorno").setAsString("");
    q.execSql();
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
    QVERIFY(select("select oktra_pcp.pkg_historico_horas_tabela_pcp.situacao_tabela_pcp(99999) S from dual").isNull());
}

void TstHostDb::sessionStateIsPerConnection()
{
    // Company and package variables belong to one session: a job's own connection starts clean.
    db::Query set("Data_Base", "BEGIN oktra_pcp.pkg_lote_entrada.v_cancelando_impressao := 1; END;");
    set.execSql();
    {
        db::ThreadConnection own("Data_Base", "Outra_Sessao");
        db::Query q(own.alias(), "select NVL(oktra_pcp.pkg_lote_entrada.v_cancelando_impressao, 0) V, "
                                 "NVL(OKTRA.PKG_OKTRA.Get_Empresa, 0) E from dual");
        q.open();
        QCOMPARE(q.fieldByName("V").asFloat(), 0.0);
        QCOMPARE(q.fieldByName("E").asFloat(), 0.0);
    }
    QCOMPARE(select("select oktra_pcp.pkg_lote_entrada.v_cancelando_impressao V from dual").toDouble(), 1.0);
}

void TstHostDb::createRefusesExistingDatabase()
{
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, HostDb::create(fx->path(), false));
    QVERIFY(QFile::exists(fx->path()));
    for (const QString &s : HostDb::schemas())
        QVERIFY2(QFile::exists(HostDb::schemaFile(fx->path(), s)), qPrintable(s));
}

void TstHostDb::demoPlantIsReadyToWeigh()
{
    QCOMPARE(NomeEmpresa(1).left(11), QString("FRIGORíFICO").left(11));
    QVERIFY(fx->count("OKTRA_PEC.REGISTRO_ABATE") >= 40);
    QCOMPARE(fx->count("OKTRA_PCP.PARAMETRO_BALANCA WHERE ESTACAO = 'ESTACAO-DEMO'"), 1);
    QVERIFY(fx->count("OKTRA_MAT.INTEGRACAO_API") >= 1);
    QVERIFY(fx->count("OKTRA_VEN.LAYOUT_EXP") >= 1);
    // The slaughter lot is today's, by the server's clock.
    QVERIFY(fx->count("OKTRA_PEC.REGISTRO_ABATE WHERE substr(DATA_ABATE, 1, 10) = date('now', 'localtime')") >= 40);
}

QTEST_MAIN(TstHostDb)
#include "tst_hostdb.moc"
