/*
 * Forwards each box step of a label job to a short-lived object built on the job's context: the
 * check to TValidacaoCaixa, the records and their undo to TRegistrosCaixa. Nothing is kept here
 * between calls, so steps pass results on through the context, and exceptions reach the caller
 * unchanged.
 */
#include "TEtapasCaixaProducao.h"

#include "TRegistrosCaixa.h"
#include "TValidacaoCaixa.h"

void TEtapasCaixaProducao::ValidaEtiqueta(TContextoCaixa &ctx)
{
    TValidacaoCaixa(ctx).ValidaEtiqueta();
}

void TEtapasCaixaProducao::GravaLoteEntrada(TContextoCaixa &ctx)
{
    TRegistrosCaixa(ctx).GravaLoteEntrada();
}

void TEtapasCaixaProducao::GravaLoteAbate(TContextoCaixa &ctx)
{
    TRegistrosCaixa(ctx).GravaLoteAbate();
}

void TEtapasCaixaProducao::GravaPrateleira(TContextoCaixa &ctx)
{
    TRegistrosCaixa(ctx).GravaPrateleira();
}

void TEtapasCaixaProducao::GravaSegundaVia(TContextoCaixa &ctx)
{
    TRegistrosCaixa(ctx).GravaSegundaVia();
}

void TEtapasCaixaProducao::DesfazSegundaVia(TContextoCaixa &ctx)
{
    TRegistrosCaixa(ctx).DesfazSegundaVia();
}

void TEtapasCaixaProducao::MarcaImpressaoRegistroAbate(TContextoCaixa &ctx)
{
    TRegistrosCaixa(ctx).MarcaImpressaoRegistroAbate();
}

void TEtapasCaixaProducao::CancelaLoteEntrada(TContextoCaixa &ctx, const QString &motivo)
{
    TRegistrosCaixa(ctx).CancelaLoteEntrada(motivo);
}
