#pragma once

#include "labels/TEtapasCaixa.h"

// The box steps of the plant's production lines: the checks before a box's label
// and the box's production records. Installed once at start-up with
// TEtapasCaixa::instala(std::make_shared<TEtapasCaixaProducao>()); it keeps no
// state of its own, so every label job shares it.
class TEtapasCaixaProducao : public TEtapasCaixa
{
public:
    void ValidaEtiqueta(TGeraEtiquetaTesteira &job) override;
    void GravaLoteEntrada(TGeraEtiquetaTesteira &job) override;
    void GravaLoteAbate(TGeraEtiquetaTesteira &job) override;
    void GravaPrateleira(TGeraEtiquetaTesteira &job) override;
    void GravaSegundaVia(TGeraEtiquetaTesteira &job) override;
    void DesfazSegundaVia(TGeraEtiquetaTesteira &job) override;
    void MarcaImpressaoRegistroAbate(TGeraEtiquetaTesteira &job) override;
    void CancelaLoteEntrada(TGeraEtiquetaTesteira &job, const QString &motivo) override;
};
