#pragma once

#include <QString>
#include <QVariant>

// What the weighing session reports to the screen. The session decides; the
// screen shows. Message boxes do not come through here: they go through
// MessageService, which tests answer and record.
class PesagemDifView
{
public:
    // The colour of the net weight: below the minimum (waiting for the half,
    // re-arms), at or above it while unstable, stable.
    enum class CorPeso { Vermelho, Amarelo, Verde };

    virtual ~PesagemDifView() = default;

    // Gross, tare and net labels (already formatted).
    virtual void mostraPesos(const QString &bruto, const QString &tara, const QString &liquido) = 0;
    virtual void corLiquido(CorPeso cor) = 0;
    // The tare label alone (when a half is accepted).
    virtual void mostraTara(const QString &tara) = 0;
    // The status line: red when pErro, otherwise yellow.
    virtual void mostrarMensagem(bool pErro, const QString &vMensagem) = 0;
    virtual void TocaSomErro() = 0;
    virtual void TocaSomOK() = 0;
    // Start/stop caption and panel colour: running shows "&Parar Pesagem" on red.
    virtual void mostraPesagemIniciada(bool iniciada) = 0;
    // Weight panel, or the confirm-without-weight panel docked at the right.
    virtual void mostraPainelSemPeso(bool semPeso) = 0;

    // The scale port: opened when the weighing starts, closed when it stops;
    // its buffers are emptied when the hook is found empty.
    virtual void ConfiguraPortaBalanca(bool abrir) = 0;
    virtual bool portaBalancaAberta() const = 0;
    virtual void limpaBuffersBalanca() = 0;

    // The badge field.
    virtual QString textoEtiqueta() const = 0;
    virtual void defineTextoEtiqueta(const QString &texto) = 0;
    virtual void focaEtiqueta() = 0;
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

    // Lets the screen repaint now (pending events run: keys, further frames).
    virtual void repinta() = 0;

    // The serial devices the station watches while they are in use.
    enum class Dispositivo { Balanca, Leitor };
    // A device stopped talking or went away (semComunicacao true), or talks
    // again: the status line says so until it talks again, and while the scale
    // is silent the weights show no number.
    virtual void mostraSemComunicacao(Dispositivo, bool) {}
    // The number of traceability sends waiting for the service (0: none); the
    // status line's other texts come first.
    virtual void mostraEnviosPendentes(int) {}
};

// A view that shows nothing: for a session driven without a screen (benchmarks,
// a scripted station).
class PesagemDifViewNula : public PesagemDifView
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
    void ConfiguraPortaBalanca(bool) override {}
    bool portaBalancaAberta() const override { return false; }
    void limpaBuffersBalanca() override {}
    QString textoEtiqueta() const override { return m_etiqueta; }
    void defineTextoEtiqueta(const QString &texto) override { m_etiqueta = texto; }
    void focaEtiqueta() override {}
    void mostraBanda(const QString &) override {}
    void mostraCarcaca(const QString &, const QString &, const QString &, const QString &, const QString &) override {}
    void selecionaQualidade(const QVariant &) override {}
    void repinta() override {}

private:
    QString m_etiqueta;
};
