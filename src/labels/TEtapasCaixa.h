#pragma once

#include <QString>
#include <memory>

class TGeraEtiquetaTesteira;

// The box steps a production-line request switches on through its flags: the box
// checks (ValidaEtiqueta) and the box production records (lots, slaughter lots,
// shelves, second copies, the slaughter registry mark, and the undo with a reason).
// The label job calls them at the points its flags say; each runs on the job's
// thread, on the job's connection (job.conexao()), and reports through
// job.Mensagem(). The DIF label switches none of them on.
class TEtapasCaixa
{
public:
    virtual ~TEtapasCaixa() = default;

    // Clears job.validouEtq when a check fails.
    virtual void ValidaEtiqueta(TGeraEtiquetaTesteira &job) = 0;
    virtual void GravaLoteEntrada(TGeraEtiquetaTesteira &job) = 0;
    virtual void GravaLoteAbate(TGeraEtiquetaTesteira &job) = 0;
    virtual void GravaPrateleira(TGeraEtiquetaTesteira &job) = 0;
    virtual void GravaSegundaVia(TGeraEtiquetaTesteira &job) = 0;
    virtual void DesfazSegundaVia(TGeraEtiquetaTesteira &job) = 0;
    virtual void MarcaImpressaoRegistroAbate(TGeraEtiquetaTesteira &job) = 0;
    // Takes back what the request recorded for the current box; nothing when it
    // recorded nothing.
    virtual void CancelaLoteEntrada(TGeraEtiquetaTesteira &job, const QString &motivo) = 0;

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
    void ValidaEtiqueta(TGeraEtiquetaTesteira &job) override;
    void GravaLoteEntrada(TGeraEtiquetaTesteira &job) override;
    void GravaLoteAbate(TGeraEtiquetaTesteira &job) override;
    void GravaPrateleira(TGeraEtiquetaTesteira &job) override;
    void GravaSegundaVia(TGeraEtiquetaTesteira &job) override;
    void DesfazSegundaVia(TGeraEtiquetaTesteira &job) override;
    void MarcaImpressaoRegistroAbate(TGeraEtiquetaTesteira &job) override;
    void CancelaLoteEntrada(TGeraEtiquetaTesteira &job, const QString &motivo) override;
};
