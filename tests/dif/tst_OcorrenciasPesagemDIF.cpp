// Occurrences noted for the half at the station, on a real host database: the
// band rule, the duplicate refusal, the code and kind shown, deletion after the
// question, and how the notes reach the database with the weighing.
#include "GravadorMensagens.h"
#include "HostDbFixture.h"
#include "RegistroDIFFixture.h"

using namespace regdif;

namespace {

// Compared as the whole box text, so a changed accent or mark in the message fails the duplicate
// tests.
const QString kJaInformada = QStringLiteral("Ocorrência já informada para essa banda!");

} // namespace

class tst_OcorrenciasPesagemDIF : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void abAntesDoCrachaGravadaComBandaPesada_data() { HostDbFixture::addEngineRows(); }
    void abAntesDoCrachaGravadaComBandaPesada();
    void mesmaOcorrenciaMesmaBandaRecusada_data();
    void mesmaOcorrenciaMesmaBandaRecusada();
    void comCrachaValeABandaLida_data() { HostDbFixture::addEngineRows(); }
    void comCrachaValeABandaLida();
    void gravadasEmPesagensAnterioresNaoContam_data() { HostDbFixture::addEngineRows(); }
    void gravadasEmPesagensAnterioresNaoContam();
    void exclusao_data();
    void exclusao();

private:
    // Notes an occurrence as the operator does: the row made current in the code list gives the
    // code, the combo text gives the band. linhaCodigo is a row position counted from 0, not an
    // ID, so tests that need a certain ID use Estacao::seleciona instead.
    void adiciona(int linhaCodigo, const QString &cmbBanda)
    {
        m_e->st->Q_Ocorrencia.moveTo(linhaCodigo);
        m_e->ocorrencias->btnAdicionarOcorrenciaClick(cmbBanda);
    }
    int linhas() const { return m_e->st->Q_OcorrenciaGrid.recordCount(); }
    // Reads a grid cell by column name as text; an unset carcass ID comes out as an empty string.
    // nome must be one of the query's field names, as indexOf gives -1 for anything else.
    QString coluna(int linha, const char *nome) const
    {
        db::Query &oc = m_e->st->Q_OcorrenciaGrid;
        return db::variantToText(oc.valueAt(linha, int(oc.fieldNames().indexOf(QString::fromLatin1(nome)))));
    }

    // Built anew in init for each data row, so that the counts the tests start from do not depend
    // on the row before.
    std::unique_ptr<Estacao> m_e;
};

void tst_OcorrenciasPesagemDIF::init()
{
    PESAGEM_SKIP_WITHOUT_ENGINE();
    m_e = std::make_unique<Estacao>();
}

void tst_OcorrenciasPesagemDIF::cleanup()
{
    m_e.reset();
}

void tst_OcorrenciasPesagemDIF::abAntesDoCrachaGravadaComBandaPesada()
{
    Estacao &e = *m_e;
    // No badge is read yet, so the combo's AB is kept as it is and the row has no carcass ID.
    adiciona(0, QStringLiteral("AB"));
    QCOMPARE(linhas(), 1);
    QCOMPARE(coluna(0, "BANDA"), QStringLiteral("AB"));
    QCOMPARE(coluna(0, "ID_REGISTRO_ABATE"), QString());
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA")), 0); // held, not written

    // Weighing half B of badge 10 narrows the band from AB to B and ties the held row to carcass
    // 1010.
    e.pesa(cracha(10, QStringLiteral("B")), 120);
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA")), 1);
    // Joins the three columns into one text: 1010/B/ and then the first column of code row 0, the
    // row adiciona chose above.
    QCOMPARE(e.valor(QStringLiteral("SELECT ID_REGISTRO_ABATE || '/' || BANDA || '/' || ID_OCORRENCIA_QUALIDADE FROM "
                                    "OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA"))
                 .toString(),
             QStringLiteral("1010/B/%1").arg(db::variantToText(e.st->Q_Ocorrencia.valueAt(0, 0))));
    // The list starts empty for the next half; the grid counts the half's occurrence.
    QCOMPARE(linhas(), 0);
    db::Query &g = e.st->Q_GridPrincipal;
    QCOMPARE(g.recordCount(), 1);
    QCOMPARE(g.fieldByName(QStringLiteral("QUANTIDADE_OCORRENCIA")).asFloat(), 1.0);
}

// The two band texts must be equal for a refusal: A then A is refused, but A then AB is accepted
// although both include half A.
void tst_OcorrenciasPesagemDIF::mesmaOcorrenciaMesmaBandaRecusada_data()
{
    QTest::addColumn<QString>("primeira");
    QTest::addColumn<QString>("segunda");
    QTest::addColumn<bool>("recusa");
    QTest::newRow("A e A") << "A"
                           << "A" << true;
    QTest::newRow("AB e AB") << "AB"
                             << "AB" << true;
    QTest::newRow("A e B") << "A"
                           << "B" << false;
    QTest::newRow("A e AB") << "A"
                            << "AB" << false;
}

void tst_OcorrenciasPesagemDIF::mesmaOcorrenciaMesmaBandaRecusada()
{
    QFETCH(QString, primeira);
    QFETCH(QString, segunda);
    QFETCH(bool, recusa);
    adiciona(1, primeira);
    adiciona(1, segunda);
    // An exact list: one box for a refusal, and no box at all when the second entry is accepted.
    QCOMPARE(textosMensagens(), recusa ? QStringList{kJaInformada} : QStringList{});
    if (recusa)
        QCOMPARE(GravadorMensagens::registros().first().kind, MessageService::Error);
    QCOMPARE(linhas(), recusa ? 1 : 2);
    // Another code for the same band is always accepted.
    adiciona(2, primeira);
    QCOMPARE(linhas(), recusa ? 2 : 3);
}

void tst_OcorrenciasPesagemDIF::comCrachaValeABandaLida()
{
    Estacao &e = *m_e;
    e.le(cracha(11, QStringLiteral("B")));
    QVERIFY(textosMensagens().isEmpty());
    // The row of code HEM-D (kind HEMATOMA) in the code list.
    QVERIFY(Estacao::seleciona(e.st->Q_Ocorrencia, QStringLiteral("ID_OCORRENCIA_QUALIDADE"), 1));
    // The combo says A but the badge read was half B. The row must carry B and, as the carcass is
    // already known, ID 1011 at once.
    e.ocorrencias->btnAdicionarOcorrenciaClick(QStringLiteral("A"));
    QCOMPARE(linhas(), 1);
    QCOMPARE(coluna(0, "BANDA"), QStringLiteral("B"));
    QCOMPARE(coluna(0, "ID_REGISTRO_ABATE"), QStringLiteral("1011"));
    QCOMPARE(coluna(0, "CODIGO"), QStringLiteral("HEM-D"));
    QCOMPARE(coluna(0, "DESCRICAO_TIPO"), QStringLiteral("HEMATOMA"));
    QVERIFY(coluna(0, "ID_REGISTRO_ABATE_OCORRENCIA").toDouble() > 0);
    // The same code for band A would be another band, but the band read decides.
    e.ocorrencias->btnAdicionarOcorrenciaClick(QStringLiteral("A"));
    QCOMPARE(textosMensagens(), QStringList{kJaInformada});
}

void tst_OcorrenciasPesagemDIF::gravadasEmPesagensAnterioresNaoContam()
{
    Estacao &e = *m_e;
    // A row stored for carcass 1012 before its badge is read, with the same code 1 and band A that
    // are noted below.
    e.fx.exec(QStringLiteral("INSERT INTO OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, "
                             "ID_REGISTRO_ABATE, ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (900, 1012, 1, 'A')"));
    e.le(cracha(12, QStringLiteral("A")));
    QCOMPARE(linhas(), 0);
    QVERIFY(Estacao::seleciona(e.st->Q_Ocorrencia, QStringLiteral("ID_OCORRENCIA_QUALIDADE"), 1));
    e.ocorrencias->btnAdicionarOcorrenciaClick(QStringLiteral("A"));
    // The duplicate check looks at the occurrences noted in this weighing, so the equal stored row
    // brings no refusal.
    QVERIFY(textosMensagens().isEmpty());
    QCOMPARE(linhas(), 1);
}

void tst_OcorrenciasPesagemDIF::exclusao_data()
{
    QTest::addColumn<bool>("sim");
    QTest::addColumn<bool>("comCracha");
    QTest::newRow("sim, antes do crachá") << true << false;
    QTest::newRow("não, antes do crachá") << false << false;
    QTest::newRow("sim, com a banda aceita") << true << true;
}

void tst_OcorrenciasPesagemDIF::exclusao()
{
    QFETCH(bool, sim);
    QFETCH(bool, comCracha);
    Estacao &e = *m_e;
    if (comCracha)
        e.le(cracha(13, QStringLiteral("A")));
    adiciona(0, QStringLiteral("A"));
    adiciona(1, QStringLiteral("A"));
    QCOMPARE(linhas(), 2);
    // Set before the double click, because the question is answered while that call runs.
    e.resposta = sim ? MessageService::ResultYes : MessageService::ResultNo;
    // The question is about the current grid row: of the two rows, one is left after yes and both
    // after no.
    e.st->Q_OcorrenciaGrid.moveTo(0);
    e.ocorrencias->cxGridDBOcorrenciaCellDblClick();
    QCOMPARE(textosMensagens(), QStringList{QStringLiteral("Deseja Excluir a Ocorrência?")});
    QCOMPARE(GravadorMensagens::registros().first().kind, MessageService::Confirmation);
    QCOMPARE(linhas(), sim ? 1 : 2);
    // Nothing of an unregistered half is written by the deletion.
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA")), 0);

    // The weighing writes what is left, with its carcass.
    GravadorMensagens::limpa();
    // Weighs half A of badge 13 in all three cases, so occurrences noted before the badge and
    // after it must both end up under carcass 1013.
    e.pesa(cracha(13, QStringLiteral("A")), 120);
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE = 1013 AND BANDA "
                                       "= 'A'")),
             sim ? 1 : 2);
    // The same number without the filter: no row went to another carcass or band.
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA")), sim ? 1 : 2);
}

// Runs on a core application without a GUI. The .moc include below is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_OcorrenciasPesagemDIF)
#include "tst_OcorrenciasPesagemDIF.moc"
