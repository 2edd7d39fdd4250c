#pragma once

#include <QString>
#include <functional>

class DIFStatements;
class OperadorPesagemDIF;

// The quality occurrences noted for the half at the station. They are held in
// the occurrence list (Q_OcorrenciaGrid) and written with the weighing; a note
// taken before any badge was read has no carcass yet and gets it, with the
// weighed half as its band, when the weighing is registered.
class OcorrenciasPesagemDIF
{
public:
    // What the occurrences read of the weighing (the session).
    class Pesagem
    {
    public:
        virtual DIFStatements &statements() = 0;
        virtual OperadorPesagemDIF &operador() = 0;
        // The badge field holds a badge, and the half it accepted.
        virtual bool temEtiqueta() const = 0;
        virtual const QString &bandaAceita() const = 0;

    protected:
        ~Pesagem() = default;
    };

    explicit OcorrenciasPesagemDIF(Pesagem &pesagem);

    // Adds the selected code (current row of Q_Ocorrencia) for the band: the
    // accepted half when the badge field holds text, otherwise textoCmbBanda.
    void btnAdicionarOcorrenciaClick(const QString &textoCmbBanda);
    // Deletes the row under the cursor (current row of Q_OcorrenciaGrid) after
    // the operator's confirmation.
    void cxGridDBOcorrenciaCellDblClick();

    // A new row: the carcass when the badge field holds text, otherwise empty;
    // its key from the occurrence sequence.
    void Q_OcorrenciaGridAfterInsert();
    // The code's text and its kind's description, for the grid.
    void Q_OcorrenciaGridBeforePost();
    // Writes the list's pending changes at once when they can be written whole
    // (see the .cpp).
    void Q_OcorrenciaGridAfterDelete();

private:
    Pesagem &m_s;
};
