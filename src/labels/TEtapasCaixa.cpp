/*
 * Holds the process-wide set of box steps behind a mutex, together with the default set used until
 * another is installed. Callers get a shared pointer, so a job that fetched its steps keeps them
 * alive after instala replaces the set. The default steps throw PesagemError, which unwinds the
 * job that called them.
 */
#include "TEtapasCaixa.h"

#include "base/PesagemError.h"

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
    // Created under the lock, so two jobs asking together get one object; after installing a null
    // pointer the next call creates the default again.
    if (!g_etapas)
        g_etapas = std::make_shared<TEtapasCaixaAusentes>();
    return g_etapas;
}

void TEtapasCaixa::instala(std::shared_ptr<TEtapasCaixa> etapas)
{
    QMutexLocker lock(&g_mutex);
    g_etapas = std::move(etapas);
}

void TEtapasCaixaAusentes::ValidaEtiqueta(TContextoCaixa &)
{
    indisponivel("ValidaEtiqueta");
}

void TEtapasCaixaAusentes::GravaLoteEntrada(TContextoCaixa &)
{
    indisponivel("GravaLoteEntrada");
}

void TEtapasCaixaAusentes::GravaLoteAbate(TContextoCaixa &)
{
    indisponivel("GravaLoteAbate");
}

void TEtapasCaixaAusentes::GravaPrateleira(TContextoCaixa &)
{
    indisponivel("GravaPrateleira");
}

void TEtapasCaixaAusentes::GravaSegundaVia(TContextoCaixa &)
{
    indisponivel("SegundaVia");
}

void TEtapasCaixaAusentes::DesfazSegundaVia(TContextoCaixa &)
{
    indisponivel("SegundaVia");
}

void TEtapasCaixaAusentes::MarcaImpressaoRegistroAbate(TContextoCaixa &)
{
    indisponivel("MarcaImpressaoRegistroAbate");
}

void TEtapasCaixaAusentes::CancelaLoteEntrada(TContextoCaixa &ctx, const QString &)
{
    const TEtiqueta &e = ctx.etiqueta;
    // With these three clear the undo returns quietly, so a request that used none of them can
    // still be cancelled.
    if (e.atualizaPrateleira || e.geraLoteEntrada || e.reprocessamento == 1)
        indisponivel("CancelaLoteEntrada");
}
