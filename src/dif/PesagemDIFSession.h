#pragma once

#include "CrachaPesagemDIF.h"
#include "DispositivosPesagemDIF.h"
#include "EnvioRastreabilidadeDIF.h"
#include "EstadoPesagemDIF.h"
#include "EstornoPesagemDIF.h"
#include "LeituraBalancaDIF.h"
#include "LinhaStatusDIF.h"
#include "OcorrenciasPesagemDIF.h"
#include "OperadorPesagemDIF.h"
#include "PesagemDIFView.h"
#include "RegistroPesagemDIF.h"
#include "TrabalhoAdiadoDIF.h"
#include "devices/TParametrizacaoPeriferico.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class DIFStatements;
class QNetworkAccessManager;

// The DIF station's weighing session. Its state is one EstadoPesagemDIF, moved
// only through the transition table (EstadoPesagemDIF.h); the flags the ERP
// named (pausa_leitura, Nova_pesagem) are read from it. Its parts, each with
// one job: the scale's readings (LeituraBalancaDIF), the badge
// (CrachaPesagemDIF), the status line (LinhaStatusDIF), what a weighing writes
// (RegistroPesagemDIF, OcorrenciasPesagemDIF, EstornoPesagemDIF with the sends
// of EnvioRastreabilidadeDIF), and the serial devices with their watch
// (DispositivosPesagemDIF). The session hears its own ports; the screen shows
// what PesagemDIFView is told and forwards keys and clicks.
//
// Everything runs on the user-interface thread. A step (a frame read, a badge
// looked up, a registration) lets events run inside it when the screen
// repaints or a box is open: what they bring (frames, badges, the operator's
// actions) waits in one queue and runs when the step has ended.
class PesagemDIFSession : public QObject,
                          private RegistroPesagemDIF::Pesagem,
                          private OcorrenciasPesagemDIF::Pesagem,
                          private EstornoPesagemDIF::Pesagem,
                          private EnvioRastreabilidadeDIF::Pesagem,
                          private DispositivosPesagemDIF::Estacao,
                          private CrachaPesagemDIF::Pesagem
{
    Q_OBJECT
public:
    PesagemDIFSession(DIFStatements &statements, PesagemDIFView &view, QObject *parent = nullptr);
    ~PesagemDIFSession() override;

    // --- the weighing's state ---
    EstadoPesagemDIF estado() const { return m_estado; }
    bool iniciada() const { return estado_dif::iniciada(m_estado); }
    // pausa_leitura: readings only refresh a neutral display.
    bool leituraPausada() const { return estado_dif::leituraPausada(m_estado); }
    // Nova_pesagem: a stable weight above the minimum registers now.
    bool armada() const { return estado_dif::armada(m_estado); }
    bool registrando() const { return estado_dif::registrando(m_estado); }
    bool semPeso() const { return estado_dif::semPeso(m_estado); }
    // Disarmed until the scale shows less than the minimum (a benchmark's start).
    void desarma() { evento(EventoPesagemDIF::BalancaReconectando); }
    // Peso_Gravar: the net weight of the last armed stable reading.
    double pesoAGravar() const { return Peso_Gravar; }
    const QString &bandaAceita() const override { return m_cracha.banda(); }
    const QString &codigoBarras() const { return m_cracha.codigoBarras(); }
    double tara() const { return m_balanca.tara(); }
    double pesoMinimo() const { return m_balanca.pesoMinimo(); }
    const QString &tipoFator() const { return m_balanca.tipoFator(); }
    int fatorDesconto() const { return m_balanca.fator(); }
    double multiplicadorDesconto() const { return m_balanca.multiplicador(); }
    int codigoEmpresa() const override { return vCodigoEmpresa; }
    QDateTime dataAbate() const { return FDataAbate; }
    bool terminalDIF() const override { return FVerificaTerminalDIF; }
    const QString &movimentacao() const { return FMovimentacaoPesagem; }
    double carcacaPesagem() const { return idCarcacaPesagem; }
    const TParametrizacaoPeriferico &parametroPerifericoAtual() const override { return parametroPeriferico; }
    // The workstation's device parameters (read when the screen shows; a
    // scripted station or a test sets its own).
    void defineParametroPeriferico(const TParametrizacaoPeriferico &p);
    DIFStatements &statements() override { return m_st; }
    PesagemDIFView &view() override { return m_view; }

    // An operator's action on the weighing (start/stop, F5, CONFIRMAR, the
    // reversal, an occurrence): run now, or once the step under way has ended.
    void quandoLivre(std::function<void()> acao);

    // --- screen creation and showing (the data side of each step) ---
    void defineEmpresa();
    // The slaughter date, the lists and the company's quality mode. False when
    // the company has no storage address for its seizure chambers.
    bool abreListasCriacao();
    int modoQualidade() override;
    // Transaction handle, movement "S", station parameters, company parameters.
    void preparaExibicao();
    void abreRegistrosDIFDoDia();
    // First reason and destination, the day grid, an empty occurrence list.
    void completaExibicao();
    static QString mensagemSemEndereco();

    // --- start/stop, destination, confirm without weight ---
    void alternaPesagem();
    void paraPesagem() override;
    // The start/stop button: a badge typed since the last lookup is looked up
    // first; a refused one starts nothing.
    void botaoIniciarParar();
    // Opens (true) or closes the scale's port (and hands a generic scale its settings).
    void ConfiguraPortaBalanca(bool abre);
    // The panel of the destination selected in Q_SiglaTipificacao.
    void AjustaPainelPesagem();
    // The operator chose a destination: applied when it differs from the last.
    void destinoEscolhido();
    // "CONFIRMAR": the accepted half registered with weight 0.
    void btnConfirmaClick();
    // F5: "CONFIRMAR" while its panel is shown; nothing otherwise.
    void teclaF5();

    // --- badge ---
    const QString &textoEtiqueta() const { return m_cracha.texto(); }
    bool temEtiqueta() const override { return m_cracha.temEtiqueta(); }
    // The operator typed in the badge field (the whole text after the edit).
    void etiquetaDigitada(const QString &texto) { m_cracha.digitado(texto); }
    // The badge field lost the focus: a text typed since the last lookup is looked up.
    void saiEtiqueta();
    // The "F2 - Manual" box: typed badges, or read ones (a serial reader's port open).
    void leituraManual(bool manual);
    // The reader as the station's parameters set it when the screen shows.
    void iniciaLeitor();
    // A reader's text (as its port delivers it, or a scripted station): looked
    // up, or kept for when the step under way ends. True when looked up now.
    bool leituraLeitor(const QString &pacote);

    // --- scale ---
    void SetConfiguracaoBalanca() { m_balanca.SetConfiguracaoBalanca(); }
    // A frame from the scale's packet splitter.
    void ComDataPacketBalancaPacket(const QString &quadro);
    void LeituraGenerica(const QString &quadro);
    double descontaEArredonda(double peso) { return m_balanca.descontaEArredonda(peso); }
    static QString formataPeso(double valor) { return LeituraBalancaDIF::formataPeso(valor); }

    // Registration itself is RegistroPesagemDIF's, or this hook's when set
    // (tests and benchmarks count the hand-overs).
    using RegistroPesagem = std::function<void(double peso)>;
    void setRegistroPesagem(RegistroPesagem r) { m_ganchoRegistro = std::move(r); }

    RegistroPesagemDIF &registro() { return *m_registro; }
    OcorrenciasPesagemDIF &ocorrencias() { return *m_ocorrencias; }
    EstornoPesagemDIF &estorno() { return *m_estorno; }
    DispositivosPesagemDIF &dispositivos() { return *m_dispositivos; }
    OperadorPesagemDIF &operador() override { return *m_operador; }
    void setNetworkAccessManager(QNetworkAccessManager *nam) { m_nam = nam; }

    // Closing the screen: true when nothing is lost, or the operator agreed
    // to lose the half accepted and the occurrences noted for it.
    bool podeFechar();
    // Ends a transaction left open by a half never registered; closes the devices.
    void encerra();

    // --- status line ---
    void mostrarMensagem(bool erro, const QString &texto) override { m_linha.mostra(erro, texto); }
    void reapresentaLinhaStatus() { m_linha.reapresenta(); }
    void dispositivoSemComunicacao(PesagemDIFView::Dispositivo d, bool semComunicacao) override;
    // The scale's port was lost, or is back: disarmed, and nothing read before counts.
    void balancaReconectando() override;

private:
    struct Ocupada;
    void evento(EventoPesagemDIF e);
    void executaAdiados();
    void registra(EventoPesagemDIF e, double peso);
    void confirma();
    void iniciaPesagem();
    CrachaPesagemDIF::Resultado edtEtiquetaExit();
    void aceita();
    void liberaBanda();
    bool consultaEtiquetaDigitada();
    void processaQuadro(const QString &quadro);
    QVariant destinoAtual();

    // --- what the parts read and change of the weighing ---
    QDate diaAbate() const override { return FDataAbate.date(); }
    const QDateTime &momentoAbate() const override { return FDataAbate; }
    double taraAceita() const override { return m_balanca.tara(); }
    int fatorAceito() const override { return m_balanca.fator(); }
    double pesoMinimoAceito() const override { return m_balanca.pesoMinimo(); }
    bool estacaoDIF() const override { return parametroPeriferico.terminalDIF != 0; }
    QString mensagemNaoLocalizado(bool rastreabilidade) const override
    {
        return m_cracha.mensagemNaoLocalizado(rastreabilidade);
    }
    double idCarcacaPesagemAtual() const override { return idCarcacaPesagem; }
    void defineIdCarcacaPesagem(double id) override { idCarcacaPesagem = id; }
    void pausaLeitura(bool pausa) override;
    RegistroPesagemDIF::Pesagem::Cracha cracha() const override;
    void restauraCracha(const RegistroPesagemDIF::Pesagem::Cracha &c) override;
    void liberaCracha() override;
    QNetworkAccessManager *gerenciadorRede() override { return m_nam; }
    void chegouQuadro(const QString &quadro) override;
    void chegouPacoteLeitor(const QString &pacote) override;

    DIFStatements &m_st;
    PesagemDIFView &m_view;
    std::shared_ptr<OperadorPesagemDIF> m_operador;
    TParametrizacaoPeriferico parametroPeriferico;
    LinhaStatusDIF m_linha;
    LeituraBalancaDIF m_balanca;
    CrachaPesagemDIF m_cracha;

    EstadoPesagemDIF m_estado = EstadoPesagemDIF::Parada;
    TrabalhoAdiadoDIF m_adiado;
    int m_ocupada = 0;
    // pausa_leitura as the registration under way sets it: true once it has
    // registered (or let the half go), false when the half stays accepted.
    bool m_pausaRegistro = false;

    double Peso_Gravar = 0;
    QDateTime FDataAbate;
    int vCodigoEmpresa = 0;
    bool FVerificaTerminalDIF = false;
    QString FMovimentacaoPesagem;
    double idCarcacaPesagem = 0;
    QVariant m_destinoAplicado;

    RegistroPesagem m_ganchoRegistro;
    std::unique_ptr<EnvioRastreabilidadeDIF> m_envio;
    std::unique_ptr<RegistroPesagemDIF> m_registro;
    std::unique_ptr<OcorrenciasPesagemDIF> m_ocorrencias;
    std::unique_ptr<EstornoPesagemDIF> m_estorno;
    DispositivosPesagemDIF *m_dispositivos;
    QNetworkAccessManager *m_nam = nullptr;
};
