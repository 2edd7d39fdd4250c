// The three procedures the host calls, and the start-up step that runs when the
// host loads the library. Errors are not caught here: like the ERP's own
// procedures, they reach the host's error handling (a C++ host catches them as
// std::exception; what() is the operator text).
#include "ModuloPesagemDIF.h"

#include <QCoreApplication>

#define PESAGEM_EXPORT extern "C" __attribute__((visibility("default")))

__attribute__((constructor)) static void PesagemDif_inicializacao()
{
    // The host owns the application object and creates it before loading us.
    if (QCoreApplication::instance())
        ModuloPesagemDIF::inicializa();
}

PESAGEM_EXPORT void DBSync(void *, void *handle, void *)
{
    ModuloPesagemDIF::inicializa();
    ModuloPesagemDIF::DBSync(static_cast<const PesagemDifSessaoHost *>(handle));
}

PESAGEM_EXPORT void Ex_F_PesagemDIF(void *, unsigned char modal)
{
    ModuloPesagemDIF::Ex_F_PesagemDIF(modal != 0);
}

PESAGEM_EXPORT void LibExit()
{
    ModuloPesagemDIF::LibExit();
}
