/*
 * Drives the record screens' base classes as an operator would, by clicks and keys, and checks
 * both the state of the screen and what reaches the database. The record tests build a Base first,
 * which holds a small table and the queries on it, and then a TelaTeste that edits its main query.
 * Opening a record runs the screen modally and blocks, so the operator's part is handed to
 * quandoModal beforehand and has to end with the screen closed. Message boxes are answered by a
 * responder and recorded, and errors go to a handler; both are shared by the whole process and are
 * reset before each test.
 */
#include "GravadorMensagens.h"
#include "framework/BarraFerramentas.h"
#include "framework/ErrorGuard.h"
#include "HostDbFixture.h"
#include "db/Database.h"
#include "base/PesagemError.h"
#include "framework/MessageService.h"
#include "ModalHelper.h"
#include "framework/TDBGrid.h"
#include "framework/TF_DetailGrid5.h"
#include "framework/TF_Single_Form5.h"
#include "framework/TMenuItem.h"
#include "framework/TSpeedButton.h"
#include "session/RotinasSessao.h"
#include "db/Database.h"
#include "db/Query.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A record screen as the module's screens build them: fields bound to the main
// query, a memo and a grid.
class TelaTeste : public TF_DetailGrid5
{
public:
    // The query behind the grid is only pointed to, so it has to outlive the screen; the tests get
    // this by declaring Base before TelaTeste.
    explicit TelaTeste(db::Query *detalhe)
    {
        // Qt's default tab order follows the order of creation, so edtObs comes right after
        // edtNome: the tests expect Enter in edtNome to land there.
        edtNome = new QLineEdit(ClientArea);
        edtNome->setObjectName(QStringLiteral("edtNome"));
        edtObs = new QLineEdit(ClientArea);
        edtObs->setObjectName(QStringLiteral("edtObs"));
        txtMemo = new QPlainTextEdit(ClientArea);
        txtMemo->setObjectName(QStringLiteral("txtMemo"));
        grdDetalhe = new TDBGrid(QStringLiteral("grdDetalhe"), ClientArea);
        grdDetalhe->setQuery(detalhe);
        // Read-only from the start, unlike grdDetalhe. It shows whether leaving read-only mode
        // gives each grid its own former state back or simply makes all of them editable.
        grdFixa = new TDBGrid(QStringLiteral("grdFixa"), ClientArea);
        grdFixa->setReadOnly(true);
        auto *l = new QVBoxLayout(ClientArea);
        for (QWidget *w :
             {static_cast<QWidget *>(edtNome), static_cast<QWidget *>(edtObs), static_cast<QWidget *>(txtMemo),
              static_cast<QWidget *>(grdDetalhe), static_cast<QWidget *>(grdFixa)})
            l->addWidget(w);
        // Like a data-aware control, the field hands over only a value that
        // differs from its field's: leaving an untouched new record leaves it empty.
        connect(edtNome, &QLineEdit::editingFinished, this, [this] {
            // There is no table until a record is opened, and in Browse no record is being edited.
            // Text typed while only viewing therefore stays in the edit and does not touch the
            // query.
            if (!MainTable || MainTable->state() == db::DataSetState::Browse)
                return;
            db::Field f = MainTable->fieldByName(QStringLiteral("NOME"));
            if (f.asString() != edtNome->text())
                f.setValue(edtNome->text());
        });
        FirstTabField = edtNome;
    }
    // Loads the edit from the current record before the base class does its part. It serves the
    // first opening and also a new record started with Insert, where the empty field has to wipe
    // the name typed for the record before.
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

// The order of the members matters: the fixture comes first, so the database exists before the
// queries on it are built and is still there when they are destroyed.
struct Base {
    HostDbFixture fx;
    db::Query main{QStringLiteral("Data_Base")};
    db::Query detalhe{QStringLiteral("Data_Base")};
    Base()
    {
        fx.exec(QStringLiteral("CREATE TABLE main.TESTE_CAD (ID INTEGER PRIMARY KEY, NOME TEXT NOT NULL, OBS TEXT)"));
        fx.exec(QStringLiteral("INSERT INTO main.TESTE_CAD VALUES (1, 'PRIMEIRO', 'x'), (2, 'SEGUNDO', 'y')"));
        // The main query sees only record 1 while the table has two rows. Tests can so tell the
        // dataset's recordCount(), 1, from the table's count, 2.
        main.setSql(QStringLiteral("select ID, NOME, OBS from TESTE_CAD where ID = 1"));
        // With cached updates an edit stays in the dataset until it is applied through the three
        // statements below. That is why the tests can discard a change and find the table
        // untouched.
        main.setCachedUpdates(true);
        main.setUpdateSql({QStringLiteral("insert into TESTE_CAD (ID, NOME, OBS) values (:ID, :NOME, :OBS)"),
                           QStringLiteral("update TESTE_CAD set NOME = :NOME, OBS = :OBS where ID = :OLD_ID"),
                           QStringLiteral("delete from TESTE_CAD where ID = :OLD_ID")});
        main.open();
        detalhe.setSql(QStringList{QStringLiteral("select ID, NOME, OBS from TESTE_CAD")});
        detalhe.open();
    }
    // Reads the table through the fixture and not through the main query, so values still cached
    // there do not show. A change already applied in an open transaction does show, which
    // falhaDepoisDeAplicar relies on.
    QString nome(int id)
    {
        return fx.scalar(QStringLiteral("SELECT NOME FROM main.TESTE_CAD WHERE ID = %1").arg(id)).toString();
    }
};

// Counts the presses of one key that reach the focused control of a screen: a
// key taken by a shortcut never gets there.
class ContaTeclas : public QObject
{
public:
    // Installed on the application, the filter sees the events of every object, so it needs no
    // knowledge of which control will have the focus. It is removed in the destructor, before the
    // object goes away.
    ContaTeclas(QWidget *tela, int tecla) : m_tela(tela), m_tecla(tecla) { qApp->installEventFilter(this); }
    ~ContaTeclas() override { qApp->removeEventFilter(this); }
    int chegadas = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // One press may visit several objects, since a key the control ignores goes on to its
        // parents. Counting it only at the focus widget counts each press once, and that
        // comparison also makes the cast to QWidget valid.
        if (e->type() == QEvent::KeyPress && o == QApplication::focusWidget() &&
            static_cast<QWidget *>(o)->window() == m_tela && static_cast<QKeyEvent *>(e)->key() == m_tecla)
            ++chegadas;
        // Returning false lets the event continue, so counting does not change what the key does.
        return false;
    }

private:
    QWidget *m_tela;
    int m_tecla;
};

// Counts the triggers of the screen's menu items, found by name.
struct Disparos {
    QMap<QString, QSignalSpy *> spies;
    explicit Disparos(QWidget *tela)
    {
        for (const char *n : {"Novo1", "Grava1", "Sair1", "Adiciona1", "Modifica1", "Exclui1"}) {
            auto *a = tela->findChild<QAction *>(QLatin1String(n));
            spies.insert(QLatin1String(n), a ? new QSignalSpy(a, &QAction::triggered) : nullptr);
        }
    }
    ~Disparos() { qDeleteAll(spies); }
    // A name without a menu item gives -1, not 0. A check that an item did not fire then fails
    // when the item does not exist, instead of passing for the wrong reason.
    int operator[](const QString &n) const { return spies.value(n) ? int(spies.value(n)->count()) : -1; }
};

// Waits for the shown screen to become the active window, where shortcuts act.
// The offscreen platform does not activate again a window it hid while it kept
// the input focus, as a screen shown a second time is; a window manager would.
bool ativa(QWidget *tela)
{
    if (!QTest::qWaitFor([tela] { return tela->isActiveWindow(); }, 1000))
        QApplication::setActiveWindow(tela);
    return QTest::qWaitForWindowActive(tela);
}

// Focuses the control of that name, as a click or Tab would.
bool foca(QWidget *tela, const QString &nome)
{
    auto *w = tela->findChild<QWidget *>(nome);
    if (!w)
        return false;
    // With the Tab reason a QLineEdit also selects its text, as it does for an operator who tabs
    // into it; text typed next replaces what was there.
    w->setFocus(Qt::TabFocusReason);
    return QTest::qWaitFor([w] { return QApplication::focusWidget() == w; });
}

// A key typed on the screen: it goes through the window as the keyboard's do, so
// the shortcuts, the key preview and the focused control each get their turn.
void digitaTecla(QWidget *tela, int k, int mods = 0)
{
    // The screen has to be shown already: windowHandle() is null until the native window exists.
    QTest::keyClick(tela->windowHandle(), Qt::Key(k), Qt::KeyboardModifiers(mods));
}

// The table starts with keys 1 and 2, so any higher key was inserted by the test. A new record is
// saved without a key and SQLite gives it the next one, 3. With no such row the result is an empty
// string, which the data rows write as "".
QString nomeInserido(HostDbFixture &fx)
{
    return fx.scalar(QStringLiteral("SELECT NOME FROM main.TESTE_CAD WHERE ID > 2")).toString();
}

} // namespace

class tst_BaseScreens : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before each data row as well, so the recorded messages start at zero for
    // every row and a responder or handler left by the row before, which refers to its dead local
    // variables, is dropped.
    void init()
    {
        GravadorMensagens::limpa();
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
        // The grid has three columns, ID, NOME and OBS. Starting on column 1, the first Enter goes
        // to 2 and the second wraps round to 0, and the focus does not leave the grid.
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
        QTest::newRow("changed, Cancel stays open")
            << true << int(MessageService::ResultCancel) << 1 << false << "PRIMEIRO";
        QTest::newRow("changed, No discards") << true << int(MessageService::ResultNo) << 1 << true << "PRIMEIRO";
        QTest::newRow("changed, Yes saves") << true << int(MessageService::ResultYes) << 1 << true << "ALTERADO";
    }
    // Opens record 1, optionally changes the name, and presses Esc. The answer given to the
    // question decides whether the screen closes and what the table holds afterwards; the dataset
    // ends in Browse whichever way it went.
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
            // After Cancel the screen is still open and AlteraRegistro would not return. The
            // responder is changed to No and the exit button ends the modal call, discarding the
            // change.
            if (aindaAberta) {
                MessageService::setResponder([](auto, auto &, auto &, auto) { return MessageService::ResultNo; });
                QTest::mouseClick(w->B_Sair, Qt::LeftButton);
            }
        });
        t.AlteraRegistro(&b.main);
        QCOMPARE(aindaAberta, !fechou);
        const auto recs = GravadorMensagens::registros();
        // The Cancel row records two questions, the one for Esc and the one for the final exit, so
        // the count is only a lower bound. The row that expects none is checked exactly below.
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
        // A 1 in this row takes a right away: here the second flag, the update right. In
        // atalhosAgem the first flag takes away the insert right. Without a row for the user the
        // screen may save.
        b.fx.exec(QStringLiteral("INSERT INTO main.HOSTDB_USER_RIGHTS VALUES ('OKTRA', 0, 1, 0)"));
        TelaTeste t(&b.detalhe);
        t.B_Grava->setEnabled(true);
        // The answer is Yes on purpose: were the close question asked in read-only mode, the typed
        // name would be saved and the check of the table would show it.
        MessageService::setResponder([](auto, auto &, auto &, auto) { return MessageService::ResultYes; });
        quandoModal<TelaTeste>([&](TelaTeste *w) {
            // The mode may not be in place yet when the callback starts, so this first check
            // polls; once it holds, the others can test directly.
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
            // The mode also clears OnShow, and the next opening has to put it back along with the
            // controls.
            QVERIFY(!w->OnShow);
            w->edtNome->setText(QStringLiteral("NAO GRAVA"));
            QTest::keyClick(w->edtNome, Qt::Key_Escape);
        });
        t.AlteraRegistro(&b.main);
        QVERIFY(!t.isVisible());
        QCOMPARE(GravadorMensagens::registros().size(), 0); // no close question without update permission
        QCOMPARE(b.nome(1), QStringLiteral("PRIMEIRO"));
        // Closing does not undo the mode: the former states stay stored in the screen. Only
        // NovoRegistro below gives them back and empties the store, after which the count is 0.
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
        // The save runs inside a button click, where the test cannot catch its exception. The
        // handler collects the message instead, and exactly one is expected.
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
            // The record was started with NovoRegistro, yet after the refused save it is back in
            // Edit, not in Insert, with the screen still open for correction.
            QVERIFY(b.main.state() == db::DataSetState::Edit);
            // The rejected values are still in the record, so closing asks again; No throws them
            // away and lets the modal call return.
            MessageService::setResponder([](auto, auto &, auto &, auto) { return MessageService::ResultNo; });
            w->close();
        });
        t.NovoRegistro(&b.main);
        QVERIFY(aberta);
        QCOMPARE(erros.size(), 1);
        QCOMPARE(b.fx.count(QStringLiteral("main.TESTE_CAD")), 2);
        QCOMPARE(b.nome(2), QStringLiteral("SEGUNDO"));
    }

    // The descendant's step after the changes were applied fails: what was already
    // written goes back (a commit would keep it), the transaction is closed and
    // the record is back for the operator.
    void falhaDepoisDeAplicar_data()
    {
        QTest::addColumn<bool>("exclusao");
        QTest::newRow("save") << false;
        QTest::newRow("delete") << true;
    }
    // Calls Grava and ExcluiRegistro directly, without opening the screen. No event loop is in
    // between, so the exception thrown by the last step comes straight back to the test.
    void falhaDepoisDeAplicar()
    {
        QFETCH(bool, exclusao);
        Base b;
        TelaTeste t(&b.detalhe);
        // AlteraRegistro and its like are not called here before Grava(), so the table it works on
        // is set by hand.
        t.MainTable = &b.main;
        bool passoFinal = false;
        // OnCommit runs between applying the changes and the commit, and its argument tells a
        // delete from a save. Throwing here is therefore the latest point at which the screen can
        // still roll everything back.
        t.OnCommit = [&](bool comExclusao) {
            passoFinal = true;
            QCOMPARE(comExclusao, exclusao);
            // The change is in the database by now, inside the transaction.
            if (exclusao)
                QCOMPARE(b.fx.count(QStringLiteral("main.TESTE_CAD WHERE ID = 1")), 0);
            else
                QCOMPARE(b.nome(1), QStringLiteral("ALTERADO"));
            throw PesagemError(QStringLiteral("falha no passo final"));
        };
        bool recusado = false;
        try {
            if (exclusao) {
                t.ExcluiRegistro(&b.main, false, 6);
            } else {
                b.main.edit();
                b.main.fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("ALTERADO"));
                t.Grava();
            }
        } catch (const PesagemError &e) {
            recusado = e.message() == QStringLiteral("falha no passo final");
        }
        QVERIFY(passoFinal);
        QVERIFY(recusado);
        QVERIFY(!db::Database::inTransaction(QStringLiteral("Data_Base")));
        QCOMPARE(b.fx.count(QStringLiteral("main.TESTE_CAD")), 2);
        QCOMPARE(b.nome(1), QStringLiteral("PRIMEIRO"));
        QCOMPARE(b.main.recordCount(), 1);
        // The two cases end differently. The cancelled delete leaves nothing waiting to be
        // applied, while the failed save leaves the record open in Edit so that it can be saved
        // again.
        if (exclusao)
            QVERIFY(!b.main.updatesPending());
        else
            QVERIFY(b.main.state() == db::DataSetState::Edit);
    }

    // The last argument of ExcluiRegistro replaces the answer when no question is asked: 6 deletes
    // and 7 keeps. The rows that do ask pass the opposite value, 7 with Yes and 6 with No, to show
    // that the operator's answer wins.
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
        QCOMPARE(GravadorMensagens::registros().size(), pergunta ? 1 : 0);
        if (pergunta)
            QCOMPARE(GravadorMensagens::registros()[0].text, QStringLiteral("Deseja excluir registro?"));
    }

    void excluiRegistroFalhaNadaFica()
    {
        // The database refuses the delete: nothing of it stays, the transaction is
        // closed and the record is back in the dataset.
        Base b;
        // In SQLite, RAISE(ABORT) undoes only the failing statement and leaves the transaction
        // open. The closed transaction checked below is thus the screen's own work, not a side
        // effect of the error.
        b.fx.exec(QStringLiteral("CREATE TRIGGER main.TESTE_CAD_EM_USO BEFORE DELETE ON TESTE_CAD "
                                 "BEGIN SELECT RAISE(ABORT, 'registro em uso'); END"));
        TelaTeste t(&b.detalhe);
        bool recusado = false;
        try {
            t.ExcluiRegistro(&b.main, false, 6);
        } catch (const PesagemError &e) {
            recusado = e.message().contains(QStringLiteral("registro em uso"));
        }
        QVERIFY(recusado);
        QCOMPARE(b.fx.count(QStringLiteral("main.TESTE_CAD")), 2);
        QVERIFY(!db::Database::inTransaction(QStringLiteral("Data_Base")));
        QCOMPARE(b.main.recordCount(), 1);
        QVERIFY(!b.main.updatesPending());
    }

    void consultaRestoresEachState()
    {
        Base b;
        TelaTeste t(&b.detalhe);
        // The button is disabled beforehand while its menu item Grava1 stays enabled. After
        // viewing, each must have its own former state, so enabling everything on the way out
        // would fail. Unlike the mode for a lost update right, this one is undone as soon as the
        // call returns.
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

    // Insert, Ctrl+S and Esc typed on a screen that may save.
    void atalhosAgem_data()
    {
        QTest::addColumn<bool>("novo");       // NovoRegistro, else AlteraRegistro
        QTest::addColumn<bool>("semInserir"); // the session may not insert
        QTest::addColumn<QString>("digita");  // typed into edtNome
        QTest::addColumn<QString>("foco");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("aberta");
        QTest::addColumn<int>("perguntas");
        QTest::addColumn<int>("linhas");
        QTest::addColumn<QString>("nome1");
        QTest::addColumn<QString>("nomeNovo");
        // The keys are copied into int constants because QtTest checks the type of each value
        // against its column, and an enum does not match a column of int.
        const int S = Qt::Key_S, Ins = Qt::Key_Insert, Esc = Qt::Key_Escape, Ctrl = int(Qt::ControlModifier);
        QTest::newRow("Ctrl+S in a field saves the change and closes")
            << false << false << "ALTERADO"
            << "edtNome" << S << Ctrl << false << 0 << 2 << "ALTERADO"
            << "";
        QTest::newRow("Ctrl+S in the grid saves the change and closes")
            << false << false << "ALTERADO"
            << "grdDetalhe" << S << Ctrl << false << 0 << 2 << "ALTERADO"
            << "";
        QTest::newRow("Ctrl+S inserts the new record and closes")
            << true << false << "TERCEIRO"
            << "edtNome" << S << Ctrl << false << 0 << 3 << "PRIMEIRO"
            << "TERCEIRO";
        // The table still has two rows afterwards: the change went into record 1, and the new
        // record was left empty and abandoned with Esc, so it was never inserted.
        QTest::newRow("Insert saves the change and starts a new record")
            << false << false << "ALTERADO"
            << "edtNome" << Ins << 0 << true << 0 << 2 << "ALTERADO"
            << "";
        QTest::newRow("Insert in the grid saves the change and starts a new record")
            << false << false << "ALTERADO"
            << "grdDetalhe" << Ins << 0 << true << 0 << 2 << "ALTERADO"
            << "";
        QTest::newRow("Insert saves the new record and starts another")
            << true << false << "TERCEIRO"
            << "edtNome" << Ins << 0 << true << 0 << 3 << "PRIMEIRO"
            << "TERCEIRO";
        // Only the update right makes the screen read-only; the insert right is
        // for the screens built on it to apply.
        QTest::newRow("Insert without the insert right still saves and starts a new record")
            << false << true << "ALTERADO"
            << "edtNome" << Ins << 0 << true << 0 << 2 << "ALTERADO"
            << "";
        QTest::newRow("Esc on an unchanged record closes asking nothing")
            << false << false << ""
            << "edtNome" << Esc << 0 << false << 0 << 2 << "PRIMEIRO"
            << "";
        QTest::newRow("Esc in the grid on a changed record asks, No discards")
            << false << false << "ALTERADO"
            << "grdDetalhe" << Esc << 0 << false << 1 << 2 << "PRIMEIRO"
            << "";
        QTest::newRow("Esc on a new record with a name asks, No discards")
            << true << false << "TERCEIRO"
            << "edtNome" << Esc << 0 << false << 1 << 2 << "PRIMEIRO"
            << "";
    }
    // Types a name if the row has one, moves the focus, and presses one key on the open screen.
    // The result is checked in two places: inside the callback while the screen may still be open,
    // and in the table after the modal call has returned.
    void atalhosAgem()
    {
        QFETCH(bool, novo);
        QFETCH(bool, semInserir);
        QFETCH(QString, digita);
        QFETCH(QString, foco);
        QFETCH(int, tecla);
        QFETCH(int, mods);
        QFETCH(bool, aberta);
        QFETCH(int, perguntas);
        QFETCH(int, linhas);
        QFETCH(QString, nome1);
        QFETCH(QString, nomeNovo);
        Base b;
        if (semInserir)
            b.fx.exec(QStringLiteral("INSERT INTO main.HOSTDB_USER_RIGHTS VALUES ('OKTRA', 1, 0, 0)"));
        TelaTeste t(&b.detalhe);
        MessageService::setResponder([](auto, auto &, auto &, auto) { return MessageService::ResultNo; });
        QStringList erros;
        ErrorGuard::setHandler([&](QObject *, const QString &m) { erros << m; });
        // rodou shows that the screen opened at all. A failed check inside the callback returns
        // from the callback only, so the code after the modal call runs in any case.
        bool rodou = false, ficouAberta = false;
        int perguntasNaTecla = -1;
        quandoModal<TelaTeste>([&](TelaTeste *w) {
            rodou = true;
            QVERIFY(ativa(w));
            auto *nome = w->findChild<QLineEdit *>(QStringLiteral("edtNome"));
            QVERIFY(foca(w, QStringLiteral("edtNome")));
            if (!digita.isEmpty()) {
                nome->clear();
                QTest::keyClicks(nome, digita);
            }
            // Moving on to the grid fires editingFinished, which hands the name to the query
            // before the key arrives. When the row stays in edtNome the text is still only in the
            // edit, and the screen itself has to collect it before saving.
            QVERIFY(foca(w, foco));
            Disparos d(w);
            digitaTecla(w, tecla, mods);
            // Taken right after the key. The same number is expected again once the screen has
            // closed, which proves that the Esc that leaves a new empty record asked nothing more.
            perguntasNaTecla = int(GravadorMensagens::registros().size());
            ficouAberta = w->isVisible();
            // Rows whose key closes the screen end here; what follows applies to Insert, which
            // saves and keeps the screen open.
            if (!ficouAberta)
                return;
            // A new empty record, prepared by the show handler as when the
            // screen opened.
            QCOMPARE(d[QStringLiteral("Novo1")], 1);
            QCOMPARE(b.main.state(), db::DataSetState::Insert);
            QCOMPARE(nome->text(), QString());
            QCOMPARE(QApplication::focusWidget(), nome);
            // Leaving the untouched new record loses nothing and asks nothing.
            digitaTecla(w, Qt::Key_Escape);
            QVERIFY(!w->isVisible());
        });
        if (novo)
            t.NovoRegistro(&b.main);
        else
            t.AlteraRegistro(&b.main);
        QVERIFY(rodou);
        QCOMPARE(erros, QStringList());
        QCOMPARE(ficouAberta, aberta);
        QCOMPARE(perguntasNaTecla, perguntas);
        QCOMPARE(GravadorMensagens::registros().size(), perguntas);
        if (perguntas)
            QCOMPARE(GravadorMensagens::registros()[0].text,
                     QStringLiteral("Dados alterados. Deseja gravar o registro?"));
        QCOMPARE(b.fx.count(QStringLiteral("main.TESTE_CAD")), linhas);
        QCOMPARE(b.nome(1), nome1);
        QCOMPARE(nomeInserido(b.fx), nomeNovo);
        QVERIFY(!db::Database::inTransaction(QStringLiteral("Data_Base")));
        QCOMPARE(b.main.state(), db::DataSetState::Browse);
    }

    // The grids' menu acts only where a descendant attaches it: in the base its
    // keys reach the controls as if it did not exist.
    void popupMenu2NaoAge_data()
    {
        QTest::addColumn<QString>("foco");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("chegadas"); // presses that reached the control
        QTest::addColumn<int>("novo1");
        const int Ctrl = int(Qt::ControlModifier);
        QTest::newRow("Enter in a field (Modifica1) moves to the next field")
            << "edtNome" << int(Qt::Key_Return) << 0 << 1 << 0;
        QTest::newRow("Enter in the grid (Modifica1) walks the columns")
            << "grdDetalhe" << int(Qt::Key_Return) << 0 << 1 << 0;
        QTest::newRow("Ctrl+Del in the grid (Exclui1) deletes nothing")
            << "grdDetalhe" << int(Qt::Key_Delete) << Ctrl << 1 << 0;
        QTest::newRow("Ctrl+Del in a field (Exclui1) stays the field's")
            << "edtObs" << int(Qt::Key_Delete) << Ctrl << 1 << 0;
        // Adiciona1 and Novo1 both have the Insert key. The screen's own item takes the press, so
        // none reaches the grid and only Novo1 fires.
        QTest::newRow("Insert in the grid (Adiciona1) is the screen's Novo1")
            << "grdDetalhe" << int(Qt::Key_Insert) << 0 << 0 << 1;
    }
    void popupMenu2NaoAge()
    {
        QFETCH(QString, foco);
        QFETCH(int, tecla);
        QFETCH(int, mods);
        QFETCH(int, chegadas);
        QFETCH(int, novo1);
        Base b;
        TelaTeste t(&b.detalhe);
        MessageService::setResponder([](auto, auto &, auto &, auto) { return MessageService::ResultNo; });
        QStringList erros;
        ErrorGuard::setHandler([&](QObject *, const QString &m) { erros << m; });
        bool rodou = false;
        quandoModal<TelaTeste>([&](TelaTeste *w) {
            rodou = true;
            QVERIFY(ativa(w));
            // edtObs is not connected to the query, so this text is no change to the record, and
            // the Esc at the end closes without a question.
            w->edtObs->setText(QStringLiteral("OBS"));
            w->edtObs->setCursorPosition(0);
            QVERIFY(foca(w, foco));
            // Starts on column 0, so that one Enter gives a definite result: column 1.
            w->grdDetalhe->setCurrentIndex(w->grdDetalhe->model()->index(0, 0));
            Disparos d(w);
            ContaTeclas c(w, tecla);
            digitaTecla(w, tecla, mods);
            QCOMPARE(c.chegadas, chegadas);
            QCOMPARE(d[QStringLiteral("Adiciona1")], 0);
            QCOMPARE(d[QStringLiteral("Modifica1")], 0);
            QCOMPARE(d[QStringLiteral("Exclui1")], 0);
            QCOMPARE(d[QStringLiteral("Novo1")], novo1);
            QVERIFY(w->isVisible());
            // AlteraRegistro opened the record in Edit, and a key that does nothing leaves it so.
            // Only the Insert row moves on to a new record, which is not yet in the table when the
            // rows are counted next.
            QCOMPARE(b.main.state(), novo1 ? db::DataSetState::Insert : db::DataSetState::Edit);
            QCOMPARE(b.fx.count(QStringLiteral("main.TESTE_CAD")), 2);
            // What the key does in the control itself.
            if (tecla == Qt::Key_Return && foco == QLatin1String("edtNome"))
                QCOMPARE(QApplication::focusWidget(), w->edtObs);
            if (tecla == Qt::Key_Return && foco == QLatin1String("grdDetalhe"))
                QCOMPARE(w->grdDetalhe->currentIndex().column(), 1);
            if (tecla == Qt::Key_Delete && foco == QLatin1String("edtObs"))
                QCOMPARE(w->edtObs->text(), QString()); // the word after the cursor
            digitaTecla(w, Qt::Key_Escape);
            QVERIFY(!w->isVisible());
        });
        t.AlteraRegistro(&b.main);
        QVERIFY(rodou);
        QCOMPARE(erros, QStringList());
        QCOMPARE(GravadorMensagens::registros().size(), 0);
        QCOMPARE(b.fx.count(QStringLiteral("main.TESTE_CAD")), 2);
        QCOMPARE(b.nome(1), QStringLiteral("PRIMEIRO"));
    }

    // Without the update right, and when only viewing, the record keys do
    // nothing: their menu items are disabled, so the keys fall through to the
    // focused control. Esc still closes, asking nothing.
    void somenteLeituraTeclasInertes_data()
    {
        QTest::addColumn<bool>("consulta"); // ConsultaRegistro, else AlteraRegistro without the update right
        QTest::addColumn<QString>("foco");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("mods");
        const int S = Qt::Key_S, Ins = Qt::Key_Insert, Del = Qt::Key_Delete, Ctrl = int(Qt::ControlModifier);
        QTest::newRow("no update right, Insert in a field") << false << "edtNome" << Ins << 0;
        QTest::newRow("no update right, Insert in the grid") << false << "grdDetalhe" << Ins << 0;
        QTest::newRow("no update right, Ctrl+S in a field") << false << "edtNome" << S << Ctrl;
        QTest::newRow("no update right, Ctrl+S in the grid") << false << "grdDetalhe" << S << Ctrl;
        QTest::newRow("no update right, Ctrl+Del in the grid") << false << "grdDetalhe" << Del << Ctrl;
        QTest::newRow("viewing, Insert in a field") << true << "edtNome" << Ins << 0;
        QTest::newRow("viewing, Ctrl+S in the grid") << true << "grdDetalhe" << S << Ctrl;
    }
    void somenteLeituraTeclasInertes()
    {
        QFETCH(bool, consulta);
        QFETCH(QString, foco);
        QFETCH(int, tecla);
        QFETCH(int, mods);
        Base b;
        // Viewing disables the record keys by itself, so only the other rows need the rights taken
        // away; here all three flags are set.
        if (!consulta)
            b.fx.exec(QStringLiteral("INSERT INTO main.HOSTDB_USER_RIGHTS VALUES ('OKTRA', 1, 1, 1)"));
        TelaTeste t(&b.detalhe);
        MessageService::setResponder([](auto, auto &, auto &, auto) { return MessageService::ResultYes; });
        QStringList erros;
        ErrorGuard::setHandler([&](QObject *, const QString &m) { erros << m; });
        // Losing the update right does not stop AlteraRegistro from putting the record in Edit;
        // only the controls are locked. Viewing leaves the dataset in Browse.
        const db::DataSetState estado = consulta ? db::DataSetState::Browse : db::DataSetState::Edit;
        bool rodou = false;
        quandoModal<TelaTeste>([&](TelaTeste *w) {
            rodou = true;
            QVERIFY(ativa(w));
            QTRY_VERIFY(!w->findChild<QAction *>(QStringLiteral("Grava1"))->isEnabled());
            QVERIFY(!w->findChild<QAction *>(QStringLiteral("Novo1"))->isEnabled());
            QVERIFY(foca(w, QStringLiteral("edtNome")));
            // In the rows that go on to the grid in Edit, this name really reaches the query's
            // field. Esc must still ask nothing and the table must keep its old name.
            w->edtNome->clear();
            QTest::keyClicks(w->edtNome, QStringLiteral("NAO GRAVA"));
            QVERIFY(foca(w, foco));
            Disparos d(w);
            ContaTeclas c(w, tecla);
            digitaTecla(w, tecla, mods);
            QCOMPARE(c.chegadas, 1);
            // The name is passed as the failure text, so that a failing run tells which of the
            // five items fired.
            for (const char *n : {"Novo1", "Grava1", "Adiciona1", "Modifica1", "Exclui1"})
                QVERIFY2(d[QLatin1String(n)] == 0, n);
            QVERIFY(w->isVisible());
            QCOMPARE(b.main.state(), estado);
            QCOMPARE(b.nome(1), QStringLiteral("PRIMEIRO"));
            digitaTecla(w, Qt::Key_Escape);
            QCOMPARE(d[QStringLiteral("Sair1")], 1);
            QVERIFY(!w->isVisible());
        });
        if (consulta)
            t.ConsultaRegistro(&b.main);
        else
            t.AlteraRegistro(&b.main);
        QVERIFY(rodou);
        QCOMPARE(erros, QStringList());
        QCOMPARE(GravadorMensagens::registros().size(), 0);
        QCOMPARE(b.fx.count(QStringLiteral("main.TESTE_CAD")), 2);
        QCOMPARE(b.nome(1), QStringLiteral("PRIMEIRO"));
        QCOMPARE(b.main.state(), db::DataSetState::Browse);
    }

    // Read-only mode lasts until the next NovoRegistro; then the keys save again.
    void teclasVoltamNoNovoRegistro()
    {
        Base b;
        // Takes the update right away for the first opening only. The same screen object is opened
        // again further down, so it enters the second round with its controls still locked.
        b.fx.exec(QStringLiteral("INSERT INTO main.HOSTDB_USER_RIGHTS VALUES ('OKTRA', 0, 1, 0)"));
        TelaTeste t(&b.detalhe);
        MessageService::setResponder([](auto, auto &, auto &, auto) { return MessageService::ResultNo; });
        bool inerte = false;
        quandoModal<TelaTeste>([&](TelaTeste *w) {
            QVERIFY(ativa(w));
            QTRY_VERIFY(!w->Grava1->isEnabled());
            QVERIFY(foca(w, QStringLiteral("edtNome")));
            digitaTecla(w, Qt::Key_S, Qt::ControlModifier);
            // Still visible after Ctrl+S means that the shortcut did nothing, as a successful save
            // would have closed the screen.
            inerte = w->isVisible();
            digitaTecla(w, Qt::Key_Escape);
        });
        t.AlteraRegistro(&b.main);
        QVERIFY(inerte);
        QVERIFY(!t.isVisible());

        b.fx.exec(QStringLiteral("DELETE FROM main.HOSTDB_USER_RIGHTS"));
        bool segundo = false;
        quandoModal<TelaTeste>([&](TelaTeste *w) {
            QVERIFY(ativa(w));
            QVERIFY(foca(w, QStringLiteral("edtNome")));
            QTest::keyClicks(w->edtNome, QStringLiteral("TERCEIRO"));
            // Insert saves TERCEIRO and puts the focus back on the empty name field, so QUARTO can
            // be typed without focusing it again. Ctrl+S saves that one too and closes, giving 2 +
            // 2 = 4 rows.
            digitaTecla(w, Qt::Key_Insert);
            QCOMPARE(b.main.state(), db::DataSetState::Insert);
            QTest::keyClicks(w->edtNome, QStringLiteral("QUARTO"));
            digitaTecla(w, Qt::Key_S, Qt::ControlModifier);
            segundo = !w->isVisible();
        });
        t.NovoRegistro(&b.main);
        QVERIFY(segundo);
        QCOMPARE(GravadorMensagens::registros().size(), 0);
        QCOMPARE(b.fx.count(QStringLiteral("main.TESTE_CAD")), 4);
        QCOMPARE(b.fx.scalar(QStringLiteral("SELECT COUNT(*) FROM main.TESTE_CAD WHERE NOME IN ('TERCEIRO', 'QUARTO')"))
                     .toInt(),
                 2);
    }

    // The two comment lines mark where the WHERE and ORDER BY clauses of the statement go. A click
    // adds the markers if they are not there and replaces the line after the second one, so a
    // second click on the same title leaves a single clause and the same order.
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
        QTest::newRow("twice, one clause")
            << QStringList{sel} << 2
            << QStringList{sel, "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"NOME\""};
    }
    void cliqueTitulo()
    {
        QFETCH(QStringList, antes);
        QFETCH(int, cliques);
        QFETCH(QStringList, depois);
        Base b;
        TelaTeste t(&b.detalhe);
        // The statement is replaced with the query closed and opened again, so the grid has its
        // columns when the title is clicked.
        b.detalhe.close();
        b.detalhe.setSql(antes);
        b.detalhe.open();
        t.ligaCliqueTitulo(t.grdDetalhe);
        t.show();
        for (int i = 0; i < cliques; ++i) {
            QHeaderView *h = t.grdDetalhe->horizontalHeader();
            // A header view receives its mouse events through its viewport. The point lies 5
            // pixels inside section 1, which is NOME.
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
        }
        QCOMPARE(b.detalhe.sql(), depois);
        QVERIFY(b.detalhe.isOpen());
        QCOMPARE(b.detalhe.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("PRIMEIRO"));
    }

    // The screens' tool bar is laid out by a layout: the order by tag must be the
    // order on screen, whether the bar was laid out already or not yet.
    void organizaBarraFerramentas_data()
    {
        QTest::addColumn<bool>("mostrarAntes");
        QTest::newRow("before the screen is shown") << false;
        QTest::newRow("screen already shown") << true;
    }
    // Gives the bar's controls tags in the wanted order, with the button that was added last in
    // front, and compares their positions on screen after OrganizaBarraFerramentas has run.
    void organizaBarraFerramentas()
    {
        QFETCH(bool, mostrarAntes);
        Base b;
        TelaTeste t(&b.detalhe);
        auto *iniciar = new TSpeedButton(QStringLiteral("btnIniciar"), QStringLiteral("&Iniciar"));
        t.addToolButton(iniciar);  // added last, tag 0: it must come first
        QFrame *divisor = nullptr; // the base screen's divider before "Sair"
        for (QFrame *f : t.ToolBar1->findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly))
            divisor = f;
        QVERIFY(divisor);
        iniciar->setProperty("Tag", 0);
        t.B_Novo->setProperty("Tag", 1);
        t.B_Grava->setProperty("Tag", 2);
        divisor->setProperty("Tag", 3);
        t.B_Sair->setProperty("Tag", 4);
        // A hidden control with a tag in the middle of the order: it must leave no gap, so B_Grava
        // has to start where iniciar ends, and the rearranging must not show it again.
        t.B_Novo->hide();
        if (mostrarAntes) {
            t.show();
            QVERIFY(QTest::qWaitForWindowExposed(&t));
        }
        OrganizaBarraFerramentas(t.ToolBar1);
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        // Layout changes are posted as events; they have to be processed before the positions are
        // read.
        QApplication::processEvents();
        const QList<QWidget *> ordem{iniciar, t.B_Grava, divisor, t.B_Sair};
        QCOMPARE(iniciar->x(), t.ToolBar1->layout()->contentsMargins().left());
        // Each control must begin exactly where the one before it ends, so any spacing or a place
        // kept for the hidden button would fail.
        for (int i = 1; i < ordem.size(); ++i)
            QCOMPARE(ordem[i]->x(), ordem[i - 1]->x() + ordem[i - 1]->width());
        QVERIFY(t.B_Novo->isHidden());
    }

    // A bar without a layout: the visible controls with tags below the count move to
    // the left in tag order; the rest stay where they are.
    void organizaBarraFerramentasSemLayout()
    {
        // The bar itself is never shown, so isVisible() is false for all its buttons. Which of
        // them counts as hidden can only follow from the explicit hide() on t1.
        QWidget barra;
        auto make = [&barra](int tag, int width, int x) {
            auto *b = new QPushButton(&barra);
            b->setProperty("Tag", tag);
            b->setGeometry(x, 0, width, 20);
            return b;
        };
        QPushButton *t2 = make(2, 30, 500);
        QPushButton *t0 = make(0, 50, 300);
        QPushButton *t1 = make(1, 40, 200);
        QPushButton *t1b = make(1, 40, 700); // a second tag 1: never considered
        QPushButton *t9 = make(9, 40, 900);  // tag not below the count: never moved
        t1->hide();
        // Five controls, so the tags looked for are 0 to 4. Tag 0 goes to x = 0 with width 50, tag
        // 1 finds the hidden t1 and takes no room, and tag 2 therefore lands at 50, not at 90.
        OrganizaBarraFerramentas(&barra);
        QCOMPARE(t0->x(), 0);
        QCOMPARE(t1->x(), 200);
        QCOMPARE(t2->x(), 50);
        QCOMPARE(t1b->x(), 700);
        QCOMPARE(t9->x(), 900);
    }
};

QTEST_MAIN(tst_BaseScreens)
#include "tst_BaseScreens.moc"
