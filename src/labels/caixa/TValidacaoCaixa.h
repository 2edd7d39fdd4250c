#pragma once

#include "labels/TContextoCaixa.h"

#include <QDateTime>

// The checks of a production-line box before its label: order, lot, product and
// quantities given and plausible, the order item open and within its plan, the
// dates, the yield parameters, and enough traced raw material for what the box
// takes out. A failed check shows its message (error sound) and clears
// validouEtq; the only thing written is the closure of an order item whose plan
// the box exceeds.
class TValidacaoCaixa
{
public:
    explicit TValidacaoCaixa(TContextoCaixa &contexto);

    void ValidaEtiqueta();

    // Remaining pieces of the order item for the product: pieces that entered
    // production minus pieces boxed. Database errors reach the caller.
    double QuantidadePcRestante();
    // The largest weight balance for a return among the production orders of the
    // request's order; 0 when there is none. Database errors reach the caller.
    double SaldoRetorno();

private:
    void falha(const QString &texto, int tamanhoFonte);
    void saldoPecas();
    void codigoFabrica();
    void dadosOrdem();
    void situacaoItem();
    void quantidadeProgramada();
    void idiomaProduto();
    void pesoMinimoMaximo();
    void dataProducao();
    void dataValidade();
    void ordemIniciada();
    void rendimento();
    void rastreioOrigem();
    void retornoSaldo();

    TContextoCaixa &m_ctx;
    TEtiqueta &m_e;
    QDateTime m_agora;
};
