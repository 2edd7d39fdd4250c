// Registration of a weighed half on a real host database, frame by frame:
// the records written for the first and the second half, weight 0, the default
// price discount, every refusal, the label request, and the database refusing
// each row write of a registration in turn (nothing half written; the same half
// registers completely right after).
#include "GravadorMensagens.h"
#include "HostDbFixture.h"
#include "RegistroDIFFixture.h"
#include "TraceAmbiente.h"
#include "labels/TGeraEtiquetaTesteira.h"

#include <QJsonDocument>
#include <QTimer>
#include <QJsonObject>

#include <QFile>
#include <QTemporaryDir>

using namespace regdif;

namespace {

// Compared with the status line exactly, so the two dots and the trailing space are part of the
// expected text.
const QString kAguardandoCracha = QStringLiteral("Aguardando Leitura Crachá.. ");
// The general text on the status line after a refusal. The specific cause arrives separately as a
// message, which the tests read through textosMensagens().
const QString kErroRegistrar = QStringLiteral("Erro ao Registrar Pesagem");

} // namespace

// The tests drive a station with badge reads and scale frames, then read the records back with
// SQL. They work on the Estacao in m_e. Tests that need the traceability service replace it
// through comServico() before doing anything else.
class tst_RegistroPesagemDIF : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each data row, so no row sees the records, sounds
    // or messages of the station used by the one before.
    void init();
    void cleanup();

    // Qt Test finds the rows of a test by the _data suffix. Renaming a test without its _data slot
    // would leave it without rows.
    void primeiraESegundaBanda_data() { HostDbFixture::addEngineRows(); }
    void primeiraESegundaBanda();
    void pesoZeroSemPesagem_data() { HostDbFixture::addEngineRows(); }
    void pesoZeroSemPesagem();
    void descontoPadraoClassificaPeloDescontado_data() { HostDbFixture::addEngineRows(); }
    void descontoPadraoClassificaPeloDescontado();
    void falhas_data();
    void falhas();
    void etiquetaSoComRastreabilidadeNaEstacao_data();
    void etiquetaSoComRastreabilidadeNaEstacao();
    void etiquetaChegaAoArquivoDaImpressora();
    void nadaPelaMetade_data();
    void nadaPelaMetade();

    void qualidadeRegistradaPorModo_data();
    void qualidadeRegistradaPorModo();
    void gradeDesconhecidaRecusaAMeiaCarcaca();
    void envios_data();
    void envios();
    void semIntegracaoNadaEnviado();
    void falhaDoServicoNaoDesfazPesagem_data();
    void falhaDoServicoNaoDesfazPesagem();
    void envioQueFalhaMantemPesagemComEtiqueta();
    void crachaDuranteRegistroEsperaOFim();
    void acaoDuranteRegistroEsperaOFim();
    void segundaBandaSobrePesagemSemClasse_data() { HostDbFixture::addEngineRows(); }
    void segundaBandaSobrePesagemSemClasse();

private:
    // A station whose traceability integration points at the simulator.
    Estacao &comServico();
    // Declared before m_e on purpose. Members are destroyed in reverse order, so the station goes
    // first and the environment whose fixture it points at goes after it.
    std::unique_ptr<teste::TraceAmbiente> m_amb;
    // Built by init() on a fixture of its own, or by comServico() on the fixture of m_amb.
    std::unique_ptr<Estacao> m_e;
};

void tst_RegistroPesagemDIF::init()
{
    // Has to stand before the station is built, since the station needs a database engine.
    PESAGEM_SKIP_WITHOUT_ENGINE();
    m_e = std::make_unique<Estacao>();
}

void tst_RegistroPesagemDIF::cleanup()
{
    // The station is released before the environment because after comServico() it holds a pointer
    // to m_amb->fx.
    m_e.reset();
    m_amb.reset();
}

// Throws away the station made by init() and builds another on the fixture of a new service
// environment. Call it first in a test: a reference to the earlier station would dangle. The
// callers then change parameters with SQL and call abre(), so that the station opens with them in
// place.
Estacao &tst_RegistroPesagemDIF::comServico()
{
    // The old station is gone before m_amb is assigned, so no station is left pointing into an
    // environment that is being replaced.
    m_e.reset();
    m_amb = std::make_unique<teste::TraceAmbiente>();
    m_amb->fx.fixaDiaDoServidor();
    // Passes the address of the environment's fixture, so SQL run through e.fx and through
    // m_amb->fx reaches the same database.
    m_e = std::make_unique<Estacao>(&m_amb->fx, true);
    // The service takes the market destination as a number.
    m_amb->fx.exec(QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET PROCEDENCIA_CLASSFINAL = '1'"));
    return *m_e;
}

// Weighs half A and then half B of carcass 1001. The first half must create the DIF row and the
// weighing record, and the second must complete those same rows, with its own columns filled and
// those of the first half unchanged.
void tst_RegistroPesagemDIF::primeiraESegundaBanda()
{
    Estacao &e = *m_e;
    // Two halves of the lot already weighed elsewhere (carcass 1040, both halves).
    e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET DATA_PESAGEM_BANDA_A = '2026-01-01 08:00:00', "
                             "DATA_PESAGEM_BANDA_B = '2026-01-01 08:00:00' WHERE ID_REGISTRO_ABATE = 1040"));

    // Half A of carcass 1001: 120 kg gross, 117.5 net.
    e.pesa(cracha(1, QStringLiteral("A")), 120);
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    QCOMPARE(e.view->mensagens.last(), kAguardandoCracha);
    QCOMPARE(e.view->somOK, 1);
    QCOMPARE(e.view->somErro, 0);
    QCOMPARE(e.view->etiqueta, QString());
    // Reading stays paused after a registration until another badge is accepted, so a weight left
    // on the scale is not taken for the next half.
    QCOMPARE(e.sessao->leituraPausada(), true);
    // Accepting a badge leaves a transaction open, as crachaDuranteRegistroEsperaOFim shows, so
    // the registration has to end it.
    QVERIFY(!e.st->emTransacao());

    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = 1001")), 1);
    // 120 kg gross less the 2.5 kg tare gives 117.5. The DIF row holds the net weight.
    QCOMPARE(e.valor(QStringLiteral("SELECT PESO_BANDA1_SAIDA FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE "
                                    "ID_REGISTRO_ABATE = 1001"))
                 .toDouble(),
             117.5);
    // In the DIF row a half not yet weighed is NULL, whereas the weighing record below holds 0 in
    // PESO2 for the same half.
    QVERIFY(e.valor(QStringLiteral("SELECT PESO_BANDA2_SAIDA FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE "
                                   "ID_REGISTRO_ABATE = 1001"))
                .isNull());
    // COALESCE is NULL when both entry weights are NULL, so one query checks the two columns.
    QVERIFY(e.valor(QStringLiteral("SELECT COALESCE(PESO_BANDA1_ENTRADA, PESO_BANDA2_ENTRADA) FROM "
                                   "OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = 1001"))
                .isNull());
    // Kept for the rest of the test. The second half must leave this same key on the slaughter
    // record.
    const double idPesagem = e.valor(QStringLiteral("SELECT ID_CARCACA_PESAGEM FROM OKTRA_PEC.REGISTRO_ABATE WHERE "
                                                    "ID_REGISTRO_ABATE = 1001"))
                                 .toDouble();
    QVERIFY(idPesagem > 0);
    QCOMPARE(e.sessao->carcacaPesagem(), idPesagem);
    // Chained arg() calls fill the lowest marker left, so the column name goes into %1 and the key
    // into %2.
    const QString cp = QStringLiteral("SELECT %1 FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = %2");
    // Runs the query at each call, so the same lambda shows the new state after half B is weighed.
    auto pesagem = [&](const char *coluna) { return e.valor(cp.arg(QString::fromLatin1(coluna)).arg(idPesagem)); };
    QCOMPARE(pesagem("PESO1").toDouble(), 117.5);
    QCOMPARE(pesagem("PESO2").toDouble(), 0.0);
    QCOMPARE(pesagem("CARCACA1").toDouble(), 3.0); // two halves of the lot before it
    QCOMPARE(pesagem("CARCACA2").toDouble(), 0.0);
    QCOMPARE(pesagem("LOCAL_PESAGEM_DIF").toString(), QStringLiteral("D"));
    QCOMPARE(pesagem("NOME_TERMINAL").toString(), QStringLiteral("ESTACAO-DEMO"));
    QCOMPARE(pesagem("TARA").toDouble(), 2.5);
    QCOMPARE(pesagem("IMPRESSO").toDouble(), 0.0);
    QCOMPARE(pesagem("ID_LOTE_ABATE").toDouble(), 401.0);
    QCOMPARE(pesagem("ID_CLASSIFICACAO_PESAGEM").toDouble(), 11.0); // up to 180 kg, species 1
    const QString ra = QStringLiteral("SELECT %1 FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1001");
    auto abate = [&](const char *coluna) { return e.valor(ra.arg(QString::fromLatin1(coluna))); };
    // The columns without a suffix belong to half A. Those of half B end in _BANDA_B and are
    // checked after the second weighing.
    QCOMPARE(abate("CLASSIFICADO").toDouble(), 1.0);
    QCOMPARE(abate("CLASSIFICADO_DIF").toDouble(), 1.0);
    QVERIFY(!abate("DATA_PESAGEM_BANDA_A").isNull());
    QVERIFY(!abate("DATA_CLASSIFICACAO").isNull());
    QVERIFY(!abate("USUARIO_CLASSIFICACAO").toString().isEmpty());
    // Half B stays undated for now. A date here would mean that weighing one half had marked the
    // whole carcass.
    QVERIFY(abate("DATA_PESAGEM_BANDA_B").isNull());
    QCOMPARE(abate("ULTIMO_PONTO_ATUALIZADO").toString(), QStringLiteral("DIF"));
    QCOMPARE(abate("ULTIMA_BANDA_CLASSIFICADA").toString(), QStringLiteral("A"));

    // Half B of the same carcass: 100 kg gross, 97.5 net; the same records.
    e.pesa(cracha(1, QStringLiteral("B")), 100);
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    // Still one row, so the second half updated the DIF row and did not add another.
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = 1001")), 1);
    // Read again because the update for half B must not clear or overwrite the weight of half A.
    QCOMPARE(e.valor(QStringLiteral("SELECT PESO_BANDA1_SAIDA FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE "
                                    "ID_REGISTRO_ABATE = 1001"))
                 .toDouble(),
             117.5);
    QCOMPARE(e.valor(QStringLiteral("SELECT PESO_BANDA2_SAIDA FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE "
                                    "ID_REGISTRO_ABATE = 1001"))
                 .toDouble(),
             97.5);
    QCOMPARE(e.valor(ra.arg(QStringLiteral("ID_CARCACA_PESAGEM"))).toDouble(), idPesagem);
    QCOMPARE(pesagem("PESO1").toDouble(), 117.5);
    QCOMPARE(pesagem("PESO2").toDouble(), 97.5);
    QCOMPARE(pesagem("CARCACA1").toDouble(), 3.0);
    QCOMPARE(pesagem("CARCACA2").toDouble(), 4.0);                  // 1040 A and B, 1001 A
    // The class is looked up again from the sum of the halves, 117.5 + 97.5 = 215, so the record
    // moves from class 11 to class 12.
    QCOMPARE(pesagem("ID_CLASSIFICACAO_PESAGEM").toDouble(), 12.0); // 215 kg: 180 to 240
    QCOMPARE(abate("CLASSIFICADO_BANDA_B").toDouble(), 1.0);
    QCOMPARE(abate("CLASSIFICADO_DIF_BANDA_B").toDouble(), 1.0);
    QVERIFY(!abate("DATA_PESAGEM_BANDA_B").isNull());
    QCOMPARE(abate("CLASSIFICADO").toDouble(), 1.0);
    QCOMPARE(abate("ULTIMA_BANDA_CLASSIFICADA").toString(), QStringLiteral("B"));
    // Counts the whole table and not just this carcass, so a weighing record that no carcass
    // refers to would show up here too.
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM")), 1);
    // The counters of the view add up over the test: one OK sound for each half.
    QCOMPARE(e.view->somOK, 2);
    QVERIFY(e.view->bandaHabilitada >= 2);
}

// Covers a classification that is registered without the scale. The badge is read and the confirm
// button does the rest, with no frame sent. The records are the same as for a weighed half, with
// weight 0.
void tst_RegistroPesagemDIF::pesoZeroSemPesagem()
{
    Estacao &e = *m_e;
    // GRAXARIA is recorded without weighing.
    QVERIFY(Estacao::seleciona(e.st->Q_SiglaTipificacao, QStringLiteral("ID_TIPIFICACAO_GADO"), 5));
    // Makes the session take in the classification just selected. The semPeso() check that follows
    // makes sure the test is really on the path without weight.
    e.sessao->AjustaPainelPesagem();
    QVERIFY(e.sessao->semPeso());
    e.le(cracha(2, QStringLiteral("A")));
    e.sessao->btnConfirmaClick();
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    QCOMPARE(e.valor(QStringLiteral("SELECT PESO_BANDA1_SAIDA FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE "
                                    "ID_REGISTRO_ABATE = 1002"))
                 .toDouble(),
             0.0);
    QCOMPARE(e.valor(QStringLiteral("SELECT ID_TIPIFICACAO FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE "
                                    "ID_REGISTRO_ABATE = 1002"))
                 .toDouble(),
             5.0);
    // Joining the tables and the values into one text checks the link, the weight and the class
    // together. A missing row or a NULL would not give 0/11.
    QCOMPARE(e.valor(QStringLiteral("SELECT CP.PESO1 || '/' || CP.ID_CLASSIFICACAO_PESAGEM FROM "
                                    "OKTRA_PEC.CARCACA_PESAGEM CP JOIN OKTRA_PEC.REGISTRO_ABATE R ON "
                                    "R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM WHERE R.ID_REGISTRO_ABATE = 1002"))
                 .toString(),
             QStringLiteral("0/11")); // the class that holds 0.1 kg
    // The chosen classification goes to the slaughter record as well as to the DIF row.
    QCOMPARE(e.valor(QStringLiteral("SELECT ID_TIPIFICACAO FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = "
                                    "1002"))
                 .toDouble(),
             5.0);
}

// The default discount affects the class that is looked up, not the weight that is stored.
void tst_RegistroPesagemDIF::descontoPadraoClassificaPeloDescontado()
{
    Estacao &e = *m_e;
    e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET UTILIZA_DESCONTO_DEFAULT_PRECO = 1, "
                             "PERC_DESCONTO_ACERTO_PRECO = 10 WHERE CODIGO_EMPRESA = 1"));
    // Opens the station again now that the discount parameters are in the database.
    e.abre();
    // 202.5 gross, 200 net: 10% off looks up the class of 180 kg.
    e.pesa(cracha(3, QStringLiteral("A")), 202.5);
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    // 200 less 10% is 180, which class 21 still holds because its upper limit is included. PESO1
    // keeps the undiscounted 200, and the percentage is stored beside it.
    QCOMPARE(e.valor(QStringLiteral("SELECT CP.PESO1 || '/' || CP.ID_CLASSIFICACAO_PESAGEM || '/' || "
                                    "CP.PERCENTUAL_DESCONTO_PESO FROM OKTRA_PEC.CARCACA_PESAGEM CP JOIN "
                                    "OKTRA_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM "
                                    "WHERE R.ID_REGISTRO_ABATE = 1003"))
                 .toString(),
             QStringLiteral("200/21/10")); // species 2 (VACA): class 21 holds up to 180 kg
}

// Each row names a cause, the one message the operator must get and the number of error sounds.
// The causes are set up in falhas() by the text in caso.
void tst_RegistroPesagemDIF::falhas_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<int>("sonsErro");
    QTest::newRow("etiqueta esvaziada") << "etiqueta"
                                        << "Informe a Etiqueta." << 1;
    QTest::newRow("estação não é terminal DIF")
        << "terminal"
        << "É Necessário informar o terminal do DIF nos parâmetros de produção." << 1;
    QTest::newRow("sem classe de peso") << "classe"
                                        << "Classificação Pesagem não cadastrada para a empresa selecionada." << 1;
    // This case sounds the error twice, where the others do it once.
    QTest::newRow("peso no mínimo da espécie") << "minimo"
                                               << "Peso miníno inválido para está espécie!" << 2;
}

// Brings about one refusal, checks that the database is as it was before the badge was read, then
// removes the cause and registers the same half. The second part shows that a refusal leaves
// nothing behind that blocks or doubles the next attempt.
void tst_RegistroPesagemDIF::falhas()
{
    QFETCH(QString, caso);
    QFETCH(QString, mensagem);
    QFETCH(int, sonsErro);
    Estacao &e = *m_e;
    // Taken before the badge is read, so the later comparison also covers whatever reading it and
    // starting the weighing may have written.
    const QString antes = e.estado();
    const QString badge = cracha(4, QStringLiteral("A"));
    e.le(badge);
    // Weighing starts before the cause is introduced. The badge is therefore accepted normally and
    // the refusal comes from the registration itself.
    e.sessao->alternaPesagem();
    double bruto = 120;
    // The minimum-weight case changes nothing here, as its cause is the weight handed over below.
    if (caso == QLatin1String("etiqueta"))
        e.sessao->etiquetaDigitada(QString());
    else if (caso == QLatin1String("terminal"))
        e.terminalDIF(0);
    else if (caso == QLatin1String("classe"))
        e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.CLASSIFICACAO_PESAGEM SET ATIVO = 0 WHERE ID_ESPECIE_GADO = 1"));
    // Calls the registration directly with 40 kg, bypassing the frames.
    if (caso == QLatin1String("minimo")) // the reading routine never hands over such a weight
        e.registro->RegistraPesagemDIF(40);
    else
        e.quadros({quadro(0), quadro(bruto)});

    // Compares the whole list, so a second message would fail the test as much as a wrong one.
    QCOMPARE(textosMensagens(), QStringList{mensagem});
    QCOMPARE(GravadorMensagens::registros().first().kind, MessageService::Error);
    QCOMPARE(e.view->mensagens.last(), kErroRegistrar);
    QCOMPARE(e.view->errosMensagem.last(), true);
    QCOMPARE(e.view->somErro, sonsErro);
    QCOMPARE(e.view->somOK, 0);
    // The transaction opened for the badge must be closed on the refusal path too, otherwise the
    // retry would run inside it.
    QVERIFY(!e.st->emTransacao());
    QCOMPARE(e.estado(), antes);
    // After a refusal the choice of half is enabled again, so that the operator can go on.
    QVERIFY(e.view->bandaHabilitada >= 1);
    QVERIFY(e.etiquetas.isEmpty());

    // The cause removed, the same half registers completely.
    GravadorMensagens::limpa();
    // The emptied label is restored by reading the badge again. The other cases kept the badge,
    // and the minimum-weight case has no cause to undo.
    if (caso == QLatin1String("etiqueta"))
        e.le(badge);
    else if (caso == QLatin1String("terminal"))
        e.terminalDIF(1);
    else if (caso == QLatin1String("classe"))
        e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.CLASSIFICACAO_PESAGEM SET ATIVO = 1"));
    // A precondition of the retry: whichever the case, the same badge must be in the field before
    // the next frames arrive.
    QCOMPARE(e.view->etiqueta, badge);
    // The empty frame comes first so that the 120 kg counts as a new weight on the scale.
    e.quadros({quadro(0), quadro(bruto)});
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    QCOMPARE(e.valor(QStringLiteral("SELECT CP.PESO1 || '/' || D.PESO_BANDA1_SAIDA || '/' || R.CLASSIFICADO_DIF "
                                    "FROM OKTRA_PEC.REGISTRO_ABATE R JOIN OKTRA_PEC.CARCACA_PESAGEM CP ON "
                                    "CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM JOIN OKTRA_PEC.REGISTRO_ABATE_DIF "
                                    "D ON D.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE WHERE R.ID_REGISTRO_ABATE = 1004"))
                 .toString(),
             QStringLiteral("117.5/117.5/1"));
    // One row in the whole table after two attempts, so the refused one left none.
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_DIF")), 1);
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM")), 1);
}

void tst_RegistroPesagemDIF::etiquetaSoComRastreabilidadeNaEstacao_data()
{
    // The value of LOCAL_IMP_ETQ_RASTREABILIDADE, and whether a label request is expected with it.
    QTest::addColumn<int>("local");
    QTest::addColumn<bool>("pede");
    QTest::newRow("impressão na estação") << 1 << true;
    QTest::newRow("impressão em outro ponto") << 0 << false;
}

// Weighs one half with the parameter set each way and inspects the label request that the station
// collects in e.etiquetas. No printer takes part here; etiquetaChegaAoArquivoDaImpressora covers
// the output.
void tst_RegistroPesagemDIF::etiquetaSoComRastreabilidadeNaEstacao()
{
    QFETCH(int, local);
    QFETCH(bool, pede);
    Estacao &e = *m_e;
    e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = %1, "
                             "PORTA_IMPRESSAO_ETQ_ABATE = 'ZEBRA-DIF', ID_LAYOUT_ETQ_ABATE = 1")
                  .arg(local));
    e.abre();
    e.pesa(cracha(6, QStringLiteral("B")), 110);
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    QCOMPARE(e.etiquetas.size(), pede ? 1 : 0);
    // Ends here when no label is expected, because first() needs a list that is not empty.
    if (!pede)
        return;
    const TEtiqueta &t = e.etiquetas.first();
    // The label must carry the key of the weighing record just written, so the request can be made
    // only once that key is known.
    QCOMPARE(t.idCarcacaPesagem.toDouble(), e.sessao->carcacaPesagem());
    QVERIFY(t.idCarcacaPesagem.toDouble() > 0);
    // The half is passed as a number in the request: 2 for B, and 1 for A.
    QCOMPARE(t.banda, 2);
    QCOMPARE(t.qtdEtiquetas, 1);
    QCOMPARE(t.numeroCaixa, QStringLiteral("ISENTO"));
    QCOMPARE(t.idLayoutImpressao, 1.0);
    QCOMPARE(t.portaImpressora, QStringLiteral("ZEBRA-DIF"));
    QVERIFY(t.imprimeTesteira);
    QVERIFY(!t.usaSpoolImpressora && !t.validaTesteira && !t.geraLoteEntrada && !t.atualizaPrateleira);
    QCOMPARE(t.dataAbate.toDateTime(), e.sessao->dataAbate());

    // No weighing key: nothing asked.
    e.registro->ImprimeEtiquetaBanda(QStringLiteral("A"), 0);
    // Still the one request from the weighing above. The call with key 0 added nothing.
    QCOMPARE(e.etiquetas.size(), 1);
}

// Follows a label to the end, from the weighing to the text in the file that stands for the
// printer.
void tst_RegistroPesagemDIF::etiquetaChegaAoArquivoDaImpressora()
{
    Estacao &e = *m_e;
    // The directory is deleted when this object goes out of scope. The QFile below is declared
    // later and so closes before that.
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("zebra.zpl"));
    e.imprimeEm(arquivo);
    e.pesa(cracha(7, QStringLiteral("A")), 130);
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    // The label may still be in progress when pesa() returns, so the file is read only after this
    // wait of up to 30 seconds.
    QVERIFY(TGeraEtiquetaTesteira::aguardaTermino(30000));
    QFile f(arquivo);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(arquivo));
    const QByteArray zpl = f.readAll();
    // ^XA opens a label in ZPL. The file content is passed as the failure text, so a wrong label
    // can be read in the test log.
    QVERIFY2(zpl.contains("^XA"), zpl.constData());
    // 130 kg gross less the 2.5 kg tare.
    QVERIFY2(zpl.contains("127.5"), zpl.constData());
    QVERIFY2(zpl.contains("R0000000001007"), zpl.constData());
}

void tst_RegistroPesagemDIF::nadaPelaMetade_data()
{
    QTest::addColumn<bool>("segundaBanda");
    // The engine goes into the row name and has no column of its own. Each engine gets one row for
    // the first half and one for the second.
    for (HostEngine engine : HostDbFixture::engines()) {
        // Kept in a variable because addRow() formats its name printf-style from a plain char
        // pointer, which must stay valid during the call.
        const QByteArray motor = HostDbFixture::engineName(engine).toUtf8();
        QTest::addRow("%s: primeira banda, com ocorrência", motor.constData()) << false;
        QTest::addRow("%s: segunda banda, com ocorrência", motor.constData()) << true;
    }
}

// The database refuses the 1st, 2nd, ... row write of a registration. After
// each refusal it holds the state from before; the same half then registers
// completely. Each position uses a carcass of its own.
void tst_RegistroPesagemDIF::nadaPelaMetade()
{
    QFETCH(bool, segundaBanda);
    Estacao &e = *m_e;
    FalhaInjetada falha(e.fx);
    // Without triggers no write would be counted or refused, and the rest of the test would have
    // nothing to work on.
    QVERIFY(falha.gatilhos() > 0);

    // One registration, as the station makes it: the half of carcass n with
    // an occurrence noted for it; the first half already weighed for the
    // second-half case.
    auto prepara = [&](int n) {
        // The first half uses 150 kg and the half under test 120, so their net weights, 147.5 and
        // 117.5, cannot be mistaken for each other in the checks.
        if (segundaBanda) {
            e.pesa(cracha(n, QStringLiteral("A")), 150);
            QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
        }
        e.le(cracha(n, segundaBanda ? QStringLiteral("B") : QStringLiteral("A")));
        QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
        // Makes sure the list is long enough for the move to position 2.
        QVERIFY(e.st->Q_Ocorrencia.recordCount() > 2);
        e.st->Q_Ocorrencia.moveTo(2);
        e.ocorrencias->btnAdicionarOcorrenciaClick(QStringLiteral("A"));
        // alternaPesagem() is a toggle. Calling it on a weighing already started, as after the
        // first half, would stop it.
        if (!e.sessao->iniciada())
            e.sessao->alternaPesagem();
    };
    const QString banda = segundaBanda ? QStringLiteral("B") : QStringLiteral("A");
    // Checks that the half of carcass n is registered in full: weight, DIF row, flag and
    // occurrence. It serves both the counting run and each retry.
    auto completo = [&](int n) {
        const int id = 1000 + n;
        const QString peso = segundaBanda ? QStringLiteral("PESO2") : QStringLiteral("PESO1");
        const QString saida = segundaBanda ? QStringLiteral("PESO_BANDA2_SAIDA") : QStringLiteral("PESO_BANDA1_SAIDA");
        const QString flag =
            segundaBanda ? QStringLiteral("CLASSIFICADO_DIF_BANDA_B") : QStringLiteral("CLASSIFICADO_DIF");
        // Inner joins return a row only if all three records exist and refer to each other. 117.5
        // is the net of the 120 kg used for the half under test.
        QCOMPARE(e.valor(QStringLiteral("SELECT CP.%1 || '/' || D.%2 || '/' || R.%3 FROM OKTRA_PEC.REGISTRO_ABATE R "
                                        "JOIN OKTRA_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = "
                                        "R.ID_CARCACA_PESAGEM JOIN OKTRA_PEC.REGISTRO_ABATE_DIF D ON "
                                        "D.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE WHERE R.ID_REGISTRO_ABATE = %4")
                             .arg(peso, saida, flag)
                             .arg(id))
                     .toString(),
                 QStringLiteral("117.5/117.5/1"));
        // Exactly one, since a refused attempt followed by a retry must neither lose the
        // occurrence nor write it twice.
        QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE = %1 AND "
                                           "BANDA = '%2'")
                                .arg(id)
                                .arg(banda)),
                 1);
        QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = %1").arg(id)), 1);
        QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM CP JOIN OKTRA_PEC.REGISTRO_ABATE R ON "
                                           "R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM WHERE R.ID_REGISTRO_ABATE "
                                           "= %1")
                                .arg(id)),
                 1);
    };

    // Counting run: how many rows one registration writes.
    prepara(1);
    // Position 0 refuses nothing, so this run completes while its writes are counted. It is armed
    // after prepara(), as the preparation is not part of the registration being measured.
    falha.arma(0);
    e.quadros({quadro(0), quadro(120)});
    const int escritas = falha.escritas();
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    completo(1);
    // The DIF row, the weighing record, the slaughter record, the occurrence
    // (and on SQLite the keys taken for them).
    const bool sqlite = e.fx.engine() == HostEngine::Sqlite;
    // A lower bound. It keeps the loop below from passing with too few positions if the count came
    // out wrong.
    QVERIFY(escritas >= (segundaBanda ? 3 : (sqlite ? 5 : 4)));

    int tentadas = 0;
    for (int pos = 1; pos <= escritas; ++pos) {
        // Carcass 1 was used by the counting run, so position 1 takes carcass 2, record 1002, and
        // so on.
        const int n = 1 + pos;
        prepara(n);
        // Taken after prepara(), so the state to return to includes the first half in the
        // second-half case.
        const QString antes = e.estado();
        // Weighing records are also counted on their own, so one left behind with no carcass
        // referring to it is noticed.
        const int orfas = e.fx.count(QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM"));
        GravadorMensagens::limpa();
        // Armed last, so that the refused write belongs to the registration and not to the
        // preparation.
        falha.arma(pos);
        e.quadros({quadro(0), quadro(120)});
        // Shows that the refusal really took place. Without it, an attempt that met no refusal
        // could not be told from one that was undone.
        QVERIFY2(falha.falhou(), qPrintable(QString::number(pos)));
        // Disarmed before the retry, which has to get through all its writes.
        falha.arma(0);
        // One message for each refusal; the list was cleared just before the attempt.
        QCOMPARE(textosMensagens().size(), 1);
        QCOMPARE(e.view->mensagens.last(), kErroRegistrar);
        QVERIFY(!e.st->emTransacao());
        QVERIFY2(e.estado() == antes, qPrintable(QStringLiteral("position %1").arg(pos)));
        QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM")), orfas);
        ++tentadas;

        // The scale falls below the minimum and the same weight comes back.
        GravadorMensagens::limpa();
        // prepara() is not called again. The retry relies on the badge, the started weighing and
        // the noted occurrence having survived the refusal, and completo() then requires that
        // occurrence.
        e.quadros({quadro(0), quadro(120)});
        QVERIFY2(textosMensagens().isEmpty(),
                 qPrintable(QStringLiteral("position %1: ").arg(pos) + textosMensagens().join('\n')));
        completo(n);
    }
    // Each counted position was refused once and recovered from.
    QCOMPARE(tentadas, escritas);
    qInfo("row-write positions refused in turn: %d (%s)", tentadas, segundaBanda ? "second half" : "first half");
}

// One row for each source of the quality. The value of esperada shows which source was used: 2 is
// the operator's choice, 4 and 1 are on the slaughter record, 5 and 3 come from the service.
void tst_RegistroPesagemDIF::qualidadeRegistradaPorModo_data()
{
    QTest::addColumn<int>("modo");
    QTest::addColumn<QString>("banda");
    QTest::addColumn<double>("esperada");
    for (HostEngine e : HostDbFixture::engines()) {
        const auto row = [e](const char *name) -> QTestData & { return HostDbFixture::newEngineRow(e, name); };
        row("0: a escolhida, banda A") << 0 << "A" << 2.0;
        row("1: a do registro, banda A") << 1 << "A" << 4.0;
        row("1: a do registro, banda B") << 1 << "B" << 1.0;
        row("2: a do serviço, banda A") << 2 << "A" << 5.0;
        row("2: a do serviço, banda B") << 2 << "B" << 3.0;
    }
}

// Gives every possible source a different quality for carcass 1014, then checks which one the
// weighing stored. The parameter UTILIZA_CLASS_AUTO_CARCACA selects the source.
void tst_RegistroPesagemDIF::qualidadeRegistradaPorModo()
{
    QFETCH(int, modo);
    QFETCH(QString, banda);
    QFETCH(double, esperada);
    Estacao &e = comServico();
    // Under another name the integration sends nothing, as semIntegracaoNadaEnviado shows. Mode 2
    // still gets its grade from the simulator.
    e.fx.exec(QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET NOME = 'ECOTRACE-DESLIGADA' WHERE NOME = "
                             "'ECOTRACE'"));
    e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET UTILIZA_CLASS_AUTO_CARCACA = %1").arg(modo));
    e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET ID_CLASSIFICACAO_AUTO = 7, ID_QUALIDADE = 4, "
                             "ID_CLASSIFICACAO_AUTO_B = 8, ID_QUALIDADE_B = 1 WHERE ID_REGISTRO_ABATE = 1014"));
    // Grades are set by carcass sequence and half number, with 1 for A and 2 for B.
    m_amb->sim->setGrade(QStringLiteral("0014"), 1, 5, QStringLiteral("EXCESSIVA"));
    m_amb->sim->setGrade(QStringLiteral("0014"), 2, 3, QStringLiteral("MEDIANA"));
    e.abre();
    // Selected in every mode, so modes 1 and 2 also show that the operator's choice is passed
    // over.
    QVERIFY(Estacao::seleciona(e.st->Q_QualidadeCarcaca, QStringLiteral("ID_QUALIDADE_CARCACA"), 2));
    e.pesa(cracha(14, banda), 120);
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    const bool a = banda == QLatin1String("A");
    QCOMPARE(e.valor(QStringLiteral("SELECT %1 FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1014")
                         .arg(a ? QStringLiteral("ID_QUALIDADE") : QStringLiteral("ID_QUALIDADE_B")))
                 .toDouble(),
             esperada);
    // The weighing record must hold the same quality as the slaughter record, each in the column
    // of its half.
    QCOMPARE(e.valor(QStringLiteral("SELECT CP.%1 FROM OKTRA_PEC.CARCACA_PESAGEM CP JOIN OKTRA_PEC.REGISTRO_ABATE R "
                                    "ON R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM WHERE R.ID_REGISTRO_ABATE = 1014")
                         .arg(a ? QStringLiteral("ID_QUALIDADE_CARCACA") : QStringLiteral("ID_QUALIDADE_CARCACA_B")))
                 .toDouble(),
             esperada);
}

// In mode 2 a grade with no matching quality refuses the half. The operator sees the code and text
// from the service, nothing is written or sent, and the badge has to be read again.
void tst_RegistroPesagemDIF::gradeDesconhecidaRecusaAMeiaCarcaca()
{
    Estacao &e = comServico();
    e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET UTILIZA_CLASS_AUTO_CARCACA = 2"));
    m_amb->sim->setGrade(QStringLiteral("0015"), 1, 42, QStringLiteral("SEM CORRESPONDENTE"));
    e.abre();
    // Taken after abre(), so what opening the station writes is not counted as a change.
    const QString antes = e.estado();
    e.sessao->alternaPesagem(); // weighing, waiting for a badge
    e.pesa(cracha(15, QStringLiteral("A")), 120);
    QCOMPARE(textosMensagens().join('\n'),
             QStringLiteral("Atenção! Qualidade da carcaça não localizada! 42 - SEM CORRESPONDENTE"));
    const QString depois = e.estado();
    // Collects the lines that changed, to make a failure readable. The check itself is the
    // comparison of the two states.
    QStringList diferentes;
    for (const QString &l : depois.split('\n'))
        if (!antes.contains(l))
            diferentes << l;
    QVERIFY2(depois == antes, qPrintable(diferentes.join('\n')));
    QVERIFY(m_amb->pedidos(QStringLiteral("/Ecotrace/EnviaClassificacaoAbate")).isEmpty());
    // The refused half is not weighed later either: its badge left the field, so
    // stopping and starting the weighing again waits for a new badge.
    QVERIFY(e.sessao->leituraPausada());
    QVERIFY(e.sessao->textoEtiqueta().isEmpty());
    QVERIFY(e.view->etiqueta.isEmpty());
    // Stops the weighing and starts it again. With no badge in the field, the 120 kg that follows
    // must not register anything.
    e.sessao->alternaPesagem();
    e.sessao->alternaPesagem();
    e.quadros({quadro(0), quadro(120)});
    QCOMPARE(e.estado(), antes);
}

// bandasEnviadas lists the half numbers expected in the sends, in order, and resgates the number
// of rescue weight updates.
void tst_RegistroPesagemDIF::envios_data()
{
    QTest::addColumn<QString>("banda");
    QTest::addColumn<int>("modoFinal");
    QTest::addColumn<int>("terminalDif");
    QTest::addColumn<QStringList>("bandasEnviadas");
    QTest::addColumn<int>("resgates");
    for (HostEngine e : HostDbFixture::engines()) {
        const auto row = [e](const char *name) -> QTestData & { return HostDbFixture::newEngineRow(e, name); };
        // Weighing A sends band 1. Weighing B afterwards sends band 1 again and then band 2, as
        // the next row shows.
        row("banda A") << "A" << 0 << 1 << QStringList{"1"} << 0;
        row("banda B") << "B" << 0 << 1 << QStringList{"1", "2"} << 0;
        // A rescue update takes both final mode 2 and a DIF terminal. The row outside a DIF
        // terminal has the mode but expects none.
        row("banda B, modo final 2, terminal DIF") << "B" << 2 << 1 << QStringList{"1", "2"} << 1;
        row("banda A, modo final 2, terminal DIF") << "A" << 2 << 1 << QStringList{"1"} << 1;
        row("modo final 2 fora de terminal DIF") << "A" << 2 << 2 << QStringList{"1"} << 0;
        // Half B weighed before half A: its band is sent (band 1 has nothing yet).
        row("banda B antes da A") << "B antes" << 0 << 1 << QStringList{"2"} << 0;
    }
}

// Weighs one half of carcass 1016 and compares the requests the simulator received, their content
// and the integration log with the row.
void tst_RegistroPesagemDIF::envios()
{
    QFETCH(QString, banda);
    QFETCH(int, modoFinal);
    QFETCH(int, terminalDif);
    QFETCH(QStringList, bandasEnviadas);
    QFETCH(int, resgates);
    Estacao &e = comServico();
    e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = %1, "
                             "UTILIZA_CLASS_AUTO_CARCACA = 0")
                  .arg(modoFinal));
    e.abre();
    e.terminalDIF(terminalDif);
    if (banda == QLatin1String("B")) { // the first half, then the journal from here on
        e.pesa(cracha(16, QStringLiteral("A")), 130);
        m_amb->reinicia();
        // Drops the label of the first half, so the count of one below belongs to the half under
        // test.
        e.etiquetas.clear();
    }
    // left(1) turns "B antes" into B. That text also fails the comparison above, so half A is not
    // weighed first in that case.
    e.pesa(cracha(16, banda.left(1)), 120);
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    QCOMPARE(e.etiquetas.size(), 1);

    QStringList enviadas;
    for (const auto &p : m_amb->pedidos(QStringLiteral("/Ecotrace/EnviaClassificacaoAbate"))) {
        const QJsonObject o = QJsonDocument::fromJson(p.body).object();
        // A body that is not valid JSON gives an empty object, so this catches it before the
        // fields are read.
        QVERIFY2(!o.isEmpty(), p.body.constData());
        QVERIFY2(p.https, "sent over HTTPS");
        // Going through QVariant accepts the half number whether it was sent as a number or as
        // text.
        enviadas << o.value(QStringLiteral("in_nr_banda")).toVariant().toString();
        QCOMPARE(o.value(QStringLiteral("in_cod_barra_ind")).toString(), QStringLiteral("R0000000001016"));
        QCOMPARE(o.value(QStringLiteral("in_dif")).toString(),
                 terminalDif == 1 ? QStringLiteral("S") : QStringLiteral("N"));
    }
    // Compared as lists, so the order of the sends counts as well as their number.
    QCOMPARE(enviadas, bandasEnviadas);
    QCOMPARE(m_amb->pedidos(QStringLiteral("/Ecotrace/AtualizaPesoResgate")).size(), resgates);

    // Every exchange in the integration log, under the identifiers of the sends.
    QStringList identificadores;
    for (const teste::LinhaLog &l : m_amb->logs())
        identificadores << l.identificador;
    for (const QString &b : bandasEnviadas)
        QVERIFY2(identificadores.contains(QStringLiteral("Lote 301-1 - Sequêncial 16 - Banda %1").arg(b)),
                 qPrintable(identificadores.join('\n')));
    if (resgates)
        QVERIFY2(identificadores.contains(QStringLiteral("Lote 15 - Banda 1 e 2 - Sequência 16")),
                 qPrintable(identificadores.join('\n')));
}

// Final mode 2 is set so that the rescue update is asked for too. With no integration named
// ECOTRACE, neither it nor the normal send may reach the service.
void tst_RegistroPesagemDIF::semIntegracaoNadaEnviado()
{
    Estacao &e = comServico();
    e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = 2, "
                             "UTILIZA_CLASS_AUTO_CARCACA = 0"));
    e.fx.exec(QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET NOME = 'OUTRA' WHERE NOME = 'ECOTRACE'"));
    e.abre();
    e.pesa(cracha(17, QStringLiteral("A")), 120);
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    QVERIFY(m_amb->sim->journal().isEmpty());
    QVERIFY(m_amb->logs().isEmpty());
    // The label does not depend on the integration.
    QCOMPARE(e.etiquetas.size(), 1);
}

// Five ways for a send to go wrong: an error status, a reply that is not JSON, an untrusted
// certificate, a dropped connection and a late reply.
void tst_RegistroPesagemDIF::falhaDoServicoNaoDesfazPesagem_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("recusa (500)") << "500";
    QTest::newRow("resposta sem sentido") << "lixo";
    QTest::newRow("certificado não confiável") << "certificado";
    QTest::newRow("conexão derrubada") << "derruba";
    QTest::newRow("sem resposta no prazo") << "prazo";
}

// The service's answers are the client's to log: the weighing stays committed.
void tst_RegistroPesagemDIF::falhaDoServicoNaoDesfazPesagem()
{
    QFETCH(QString, caso);
    Estacao &e = comServico();
    e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = 0, "
                             "UTILIZA_CLASS_AUTO_CARCACA = 0"));
    e.abre();
    const QString caminho = QStringLiteral("/Ecotrace/EnviaClassificacaoAbate");
    // Sets the fault for the send address alone. The last branch is the certificate case, where
    // the client stops trusting the simulator.
    if (caso == QLatin1String("500"))
        m_amb->sim->setFault(caminho, TraceSimulator::Fault::status_(500, "{\"msg\":\"indisponivel\"}"));
    else if (caso == QLatin1String("lixo"))
        m_amb->sim->setFault(caminho, TraceSimulator::Fault::plainText(200, "<html>proxy</html>"));
    else if (caso == QLatin1String("derruba"))
        m_amb->sim->setFault(caminho, TraceSimulator::Fault::drop());
    else if (caso == QLatin1String("prazo"))
        m_amb->sim->setFault(caminho, TraceSimulator::Fault::delay(1500));
    else
        m_amb->confiaNoSimulador(false);
    e.pesa(cracha(18, QStringLiteral("A")), 120);
    // The weighing is already committed when the send fails, so no transaction may be left open by
    // the failure.
    QVERIFY(!e.st->emTransacao());
    QCOMPARE(e.valor(QStringLiteral("SELECT CP.PESO1 FROM OKTRA_PEC.CARCACA_PESAGEM CP JOIN OKTRA_PEC.REGISTRO_ABATE R "
                                    "ON R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM WHERE R.ID_REGISTRO_ABATE = 1018"))
                 .toDouble(),
             117.5);
    QVERIFY(!m_amb->logs().isEmpty());
    // The service password must not appear in the log, neither in what was sent nor in what came
    // back.
    for (const teste::LinhaLog &l : m_amb->logs())
        QVERIFY(!l.jsonEnvio.contains(teste::kSenha) && !l.jsonRetorno.contains(teste::kSenha));
}

// A send whose settings fail (here the integration's port is not a number)
// does not cost the half its label: the weighing stays, the label prints, the
// operator is told that the half is registered and why its send waits.
void tst_RegistroPesagemDIF::envioQueFalhaMantemPesagemComEtiqueta()
{
    // The URL is changed before abre() and its port is the word porta, which the message to the
    // operator quotes.
    Estacao &e = comServico();
    e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = 0, "
                             "UTILIZA_CLASS_AUTO_CARCACA = 0"));
    e.fx.exec(QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET URL = 'https://127.0.0.1:porta' WHERE NOME = "
                             "'ECOTRACE'"));
    e.abre();
    e.pesa(cracha(19, QStringLiteral("A")), 120);
    QCOMPARE(textosMensagens(),
             QStringList{QStringLiteral("Pesagem registrada. O envio à rastreabilidade ficou pendente: 'porta' não é "
                                        "um valor inteiro válido. Setor de TI: verificar a integração ECOTRACE.")});
    // The status line and the sounds are those of a normal registration, since the half itself was
    // registered.
    QCOMPARE(e.view->mensagens.last(), QStringLiteral("Aguardando Leitura Crachá.. "));
    QCOMPARE(e.view->somErro, 0);
    QCOMPARE(e.view->somOK, 1);
    QCOMPARE(e.etiquetas.size(), 1);
    QVERIFY(!e.st->emTransacao());
    QCOMPARE(e.valor(QStringLiteral("SELECT CP.PESO1 || '/' || R.CLASSIFICADO_DIF FROM OKTRA_PEC.CARCACA_PESAGEM CP "
                                    "JOIN OKTRA_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM "
                                    "WHERE R.ID_REGISTRO_ABATE = 1019"))
                 .toString(),
             QStringLiteral("117.5/1"));
    // The send that failed is kept as a row with situation P, so it is not lost with the message.
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE WHERE ID_REGISTRO_ABATE = 1019 AND "
                                       "SITUACAO = 'P'")),
             1);
    QCOMPARE(e.st->Q_GridPrincipal.recordCount(), 1);
    QVERIFY(e.view->bandaHabilitada >= 1);
}

// A badge packet that arrives while the registration waits for the service is
// taken only after the registration ends: the registration keeps its carcass,
// half and transaction, and the next half is accepted afterwards.
void tst_RegistroPesagemDIF::crachaDuranteRegistroEsperaOFim()
{
    Estacao &e = comServico();
    e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = 0, "
                             "UTILIZA_CLASS_AUTO_CARCACA = 0"));
    e.abre();
    // The reply is held for 500 ms and the badge comes at 150 ms, so the badge falls inside the
    // registration.
    m_amb->sim->setFault(QStringLiteral("/Ecotrace/EnviaClassificacaoAbate"), TraceSimulator::Fault::delay(500, 1));
    int durante = 0;
    // The timer can fire only because events are processed while pesa() waits for the service.
    QTimer::singleShot(150, [&] {
        if (e.sessao->registrando())
            ++durante;
        e.le(cracha(21, QStringLiteral("B")));
    });
    e.pesa(cracha(20, QStringLiteral("A")), 120);
    // Confirms that the registration was running when the badge came. Otherwise the test would
    // pass without having tried the overlap.
    QCOMPARE(durante, 1);
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));

    // The registration recorded its own half.
    QCOMPARE(e.valor(QStringLiteral("SELECT CP.PESO1 || '/' || D.PESO_BANDA1_SAIDA || '/' || R.CLASSIFICADO_DIF FROM "
                                    "OKTRA_PEC.REGISTRO_ABATE R JOIN OKTRA_PEC.CARCACA_PESAGEM CP ON "
                                    "CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM JOIN OKTRA_PEC.REGISTRO_ABATE_DIF D "
                                    "ON D.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE WHERE R.ID_REGISTRO_ABATE = 1020"))
                 .toString(),
             QStringLiteral("117.5/117.5/1"));
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_DIF")), 1);
    QCOMPARE(e.etiquetas.size(), 1);
    // The label is for half A, not for half B of the badge that arrived meanwhile.
    QCOMPARE(e.etiquetas.first().banda, 1);
    QCOMPARE(m_amb->pedidos(QStringLiteral("/Ecotrace/EnviaClassificacaoAbate")).size(), 1);

    // Then the badge was taken: half B of carcass 1021 accepted, nothing of it written.
    QCOMPARE(e.sessao->bandaAceita(), QStringLiteral("B"));
    QCOMPARE(e.view->etiqueta, cracha(21, QStringLiteral("B")));
    QCOMPARE(e.st->Q_RegistroAbate.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asFloat(), 1021.0);
    // Accepting the waiting badge lifts the pause that follows a registration, and opens a
    // transaction of its own.
    QCOMPARE(e.sessao->leituraPausada(), false);
    QVERIFY(e.st->emTransacao());
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1021 AND "
                                       "COALESCE(CLASSIFICADO_DIF_BANDA_B, 0) = 0")),
             1);
    // And it registers in turn.
    e.quadros({quadro(0), quadro(110)});
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    // 110 kg gross less 2.5, stored in PESO2 because the badge was for half B.
    QCOMPARE(e.valor(QStringLiteral("SELECT CP.PESO2 FROM OKTRA_PEC.CARCACA_PESAGEM CP JOIN OKTRA_PEC.REGISTRO_ABATE R "
                                    "ON R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM WHERE R.ID_REGISTRO_ABATE = 1021"))
                 .toDouble(),
             107.5);
}

// An operator's action (a click, F5) that comes while a registration runs (its
// send held by the service) runs once that registration has committed, and one
// that comes while nothing runs, at once.
void tst_RegistroPesagemDIF::acaoDuranteRegistroEsperaOFim()
{
    Estacao &e = comServico();
    e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET MODO_CLASSIFICACAO_FINAL = 0, "
                             "UTILIZA_CLASS_AUTO_CARCACA = 0"));
    e.abre();
    m_amb->sim->setFault(QStringLiteral("/Ecotrace/EnviaClassificacaoAbate"), TraceSimulator::Fault::delay(500, 1));

    // What the deferred action sees when it runs. The starting values are the opposite of those
    // expected, so an entry that was not filled in would fail.
    struct Visto {
        bool registrando = true;
        bool emTransacao = true;
        int linhasDIF = -1;
    };
    QList<Visto> vistos;
    int chamadasDuranteORegistro = 0;
    QTimer::singleShot(150, [&] {
        // If the registration were not running, the counter would stay at 0 and the check after
        // pesa() would fail.
        if (!e.sessao->registrando())
            return;
        ++chamadasDuranteORegistro;
        // The action refers to local variables of the test, which outlive it because the test
        // waits for it below.
        e.sessao->quandoLivre([&] {
            vistos << Visto{e.sessao->registrando(), e.st->emTransacao(),
                            e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_DIF"))};
        });
        QVERIFY(vistos.isEmpty()); // not while the registration runs
    });
    e.pesa(cracha(20, QStringLiteral("A")), 120);
    QCOMPARE(chamadasDuranteORegistro, 1);
    // The action may run only when events are processed after pesa() returns, so the check retries
    // for a while.
    QTRY_COMPARE(vistos.size(), 1);
    QCOMPARE(vistos.first().registrando, false);
    QCOMPARE(vistos.first().emTransacao, false);
    // The DIF row is already there with no transaction open, so the action ran after the commit.
    QCOMPARE(vistos.first().linhasDIF, 1);
    // Gives a second run of the same action time to show up before the count is checked again.
    QTest::qWait(50);
    QCOMPARE(vistos.size(), 1); // once

    bool agora = false;
    e.sessao->quandoLivre([&] { agora = true; });
    // Checked with no event processing in between, so the action must have run inside the call
    // itself.
    QVERIFY(agora);
}

// The carcass's weighing record left with weight class 0 (as a reversal leaves
// it when the remaining half has no class): the next half is weighed on that
// record, not on a new one beside it that would leave the first half's weight
// in an orphan.
void tst_RegistroPesagemDIF::segundaBandaSobrePesagemSemClasse()
{
    // The record counts as existing by its key on the slaughter record, even though its class is
    // 0.
    Estacao &e = *m_e;
    e.pesa(cracha(9, QStringLiteral("A")), 130);
    // Without a WHERE this touches the whole table, which holds just the record written for half
    // A.
    e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.CARCACA_PESAGEM SET ID_CLASSIFICACAO_PESAGEM = 0"));
    GravadorMensagens::limpa();
    e.pesa(cracha(9, QStringLiteral("B")), 120);
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM")), 1);
    // 130 and 120 kg gross, each less the tare of 2.5, both on the one record.
    QCOMPARE(e.valor(QStringLiteral("SELECT CP.PESO1 || '/' || CP.PESO2 FROM OKTRA_PEC.REGISTRO_ABATE R JOIN "
                                    "OKTRA_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM "
                                    "WHERE R.ID_REGISTRO_ABATE = 1009"))
                 .toString(),
             QStringLiteral("127.5/117.5"));
}

// Runs the tests under a QCoreApplication. No display is needed, and the timers and waits above
// still have an event loop.
QTEST_GUILESS_MAIN(tst_RegistroPesagemDIF)
#include "tst_RegistroPesagemDIF.moc"
