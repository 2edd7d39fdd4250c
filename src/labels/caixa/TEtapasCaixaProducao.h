#pragma once

#include "labels/TEtapasCaixa.h"

// The box steps of the plant's production lines: the checks before a box's label
// and the box's production records. Installed once at start-up with
// TEtapasCaixa::instala(std::make_shared<TEtapasCaixaProducao>()); it keeps no
// state of its own, so every label job shares it.
class TEtapasCaixaProducao : public TEtapasCaixa
{
public:
    void ValidaEtiqueta(TContextoCaixa &ctx) override;
    void GravaLoteEntrada(TContextoCaixa &ctx) override;
    void GravaLoteAbate(TContextoCaixa &ctx) override;
    void GravaPrateleira(TContextoCaixa &ctx) override;
    void GravaSegundaVia(TContextoCaixa &ctx) override;
    void DesfazSegundaVia(TContextoCaixa &ctx) override;
    void MarcaImpressaoRegistroAbate(TContextoCaixa &ctx) override;
    void CancelaLoteEntrada(TContextoCaixa &ctx, const QString &motivo) override;
};
