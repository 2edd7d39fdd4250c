#pragma once

#include <QPointer>

class QWidget;
class TF_PesquisaGlobal;
class TF_PesquisaGlobal2;
class TF_PesquisaGlobal5;
class TF_PesquisaGlobal5Report;

// The four search dialogs every screen may use, created when the module is
// loaded and freed when it is unloaded.
struct PesquisasGlobais {
    static void cria(QWidget *owner = nullptr);
    static void libera();
    static inline QPointer<TF_PesquisaGlobal> F_PesquisaGlobal;
    static inline QPointer<TF_PesquisaGlobal2> F_PesquisaGlobal2;
    static inline QPointer<TF_PesquisaGlobal5> F_PesquisaGlobal5;
    static inline QPointer<TF_PesquisaGlobal5Report> F_PesquisaGlobal5Report;
};
