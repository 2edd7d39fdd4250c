#pragma once

#include "dif/PesagemDIFView.h"
#include "base/AvisoOperador.h"
#include "framework/TF_DetailGrid5.h"

#include <QString>
#include <functional>
#include <memory>

class DataPacket;
class DIFStatements;
class PesagemDIFSession;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QSerialPort;
class QSoundEffect;
class QUrl;
class QVBoxLayout;
class TDBGrid;
class TDBLookupComboBox;
class TF_PesagemDIFConfiguracao;
class VigiaDispositivosDIF;
class TSpeedButton;

// The DIF weighing screen ("Pesagem DIF"). It shows what the weighing session
// reports and forwards keys and buttons to it; the session hears its own scale
// and reader, and decides. The base screen's record editing is not used: "new" and
// "save" are hidden and their keys do nothing, since they would save through a
// transaction of their own and end the weighing's.
class TF_PesagemDIF : public TF_DetailGrid5, public PesagemDIFView
{
    Q_OBJECT
public:
    explicit TF_PesagemDIF(QWidget *parent = nullptr);
    ~TF_PesagemDIF() override;

    PesagemDIFSession &sessao() { return *m_sessao; }
    DIFStatements &statements() { return *m_st; }

    // --- controls (the ERP's names) ---
    QFrame *pnlIniciar;
    TSpeedButton *btnIniciarPesagem;
    TSpeedButton *btnEstornar;
    TSpeedButton *SpeedButton3; // "&Configurar Balança" (hidden)
    TSpeedButton *SpeedButton1; // "&Configurar &Leitor" (hidden, no action)
    QFrame *separadorSair;

    QLabel *lblEtiqueta;
    QLineEdit *edtEtiqueta = nullptr;
    QCheckBox *ckbLeituraManual;

    QLabel *lblDestino, *lblTipificacao, *lblQualidade, *lblMotivo, *lblEndereco;
    TDBLookupComboBox *dbcDestino;
    TDBLookupComboBox *dbcTipificacao;
    TDBLookupComboBox *dbcQualidade;
    TDBLookupComboBox *dbcMotivoDIF;
    TDBLookupComboBox *dbcEndereco;
    QPushButton *btnF6, *btnF7, *btnF8, *btnF4, *btnF9;

    QLabel *lblBanda;
    QComboBox *cmbBanda;
    QLabel *lblOcorrencia;
    TDBLookupComboBox *cmbOcorrencia;
    QPushButton *btnAdicionarOcorrencia;
    TDBGrid *cxGridDBOcorrencia;
    QPushButton *btnF12, *btnAltF12;

    QLabel *txtLote, *txtPecuarista, *txtSequenciaAbate, *txtBanda, *txtEspecie;

    QFrame *pnlPesagem;
    QLabel *lblPesoBruto, *lblTara, *Label22;
    QFrame *pnlMensagem;
    QLabel *lblMensagem;
    // The traceability sends waiting for the service, right of the status line
    // (hidden while none waits).
    QLabel *lblEnviosPendentes;
    QFrame *pnlConfirmaSemPeso;
    QPushButton *btnF5;
    QPushButton *btnConfirma;

    TDBGrid *grdPrincipal;

    // The session's serial devices (DispositivosPesagemDIF), under the ERP's names.
    QSerialPort *ComPortBalanca;
    DataPacket *ComDataPacketBalanca;
    QSerialPort *ComPortLeitor;
    DataPacket *ComDataPacketLeitor;

    TF_PesagemDIFConfiguracao *F_PesagemDIFConfiguracao;

    // Players of "c:\work\erro.wav" and "c:\work\ok.wav"; disabled, or
    // without their file: the station's own error and OK sounds instead.
    QSoundEffect *PlayerErro;
    QSoundEffect *PlayerOK;
    bool PlayerErroEnabled = false;
    bool PlayerOKEnabled = false;

    // --- handlers ---
    void FormCreate() override;
    void FormShow() override;
    void btnIniciarPesagemClick();
    void btnF4Click();
    void btnF5Click();
    void btnF6Click();
    void btnF7Click();
    void btnF8Click();
    void btnF9Click();
    void btnConfirmaClick();
    void dbcDestinoCloseUp();
    void dbcDestinoExit();
    void SpeedButton3Click();
    void ckbLeituraManualClick();
    // An operator's action handed to the session, which runs it now or once a
    // registration under way has ended; its errors go to the error handler.
    void aposRegistro(std::function<void()> acao);

    // --- PesagemDIFView ---
    void mostraPesos(const QString &bruto, const QString &tara, const QString &liquido) override;
    void corLiquido(CorPeso cor) override;
    void mostraTara(const QString &tara) override;
    void mostrarMensagem(bool pErro, const QString &vMensagem) override;
    void pintaLinhaStatus(bool erro, const QString &texto) override;
    void TocaSomErro() override;
    void TocaSomOK() override;
    void mostraPesagemIniciada(bool iniciada) override;
    void mostraPainelSemPeso(bool semPeso) override;
    void mostraTextoEtiqueta(const QString &texto) override;
    void focaEtiqueta() override;
    void avancaFoco() override;
    void etiquetaEditavel(bool editavel) override;
    void mostraLeituraManual(bool manual) override;
    void mostraBanda(const QString &banda) override;
    void habilitaBanda() override;
    void mostraCarcaca(const QString &lote, const QString &pecuarista, const QString &sequencia, const QString &banda,
                       const QString &especie) override;
    void selecionaQualidade(const QVariant &idQualidade) override;
    void processaEventosPendentes() override;
    void mostraSemComunicacao(Dispositivo d, bool semComunicacao) override;
    void mostraEnviosPendentes(int n) override;

    // The watch over the scale and the reader.
    VigiaDispositivosDIF &vigia();

    void traduz() override;

protected:
    bool FormKeyPress(QKeyEvent *e, QWidget *focused) override;
    bool FormClose() override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    // The controls by the screen's areas, top to bottom; the grid of the day
    // and the tab order in criaControles itself.
    void criaControles();
    void criaBarraFerramentas();
    void criaCabecalho(QVBoxLayout *raiz);
    QLayout *criaClassificacao(); // the selectors' grid
    QLayout *criaOcorrencias();   // the half's occurrences
    void criaPesos(QVBoxLayout *raiz);
    void criaLinhaStatus(QVBoxLayout *raiz);
    void ligaDispositivos();
    void configuraGradePrincipal();
    void ligaHandlers();
    static void toca(QSoundEffect *player, bool habilitado, const QUrl &padrao);

    std::unique_ptr<DIFStatements> m_st;
    std::unique_ptr<PesagemDIFSession> m_sessao;
    AvisoPeriferico m_avisoAnterior;
    bool m_avisoInstalado = false;
    bool m_fecharAoExibir = false;
};
