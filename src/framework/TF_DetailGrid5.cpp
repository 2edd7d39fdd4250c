/*
 * Base dialog for editing one record of a dataset that the caller passes in. The entry methods
 * store it in MainTable, prepare the record and run the dialog modally, while deletion works
 * without showing the form. Saving and deleting share one transaction routine,
 * aplicaNaTransacao(). Closing goes through closeEvent() and FormClose(), which settles unsaved
 * changes first. When updating is forbidden, AlteraRegistro() requests read-only mode,
 * FormActivate() applies it, and the next NovoRegistro() undoes it from the saved states.
 */
#include "TF_DetailGrid5.h"

#include "ErrorGuard.h"
#include "session/Idioma.h"
#include "MessageService.h"
#include "TDBGrid.h"
#include "TMenuItem.h"
#include "TSpeedButton.h"
#include "db/Database.h"
#include "db/Query.h"
#include "session/RotinasSessao.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>

TF_DetailGrid5::TF_DetailGrid5(QWidget *parent) : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_DetailGrid5"));
    setWindowTitle(QStringLiteral("F_DetailGrid5"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(525, 347);
    setKeyPreview(true);

    B_Novo = new TSpeedButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"));
    B_Novo->setToolTip(QStringLiteral("Gravar e inserir um registro"));
    B_Grava = new TSpeedButton(QStringLiteral("B_Grava"), QStringLiteral("&Grava"));
    B_Grava->setToolTip(QStringLiteral("Gravar e fechar a tela"));
    B_Sair = new TSpeedButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"));
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));
    addToolButton(B_Novo);
    addToolButton(B_Grava);
    addToolDivider();
    addToolButton(B_Sair);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Novo1 = new TMenuItem(QStringLiteral("Novo1"), QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert), this);
    Grava1 =
        new TMenuItem(QStringLiteral("Grava1"), QStringLiteral("&Grava"), QKeySequence(Qt::CTRL | Qt::Key_S), this);
    Sair1 = new TMenuItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape), this);
    PopupMenu1->addAction(Novo1);
    PopupMenu1->addAction(Grava1);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(Sair1);
    // The actions are added to the form as well, so their shortcuts work without opening the menu.
    addActions({Novo1, Grava1, Sair1});
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(mapToGlobal(p)); });

    // The grids' menu: its shortcuts act only where a descendant attaches it.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Adiciona1 = new TMenuItem(QStringLiteral("Adiciona1"), QStringLiteral("&Adiciona"), QKeySequence(Qt::Key_Insert),
                              PopupMenu2);
    Modifica1 = new TMenuItem(QStringLiteral("Modifica1"), QStringLiteral("&Modifica"), QKeySequence(Qt::Key_Return),
                              PopupMenu2);
    Exclui1 = new TMenuItem(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"),
                            QKeySequence(Qt::CTRL | Qt::Key_Delete), PopupMenu2);
    for (TMenuItem *m : {Adiciona1, Modifica1, Exclui1}) {
        // Adiciona1 shares the Insert key with Novo1, so its shortcut is limited to the widget
        // holding the action.
        m->setShortcutContext(Qt::WidgetShortcut);
        PopupMenu2->addAction(m);
    }

    connect(B_Novo, &QToolButton::clicked, this, ErrorGuard::slot(this, [this] { B_NovoClick(); }));
    connect(B_Grava, &QToolButton::clicked, this, ErrorGuard::slot(this, [this] { B_GravaClick(); }));
    connect(B_Sair, &QToolButton::clicked, this, ErrorGuard::slot(this, [this] { B_SairClick(); }));
    connect(Novo1, &QAction::triggered, this, ErrorGuard::slot(this, [this] { Novo1Click(); }));
    connect(Grava1, &QAction::triggered, this, ErrorGuard::slot(this, [this] { Grava1Click(); }));
    connect(Sair1, &QAction::triggered, this, ErrorGuard::slot(this, [this] { Sair1Click(); }));

    // Kept in a replaceable function because FormActivate() takes it out in read-only mode.
    OnShow = [this] { FormShow(); };
    traduz();
    // Runs this class's own version: the descendant's part of the object does not exist yet during
    // this constructor.
    TF_DetailGrid5::FormCreate();
}

QString TF_DetailGrid5::IDS_0()
{
    return Traduz(QStringLiteral("Deseja excluir registro?"), QStringLiteral("Desea borrar el registro?"),
                  QStringLiteral("Do you delete record?"));
}

QString TF_DetailGrid5::IDS_1()
{
    return Traduz(QStringLiteral("Dados alterados. Deseja gravar o registro?"),
                  QStringLiteral("Desea gravar el registro?"), QStringLiteral("Do you save record?"));
}

// Needs the buttons and menu items to exist. Grava and Modifica keep the text given in the
// constructor, as do the tooltips.
void TF_DetailGrid5::traduz()
{
    const QString novo = Traduz(QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New"));
    const QString sair = Traduz(QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit"));
    B_Novo->setText(novo);
    Novo1->setText(novo);
    B_Sair->setText(sair);
    Sair1->setText(sair);
    Adiciona1->setText(Traduz(QStringLiteral("&Adiciona"), QStringLiteral("&Añade"), QStringLiteral("&Adds")));
    Exclui1->setText(Traduz(QStringLiteral("&Exclui"), QStringLiteral("&Borra"), QStringLiteral("&Delete")));
}

// The empty functions let the hooks be called before a descendant sets its own.
void TF_DetailGrid5::FormCreate()
{
    OnCommit = [](bool) {};
    OnCancel = [] {};
    FirstTabField = focusWidget();
}

// Puts the cursor on the first field, but only when that control is enabled and can take the
// focus.
void TF_DetailGrid5::FormShow()
{
    if (FirstTabField && FirstTabField->isEnabled() && FirstTabField->focusPolicy() != Qt::NoFocus)
        FirstTabField->setFocus();
}

// Reads the prohibitions from the database: 1 forbids the operation, and a null counts as 0, which
// allows it.
void TF_DetailGrid5::lePermissoes()
{
    db::Query q(kDataBase);
    q.setSql(QStringLiteral("SELECT NVL(oktra.pkg_oktra.get_NO_INSERT,0) NO_INSERT, "
                            "NVL(oktra.pkg_oktra.get_NO_UPDATE,0) NO_UPDATE, "
                            "NVL(oktra.pkg_oktra.get_NO_DELETE,0) NO_DELETE from DUAL"));
    q.open();
    NO_Insert = q.fieldByName(QStringLiteral("NO_INSERT")).asFloat() == 1;
    NO_Update = q.fieldByName(QStringLiteral("NO_UPDATE")).asFloat() == 1;
    NO_Delete = q.fieldByName(QStringLiteral("NO_DELETE")).asFloat() == 1;
}

// Reverses FormActivate(). Slot 0 carries only the OnShow handler; the others carry a control with
// its former state. The casts rely on SavedClass being the exact class name recorded with the
// object. With a count of zero it restores nothing, so it can be called at any time.
void TF_DetailGrid5::desfazSomenteLeitura()
{
    for (int i = 0; i < SavedObjectsCount; ++i) {
        TSavedObject &s = SavedObjects[i];
        if (i == 0) {
            OnShow = s.OnShow;
            continue;
        }
        if (!s.SavedObject)
            continue;
        if (s.SavedClass == QLatin1String("TSpeedButton"))
            static_cast<TSpeedButton *>(s.SavedObject.data())->setEnabled(s.Enabled);
        else if (s.SavedClass == QLatin1String("TMenuItem"))
            static_cast<TMenuItem *>(s.SavedObject.data())->setEnabled(s.Enabled);
        else if (s.SavedClass == QLatin1String("TDBGrid"))
            static_cast<TDBGrid *>(s.SavedObject.data())->setReadOnly(s.ReadOnly);
    }
    SavedObjectsCount = 0;
    SaveObjectsNow = false;
}

// Makes the form read-only, once per request: SaveObjectsNow is cleared at the end, so later
// activations return at once.
void TF_DetailGrid5::FormActivate()
{
    if (!SaveObjectsNow)
        return;
    raise();
    SavedObjects[0] = TSavedObject{};
    // The handler is parked in slot 0 and removed from the form, so controls are saved from slot 1
    // on.
    SavedObjects[0].OnShow = OnShow;
    OnShow = nullptr;
    SavedObjectsCount = 1;
    const QList<QObject *> componentes = findChildren<QObject *>();
    for (QObject *o : componentes) {
        if (SavedObjectsCount >= int(SavedObjects.size()))
            break; // no slot left: the remaining controls keep their state
        // Exact class names are compared, so a control of a derived class with its own Q_OBJECT is
        // left alone.
        const QString cls = QString::fromLatin1(o->metaObject()->className());
        TSavedObject slot;
        slot.SavedObject = o;
        slot.SavedClass = cls;
        // B_Sair, and Sair1 below, stay enabled so the operator can still leave the form.
        if (cls == QLatin1String("TSpeedButton") && o != B_Sair) {
            auto *b = static_cast<TSpeedButton *>(o);
            slot.Enabled = b->isEnabled();
            b->setEnabled(false);
        } else if (cls == QLatin1String("TMenuItem") && o != Sair1) {
            auto *m = static_cast<TMenuItem *>(o);
            slot.Enabled = m->isEnabled();
            m->setEnabled(false);
        } else if (cls == QLatin1String("TDBGrid")) {
            auto *g = static_cast<TDBGrid *>(o);
            slot.ReadOnly = g->isReadOnly();
            g->setReadOnly(true);
        } else {
            continue;
        }
        SavedObjects[SavedObjectsCount++] = slot;
    }
    SaveObjectsNow = false;
}

int TF_DetailGrid5::execModal()
{
    return exec();
}

// Runs after the dialog has closed, so the caller does not get its dataset back with an edit or
// insert still open.
void TF_DetailGrid5::cancelaEdicaoPendente()
{
    if (MainTable && (MainTable->state() == db::DataSetState::Edit || MainTable->state() == db::DataSetState::Insert))
        MainTable->cancel();
}

void TF_DetailGrid5::NovoRegistro(db::Query *MTable)
{
    MainTable = MTable;
    lePermissoes();
    // Undoes the read-only state of an earlier AlteraRegistro() before the new record is shown.
    desfazSomenteLeitura();
    Novo();
    execModal();
    cancelaEdicaoPendente();
}

void TF_DetailGrid5::AlteraRegistro(db::Query *MTable)
{
    MainTable = MTable;
    lePermissoes();
    // An earlier read-only pass may have taken the handler out. It is put back first, so that
    // FormActivate() saves the real handler and not an empty one.
    if (!OnShow && SavedObjectsCount > 0)
        OnShow = SavedObjects[0].OnShow;
    // Must be set before the dialog runs, because FormActivate() acts on it. The record is put in
    // edit even when updating is forbidden; that edit is cancelled after closing.
    SaveObjectsNow = NO_Update;
    Altera();
    execModal();
    cancelaEdicaoPendente();
}

// Shows the record without starting an edit. Saving and inserting are disabled while the dialog
// runs, and each control then gets back its own earlier state instead of simply being enabled.
void TF_DetailGrid5::ConsultaRegistro(db::Query *MTable)
{
    MainTable = MTable;
    const bool grava = B_Grava->isEnabled(), novo = B_Novo->isEnabled();
    const bool grava1 = Grava1->isEnabled(), novo1 = Novo1->isEnabled();
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    execModal();
    B_Grava->setEnabled(grava);
    B_Novo->setEnabled(novo);
    Grava1->setEnabled(grava1);
    Novo1->setEnabled(novo1);
}

void TF_DetailGrid5::Novo()
{
    MainTable->insert();
}

void TF_DetailGrid5::Altera()
{
    MainTable->edit();
}

// altera changes the dataset and recupera brings it to a usable state after a failure. The order
// matters: OnCommit runs after the updates are applied and before the commit, so an exception from
// it rolls back the record too. exclusao tells the hook whether this is a deletion.
void TF_DetailGrid5::aplicaNaTransacao(bool exclusao, const std::function<void()> &altera,
                                       const std::function<void()> &recupera)
{
    // The cached changes reach the database inside one transaction, with the
    // descendant's OnCommit; on any failure nothing of them stays.
    const QString alias = MainTable->databaseName();
    // Started outside the try block: if this fails, there is no transaction to roll back.
    db::Database::startTransaction(alias);
    try {
        altera();
        MainTable->applyUpdates();
        if (OnCommit)
            OnCommit(exclusao);
        db::Database::commit(alias);
    } catch (...) {
        db::Database::rollback(alias);
        // An error during recovery is dropped so that the caller receives the original one.
        try {
            recupera();
        } catch (...) {
        }
        throw;
    }
    // Reached only when the database commit succeeded, since each failure above is thrown on.
    MainTable->commitUpdates();
}

// Posting is part of the transaction routine, so a failure while posting also ends in a rollback.
// A record that is not being edited skips the post and only has its pending updates applied.
void TF_DetailGrid5::Grava()
{
    aplicaNaTransacao(
        false,
        [this] {
            if (MainTable->state() == db::DataSetState::Edit || MainTable->state() == db::DataSetState::Insert)
                MainTable->post();
        },
        // The operator corrects the record and saves again.
        [this] { Altera(); });
}

void TF_DetailGrid5::Cancela()
{
    MainTable->cancelUpdates();
}

// With Pergunta false, Retorno stands in for the operator's answer: 6 deletes and 7 does nothing.
// With Pergunta true, Retorno is ignored. MainTable changes only once the deletion is accepted,
// and a failed deletion is taken back through Cancela().
void TF_DetailGrid5::ExcluiRegistro(db::Query *MTable, bool Pergunta, int Retorno)
{
    int resposta = Retorno;
    if (Pergunta)
        resposta = MessageService::confirm(IDS_0(), MessageService::YesNo);
    if (resposta != MessageService::ResultYes)
        return;
    MainTable = MTable;
    aplicaNaTransacao(
        true, [this] { MainTable->remove(); }, [this] { Cancela(); });
}

// Has to run before the record is saved or compared, or the text still being typed would be
// missed. The focus then returns to the same control if it can still take it.
void TF_DetailGrid5::ExecutaOnExit()
{
    QWidget *focado = focusWidget();
    if (!focado)
        return;
    // Losing the focus makes the control hand its edited value to its field.
    focado->clearFocus();
    if (focado->isEnabled() && focado->isVisible() && focado->focusPolicy() != Qt::NoFocus)
        focado->setFocus();
}

// Saves and goes straight on to a new record. An exception from Grava() skips the rest, so the
// failed record stays on screen.
void TF_DetailGrid5::B_NovoClick()
{
    ExecutaOnExit();
    Grava();
    Novo();
    // OnShow brings the cursor back to the first field; it is empty while the form is read-only.
    if (OnShow)
        OnShow();
}

// The window closes only if saving succeeded.
void TF_DetailGrid5::B_GravaClick()
{
    ExecutaOnExit();
    Grava();
    close();
}

void TF_DetailGrid5::B_SairClick()
{
    close();
}

void TF_DetailGrid5::reject()
{
    // Esc and the window's close box both go through the close question.
    if (m_closing)
        QDialog::reject();
    else
        close();
}

void TF_DetailGrid5::closeEvent(QCloseEvent *e)
{
    // Stays open unless FormClose lets it go, also when FormClose fails.
    e->ignore();
    if (!FormClose())
        return;
    // QDialog::closeEvent() calls reject() itself. The flag lets that call through to end the
    // dialog; without it reject() would call close() again.
    m_closing = true;
    QDialog::closeEvent(e);
    m_closing = false;
}

// Returns false to keep the window open. It asks only when the dataset caches its updates and
// something has changed. Without a dataset, or when updating is forbidden, it closes without a
// question.
bool TF_DetailGrid5::FormClose()
{
    if (!MainTable || NO_Update)
        return true;
    if (MainTable->state() == db::DataSetState::Edit || MainTable->state() == db::DataSetState::Insert) {
        ExecutaOnExit();
        // The dataset counts an open edit as a pending update even when nothing
        // changed; an untouched record has nothing to lose, so it asks nothing.
        if (!RegistroModificado(MainTable))
            MainTable->cancel();
    }
    if (MainTable->cachedUpdates() && (MainTable->updatesPending() || RegistroModificado(MainTable))) {
        switch (MessageService::confirm(IDS_1(), MessageService::YesNoCancel)) {
        case MessageService::ResultCancel: return false;
        // An exception from Grava() leaves closeEvent() with the event still ignored, so the
        // window stays open for correction.
        case MessageService::ResultYes: Grava(); break;
        default: Cancela(); break;
        }
    }
    return true;
}

// Sorts the grid by the clicked column by rewriting the end of the query's SQL and reopening it. A
// query without the ORDER BY marker must not end in an ORDER BY of its own, because one is
// appended.
void TF_DetailGrid5::CliqueTitulo(TDBGrid *grid, int column)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on each way out, including the early return and an exception from
    // open().
    struct RestauraCursor {
        ~RestauraCursor() { QApplication::restoreOverrideCursor(); }
    } restaura;
    db::Query *q = grid->query();
    if (!q)
        return;
    // The field name is taken while the query is still open.
    QString f = grid->fieldNameOf(column);
    q->close();
    QStringList &linhas = q->sql();
    int k = 0;
    // Searched from the end, so the last marker counts; k stays 0 when there is none.
    for (int i = linhas.size() - 1; i >= 0; --i)
        if (linhas[i].contains(QLatin1String("/* Clausula ORDER BY */"))) {
            k = i;
            break;
        }
    // A three-line query grows to six on the first click: the WHERE marker, the ORDER BY marker
    // and the clause. The second click finds the marker at index 4, cuts back to four lines and
    // adds two, so the text does not grow further.
    if (k != 0) {
        while (linhas.size() > k)
            linhas.removeLast();
    } else {
        linhas << QStringLiteral("/* Clausula WHERE */");
    }
    linhas << QStringLiteral("/* Clausula ORDER BY */");
    // The name is quoted, and a quote inside it is doubled: a"b becomes "a""b".
    linhas << QStringLiteral("ORDER BY \"") + f.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    q->open();
}

// Call it once per grid, since a second connection would run the sort twice for each click.
void TF_DetailGrid5::ligaCliqueTitulo(TDBGrid *grid)
{
    connect(grid, &TDBGrid::titleClicked, this,
            ErrorGuard::slot(this, [this, grid](int column) { CliqueTitulo(grid, column); }));
}
