/*
 * Runs the search dialogs against a five-row table, using the keyboard and mouse as an operator
 * would. A test creates the fixture and table, registers a callback with quandoModal and then
 * calls Open, which blocks while the callback searches, sorts and closes the dialog. What Open
 * returns is compared with the row that should have been picked. Several tests also read the SQL
 * text the dialog built, to see that filter and order survive each other.
 */
#include "GravadorMensagens.h"
#include "HostDbFixture.h"
#include "framework/MessageService.h"
#include "ModalHelper.h"
#include "framework/TDBGrid.h"
#include "framework/TF_PesquisaGlobal.h"
#include "framework/TF_PesquisaGlobal2.h"
#include "framework/TF_PesquisaGlobal5.h"
#include "framework/TF_PesquisaGlobal5Report.h"
#include "db/Query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace {
// Column order matters: result columns are counted from 1, so 1 returns ID and 2 returns NOME,
// while grid columns are counted from 0.
const QString kSql = QStringLiteral("select ID, NOME, ATIVO from TESTE_PESQ");
void prepara(HostDbFixture &fx)
{
    fx.exec(QStringLiteral("CREATE TABLE main.TESTE_PESQ (ID INTEGER, NOME TEXT, ATIVO INTEGER)"));
    // The expected counts below rest on these rows: two names start with BOI, one ends in GRO,
    // rows 1, 2 and 4 are active and 3 and 5 are not. The doubled quote stores D'AGUA, for the
    // search with an apostrophe.
    fx.exec(QStringLiteral("INSERT INTO main.TESTE_PESQ VALUES (1, 'BOI GORDO', 1), (2, 'VACA', 1), "
                           "(3, 'D''AGUA', 0), (4, 'NOVILHA', 1), (5, 'BOI MAGRO', 0)"));
}
void clicaTitulo(TDBGrid *g, int col)
{
    // The title must be on screen to be clicked: a wide first column would push
    // it out of a small window.
    g->scrollTo(g->model()->index(0, col));
    QHeaderView *h = g->horizontalHeader();
    // Mouse events of a header go to its viewport. The section position already allows for
    // scrolling, and five pixels further lands inside the wanted title.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(col) + 5, h->height() / 2));
}
} // namespace

class tst_Pesquisas : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The report test installs a responder and message boxes are recorded statically, so both
        // are cleared before each test and row.
        GravadorMensagens::limpa();
        MessageService::clearResponder();
    }

    void global2SearchSortAndResult_data()
    {
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("caixa");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("linhas");
        // The typed "boi" is raised to BOI and finds BOI GORDO and BOI MAGRO.
        QTest::newRow("contendo, maiusculas") << "Contendo"
                                              << "rbMaiusculas"
                                              << "boi" << 2;
        QTest::newRow("iniciado") << "Iniciado"
                                  << "rbMaiusculas"
                                  << "vac" << 1;
        QTest::newRow("finalizado") << "Finalizado"
                                    << "rbMaiusculas"
                                    << "gro" << 1;
        // With rbIdentico the text is compared as typed, and no stored name contains a lower-case
        // "boi".
        QTest::newRow("identico nao acha minusculas") << "Contendo"
                                                      << "rbIdentico"
                                                      << "boi" << 0;
        // The stored names are upper case, so finding two rows for "BOI" means that the column is
        // lowered along with the text.
        QTest::newRow("minusculas") << "Contendo"
                                    << "rbMinusculas"
                                    << "BOI" << 2;
        QTest::newRow("aspa simples e valor") << "Contendo"
                                              << "rbMaiusculas"
                                              << "d'a" << 1;
        // No name equals this text, so no row is found. Read as part of the statement, its last
        // condition would be true for all five rows.
        QTest::newRow("aspa que tentaria mudar a consulta") << "="
                                                            << "rbIdentico"
                                                            << "x' or '1'='1" << 0;
    }
    void global2SearchSortAndResult()
    {
        QFETCH(QString, operador);
        QFETCH(QString, caixa);
        QFETCH(QString, texto);
        QFETCH(int, linhas);
        HostDbFixture fx;
        prepara(fx);
        TF_PesquisaGlobal2 d;
        int achou = -1;
        QStringList sqlOrdenado;
        quandoModal<TF_PesquisaGlobal2>([&](TF_PesquisaGlobal2 *w) {
            QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("NOME"));
            w->ComboBox2->setCurrentText(operador);
            w->findChild<QRadioButton *>(caixa)->setChecked(true);
            QTest::keyClicks(w->Edit1, texto);
            // Return in the edit runs the search; the count is taken before the title click so
            // that it can be compared with the count after sorting.
            QTest::keyClick(w->Edit1, Qt::Key_Return);
            achou = w->Query1->recordCount();
            // Sorting by ID runs the query again. The same record count afterwards shows that the
            // filter was kept.
            clicaTitulo(w->DBGrid1, 0);
            sqlOrdenado = w->Query1->sql();
            QCOMPARE(w->Query1->recordCount(), achou);
            // With a row found, Return in the grid picks it and closes the dialog. With an empty
            // grid there is nothing to pick, so Escape closes it and Open returns null.
            if (achou > 0)
                QTest::keyClick(w->DBGrid1, Qt::Key_Return);
            else
                QTest::keyClick(w->Edit1, Qt::Key_Escape);
        });
        const QVariant r = d.Open(kSql, 1, 2, 1, pgWordSearch);
        QCOMPARE(achou, linhas);
        // The statement is kept as a list of lines: the order clause must be the last, and sorting
        // after a search must leave a single WHERE line.
        QCOMPARE(sqlOrdenado.last(), QStringLiteral("ORDER BY \"ID\""));
        QCOMPARE(sqlOrdenado.filter(QRegularExpression(QStringLiteral("^WHERE "))).size(), 1);
        // The search text, "BOI" for "boi", must not appear in the statement, which means that it
        // is passed as a parameter.
        QVERIFY(!sqlOrdenado.join(QLatin1Char(' ')).contains(texto.toUpper()));
        QCOMPARE(r.isNull(), linhas == 0);
        QCOMPARE(fx.count(QStringLiteral("main.TESTE_PESQ")), 5);
    }

    // The search button waits for text in the grid dialogs; the second dialog
    // searches with an empty box too.
    void botaoPesquisarSegueATexto_data()
    {
        QTest::addColumn<QString>("dialogo");
        QTest::addColumn<bool>("soComTexto");
        QTest::newRow("TF_PesquisaGlobal2") << "2" << false;
        QTest::newRow("TF_PesquisaGlobal5") << "5" << true;
        QTest::newRow("TF_PesquisaGlobal5Report") << "5R" << true;
    }
    void botaoPesquisarSegueATexto()
    {
        QFETCH(QString, dialogo);
        QFETCH(bool, soComTexto);
        HostDbFixture fx;
        prepara(fx);
        std::unique_ptr<TF_PesquisaBase> d;
        // The checks need only members of the common base, so one pointer serves the three
        // dialogs. None is opened: the button state is already right after construction and
        // follows the edit from then on.
        if (dialogo == "2")
            d = std::make_unique<TF_PesquisaGlobal2>();
        else if (dialogo == "5")
            d = std::make_unique<TF_PesquisaGlobal5>();
        else
            d = std::make_unique<TF_PesquisaGlobal5Report>();
        QCOMPARE(d->btnPesquisar->isEnabled(), !soComTexto);
        QTest::keyClicks(d->Edit1, QStringLiteral("bo"));
        QVERIFY(d->btnPesquisar->isEnabled());
        // Clearing must bring back the initial state: disabled for the two dialogs that wait for
        // text, enabled for TF_PesquisaGlobal2.
        d->Edit1->clear();
        QCOMPARE(d->btnPesquisar->isEnabled(), !soComTexto);
    }

    void global5ConfirmsSingleRow()
    {
        HostDbFixture fx;
        prepara(fx);
        TF_PesquisaGlobal5 d;
        quandoModal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5 *w) {
            QCOMPARE(w->Query1->fieldByName(QStringLiteral("ID")).asFloat(), 1.0); // initial order over the inner one
            QTest::keyClicks(w->Edit1, QStringLiteral("nov"));
            // "nov" matches NOVILHA alone. F3 searches and, with a single row found, also accepts
            // it, so the callback closes nothing itself.
            QTest::keyClick(w->Edit1, Qt::Key_F3);
        });
        // The inner query sorts descending and would put ID 5 first. The order given as last
        // argument wins, so the callback finds ID 1, and the blanks around the name do no harm.
        const QVariant r =
            d.Open(kSql + QStringLiteral(" order by ID desc"), 2, 2, 1, pgWordSearch, QStringLiteral(" ID "));
        QCOMPARE(r.toString(), QStringLiteral("NOVILHA"));
    }

    void global5NoRowStaysOpen()
    {
        HostDbFixture fx;
        prepara(fx);
        TF_PesquisaGlobal5 d;
        bool aberta = false;
        quandoModal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5 *w) {
            QTest::keyClicks(w->Edit1, QStringLiteral("zebu"));
            QTest::mouseClick(w->btnPesquisar, Qt::LeftButton);
            // Read between the search and reject(), because rejecting hides the dialog. An empty
            // result must neither confirm nor close it.
            aberta = w->isVisible();
            w->reject();
        });
        QVERIFY(d.Open(kSql, 2, 2, 1, pgWordSearch).isNull());
        QVERIFY(aberta);
    }

    void globalWordSearchAndAlternatingSort()
    {
        HostDbFixture fx;
        prepara(fx);
        TF_PesquisaGlobal d;
        // This dialog gets its statement through Query1 and not through Open, and the statement
        // itself says where the typed text goes, with :WordSearch.
        d.Query1->setSql(QStringLiteral("select ID, NOME from TESTE_PESQ where upper(NOME) like :WordSearch\n"));
        d.ResultField = 2;
        QStringList textos;
        int todas = 0;
        quandoModal<TF_PesquisaGlobal>([&](TF_PesquisaGlobal *w) {
            todas = w->Query1->recordCount(); // empty box: "%%"
            clicaTitulo(w->DBGrid1, 1);
            textos << w->Query1->sqlText();
            clicaTitulo(w->DBGrid1, 1);
            textos << w->Query1->sqlText();
            // Descending by name, VACA comes first and BOI GORDO last.
            w->Query1->first();
            QVERIFY2(w->Query1->fieldByName(QStringLiteral("NOME")).asString() == QStringLiteral("VACA"),
                     qPrintable(textos.join(QStringLiteral(" | "))));
            w->rbIniciado->setChecked(true);
            // The search for names starting with "boi m" leaves BOI MAGRO and drops BOI GORDO, so
            // btnOk has one row to return.
            QTest::keyClicks(w->Edit1, QStringLiteral("boi m"));
            QTest::keyClick(w->Edit1, Qt::Key_Return);
            QTest::mouseClick(w->btnOk, Qt::LeftButton);
        });
        const QVariant r = d.Open();
        QCOMPARE(todas, 5);
        // Compared in full, with the two blanks before where and the closing comment that names
        // the direction. The first click on a title sorts ascending, the second descending.
        QCOMPARE(textos[0],
                 QStringLiteral("select ID, NOME from TESTE_PESQ  where upper(NOME) like :WordSearch order by "
                                "\"NOME\" ASC /* ORDER ASC */"));
        QVERIFY(textos[1].endsWith(QStringLiteral(" order by \"NOME\" DESC /* ORDER DESC */")));
        QCOMPARE(r.toString(), QStringLiteral("BOI MAGRO"));
        // Other columns of the picked row can still be read after Open has returned: ID 5 belongs
        // to BOI MAGRO.
        QCOMPARE(d.GetResults(1).toInt(), 5);
    }

    void reportActiveFilterAndMultipleSelection()
    {
        HostDbFixture fx;
        prepara(fx);
        TF_PesquisaGlobal5Report d;
        d.parametrosPesquisa.Sql = QStringLiteral("select 0 SEL, ID, NOME, ATIVO from TESTE_PESQ");
        d.parametrosPesquisa.utilizaMultiplasSelecao = true;
        // The expected result is VACA, a NOME, although SEL stands first in the select: SEL is not
        // counted here.
        d.parametrosPesquisa.ResultField = 2;
        // Answers the message raised inside the callback. A real box would wait there for a click
        // that never comes.
        MessageService::setResponder([](auto, auto &, auto &, auto) { return MessageService::ResultOk; });
        int ativos = -1, inativos = -1;
        QStringList colunas;
        quandoModal<TF_PesquisaGlobal5Report>([&](TF_PesquisaGlobal5Report *w) {
            // The first search may run a little after the dialog appears, so the test waits for
            // its WHERE. It starts with the active rows, three of five.
            QTRY_VERIFY(w->Query1->sqlText().contains(QStringLiteral("WHERE ")));
            ativos = w->Query1->recordCount();
            // SEL and ATIVO are in the select but must not be offered as search fields.
            for (int i = 0; i < w->ComboBox1->count(); ++i)
                colunas << w->ComboBox1->itemText(i);
            QTest::mouseClick(w->ckbAtivos, Qt::LeftButton); // neither: the message, grid unchanged
            QCOMPARE(w->Query1->recordCount(), ativos);
            QTest::mouseClick(w->ckbInativos, Qt::LeftButton);
            inativos = w->Query1->recordCount();
            // Both boxes are ticked again after this click, so active and inactive rows are both
            // wanted.
            QTest::mouseClick(w->ckbAtivos, Qt::LeftButton);
            // Marking all rows and then inverting leaves none marked, so the VACA returned comes
            // from the double click alone.
            QTest::mouseClick(w->btnSelecionarTodos, Qt::LeftButton);
            QTest::mouseClick(w->btnInverterSelecao, Qt::LeftButton);
            // Rows count from 0 here, so 1 is the second row, VACA.
            w->Query1->moveTo(1);
            w->duploClique();
        });
        const QStringList r = d.Open();
        QCOMPARE(ativos, 3);
        QCOMPARE(inativos, 2);
        QCOMPARE(colunas, (QStringList{QStringLiteral("ID"), QStringLiteral("NOME")}));
        const auto recs = GravadorMensagens::registros();
        QCOMPARE(recs.size(), 1);
        QCOMPARE(recs[0].text, QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        QCOMPARE(r, QStringList{QStringLiteral("VACA")});
        // Open leaves the parameters reset, so a caller has to fill them again before opening the
        // dialog once more.
        QCOMPARE(d.parametrosPesquisa.Sql, QString()); // back to defaults
        QCOMPARE(d.parametrosPesquisa.ResultField.toInt(), 1);
    }
};

QTEST_MAIN(tst_Pesquisas)
#include "tst_Pesquisas.moc"
