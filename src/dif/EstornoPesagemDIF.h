#pragma once

#include <QDate>
#include <QString>

class DIFStatements;
class OperadorPesagemDIF;

// Reversal of the last DIF weighing made at this workstation on the slaughter
// date: the half's exit weight leaves the carcass's DIF row (the row goes when
// no other half of the carcass is weighed), its occurrences are deleted, its
// classification leaves the slaughter record and its weight the weighing
// record (deleted when it was the carcass's only weighed half, otherwise
// reclassified by the remaining half's weight).
//
// Labels of the half still waiting for the printer are given a while to come
// out and are cancelled after it: a label printed after the reversal would carry
// no weight.
//
// All of it is one transaction that ends with its own commit. A failure on the
// way rolls it back, so nothing of a half-done reversal survives for a later
// commit to make permanent.
class EstornoPesagemDIF
{
public:
    // What the reversal reads and changes of the weighing (the session).
    class Pesagem
    {
    public:
        virtual DIFStatements &statements() = 0;
        virtual OperadorPesagemDIF &operador() = 0;
        // The status line's text (red when erro).
        virtual void mostrarMensagem(bool erro, const QString &texto) = 0;
        virtual QDate diaAbate() const = 0;
        virtual int codigoEmpresa() const = 0;
        virtual const QString &bandaAceita() const = 0;
        virtual void pausaLeitura(bool pausa) = 0;
        virtual void paraPesagem() = 0;

    protected:
        ~Pesagem() = default;
    };

    explicit EstornoPesagemDIF(Pesagem &pesagem);

    void btnEstornarClick();

private:
    void estorna();
    // The half's labels not yet printed: waited for a while, then cancelled.
    void esperaEtiquetas(double idCarcacaPesagem, const QString &banda);
    void reverteBloco(const QString &banda, double possuiDuasBandas, double idCarcacaPesagem, double peso,
                      double pesoTotal, double idEspecie);

    Pesagem &m_s;
};
