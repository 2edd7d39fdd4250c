// Production-line requests through the label job, with the box steps installed:
// lots per label, slaughter lots once, shelves, the undo after a failed export
// print, second copies whose print fails, incomplete requests refused, and the
// slaughter registry marked by a box printed on an export layout.
#include "CaixaFixture.h"
#include "labels/caixa/TEtapasCaixaProducao.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "labels/TLoteAbate.h"

#include "framework/MessageService.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Each test builds one request, sends it through roda() and then compares three traces of the
// finished job: the rows in a fresh demo database, the messages caught in m_mensagens and the file
// that stands in for the printer. init() and cleanup() rebuild and tear down that state around
// each data row, so lot ids, box numbers and shelf slots start over and the expected values can be
// fixed numbers.
class TstJobCaixa : public QObject
{
    Q_OBJECT

    std::unique_ptr<HostDbFixture> m_fx;
    // Holds the printer file, and through TMPDIR the temporary files made while a test runs.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QList<MessageService::PadraoRecord> m_mensagens;

    // The arguments come as novo then ativo, while the SQL binds ATIVO before NOVO_LAYOUT, so the
    // bind order below must follow the statement and not the signature. A failed QVERIFY2 here
    // leaves this helper but not the calling test, which still goes on.
    void layout(int id, int novo, int ativo)
    {
        QSqlQuery q(m_fx->db());
        q.prepare(QStringLiteral("INSERT INTO OKTRA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL, "
                                 "LAYOUT_ETIQUETA) VALUES (?, 'CAIXA', ?, ?, 'SELECT :NUMERO_CAIXA CAIXA FROM DUAL', "
                                 "'<<CAIXA>>')"));
        q.addBindValue(id);
        q.addBindValue(ativo);
        q.addBindValue(novo);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // A complete production request: check the label, create the lot, take a shelf slot, print one
    // label on layout 960, which init() inserts. Tests start from this and break or switch off
    // just the part they are about.
    TEtiqueta pedido(const QString &porta)
    {
        TEtiqueta e = caixaDemo();
        e.validaTesteira = true;
        e.geraLoteEntrada = true;
        e.atualizaPrateleira = true;
        e.imprimeTesteira = true;
        e.qtdEtiquetas = 1;
        e.idLayoutImpressao = 960;
        e.portaImpressora = porta;
        return e;
    }

    // The printer: a file on purpose, and that file.
    QString porta() const { return QStringLiteral("FILE:") + arquivoPorta(); }
    QString arquivoPorta() const { return m_tmp->filePath(QStringLiteral("LPT1")); }

    // The job runs apart from the caller, so the result is awaited for up to 30 seconds before
    // anything is checked. Reading the tables or the printer file without this wait would race
    // with the job.
    bool roda(const TEtiqueta &e)
    {
        TGeraEtiquetaTesteira::CriarEtq(e, false);
        return TGeraEtiquetaTesteira::aguardaTermino(30000);
    }

    QStringList textos() const
    {
        QStringList r;
        for (const auto &m : m_mensagens)
            r << m.text;
        return r;
    }

private slots:
    void initTestCase()
    {
        qputenv("ClientName", "ESTACAO-DEMO");
        // The box steps are installed once for the whole run; the job then reaches the production
        // code through them in each test.
        TEtapasCaixa::instala(std::make_shared<TEtapasCaixaProducao>());
    }

    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        // Set after m_tmp exists and before the fixture is built, so that temporary files made
        // from here on land inside m_tmp and go away with it.
        qputenv("TMPDIR", m_tmp->path().toUtf8());
        m_fx = std::make_unique<HostDbFixture>();
        m_mensagens.clear();
        // Takes the place of the message dialog: text, font size and error sound are kept for the
        // checks. The lambda holds this object, so cleanup() has to remove it again.
        MessageService::setPadraoResponder([this](const QString &t, int fonte, bool som) {
            m_mensagens.append({t, fonte, som});
        });
        // Replaces the pauses of the job with a function that returns at once, so retries or
        // delays cost no test time.
        TGeraEtiquetaTesteira::defineEspera([](std::chrono::milliseconds) {});
        layout(960, 1, 1);
    }

    void cleanup()
    {
        // Must come first: a job still running would use the database, the responder and the
        // printer file that the next lines take away.
        QVERIFY(TGeraEtiquetaTesteira::aguardaTermino(30000));
        TGeraEtiquetaTesteira::defineEspera({});
        MessageService::clearPadraoResponder();
        // The fixture goes before its temporary directory, and TMPDIR is unset before the
        // directory is deleted, so the next init() does not try to create its own inside a path
        // that is gone.
        m_fx.reset();
        qunsetenv("TMPDIR");
        m_tmp.reset();
    }

    void tresEtiquetasTresLotes()
    {
        TEtiqueta e = pedido(porta());
        e.qtdEtiquetas = 3;
        // With no number given, the job has to number the boxes itself, which gives 00000001 to
        // 00000003 below.
        e.numeroCaixa.clear();
        e.atualizaLoteAbate = 1;
        // The list is allocated here and handed over with the request; the test does not free it.
        e.listaLoteAbate = new TListaLoteAbate{{QStringLiteral("401"), new TLoteAbate{401.0, 6.0}}};
        QVERIFY(roda(e));
        QVERIFY2(m_mensagens.isEmpty(), qPrintable(textos().join('|')));
        QSqlQuery q(m_fx->db());
        // The LEFT JOIN keeps a lot that got no shelf slot in the result; it would show slot 0
        // instead of silently dropping out.
        QVERIFY(q.exec("SELECT L.ID_LOTE_ENTRADA, L.NUMERO_CAIXA, I.ID_ITEM_PRATELEIRA FROM OKTRA_PCP.LOTE_ENTRADA L "
                       "LEFT JOIN OKTRA_PCP.ITEM_PRATELEIRA I ON I.ID_LOTE_ENTRADA = L.ID_LOTE_ENTRADA "
                       "WHERE L.ID_TABELA_PCP = 601 ORDER BY L.ID_LOTE_ENTRADA"));
        QStringList lotes;
        while (q.next())
            lotes << QStringLiteral("%1 %2 %3")
                         .arg(q.value(0).toInt())
                         .arg(q.value(1).toString())
                         .arg(q.value(2).toInt());
        QCOMPARE(lotes, (QStringList{"1 00000001 1", "2 00000002 2", "3 00000003 3"}));
        // The slaughter-lot list went to the first box only.
        QCOMPARE(m_fx->count("OKTRA_PCP.LOTE_ENTRADA_LOTE_ABATE"), 1);
        QCOMPARE(m_fx->count("OKTRA_PCP.LOTE_ENTRADA_LOTE_ABATE WHERE ID_LOTE_ENTRADA = 1 AND ID_LOTE_ABATE = 401 "
                             "AND QUANTIDADE_PECA = 6"),
                 1);
        QFile f(arquivoPorta());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Each label replaces the content of the file, so after three labels just the last box
        // number is left, followed by the line end.
        QCOMPARE(f.readAll(), QByteArray("00000003\r\n"));
    }

    void falhaNaImpressaoDeExportacaoDesfazOLote()
    {
        layout(961, 0, 0); // an inactive export layout
        TEtiqueta e = pedido(porta());
        e.idLayoutImpressao = 961;
        e.numeroCaixa = QStringLiteral("EXP-1");
        QVERIFY(roda(e));
        // The refused layout gives its own message first, then the print step reports the failure
        // as a whole. The second text is the one stored as the reason, behind the prefix 03-.
        QCOMPARE(m_mensagens.size(), 2);
        QCOMPARE(m_mensagens[0].text,
                 QStringLiteral("O Layout Informado(961) encontra-se inativo! Por favor, verifique!"));
        QVERIFY(m_mensagens[1].text.startsWith(QStringLiteral("Erro ao Imprimir Etiqueta.")));
        // The lot and its shelf slot are taken back with the print error; the
        // undo of the failed delivery that follows finds nothing left.
        QCOMPARE(m_fx->count("OKTRA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = 'EXP-1'"), 0);
        QCOMPARE(m_fx->count("OKTRA_PCP.ITEM_PRATELEIRA WHERE ID_LOTE_ENTRADA IS NOT NULL"), 0);
        QCOMPARE(m_fx->count("OKTRA_PCP.LOTE_ENTRADA_NAO_IMPRESSO"), 1);
        QCOMPARE(m_fx->scalar("SELECT MOTIVO FROM OKTRA_PCP.LOTE_ENTRADA_NAO_IMPRESSO").toString(),
                 QStringLiteral("03-") + m_mensagens[1].text);
        QVERIFY(!QFile::exists(arquivoPorta()));
    }

    void pedidoIncompletoRecusado_data()
    {
        QTest::addColumn<QString>("falta");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("fonte");
        QTest::newRow("sem ordem") << "ordem"
                                   << QStringLiteral("Ordem de Produção não informada!\nÉ necessário Informar!") << 24;
        QTest::newRow("sem lote") << "lote" << QStringLiteral("Informe o Lote!") << 35;
        QTest::newRow("sem produto") << "produto" << QStringLiteral("Informe o Produto!") << 35;
        QTest::newRow("sem pecas") << "pecas" << QStringLiteral("Informe a Quantidade de Peças!") << 35;
        QTest::newRow("peso zerado") << "peso" << QStringLiteral("Peso inválido!\nPeso 0(zerado)!") << 30;
    }
    // The request switches on nearly everything that writes records, so each zero count below
    // shows that the refusal came before that step and not that the step was never asked for.
    void pedidoIncompletoRecusado()
    {
        QFETCH(QString, falta);
        QFETCH(QString, mensagem);
        QFETCH(int, fonte);
        TEtiqueta e = pedido(porta());
        e.seta2ViaImpressa = true;
        e.geraProducaoAutomatica = true;
        e.atualizaLoteAbate = 1;
        e.listaLoteAbate = new TListaLoteAbate{{QStringLiteral("401"), new TLoteAbate{401.0, 6.0}}};
        e.validaPeso = true;
        // Exactly one field is spoiled per row; the final branch is the zero weight, which is
        // refused because validaPeso is on.
        if (falta == QLatin1String("ordem"))
            e.idTabelaPcp = QVariant();
        else if (falta == QLatin1String("lote"))
            e.numeroLote = 0;
        else if (falta == QLatin1String("produto"))
            e.codigoProduto.clear();
        else if (falta == QLatin1String("pecas"))
            e.qtdPC = 0;
        else
            e.pesoLiquido = 0;
        QVERIFY(roda(e));
        // One message and no more: the first failed check ends the request, so no later step
        // reports on the same gap.
        QCOMPARE(textos(), QStringList{mensagem});
        QCOMPARE(m_mensagens[0].fontSize, fonte);
        QVERIFY(m_mensagens[0].somErro);
        QCOMPARE(m_fx->count("OKTRA_PCP.LOTE_ENTRADA"), 1); // only the demo's reception lot
        QCOMPARE(m_fx->count("OKTRA_PCP.ITEM_PRATELEIRA WHERE ID_LOTE_ENTRADA IS NOT NULL"), 0);
        QCOMPARE(m_fx->count("OKTRA_PCP.LOTE_ENTRADA_LOTE_ABATE"), 0);
        QCOMPARE(m_fx->count("OKTRA_PCP.PRODUCAO_AUTOMATICA"), 0);
        QCOMPARE(m_fx->count("OKTRA_PCP.SEGUNDA_VIA"), 0);
        // The order's item keeps its open status, so a refused request leaves the production order
        // untouched too.
        QCOMPARE(m_fx->count("OKTRA_PCP.ITEM_TABELA_PCP WHERE SITUACAO = 'A'"), 1);
        QVERIFY(!QFile::exists(arquivoPorta()));
    }

    void segundaVia_data()
    {
        QTest::addColumn<bool>("imprime");
        QTest::newRow("impressa") << true;
        QTest::newRow("impressao falhou") << false;
    }
    void segundaVia()
    {
        QFETCH(bool, imprime);
        // The second port lies in a directory that does not exist, so opening it fails after the
        // second copy has been recorded.
        TEtiqueta e = pedido(imprime ? porta() : QStringLiteral("/nao/existe/LPT1"));
        // A second copy reprints an existing lot, so the steps that would create a lot and occupy
        // a slot are switched off.
        e.validaTesteira = false;
        e.geraLoteEntrada = false;
        e.atualizaPrateleira = false;
        e.seta2ViaImpressa = true;
        e.numeroCaixa = QStringLiteral("REC-1101-1");
        e.idLoteEntrada = 70001.0;
        e.idMotivoSegundaVia = 1.0;
        QVERIFY(roda(e));
        QCOMPARE(m_mensagens.size(), imprime ? 0 : 1);
        // The history row of the second copy stays in both cases. The flag on the lot is what gets
        // taken back: 1 after a good print, 0 after a failed one.
        QCOMPARE(m_fx->count("OKTRA_PCP.SEGUNDA_VIA WHERE ID_LOTE_ENTRADA = 70001"), 1);
        QCOMPARE(m_fx->scalar("SELECT SEGUNDA_VIA FROM OKTRA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 70001").toInt(),
                 imprime ? 1 : 0);
    }

    // The carcass's slaughter registry marked by a box printed on an export
    // layout: a first copy is a production box with its lot and shelf slot, a
    // second copy reprints the reception's box 70001.
    void registroDeAbateMarcadoPelaExportacao_data()
    {
        QTest::addColumn<bool>("segundaVia");
        QTest::addColumn<bool>("jaImpresso"); // rows 1007, 1100 and 1101 printed before
        QTest::addColumn<bool>("marca");      // setaImpressaoClassificacaoFinalRastreabilidade
        QTest::addColumn<QString>("cracha");
        QTest::addColumn<QString>("esperado"); // IMPRIMIU|SEGUNDA_VIA|USUARIO of 1007, 1100, 1101, 1008
        // Rows 1007 and 1100 share day, company and badge start, so both are marked; 1101 is from
        // the day before and 1008 has another badge, so they stay at 0|0|-.
        QTest::newRow("primeira via marca o dia e o cracha")
            << false << false << true << QStringLiteral("0007.015.007A") << "1|0|-,1|0|-,0|0|-,0|0|-";
        // Already printed records get the second-copy flag and the user. Row 1101 was printed
        // before as well, yet remains 1|0|- because of its day.
        QTest::newRow("segunda via de registro impresso")
            << true << true << true << QStringLiteral("0007.015.007A") << "1|1|U,1|1|U,1|0|-,0|0|-";
        QTest::newRow("segunda via sem registro impresso marca impresso")
            << true << false << true << QStringLiteral("0007.015.007A") << "1|0|-,1|0|-,0|0|-,0|0|-";
        QTest::newRow("sem a marca nada muda")
            << false << false << false << QStringLiteral("0007.015.007A") << "0|0|-,0|0|-,0|0|-,0|0|-";
        // A badge of blanks must not act as an empty prefix that matches every record of the day,
        // so the rows keep the state they were given.
        QTest::newRow("cracha em branco nada muda")
            << true << true << true << QStringLiteral("   ") << "1|0|-,1|0|-,1|0|-,0|0|-";
    }
    void registroDeAbateMarcadoPelaExportacao()
    {
        QFETCH(bool, segundaVia);
        QFETCH(bool, jaImpresso);
        QFETCH(bool, marca);
        QFETCH(QString, cracha);
        QFETCH(QString, esperado);
        // Same day and company as the demo's 0007, with a badge that starts alike;
        // the same badge on the day before.
        m_fx->exec(
            "INSERT INTO OKTRA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, CODIGO_EMPRESA, DATA_ABATE, ID_LOTE_ABATE, "
            "CRACHA) VALUES (1100, 1, datetime('now', 'localtime', 'start of day'), 401, '0007B'), "
            "(1101, 1, datetime('now', 'localtime', 'start of day', '-1 day'), 401, '0007')");
        if (jaImpresso)
            m_fx->exec(
                "UPDATE OKTRA_PEC.REGISTRO_ABATE SET IMPRIMIU = 1 WHERE ID_REGISTRO_ABATE IN (1007, 1100, 1101)");
        // An export layout of one fixed record: the box number, trimmed.
        layout(962, 0, 1);
        m_fx->exec("INSERT INTO OKTRA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) "
                   "VALUES (96201, 962, 1, 1)");
        // The field is 12 wide but drops its blanks, so the 8 characters of 00000001 come out
        // without padding.
        m_fx->exec(
            "INSERT INTO OKTRA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, "
            "TAMANHO, CONTEUDO, NOME, ELIMINA_ESPACO_VAZIO) VALUES (96201, 96201, 1, 'V', 12, 'CAIXA', 'CX', 1)");

        TEtiqueta e = pedido(porta());
        e.idLayoutImpressao = 962;
        e.setaImpressaoClassificacaoFinalRastreabilidade = marca;
        e.cracha = cracha;
        // The records are stored at the start of the day and this value is at 10:00, so the match
        // must go by day and not by exact time.
        e.dataAbate = QDateTime(QDate::currentDate(), QTime(10, 0));
        if (segundaVia) {
            e.validaTesteira = false;
            e.geraLoteEntrada = false;
            e.atualizaPrateleira = false;
            e.seta2ViaImpressa = true;
            e.numeroCaixa = QStringLiteral("REC-1101-1");
            e.idLoteEntrada = 70001.0;
            e.idMotivoSegundaVia = 1.0;
        }
        QVERIFY(roda(e));

        // The label came out and what it recorded stays.
        QVERIFY2(m_mensagens.isEmpty(), qPrintable(textos().join('|')));
        QFile f(arquivoPorta());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), segundaVia ? QByteArray("REC-1101-1\r\n") : QByteArray("00000001\r\n"));
        if (segundaVia) {
            QCOMPARE(
                m_fx->scalar("SELECT SEGUNDA_VIA FROM OKTRA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 70001").toInt(),
                1);
            QCOMPARE(m_fx->count("OKTRA_PCP.SEGUNDA_VIA WHERE ID_LOTE_ENTRADA = 70001"), 1);
        } else {
            QCOMPARE(m_fx->count("OKTRA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = '00000001'"), 1);
            QCOMPARE(m_fx->count("OKTRA_PCP.LOTE_ENTRADA_NAO_IMPRESSO"), 0);
        }

        QStringList linhas;
        // The ids run in the same order as the entries of the expected text.
        for (int id : {1007, 1100, 1101, 1008})
            linhas << m_fx->scalar(QStringLiteral("SELECT IMPRIMIU || '|' || SEGUNDA_VIA || '|' || "
                                                  "IFNULL(USUARIO_SEGUNDA_VIA, '-') FROM OKTRA_PEC.REGISTRO_ABATE "
                                                  "WHERE ID_REGISTRO_ABATE = %1")
                                       .arg(id))
                          .toString();
        // U stands in the data for the database user, known just at run time. Replacing it
        // together with its bar touches the user position alone: 1|1|U becomes 1|1| and the user
        // name.
        QCOMPARE(linhas.join(','),
                 esperado.replace(QStringLiteral("|U"), QStringLiteral("|") + UsuarioBanco().trimmed()));
    }
};

// The class is declared in a .cpp file, so the generated moc code has to be included after it.
QTEST_MAIN(TstJobCaixa)
#include "tst_job_caixa.moc"
