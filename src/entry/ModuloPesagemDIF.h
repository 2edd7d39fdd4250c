#pragma once

#include "PesagemDifHost.h"

#include <QDateTime>
#include <QPointer>
#include <functional>

class TF_Erro;
class TF_PesagemDIF;
class TDataModule_Library;

// The module's life in the host process: the start-up step when the library is
// loaded, the hand-over of the host's session (DBSync), the DIF screen
// (Ex_F_PesagemDIF) and the release before unloading (LibExit). The exported C
// procedures only forward here.
class ModuloPesagemDIF
{
public:
    static void inicializa();
    static void DBSync(const PesagemDifSessaoHost *handle);
    static void Ex_F_PesagemDIF(bool modal);
    static void LibExit();

    // Module-wide objects, set by the start-up step (the screen by Ex_F_PesagemDIF).
    static inline QPointer<TF_Erro> F_Erro;
    static inline QPointer<TDataModule_Library> DataModule_Library;
    static inline QPointer<TF_PesagemDIF> F_PesagemDIF;

    // The workstation clock, replaceable by tests.
    static void setRelogioLocal(std::function<QDateTime()> relogio);
    // Server and local date-times in days: is the local clock within 3 hours?
    static bool relogioDentroDoLimite(double servidor, double local);
    // The language from the session parameter "LANGUAGE": 1 when missing or not a number.
    static int idiomaDoParametro(const QString &valor);
    static bool inicializado();

private:
    // Waits, without a time limit, for the label jobs still running; the operator
    // sees a window saying so ("dlgAguardaEtiquetas") while it lasts.
    static void aguardaEtiquetas();
};
