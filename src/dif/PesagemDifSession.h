#pragma once

#include "PesagemDifView.h"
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

class DifStatements;
class EstornoPesagemDIF;
class OcorrenciasPesagemDIF;
class QNetworkAccessManager;
class RegistroPesagemDIF;
namespace db {
class Query;
}

// The DIF station's weighing session: which half is on the hook, whether scale
// readings are processed and whether a stable weight may be registered. Plain
// logic driven by calls (a frame, a badge text, a button, a key) and reporting
// through PesagemDifView; message boxes go through MessageService.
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
// Everything runs on the user-interface thread. Repainting lets pending events
// run inside a handler: of the frames that arrive while one is being handled
// only the newest waits its turn, a badge read during a lookup or a
// registration is looked up when it ends, and Nova_pesagem is cleared before a
// registration starts.
class PesagemDifSession : public QObject
{
    Q_OBJECT
public:
    PesagemDifSession(DifStatements &statements, PesagemDifView &view, QObject *parent = nullptr);
    ~PesagemDifSession() override;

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
    double k = 0;
    double fator_macho = 0;
    double fator_femea = 0;
    QDateTime FDataAbate;
    int vCodigoEmpresa = 0;
    bool FVerificaTerminalDIF = false;
    QString FMovimentacaoPesagem;
    double idCarcacaPesagem = 0;
    TParametrizacaoPeriferico parametroPeriferico;
    TBalanca objBalanca;

    bool iniciada() const { return m_iniciada; }
    // A weight is being handed over to registration right now.
    bool registrando() const { return m_registrando; }
    bool semPeso() const { return m_semPeso; }
    DifStatements &statements() { return m_st; }
    PesagemDifView &view() { return m_view; }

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
    QString mensagemNaoLocalizado(bool rastreabilidade) const;

    // --- start/stop, destination, confirm without weight ---
    // Starts a stopped weighing, stops a running one (the start/stop button).
    void alternaPesagem();
    void iniciaPesagem();
    void paraPesagem();
    // Shows the panel of the destination selected in Q_SiglaTipificacao: a
    // destination recorded without weighing shows the CONFIRMAR panel and
    // stops the weighing.
    void AjustaPainelPesagem();
    // The operator chose a destination (its list closed, or the selector was
    // left): applied once, when it differs from the one applied last. Passing
    // over destinations in the selector applies nothing.
    void destinoEscolhido();
    void btnConfirmaClick();
    // F5 acts only while the confirm-without-weight panel is shown.
    void teclaF5();

    // --- badge ---
    // The reader's packet: trims it into CodBarra and processes it when not empty.
    // Returns true when a badge was processed.
    bool leituraLeitor(const QString &pacote);
    void ProcessaCodigoBarras();
    // The lookup of the badge field's text (also when the field loses the focus).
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
    // the half, the reversal of the last weighing.
    RegistroPesagemDIF &registro() { return *m_registro; }
    OcorrenciasPesagemDIF &ocorrencias() { return *m_ocorrencias; }
    EstornoPesagemDIF &estorno() { return *m_estorno; }

    // The grading service's network manager (tests give a local one).
    void setNetworkAccessManager(QNetworkAccessManager *nam) { m_nam = nam; }

    // Ends a transaction left open by an accepted half that was never registered.
    void encerra();

    // --- device watch (VigiaDispositivosDIF) ---
    // A device went quiet or away (semComunicacao true), or talks again: shown
    // only; it changes nothing of the weighing.
    void dispositivoSemComunicacao(PesagemDifView::Dispositivo d, bool semComunicacao);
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
    void processaQuadro(const QString &quadro);
    void consultaEtiqueta(const QString &T);
    void reiniciaLeitura();
    void mostraCarcacaAtual();
    bool temCarcaca();
    QVariant destinoAtual();

    DifStatements &m_st;
    PesagemDifView &m_view;
    RegistroPesagem m_ganchoRegistro;
    std::unique_ptr<RegistroPesagemDIF> m_registro;
    std::unique_ptr<OcorrenciasPesagemDIF> m_ocorrencias;
    std::unique_ptr<EstornoPesagemDIF> m_estorno;
    QNetworkAccessManager *m_nam = nullptr;
    bool m_iniciada = false;
    bool m_semPeso = false;
    bool m_lendoQuadro = false;
    bool m_consultando = false;
    bool m_registrando = false;
    QString m_crachaPendente;
    QVariant m_destinoAplicado;
    std::optional<QString> m_quadroEmEspera;
};
