#include "ErrorGuard.h"
#include "HostDbFixture.h"
#include "MessageService.h"
#include "ModalHelper.h"
#include "TDBGrid.h"
#include "TF_DetailGrid5.h"
#include "TF_Single_Form5.h"
#include "TMenuItem.h"
#include "TSpeedButton.h"
#include "db/Database.h"
#include "db/Query.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A record screen as the module's screens build them: fields bound to the main
// query, a memo and a grid.
class TelaTeste : public TF_DetailGrid5
{
public:
    explicit TelaTeste(db::Query *detalhe)
    {
        edtNome = new QLineEdit(ClientArea);
        edtNome->setObjectName(QStringLiteral("edtNome"));
        edtObs = new QLineEdit(ClientArea);
        edtObs->setObjectName(QStringLiteral("edtObs"));
        txtMemo = new QPlainTextEdit(ClientArea);
        txtMemo->setObjectName(QStringLiteral("txtMemo"));
        grdDetalhe = new TDBGrid(QStringLiteral("grdDetalhe"), ClientArea);
        grdDetalhe->setQuery(detalhe);
        grdFixa = new TDBGrid(QStringLiteral("grdFixa"), ClientArea);
        grdFixa->setReadOnly(true);
        auto *l = new QVBoxLayout(ClientArea);
        for (QWidget *w : {static_cast<QWidget *>(edtNome), static_cast<QWidget *>(edtObs),
                           static_cast<QWidget *>(txtMemo), static_cast<QWidget *>(grdDetalhe),
                           static_cast<QWidget *>(grdFixa)})
            l->addWidget(w);
        connect(edtNome, &QLineEdit::editingFinished, this, [this] {
            if (MainTable && MainTable->state() != db::DataSetState::Browse)
                MainTable->fieldByName(QStringLiteral("NOME")).setValue(edtNome->text());
        });
        FirstTabField = edtNome;
    }
    void FormShow() override
    {
        if (MainTable && MainTable->isOpen() && !MainTable->isEmpty())
            edtNome->setText(MainTable->fieldByName(QStringLiteral("NOME")).asString());
        TF_DetailGrid5::FormShow();
    }
    QLineEdit *edtNome, *edtObs;
    QPlainTextEdit *txtMemo;
    TDBGrid *grdDetalhe, *grdFixa;
};

struct Base {
    HostDbFixture fx;
    db::Query main{QStringLiteral("Data_Base")};
    db::Query detalhe{QStringLiteral("Data_Base")};
    Base()
    {
        fx.exec(QStringLiteral("CREATE TABLE main.TESTE_CAD (ID INTEGER PRIMARY KEY, NOME TEXT NOT NULL, OBS TEXT)"));
        fx.exec(QStringLiteral("INSERT INTO main.TESTE_CAD VALUES (1, 'PRIMEIRO', 'x'), (2, 'SEGUNDO', 'y')"));
        main.setSql(QStringLiteral("select ID, NOME, OBS from TESTE_CAD where ID = 1"));
        main.setCachedUpdates(true);
        main.setUpdateSql({QStringLiteral("insert into TESTE_CAD (ID, NOME, OBS) values (:ID, :NOME, :OBS)"),
                           QStringLiteral("update TESTE_CAD set NOME = :NOME, OBS = :OBS where ID = :OLD_ID"),
                           QStringLiteral("delete from TESTE_CAD where ID = :OLD_ID")});
        main.open();
        detalhe.setSql(QStringList{QStringLiteral("select ID, NOME, OBS from TESTE_CAD")});
        detalhe.open();
    }
    QString nome(int id) { return fx.scalar(QStringLiteral("SELECT NOME FROM main.TESTE_CAD WHERE ID = %1").arg(id)).toString(); }
};

} // namespace

class tst_BaseScreens : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        MessageService::clearRecords();
        MessageService::clearResponder();
        ErrorGuard::setHandler({});
    }

    void enterMovesFocusWalksGridColumnsAndKeepsMemo()
    {
        Base b;
        TelaTeste t(&b.detalhe);
        t.show();
        QApplication::setActiveWindow(&t);
        QVERIFY(QTest::qWaitForWindowActive(&t));
        t.edtNome->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), t.edtObs);
        t.txtMemo->setFocus();
        QTest::keyClicks(t.txtMemo, QStringLiteral("a"));
        QTest::keyClick(t.txtMemo, Qt::Key_Return);
        QTest::keyClicks(t.txtMemo, QStringLiteral("b"));
        QCOMPARE(t.txtMemo->toPlainText(), QStringLiteral("a\nb"));
        t.grdDetalhe->setFocus();
        t.grdDetalhe->setCurrentIndex(t.grdDetalhe->model()->index(0, 1));
        QTest::keyClick(t.grdDetalhe, Qt::Key_Return);
        QCOMPARE(t.grdDetalhe->currentIndex().column(), 2);
        QTest::keyClick(t.grdDetalhe, Qt::Key_Return);
        QCOMPARE(t.grdDetalhe->currentIndex().column(), 0);
        QCOMPARE(QApplication::focusWidget(), t.grdDetalhe);
    }

    void escClosesSimpleScreen()
    {
        TF_Single_Form5 s;
        s.show();
        QApplication::setActiveWindow(&s);
        QVERIFY(QTest::qWaitForWindowActive(&s));
        QTest::keyClick(&s, Qt::Key_Escape);
        QVERIFY(!s.isVisible());
    }

    void closeQuestion_data()
    {
        QTest::addColumn<bool>("altera");
        QTest::addColumn<int>("resposta");
        QTest::addColumn<int>("perguntas");
        QTest::addColumn<bool>("fechou");
        QTest::addColumn<QString>("gravado");
        QTest::newRow("unchanged asks nothing") << false << 0 << 0 << true << "PRIMEIRO";
        QTest::newRow("changed, Cancel stays open") << true << int(MessageService::ResultCancel) << 1 << false
                                                    << "PRIMEIRO";
        QTest::newRow("changed, No discards") << true << int(MessageService::ResultNo) << 1 << true << "PRIMEIRO";
        QTest::newRow("changed, Yes saves") << true << int(MessageService::ResultYes) << 1 << true << "ALTERADO";
    }
    void closeQuestion()
    {
        QFETCH(bool, altera);
        QFETCH(int, resposta);
        QFETCH(int, perguntas);
        QFETCH(bool, fechou);
        QFETCH(QString, gravado);
        Base b;
        TelaTeste t(&b.detalhe);
        MessageService::setResponder([&](auto, auto &, auto &, auto) { return MessageService::Result(resposta); });
        bool aindaAberta = false;
        quandoModal<TelaTeste>([&](TelaTeste *w) {
            QTRY_COMPARE(QApplication::focusWidget(), w->edtNome); // FirstTabField
            if (altera) {
                w->edtNome->clear();
                QTest::keyClicks(w->edtNome, QStringLiteral("ALTERADO"));
            }
            QTest::keyClick(w->edtNome, Qt::Key_Escape);
            aindaAberta = w->isVisible();
            if (aindaAberta) {
                MessageService::setResponder([](auto, auto &, auto &, auto) { return MessageService::ResultNo; });
                QTest::mouseClick(w->B_Sair, Qt::LeftButton);
            }
        });
        t.AlteraRegistro(&b.main);
        QCOMPARE(aindaAberta, !fechou);
        const auto recs = MessageService::records();
        QVERIFY(recs.size() >= perguntas);
        if (perguntas) {
            QCOMPARE(recs[0].text, QStringLiteral("Dados alterados. Deseja gravar o registro?"));
            QCOMPARE(recs[0].buttons, MessageService::YesNoCancel);
        } else {
            QCOMPARE(recs.size(), 0);
        }
        QCOMPARE(b.nome(1), gravado);
        QCOMPARE(b.main.state(), db::DataSetState::Browse);
    }

    void readOnlyModeAppliedAndUndone()
    {
        Base b;
        b.fx.exec(QStringLiteral("INSERT INTO main.HOSTDB_USER_RIGHTS VALUES ('OKTRA', 0, 1, 0)"));
        TelaTeste t(&b.detalhe);
        t.B_Grava->setEnabled(true);
        MessageService::setResponder([](auto, auto &, auto &, auto) { return MessageService::ResultYes; });
        quandoModal<TelaTeste>([&](TelaTeste *w) {
            QTRY_VERIFY(!w->B_Novo->isEnabled());
            QVERIFY(!w->B_Grava->isEnabled());
            QVERIFY(w->B_Sair->isEnabled());
            QVERIFY(!w->Novo1->isEnabled());
            QVERIFY(!w->Grava1->isEnabled());
            QVERIFY(!w->Adiciona1->isEnabled());
            QVERIFY(!w->Exclui1->isEnabled());
            QVERIFY(w->Sair1->isEnabled());
            QVERIFY(w->grdDetalhe->isReadOnly());
            QVERIFY(w->grdFixa->isReadOnly());
            QVERIFY(!w->OnShow);
            w->edtNome->setText(QStringLiteral("NAO GRAVA"));
            QTest::keyClick(w->edtNome, Qt::Key_Escape);
        });
        t.AlteraRegistro(&b.main);
        QVERIFY(!t.isVisible());
        QCOMPARE(MessageService::records().size(), 0); // no close question without update permission
        QCOMPARE(b.nome(1), QStringLiteral("PRIMEIRO"));
        QVERIFY(t.savedObjectsCount() > 1);

        b.fx.exec(QStringLiteral("DELETE FROM main.HOSTDB_USER_RIGHTS"));
        quandoModal<TelaTeste>([&](TelaTeste *w) {
            QVERIFY(w->B_Novo->isEnabled());
            QVERIFY(w->B_Grava->isEnabled());
            QVERIFY(w->Grava1->isEnabled());
            QVERIFY(w->Exclui1->isEnabled());
            QVERIFY(!w->grdDetalhe->isReadOnly());
            QVERIFY(w->grdFixa->isReadOnly()); // read-only before, read-only after
            QVERIFY(w->OnShow);
            MessageService::setResponder([](auto, auto &, auto &, auto) { return MessageService::ResultNo; });
            QTest::keyClick(w->edtNome, Qt::Key_Escape);
        });
        t.NovoRegistro(&b.main);
        QCOMPARE(t.savedObjectsCount(), 0);
        QCOMPARE(b.main.state(), db::DataSetState::Browse);
    }

    void gravaRollsBackAndReturnsToEdit()
    {
        Base b;
        TelaTeste t(&b.detalhe);
        QStringList erros;
        ErrorGuard::setHandler([&](QObject *, const QString &m) { erros << m; });
        bool aberta = false;
        quandoModal<TelaTeste>([&](TelaTeste *w) {
            // A second row with the same key: the database refuses it.
            b.main.fieldByName(QStringLiteral("ID")).setValue(2);
            b.main.fieldByName(QStringLiteral("OBS")).setValue(QStringLiteral("z"));
            w->edtNome->setText(QStringLiteral("DUPLICADO"));
            w->edtNome->setFocus();
            QTest::mouseClick(w->B_Grava, Qt::LeftButton);
            aberta = w->isVisible();
            QVERIFY(!db::Database::inTransaction(QStringLiteral("Data_Base")));
            QVERIFY(b.main.state() == db::DataSetState::Edit);
            MessageService::setResponder([](auto, auto &, auto &, auto) { return MessageService::ResultNo; });
            w->close();
        });
        t.NovoRegistro(&b.main);
        QVERIFY(aberta);
        QCOMPARE(erros.size(), 1);
        QCOMPARE(b.fx.count(QStringLiteral("main.TESTE_CAD")), 2);
        QCOMPARE(b.nome(2), QStringLiteral("SEGUNDO"));
    }

    void excluiRegistro_data()
    {
        QTest::addColumn<bool>("pergunta");
        QTest::addColumn<int>("retorno");
        QTest::addColumn<int>("resposta");
        QTest::addColumn<int>("restantes");
        QTest::newRow("no question, 6 deletes") << false << 6 << 0 << 1;
        QTest::newRow("no question, 7 keeps") << false << 7 << 0 << 2;
        QTest::newRow("asks, yes") << true << 7 << int(MessageService::ResultYes) << 1;
        QTest::newRow("asks, no") << true << 6 << int(MessageService::ResultNo) << 2;
    }
    void excluiRegistro()
    {
        QFETCH(bool, pergunta);
        QFETCH(int, retorno);
        QFETCH(int, resposta);
        QFETCH(int, restantes);
        Base b;
        TelaTeste t(&b.detalhe);
        MessageService::setResponder([&](auto, auto &, auto &, auto) { return MessageService::Result(resposta); });
        t.ExcluiRegistro(&b.main, pergunta, retorno);
        QCOMPARE(b.fx.count(QStringLiteral("main.TESTE_CAD")), restantes);
        QCOMPARE(MessageService::records().size(), pergunta ? 1 : 0);
        if (pergunta)
            QCOMPARE(MessageService::records()[0].text, QStringLiteral("Deseja excluir registro?"));
    }

    void consultaRestoresEachState()
    {
        Base b;
        TelaTeste t(&b.detalhe);
        t.B_Grava->setEnabled(false);
        quandoModal<TelaTeste>([&](TelaTeste *w) {
            QVERIFY(!w->Grava1->isEnabled());
            QVERIFY(!w->B_Novo->isEnabled());
            w->close();
        });
        t.ConsultaRegistro(&b.main);
        QVERIFY(!t.B_Grava->isEnabled());
        QVERIFY(t.Grava1->isEnabled());
        QVERIFY(t.B_Novo->isEnabled());
    }

    void cliqueTitulo_data()
    {
        QTest::addColumn<QStringList>("antes");
        QTest::addColumn<int>("cliques");
        QTest::addColumn<QStringList>("depois");
        const QString sel = QStringLiteral("select ID, NOME, OBS from TESTE_CAD");
        QTest::newRow("no marker") << QStringList{sel} << 1
                                   << QStringList{sel, "/* Clausula WHERE */", "/* Clausula ORDER BY */",
                                                  "ORDER BY \"NOME\""};
        QTest::newRow("replaces order clause")
            << QStringList{sel, "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"ID\""} << 1
            << QStringList{sel, "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"NOME\""};
        QTest::newRow("twice, one clause") << QStringList{sel} << 2
                                           << QStringList{sel, "/* Clausula WHERE */", "/* Clausula ORDER BY */",
                                                          "ORDER BY \"NOME\""};
    }
    void cliqueTitulo()
    {
        QFETCH(QStringList, antes);
        QFETCH(int, cliques);
        QFETCH(QStringList, depois);
        Base b;
        TelaTeste t(&b.detalhe);
        b.detalhe.close();
        b.detalhe.setSql(antes);
        b.detalhe.open();
        t.ligaCliqueTitulo(t.grdDetalhe);
        t.show();
        for (int i = 0; i < cliques; ++i) {
            QHeaderView *h = t.grdDetalhe->horizontalHeader();
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
        }
        QCOMPARE(b.detalhe.sql(), depois);
        QVERIFY(b.detalhe.isOpen());
        QCOMPARE(b.detalhe.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("PRIMEIRO"));
    }
};

QTEST_MAIN(tst_BaseScreens)
#include "tst_BaseScreens.moc"
