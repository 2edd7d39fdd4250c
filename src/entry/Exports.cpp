// The three procedures the host calls, and the start-up step that runs when the
// host loads the library. Errors are not caught here: like the ERP's own
// procedures, they reach the host's error handling (a C++ host catches them as
// std::exception; what() is the operator text).
#include "ModuloPesagemDIF.h"

#include <QCoreApplication>
#include <QtGlobal>

// Q_DECL_EXPORT is __declspec(dllexport) for MSVC and MinGW, default visibility
// for GCC and Clang elsewhere.
#define PESAGEM_EXPORT extern "C" Q_DECL_EXPORT

namespace {
// The start-up step runs while the host loads the library, as static
// initialisation of the module (the portable form of a load-time constructor).
struct InicializacaoModulo {
    InicializacaoModulo()
    {
        // The host owns the application object and creates it before loading us.
        if (QCoreApplication::instance())
            ModuloPesagemDIF::inicializa();
    }
};
const InicializacaoModulo inicializacaoModulo;
} // namespace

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
