#pragma once

#include "DispositivosPesagemDIF.h"
#include "EstornoPesagemDIF.h"
#include "OcorrenciasPesagemDIF.h"
#include "OperadorPesagemDIF.h"
#include "PesagemDIFView.h"
#include "RegistroPesagemDIF.h"
#include "devices/TBalanca.h"
#include "devices/TParametrizacaoPeriferico.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class DIFStatements;
class QNetworkAccessManager;
namespace db {
class Query;
}

// The DIF station's weighing session: which half is on the hook, whether scale
// readings are processed and whether a stable weight may be registered. Plain
// logic driven by calls (a frame, a badge text, a button, a key) and reporting
// through PesagemDIFView; message boxes go through OperadorPesagemDIF.
//
// States, as the operator sees them:
//   stopped        iniciada() false; the scale port is closed
//   waiting        running, pausa_leitura: readings refresh a neutral display
//   armed          running, readings processed, Nova_pesagem: a stable weight
//                  above the minimum registers
//   disarmed       running, readings processed, not Nova_pesagem: nothing
//                  registers until the scale shows less than the minimum
//   without weight semPeso(): the destination is recorded without weighing;
//                  F5 or "CONFIRMAR" registers with weight 0
//
// Everything runs on the user-interface thread. Processing pending events (the
// screen repaints) lets them run inside a handler: of the frames that arrive while one is being handled
// only the newest waits its turn, a badge read during a lookup or a
// registration is looked up when it ends, and Nova_pesagem is cleared before a
// registration starts.
class PesagemDIFSession : public QObject,
                          private RegistroPesagemDIF::Pesagem,
                          private OcorrenciasPesagemDIF::Pesagem,
                          private EstornoPesagemDIF::Pesagem
{
    Q_OBJECT
public:
    PesagemDIFSession(DIFStatements &statements, PesagemDIFView &view, QObject *parent = nullptr);
    ~PesagemDIFSession() override;

    // --- the weighing's state, as it reads ---
    bool iniciada() const { return m_iniciada; }
    // Readings only refresh a neutral display (no half accepted, or the last
    // one registered): pausa_leitura.
    bool leituraPausada() const { return pausa_leitura; }
    // A stable weight above the minimum registers now: Nova_pesagem.
    bool armada() const { return Nova_pesagem; }
    // The net weight of the last armed stable reading: Peso_Gravar.
    double pesoAGravar() const { return Peso_Gravar; }
    // The half accepted ("A" or "B"): vBanda.
    const QString &bandaAceita() const override { return vBanda; }
    // The badge (or traceability label) text looked up last: CodBarra.
    const QString &codigoBarras() const { return CodBarra; }
    // The tare, minimum weight and discount of the accepted half.
    double tara() const { return vTara; }
    double pesoMinimo() const { return PesoMinimo; }
    const QString &tipoFator() const { return tipo_fator; }
    int fatorDesconto() const { return fator; }
    // Column K of the company's weighing parameters: the share of the
    // percentage discount ("P") taken.
    double multiplicadorDesconto() const { return multiplicador_fator; }
    QDateTime dataAbate() const { return FDataAbate; }
    int codigoEmpresa() const override { return vCodigoEmpresa; }
    // This workstation is a DIF terminal (parametroPeriferico.terminalDIF 1).
    bool terminalDIF() const { return FVerificaTerminalDIF; }
    const QString &movimentacao() const { return FMovimentacaoPesagem; }
    double carcacaPesagem() const { return idCarcacaPesagem; }
    const TParametrizacaoPeriferico &parametroPerifericoAtual() const { return parametroPeriferico; }
    // The workstation's device parameters (read when the screen shows; a
    // scripted station or a test sets its own), and whether it is a DIF terminal.
    void defineParametroPeriferico(const TParametrizacaoPeriferico &p);
    // Disarmed until the scale shows less than the minimum.
    void desarma() { Nova_pesagem = false; }

    // A weight is being handed over to registration right now.
    bool registrando() const { return m_registrando; }
    // An operator's action on the weighing (start/stop, F5, CONFIRMAR, the
    // reversal, an occurrence): run now, or, when it comes while a registration
    // runs (events are handled in its pause and its sends), once that
    // registration has ended, so it never acts on a half halfway written.
    void quandoLivre(std::function<void()> acao);
    bool semPeso() const { return m_semPeso; }
    DIFStatements &statements() override { return m_st; }
    PesagemDIFView &view() override { return m_view; }

    // --- screen creation and showing (the data side of each step) ---
    // vCodigoEmpresa from the session's company.
    void defineEmpresa();
    // The slaughter date, the lists and the company's quality mode. Returns
    // false when the company has no storage address for its seizure chambers.
    bool abreListasCriacao();
    // The company's quality mode (UTILIZA_CLASS_AUTO_CARCACA): 0 the operator
    // chooses, 1 from the carcass record, 2 from the grading service.
    int modoQualidade();
    // Transaction handle, movement "S", station parameters, company parameters.
    void preparaExibicao();
    void abreRegistrosDIFDoDia();
    // First reason and destination, the day grid, an empty occurrence list.
    void completaExibicao();
    bool VerificaTerminalDIF();
    // The message shown when the company has no seizure-chamber address.
    static QString mensagemSemEndereco();
    // The refusal of a half already classified, as the carcass's row ra reads
    // (half "A" or "B"); empty when the half may be weighed.
    static QString recusaBandaClassificada(db::Query &ra, const QString &banda);
    // The warning of a badge (or traceability label) whose carcass was not found.
    QString mensagemNaoLocalizado(bool rastreabilidade) const override;

    // --- start/stop, destination, confirm without weight ---
    // Starts a stopped weighing, stops a running one.
    void alternaPesagem();
    void iniciaPesagem();
    void paraPesagem() override;
    // The operator's start/stop button: a badge typed since the last lookup is
    // looked up first, and a weighing starts only for a half the lookup accepted.
    void botaoIniciarParar();
    // Shows the panel of the destination selected in Q_SiglaTipificacao: a
    // destination recorded without weighing shows the CONFIRMAR panel and
    // stops the weighing.
    void AjustaPainelPesagem();
    // The operator chose a destination (its list closed, or the selector was
    // left): applied once, when it differs from the one applied last. Passing
    // over destinations in the selector applies nothing.
    void destinoEscolhido();
    // "CONFIRMAR": registers with weight 0 the half of the badge looked up
    // (a badge typed since the last lookup is looked up first).
    void btnConfirmaClick();
    // F5 acts only while the confirm-without-weight panel is shown.
    void teclaF5();

    // --- badge ---
    // The text the badge field shows: the badge accepted (or being looked up),
    // or what the operator is typing.
    const QString &textoEtiqueta() const { return m_textoEtiqueta; }
    bool temEtiqueta() const override { return !m_textoEtiqueta.trimmed().isEmpty(); }
    // The operator typed in the badge field (the whole text after the edit);
    // the field is in capitals. Looked up when the field is left, or before
    // start, CONFIRMAR or F5 act.
    void etiquetaDigitada(const QString &texto);
    // The badge field lost the focus: a text typed since the last lookup is
    // looked up.
    void saiEtiqueta();
    // A badge typed since the last lookup is looked up now. False when the
    // lookup refused it (the field is empty again): the action that asked
    // is not taken.
    bool consultaEtiquetaDigitada();
    // The "F2 - Manual" box: typed badges (the field editable and emptied; a
    // serial reader's port closed) or read ones (the field read-only; the
    // serial reader's port open).
    void leituraManual(bool manual);
    // The reader as the station's parameters set it when the screen shows:
    // manual with a keyboard reader ("L"), otherwise read.
    void iniciaLeitor();
    // A packet from the reader's splitter. Returns true when a badge was
    // read from it (the screen moves on from the badge field).
    bool pacoteLeitor(const QString &pacote);
    // The reader's text: trimmed into CodBarra and processed when not empty.
    // Returns true when a badge was processed.
    bool leituraLeitor(const QString &pacote);
    void ProcessaCodigoBarras();
    // The lookup of the badge field's text.
    void edtEtiquetaExit();
    void AplicaClassificacaoAutomatica(bool *continua);
    bool BuscaQualidadeAutomatica(const QString &sequencia, int banda, const QDate &dataAbate);
    void CarregaFatoresPesagem();

    // --- scale ---
    void SetConfiguracaoBalanca();
    // A frame from the scale's packet splitter.
    void ComDataPacketBalancaPacket(const QString &quadro);
    void LeituraGenerica(const QString &quadro);
    double ArredondaPeso(int decimais, int intervalo, double peso);
    // Discount of the company's factor, then rounding to the scale's division.
    double descontaEArredonda(double peso);

    // The hand-over of a weight to registration: called once per armed stable
    // weight (and with 0 by "CONFIRMAR"). Registration itself (database writes,
    // occurrences, sends, label) is the session's RegistroPesagemDIF, or the
    // hook below when one is set. While it runs, a badge read waits (the last
    // one read is processed when it ends) and a badge typed is not looked up:
    // the registration works on the half accepted before.
    virtual void RegistraPesagemDIF(double peso);
    using RegistroPesagem = std::function<void(double peso)>;
    void setRegistroPesagem(RegistroPesagem r) { m_ganchoRegistro = std::move(r); }

    // What the weighing writes, made and wired by the session: the
    // registration (with its traceability sends), the occurrences noted for
    // the half, the reversal of the last weighing; and the serial devices.
    RegistroPesagemDIF &registro() { return *m_registro; }
    OcorrenciasPesagemDIF &ocorrencias() { return *m_ocorrencias; }
    EstornoPesagemDIF &estorno() { return *m_estorno; }
    DispositivosPesagemDIF &dispositivos() { return *m_dispositivos; }

    // The boxes the weighing shows (the process's current one unless set).
    OperadorPesagemDIF &operador() override { return *m_operador; }
    void setOperador(std::shared_ptr<OperadorPesagemDIF> operador);

    // The grading service's network manager (tests give a local one).
    void setNetworkAccessManager(QNetworkAccessManager *nam) { m_nam = nam; }

    // Ends a transaction left open by an accepted half that was never
    // registered, and closes the devices.
    void encerra();

    // --- status line ---
    // The weighing's own text (red when erro). A device without communication
    // leads the line, in red, until it talks again; the weighing's text follows
    // it and stays once it is gone.
    void mostrarMensagem(bool erro, const QString &texto) override;
    // The line again, in the session's language (the screen was translated).
    void reapresentaLinhaStatus();

    // --- device watch (VigiaDispositivosDIF) ---
    // A device went quiet or away (semComunicacao true), or talks again: shown
    // only; it changes nothing of the weighing.
    void dispositivoSemComunicacao(PesagemDIFView::Dispositivo d, bool semComunicacao);
    // The scale's port was lost, or opened again after it was: the weighing
    // goes on as if just started, except that it is armed only once the scale
    // shows less than the minimum. Frames waiting their turn and the parser's
    // earlier readings are dropped, so nothing read before the loss can count
    // towards a registration.
    void balancaReconectando();

    // Formats of the weight labels.
    static QString formataPeso(double valor); // "0000.0"
    static QString formataTara(double valor); // "0.0"

private:
    // --- what the registration and the reversal change ---
    QDate diaAbate() const override { return FDataAbate.date(); }
    const QDateTime &momentoAbate() const override { return FDataAbate; }
    double taraAceita() const override { return vTara; }
    int fatorAceito() const override { return fator; }
    double pesoMinimoAceito() const override { return PesoMinimo; }
    bool estacaoDIF() const override { return parametroPeriferico.terminalDIF != 0; }
    double idCarcacaPesagemAtual() const override { return idCarcacaPesagem; }
    void defineIdCarcacaPesagem(double id) override { idCarcacaPesagem = id; }
    void pausaLeitura(bool pausa) override { pausa_leitura = pausa; }
    RegistroPesagemDIF::Pesagem::Cracha cracha() const override;
    void restauraCracha(const RegistroPesagemDIF::Pesagem::Cracha &c) override;
    void liberaCracha() override;

    // The status line as it shows now: its text and whether it is red.
    std::pair<bool, QString> linhaStatus() const;
    void processaQuadro(const QString &quadro);
    void consultaEtiqueta(const QString &T);
    void reiniciaLeitura();
    // The badge field shows this text (a lookup, a registration or the
    // session set it: nothing typed is pending).
    void defineEtiqueta(const QString &texto);
    void mostraCarcacaAtual();
    bool temCarcaca();
    QVariant destinoAtual();

    // --- weighing state (the ERP's names) ---
    bool pausa_leitura = true;
    bool Nova_pesagem = false;
    double Peso_Gravar = 0;
    QString vBanda;
    QString CodBarra;
    QString vSequencia;
    double vTara = 0;
    double PesoMinimo = 0;
    QString tipo_fator;
    int fator = 0;
    double multiplicador_fator = 0;
    double fator_macho = 0;
    double fator_femea = 0;
    QDateTime FDataAbate;
    int vCodigoEmpresa = 0;
    bool FVerificaTerminalDIF = false;
    QString FMovimentacaoPesagem;
    double idCarcacaPesagem = 0;
    TParametrizacaoPeriferico parametroPeriferico;
    TBalanca objBalanca;

    DIFStatements &m_st;
    PesagemDIFView &m_view;
    std::shared_ptr<OperadorPesagemDIF> m_operador;
    RegistroPesagem m_ganchoRegistro;
    std::unique_ptr<EnvioRastreabilidadeDIF> m_envio;
    std::unique_ptr<RegistroPesagemDIF> m_registro;
    std::unique_ptr<OcorrenciasPesagemDIF> m_ocorrencias;
    std::unique_ptr<EstornoPesagemDIF> m_estorno;
    DispositivosPesagemDIF *m_dispositivos;
    QNetworkAccessManager *m_nam = nullptr;
    // The badge field: its text, and whether the operator typed it since the
    // last lookup.
    QString m_textoEtiqueta;
    bool m_etiquetaDigitada = false;
    bool m_iniciada = false;
    bool m_semPeso = false;
    bool m_lendoQuadro = false;
    bool m_consultando = false;
    bool m_registrando = false;
    QString m_crachaPendente;
    // The status line: the weighing's last text, and the devices without
    // communication.
    QString m_mensagem;
    bool m_mensagemErro = false;
    bool m_linhaStatusMostrada = false;
    bool m_balancaSemComunicacao = false;
    bool m_leitorSemComunicacao = false;
    QVariant m_destinoAplicado;
    std::optional<QString> m_quadroEmEspera;
};
