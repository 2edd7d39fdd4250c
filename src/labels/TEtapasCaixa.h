#pragma once

#include "TContextoCaixa.h"

#include <QString>
#include <memory>

// The box steps a production-line request switches on through its flags: the box
// checks (ValidaEtiqueta) and the box production records (lots, slaughter lots,
// shelves, second copies, the slaughter registry mark, and the undo with a reason).
// The label job calls them at the points its flags say, each with the job's box
// context: it runs on the job's thread, on the job's connection (ctx.conexao), and
// reports through ctx.mensagem. The DIF label switches none of them on.
class TEtapasCaixa
{
public:
    virtual ~TEtapasCaixa() = default;

    // Clears ctx.validouEtq when a check fails.
    virtual void ValidaEtiqueta(TContextoCaixa &ctx) = 0;
    virtual void GravaLoteEntrada(TContextoCaixa &ctx) = 0;
    virtual void GravaLoteAbate(TContextoCaixa &ctx) = 0;
    virtual void GravaPrateleira(TContextoCaixa &ctx) = 0;
    virtual void GravaSegundaVia(TContextoCaixa &ctx) = 0;
    virtual void DesfazSegundaVia(TContextoCaixa &ctx) = 0;
    virtual void MarcaImpressaoRegistroAbate(TContextoCaixa &ctx) = 0;
    // Takes back what the request recorded for the current box; nothing when it
    // recorded nothing.
    virtual void CancelaLoteEntrada(TContextoCaixa &ctx, const QString &motivo) = 0;

    // The steps every job uses; replaceable once (at start-up) by the full steps.
    static std::shared_ptr<TEtapasCaixa> atuais();
    static void instala(std::shared_ptr<TEtapasCaixa> etapas);
};

// Used until the box steps are installed: a request that asks for one of them is
// refused with a clear message (the job ends without printing); a request that
// asks for none, like the DIF label, passes through untouched.
class TEtapasCaixaAusentes : public TEtapasCaixa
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
