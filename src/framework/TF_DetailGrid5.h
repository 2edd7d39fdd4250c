#pragma once

#include "TF_Global_Form5.h"

#include <QPointer>
#include <QString>
#include <array>
#include <functional>

class QMenu;
class TDBGrid;
class TMenuItem;
class TSpeedButton;
namespace db {
class Query;
}

// One slot of the states read-only mode saves.
struct TSavedObject {
    QPointer<QObject> SavedObject;
    QString SavedClass; // exact class name: "TSpeedButton", "TMenuItem" or "TDBGrid"
    bool Enabled = false;
    bool ReadOnly = false;
    std::function<void()> OnShow; // slot 0 only: the screen's show handler
};
// Slot 0 for the screen's show handler, slots 1 to 512 for controls.
using TSavedObjects = std::array<TSavedObject, 513>;

// The record-editing screen: edits one record of a main query in cached-update
// mode, saves it inside a transaction, asks before losing changes, honours the
// session's permissions and can turn itself read-only.
class TF_DetailGrid5 : public TF_Global_Form5
{
    Q_OBJECT
public:
    explicit TF_DetailGrid5(QWidget *parent = nullptr);

    TSpeedButton *B_Novo;
    TSpeedButton *B_Grava;
    TSpeedButton *B_Sair;
    QMenu *PopupMenu1;
    TMenuItem *Novo1;
    TMenuItem *Grava1;
    TMenuItem *Sair1;
    QMenu *PopupMenu2;
    TMenuItem *Adiciona1;
    TMenuItem *Modifica1;
    TMenuItem *Exclui1;

    db::Query *MainTable = nullptr;
    QWidget *FirstTabField = nullptr;
    std::function<void(bool)> OnCommit;
    std::function<void()> OnCancel;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;

    static QString IDS_0(); // delete question
    static QString IDS_1(); // save question

    void NovoRegistro(db::Query *MTable);
    void AlteraRegistro(db::Query *MTable);
    void ConsultaRegistro(db::Query *MTable);
    void ExcluiRegistro(db::Query *MTable, bool Pergunta, int Retorno);
    void Novo();
    void Altera();
    void Grava();
    void Cancela();
    void ExecutaOnExit();
    void CliqueTitulo(TDBGrid *grid, int column);
    // Title clicks of the grid sort it through CliqueTitulo.
    void ligaCliqueTitulo(TDBGrid *grid);

    int savedObjectsCount() const { return SavedObjectsCount; }
    bool saveObjectsNow() const { return SaveObjectsNow; }

    virtual void FormCreate();
    virtual void FormShow();
    void B_NovoClick();
    void B_GravaClick();
    void B_SairClick();
    void Novo1Click() { B_NovoClick(); }
    void Grava1Click() { B_GravaClick(); }
    void Sair1Click() { B_SairClick(); }

    virtual void traduz();
    // The session's permissions from the host package.
    void lePermissoes();

protected:
    void FormActivate() override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    // Returns false when the screen must stay open.
    virtual bool FormClose();

private:
    // Runs altera, applies the cached changes and OnCommit in one transaction;
    // on failure rolls back, runs recupera and passes the error on.
    void aplicaNaTransacao(bool exclusao, const std::function<void()> &altera, const std::function<void()> &recupera);
    void desfazSomenteLeitura();
    void cancelaEdicaoPendente();
    int execModal();

    TSavedObjects SavedObjects;
    int SavedObjectsCount = 0;
    bool SaveObjectsNow = false;
    bool m_closing = false;
};
