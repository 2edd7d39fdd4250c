// What the DIF weighing needs of the plant's database, checked when the screen
// opens: on a real host database of each engine, the demo plant passes, and
// each thing a plant's database may lack is named with what to do, in one box
// told once when the screen opens.
#include "GravadorMensagens.h"
#include "HostDbFixture.h"
#include "dif/VerificacaoBancoDIF.h"
#include "dif/tela/OperadorCaixasDIF.h"
#include "dif/tela/TF_PesagemDIF.h"
#include "framework/MessageService.h"
#include "session/Idioma.h"

#include <QTemporaryDir>
#include <QTest>

class tst_VerificacaoBancoDIF : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
        qputenv("ClientName", "ESTACAO-DEMO");
    }

    void init()
    {
        DefineIdioma(1);
        GravadorMensagens::limpa();
        MessageService::setResponder([](MessageService::Kind, const QString &, const QString &,
                                        MessageService::Buttons) { return MessageService::ResultOk; });
    }

    // Each object the weighing uses is looked up once; the demo plant has them all.
    void planta_data() { HostDbFixture::addEngineRows(); }
    void planta()
    {
        PESAGEM_SKIP_WITHOUT_ENGINE();
        HostDbFixture fx;
        const QList<ResultadoVerificacao> r = VerificacaoBancoDIF().verifica(1, QStringLiteral("ESTACAO-DEMO"));
        QStringList falhas;
        for (const ResultadoVerificacao &x : r)
            if (x.estado != ResultadoVerificacao::Estado::Ok)
                falhas << x.nome + QStringLiteral(": ") + x.texto;
        QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(QLatin1Char('\n'))));
        // One line a schema (six), one an object, and the company's, the
        // label's and the station's rows.
        QCOMPARE(r.size(), 6 + VerificacaoBancoDIF::objetos().size() + 5);
        QVERIFY(VerificacaoBancoDIF::textoDasFalhas(r).isEmpty());
    }

    // A fault a plant's database may have: what is told, with what to do.
    void faltas_data()
    {
        QTest::addColumn<QString>("sqlite");
        QTest::addColumn<QString>("postgresql");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("fazer");
        const struct {
            const char *caso, *sqlite, *postgresql, *nome, *fazer;
        } casos[] = {
            {"outbox table missing", "DROP TABLE OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE", nullptr,
             "OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE", "execute docs/dif_envio_rastreabilidade.sql"},
            {"outbox sequence missing",
             "DELETE FROM OKTRA_PEC.HOSTDB_SEQUENCE WHERE NAME = 'OKTRA_PEC.SQ_DIF_ENVIO_RASTREABILIDADE'",
             "DROP SEQUENCE oktra_pec.sq_dif_envio_rastreabilidade", "OKTRA_PEC.SQ_DIF_ENVIO_RASTREABILIDADE",
             "execute docs/dif_envio_rastreabilidade.sql"},
            {"weighing sequence missing",
             "DELETE FROM OKTRA_PEC.HOSTDB_SEQUENCE WHERE NAME = 'OKTRA_PEC.SQ_CARCACA_PESAGEM'",
             "DROP SEQUENCE oktra_pec.sq_carcaca_pesagem", "OKTRA_PEC.SQ_CARCACA_PESAGEM", "objeto do ERP"},
            // (The SQLite host registers its routines on each connection when it
            // opens: a routine deleted afterwards is still there for it; the
            // program's test takes that case on a new connection.)
            {"layout package member missing", nullptr, "DROP FUNCTION oktra_ven__pkg_layout_exp.setar_data_utilizacao",
             "OKTRA_VEN.PKG_LAYOUT_EXP", "objeto do ERP"},
            {"station row missing", "DELETE FROM OKTRA_PCP.PARAMETRO_BALANCA WHERE ESTACAO = 'ESTACAO-DEMO'", nullptr,
             "OKTRA_PCP.PARAMETRO_BALANCA ESTACAO-DEMO", "Cadastre a estação \"ESTACAO-DEMO\""},
            {"company parameters missing", "DELETE FROM OKTRA_PEC.PARAMETROS", nullptr, "OKTRA_PEC.PARAMETROS 1",
             "Cadastre os parâmetros do abate"},
            {"label port empty", "UPDATE OKTRA_PEC.PARAMETROS SET PORTA_IMPRESSAO_ETQ_ABATE = NULL", nullptr,
             "PORTA_IMPRESSAO_ETQ_ABATE", "Informe a porta da impressora"},
            {"label layout missing", "UPDATE OKTRA_PEC.PARAMETROS SET ID_LAYOUT_ETQ_ABATE = 999", nullptr,
             "OKTRA_VEN.LAYOUT_EXP 999", "ID_LAYOUT_ETQ_ABATE"},
        };
        for (const HostEngine e : HostDbFixture::engines())
            for (const auto &c : casos)
                if (c.sqlite || e == HostEngine::Postgres)
                    HostDbFixture::newEngineRow(e, c.caso)
                        << QString::fromUtf8(c.sqlite) << QString::fromUtf8(c.postgresql ? c.postgresql : c.sqlite)
                        << QString::fromUtf8(c.nome) << QString::fromUtf8(c.fazer);
    }

    void faltas()
    {
        PESAGEM_SKIP_WITHOUT_ENGINE();
        QFETCH(QString, sqlite);
        QFETCH(QString, postgresql);
        QFETCH(QString, nome);
        QFETCH(QString, fazer);
        HostDbFixture fx;
        fx.exec(fx.engine() == HostEngine::Postgres ? postgresql : sqlite);
        // The boxes as the screen installs them.
        OperadorCaixasDIF::instala();
        const QList<ResultadoVerificacao> r = VerificacaoBancoDIF::avisaNaAbertura();
        QStringList falhas;
        for (const ResultadoVerificacao &x : r)
            if (x.estado == ResultadoVerificacao::Estado::Falha)
                falhas << x.nome;
        QCOMPARE(falhas, QStringList{nome});
        // Told once, in one box, with what to do.
        const QList<MessageService::Record> caixas = GravadorMensagens::registros();
        QCOMPARE(caixas.size(), 1);
        QCOMPARE(caixas.at(0).kind, MessageService::Error);
        QVERIFY2(caixas.at(0).text.contains(nome) && caixas.at(0).text.contains(fazer), qPrintable(caixas.at(0).text));
    }

    // The DIF screen opening on a plant database without the outbox table: the
    // operator (and IT) hear it once, when the screen opens, naming the table
    // and the script that makes it; a screen on a complete database says nothing.
    void telaAvisaNaAbertura_data()
    {
        QTest::addColumn<bool>("semTabela");
        QTest::addColumn<int>("idioma");
        QTest::addColumn<QString>("fazer");
        for (const HostEngine e : HostDbFixture::engines()) {
            HostDbFixture::newEngineRow(e, "complete database") << false << 1 << QString();
            HostDbFixture::newEngineRow(e, "without the outbox table")
                << true << 1 << QStringLiteral("TI: execute docs/dif_envio_rastreabilidade.sql no banco da planta.");
            HostDbFixture::newEngineRow(e, "without the outbox table, in English")
                << true << 3 << QStringLiteral("IT: run docs/dif_envio_rastreabilidade.sql on the plant's database.");
        }
    }

    void telaAvisaNaAbertura()
    {
        PESAGEM_SKIP_WITHOUT_ENGINE();
        QFETCH(bool, semTabela);
        QFETCH(int, idioma);
        QFETCH(QString, fazer);
        HostDbFixture fx;
        fx.fixaDiaDoServidor();
        fx.exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET PORTA = '%1', TIPO_LEITOR = 'L'")
                    .arg(m_tmp.filePath(QStringLiteral("sem-balanca"))));
        if (semTabela)
            fx.exec(QStringLiteral("DROP TABLE OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE"));
        DefineIdioma(idioma);
        GravadorMensagens::limpa();
        auto tela = std::make_unique<TF_PesagemDIF>();
        tela->show();
        QTest::qWait(50);
        tela->hide();
        tela->show();
        QTest::qWait(50);
        QList<MessageService::Record> sobreEnvios;
        for (const MessageService::Record &c : GravadorMensagens::registros())
            if (c.text.contains(QStringLiteral("DIF_ENVIO_RASTREABILIDADE")))
                sobreEnvios << c;
        if (!semTabela) {
            QVERIFY(sobreEnvios.isEmpty());
            QVERIFY(GravadorMensagens::registros().isEmpty());
            return;
        }
        QCOMPARE(sobreEnvios.size(), 1);
        QCOMPARE(sobreEnvios.at(0).kind, MessageService::Error);
        QVERIFY2(sobreEnvios.at(0).text.contains(QStringLiteral("OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE")) &&
                     sobreEnvios.at(0).text.contains(fazer),
                 qPrintable(sobreEnvios.at(0).text));
        tela->close();
    }

private:
    QTemporaryDir m_tmp;
};

QTEST_MAIN(tst_VerificacaoBancoDIF)
#include "tst_VerificacaoBancoDIF.moc"
