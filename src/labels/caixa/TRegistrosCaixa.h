#pragma once

#include "labels/TContextoCaixa.h"

#include <QString>

// The box production records of a production-line label: the box lot, its
// slaughter lots, its shelf slot, second copies, the slaughter registry mark and
// the undo of a box's records with a reason. Statements run on the context's
// connection; steps that end the label job throw FimJobEtiqueta after their
// message, other errors reach the caller.
class TRegistrosCaixa
{
public:
    explicit TRegistrosCaixa(TContextoCaixa &contexto);

    void GravaLoteEntrada();
    void GravaLoteAbate();
    void GravaPrateleira();
    void GravaSegundaVia();
    void DesfazSegundaVia();
    void MarcaImpressaoRegistroAbate();
    void CancelaLoteEntrada(const QString &motivo);

    // The shelf slot chosen for the box (or 0 for none) without writing it;
    // shows how the shelf rules read the current slots.
    double EscolhePrateleira();

private:
    double insereLoteEntrada();
    void reprocessaLoteAnterior();
    void vinculaEtiquetasInternas(double idLote);
    void gravaProducaoAutomatica(double idLote);
    void liberaPrateleira();
    void excluiLoteEntrada(const QString &motivo);
    void desfazReprocessamento();

    TContextoCaixa &m_ctx;
    TEtiqueta &m_e;
};
