#pragma once

#include <QString>
#include <exception>
#include <memory>

// What the weighing asks of the operator in a box: an error, a warning, a
// yes/no question, and the text a failure shows. The weighing's core has no
// window of its own: the screen installs the implementation that shows the
// framework's message boxes (OperadorCaixasDIF). Without one a box's text
// goes to the log and a question is answered no.
class OperadorPesagemDIF
{
public:
    virtual ~OperadorPesagemDIF() = default;

    virtual void erro(const QString &texto) = 0;
    virtual void aviso(const QString &texto) = 0;
    // True when the operator answered yes.
    virtual bool confirma(const QString &pergunta) = 0;
    // The text a failure shows the operator (a PesagemError's message, a
    // standard exception's text).
    virtual QString mensagemDe(std::exception_ptr erro) const = 0;

    // Makes an implementation the current one (an empty pointer goes back to
    // the log) and returns the one it replaces.
    static std::shared_ptr<OperadorPesagemDIF> instala(std::shared_ptr<OperadorPesagemDIF> operador);
    // The current implementation; never null.
    static std::shared_ptr<OperadorPesagemDIF> atual();
};
