#pragma once

#include <QString>
#include <functional>
#include <memory>

// The one way the layers below the screens (devices, labels) tell the operator
// something. They never include a window: they call the routines below, and the
// screen framework, once loaded, installs the implementation that shows its
// windows. Without one, and in programs without screens, the text goes to the log.
class AvisoOperador
{
public:
    virtual ~AvisoOperador() = default;

    // The large operator window: the text, its font size (0 keeps the window's),
    // the error sound. Returns when the operator has closed it.
    virtual void mensagem(const QString &texto, int tamanhoFonte, bool somErro) = 0;

    // Makes an implementation the current one (an empty pointer goes back to the
    // log) and returns the one it replaces.
    static std::shared_ptr<AvisoOperador> instala(std::shared_ptr<AvisoOperador> aviso);
    static std::shared_ptr<AvisoOperador> atual();
};

// The operator window through the current implementation; callable from any
// thread.
void MostraMensagemOperador(const QString &texto, int tamanhoFonte, bool somErro);

// Device warnings (a missing port, an unknown device) with their caption. A screen
// that wants them in front of the operator sets this hook while it lives (a box
// with the warning icon); without one they go to the log.
using AvisoPeriferico = std::function<void(const QString &titulo, const QString &texto)>;

inline const QString kTituloAdvertencia = QStringLiteral(".:: Advertência ::.");

// Sets the hook and returns the one it replaces.
AvisoPeriferico DefineAvisoPeriferico(AvisoPeriferico aviso);
void MostraAvisoPeriferico(const QString &titulo, const QString &texto);

// Runs f on the user-interface thread (the application's thread) and waits for it;
// directly when already there or when there is no application object.
void ExecutaNaInterface(const std::function<void()> &f);
