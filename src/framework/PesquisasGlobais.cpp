/*
 * Builds the four shared search dialogs and destroys them through guarded pointers, which turn
 * null when a dialog is deleted, even by its owner.
 */
#include "PesquisasGlobais.h"

#include "TF_PesquisaGlobal.h"
#include "TF_PesquisaGlobal2.h"
#include "TF_PesquisaGlobal5.h"
#include "TF_PesquisaGlobal5Report.h"

void PesquisasGlobais::cria(QWidget *owner)
{
    // Frees any earlier set first, so repeated calls leak nothing.
    libera();
    F_PesquisaGlobal = new TF_PesquisaGlobal(owner);
    F_PesquisaGlobal2 = new TF_PesquisaGlobal2(owner);
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5(owner);
    F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report(owner);
}

void PesquisasGlobais::libera()
{
    delete F_PesquisaGlobal.data();
    delete F_PesquisaGlobal2.data();
    delete F_PesquisaGlobal5.data();
    delete F_PesquisaGlobal5Report.data();
}
