#pragma once

#include <QDate>
#include <QString>
#include <optional>

class DIFStatements;
class OperadorPesagemDIF;

// Reversal of the last DIF weighing made at this workstation on the slaughter
// date: the half's exit weight leaves the carcass's DIF row (the row goes when
// no other half of the carcass is weighed), its occurrences are deleted, its
// classification leaves the slaughter record and its weight the weighing
// record (deleted when it was the carcass's only weighed half, otherwise
// reclassified by the remaining half's weight).
//
// The operator is asked first, with the half named (lot, sequence, half,
// weight); only then is the lot locked, and the half read again under the lock:
// when it is no longer the one asked about, nothing changes and the operator is
// told. No box is shown while the lot is locked.
//
// Labels of the half still waiting for the printer are given a while to come
// out and are cancelled after it: a label printed after the reversal would carry
// no weight. One already printing is waited for as long again at most; past
// that the operator learns that it may still come out.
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

    // The half a reversal takes, as the last weighing read names it.
    struct Metade {
        double idRegistroAbate = 0;
        QString banda;
        double idCarcacaPesagem = 0;
        double peso = 0;
        double sequenciaAbate = 0;
        QString numeroLote;
        bool operator==(const Metade &) const = default;
    };
    // The line under the question that names the half.
    static QString descricao(const Metade &m);

private:
    // A box to show once the transaction is over (the lot no longer locked).
    struct Caixa {
        bool erro = false;
        QString texto;
    };
    std::optional<Caixa> estorna(const Metade &alvo, bool etiquetaPodeSair);
    Metade metadeLida() const;
    // The half's labels not yet printed: waited for a while, then cancelled;
    // one printing waited for as long at most. True when one may still print.
    bool esperaEtiquetas(double idCarcacaPesagem, const QString &banda);
    void reverteBloco(const QString &banda, double possuiDuasBandas, double idCarcacaPesagem, double peso,
                      double pesoTotal, double idEspecie);

    Pesagem &m_s;
};
