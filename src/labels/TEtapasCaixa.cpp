#include "TEtapasCaixa.h"

#include "TGeraEtiquetaTesteira.h"

#include "db/PesagemError.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex g_mutex;
std::shared_ptr<TEtapasCaixa> g_etapas;

[[noreturn]] void indisponivel(const char *etapa)
{
    throw PesagemError(QStringLiteral("Etapa de caixa \"%1\" não disponível neste módulo. Etiqueta não impressa!")
                           .arg(QLatin1String(etapa)));
}

} // namespace

std::shared_ptr<TEtapasCaixa> TEtapasCaixa::atuais()
{
    QMutexLocker lock(&g_mutex);
    if (!g_etapas)
        g_etapas = std::make_shared<TEtapasCaixaAusentes>();
    return g_etapas;
}

void TEtapasCaixa::instala(std::shared_ptr<TEtapasCaixa> etapas)
{
    QMutexLocker lock(&g_mutex);
    g_etapas = std::move(etapas);
}

void TEtapasCaixaAusentes::ValidaEtiqueta(TGeraEtiquetaTesteira &)
{
    indisponivel("ValidaEtiqueta");
}

void TEtapasCaixaAusentes::GravaLoteEntrada(TGeraEtiquetaTesteira &)
{
    indisponivel("GravaLoteEntrada");
}

void TEtapasCaixaAusentes::GravaLoteAbate(TGeraEtiquetaTesteira &)
{
    indisponivel("GravaLoteAbate");
}

void TEtapasCaixaAusentes::GravaPrateleira(TGeraEtiquetaTesteira &)
{
    indisponivel("GravaPrateleira");
}

void TEtapasCaixaAusentes::GravaSegundaVia(TGeraEtiquetaTesteira &)
{
    indisponivel("SegundaVia");
}

void TEtapasCaixaAusentes::DesfazSegundaVia(TGeraEtiquetaTesteira &)
{
    indisponivel("SegundaVia");
}

void TEtapasCaixaAusentes::MarcaImpressaoRegistroAbate(TGeraEtiquetaTesteira &)
{
    indisponivel("MarcaImpressaoRegistroAbate");
}

void TEtapasCaixaAusentes::CancelaLoteEntrada(TGeraEtiquetaTesteira &job, const QString &)
{
    const TEtiqueta &e = job.etiqueta;
    if (e.atualizaPrateleira || e.geraLoteEntrada || e.reprocessamento == 1)
        indisponivel("CancelaLoteEntrada");
}
