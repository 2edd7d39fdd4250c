#include "TEtapasCaixaProducao.h"

#include "TContextoCaixa.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "TRegistrosCaixa.h"
#include "TValidacaoCaixa.h"

namespace {

// What one job's steps remember between calls lives on the job itself, so the
// shared steps object stays stateless and a finished job takes it along.
const char *const kReprocessamento = "pesagemCaixaReprocessamentoAplicado";

template <typename F> void comContexto(TGeraEtiquetaTesteira &job, F &&passo)
{
    TEstadoCaixa estado;
    estado.reprocessamentoAplicado = job.property(kReprocessamento).toBool();
    TContextoCaixa ctx{job.etiqueta, job.validouEtq, estado, job.conexao(),
                       [&job](const QString &texto, int fonte, bool som) { job.Mensagem(texto, fonte, som); }};
    struct Guarda {
        TGeraEtiquetaTesteira &job;
        TEstadoCaixa &estado;
        ~Guarda() { job.setProperty(kReprocessamento, estado.reprocessamentoAplicado); }
    } guarda{job, estado};
    passo(ctx);
}

} // namespace

void TEtapasCaixaProducao::ValidaEtiqueta(TGeraEtiquetaTesteira &job)
{
    comContexto(job, [](TContextoCaixa &c) { TValidacaoCaixa(c).ValidaEtiqueta(); });
}

void TEtapasCaixaProducao::GravaLoteEntrada(TGeraEtiquetaTesteira &job)
{
    comContexto(job, [](TContextoCaixa &c) { TRegistrosCaixa(c).GravaLoteEntrada(); });
}

void TEtapasCaixaProducao::GravaLoteAbate(TGeraEtiquetaTesteira &job)
{
    comContexto(job, [](TContextoCaixa &c) { TRegistrosCaixa(c).GravaLoteAbate(); });
}

void TEtapasCaixaProducao::GravaPrateleira(TGeraEtiquetaTesteira &job)
{
    comContexto(job, [](TContextoCaixa &c) { TRegistrosCaixa(c).GravaPrateleira(); });
}

void TEtapasCaixaProducao::GravaSegundaVia(TGeraEtiquetaTesteira &job)
{
    comContexto(job, [](TContextoCaixa &c) { TRegistrosCaixa(c).GravaSegundaVia(); });
}

void TEtapasCaixaProducao::DesfazSegundaVia(TGeraEtiquetaTesteira &job)
{
    comContexto(job, [](TContextoCaixa &c) { TRegistrosCaixa(c).DesfazSegundaVia(); });
}

void TEtapasCaixaProducao::MarcaImpressaoRegistroAbate(TGeraEtiquetaTesteira &job)
{
    comContexto(job, [](TContextoCaixa &c) { TRegistrosCaixa(c).MarcaImpressaoRegistroAbate(); });
}

void TEtapasCaixaProducao::CancelaLoteEntrada(TGeraEtiquetaTesteira &job, const QString &motivo)
{
    comContexto(job, [&motivo](TContextoCaixa &c) { TRegistrosCaixa(c).CancelaLoteEntrada(motivo); });
}
