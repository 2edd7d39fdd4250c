#pragma once

#include <QString>
#include <QVariant>

// What the weighing session reports to the screen. The session decides; the
// screen shows. Message boxes do not come through here: they go through
// OperadorPesagemDIF, which the screen installs.
class PesagemDIFView
{
public:
    // The colour of the net weight: below the minimum (waiting for the half,
    // re-arms), at or above it while unstable, stable; and no reading (no half
    // weighed: the panel's own colour).
    enum class CorPeso { Vermelho, Amarelo, Verde, Neutro };

    virtual ~PesagemDIFView() = default;

    // Gross, tare and net labels (already formatted).
    virtual void mostraPesos(const QString &bruto, const QString &tara, const QString &liquido) = 0;
    virtual void corLiquido(CorPeso cor) = 0;
    // The tare label alone (when a half is accepted).
    virtual void mostraTara(const QString &tara) = 0;
    // The status line shows this text, red when pErro, otherwise yellow, and
    // the screen repaints now (the session decides the text: its own, led by
    // the devices without communication).
    virtual void mostrarMensagem(bool pErro, const QString &vMensagem) = 0;
    // The same without repainting now (a device stopped or started talking).
    virtual void pintaLinhaStatus(bool, const QString &) {}
    virtual void TocaSomErro() = 0;
    virtual void TocaSomOK() = 0;
    // Start/stop caption and panel colour: running shows "&Parar Pesagem" on red.
    virtual void mostraPesagemIniciada(bool iniciada) = 0;
    // Weight panel, or the confirm-without-weight panel docked at the right.
    virtual void mostraPainelSemPeso(bool semPeso) = 0;

    // The badge field shows this text (the session keeps it: the field only
    // shows it and forwards what the operator types).
    virtual void mostraTextoEtiqueta(const QString &texto) = 0;
    virtual void focaEtiqueta() = 0;
    // A badge was read: the focus moves on from the badge field.
    virtual void avancaFoco() {}
    // The badge field takes typing (manual reading) or is read-only (a reader).
    virtual void etiquetaEditavel(bool) {}
    // The "F2 - Manual" box shows this state.
    virtual void mostraLeituraManual(bool) {}
    // The half shown in the occurrence band selector, which is disabled meanwhile.
    virtual void mostraBanda(const QString &banda) = 0;
    // The band selector enabled again (a registration ended, the badge field emptied).
    virtual void habilitaBanda() {}
    // The carcass header (lot, owner, sequence, half, species) from the current
    // carcass; empty texts clear it.
    virtual void mostraCarcaca(const QString &lote, const QString &pecuarista, const QString &sequencia,
                               const QString &banda, const QString &especie) = 0;
    // The quality selector shows this key (a null key: no quality selected).
    virtual void selecionaQualidade(const QVariant &idQualidade) = 0;

    // Processes pending events now, so the screen repaints: further frames,
    // badge packets and timers run inside the caller's step (user input waits).
    virtual void processaEventosPendentes() = 0;

    // The serial devices the station watches while they are in use.
    enum class Dispositivo { Balanca, Leitor };
    // A device stopped talking or went away (semComunicacao true), or talks
    // again: while the scale is silent the weights show no number (the status
    // line comes through pintaLinhaStatus).
    virtual void mostraSemComunicacao(Dispositivo, bool) {}
    // The number of halves whose traceability sends wait for the service (0:
    // none); the status line's other texts come first.
    virtual void mostraEnviosPendentes(int) {}
};

// A view that shows nothing: for a session driven without a screen (benchmarks,
// a scripted station).
class PesagemDIFViewNula : public PesagemDIFView
{
public:
    void mostraPesos(const QString &, const QString &, const QString &) override {}
    void corLiquido(CorPeso) override {}
    void mostraTara(const QString &) override {}
    void mostrarMensagem(bool, const QString &) override {}
    void TocaSomErro() override {}
    void TocaSomOK() override {}
    void mostraPesagemIniciada(bool) override {}
    void mostraPainelSemPeso(bool) override {}
    void mostraTextoEtiqueta(const QString &) override {}
    void focaEtiqueta() override {}
    void mostraBanda(const QString &) override {}
    void mostraCarcaca(const QString &, const QString &, const QString &, const QString &, const QString &) override {}
    void selecionaQualidade(const QVariant &) override {}
    void processaEventosPendentes() override {}
};
