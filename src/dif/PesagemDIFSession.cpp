/*
 * Runs a weighing from badge to registered half. A badge from the reader or the keyboard is looked
 * up; once accepted, its factors are loaded and a transaction is open, and scale frames are then
 * read until a stable net weight above the minimum, or a confirmation without weight, starts the
 * registration. Every step reports to evento(), which moves the state and adjusts the scale's port
 * and the panels. Steps hold an Ocupada, and frames, badges and actions that arrive meanwhile are
 * queued until the outermost one ends. The company, the slaughter date and the device parameters
 * must be loaded before the badge and scale work.
 */
#include "PesagemDIFSession.h"

#include "DIFStatements.h"
#include "session/Idioma.h"
#include "session/RotinasSessao.h"

#include <QScopeGuard>

#include <cmath>

namespace {

const QString kAguardandoPesagem = QStringLiteral("Aguardando Pesagem..");
const QString kAguardandoPesagemAceite = QStringLiteral("Aguardando Pesagem .. ");
const QString kEstabilizando = QStringLiteral("Estabilizando Peso..");
const QString kConfirmando = QStringLiteral("Confirmando Pesagem..");
const QString kSemEtiqueta = QStringLiteral("Informe a Etiqueta.");
const QString kFalhaRegistro = QStringLiteral("Erro ao Registrar Pesagem");

using Ev = EventoPesagemDIF;

} // namespace

// A step under way: what comes meanwhile waits, and runs once the outermost
// step has ended.
struct PesagemDIFSession::Ocupada {
    PesagemDIFSession &s;
    explicit Ocupada(PesagemDIFSession &sessao) : s(sessao) { ++s.m_ocupada; }
    ~Ocupada()
    {
        // Steps nest: a frame that registers holds two of these, so the count goes 1, 2, 1, 0 and
        // the queue runs only at 0, not when the registration alone ends.
        if (--s.m_ocupada == 0)
            s.executaAdiados();
    }
    Ocupada(const Ocupada &) = delete;
    Ocupada &operator=(const Ocupada &) = delete;
};

// The operator is taken once, here: one installed later does not reach this session. The parts are
// built in the order the members are declared, which puts m_envio before the m_registro that uses
// it. The casts pick the interface each part sees, since the session implements several.
PesagemDIFSession::PesagemDIFSession(DIFStatements &statements, PesagemDIFView &view, QObject *parent)
    : QObject(parent), m_st(statements), m_view(view), m_operador(OperadorPesagemDIF::atual()), m_linha(view),
      m_balanca(statements, view, parametroPeriferico), m_cracha(statements, view, *this),
      m_envio(std::make_unique<EnvioRastreabilidadeDIF>(static_cast<EnvioRastreabilidadeDIF::Pesagem &>(*this))),
      m_registro(std::make_unique<RegistroPesagemDIF>(static_cast<RegistroPesagemDIF::Pesagem &>(*this), *m_envio)),
      m_ocorrencias(std::make_unique<OcorrenciasPesagemDIF>(static_cast<OcorrenciasPesagemDIF::Pesagem &>(*this))),
      m_estorno(std::make_unique<EstornoPesagemDIF>(static_cast<EstornoPesagemDIF::Pesagem &>(*this))),
      m_dispositivos(new DispositivosPesagemDIF(static_cast<DispositivosPesagemDIF::Estacao &>(*this), this))
{
}

// As a QObject child the watch would otherwise be deleted by the base destructor, after the
// members it reports to are gone.
PesagemDIFSession::~PesagemDIFSession()
{
    // The device watch reports to the session: it goes first.
    delete m_dispositivos;
}

void PesagemDIFSession::defineParametroPeriferico(const TParametrizacaoPeriferico &p)
{
    parametroPeriferico = p;
    // Only the exact value 1 counts here, while estacaoDIF() accepts any value but 0: with 2,
    // terminalDIF() is false and estacaoDIF() true.
    FVerificaTerminalDIF = parametroPeriferico.terminalDIF == 1;
}

QString PesagemDIFSession::mensagemSemEndereco()
{
    return QStringLiteral("Não Existem Endereços cadastrados para câmaras de sequestro. Por favor acessar o "
                          "cadastro de câmaras, definir pelo menos uma câmara com o tipo \"Carcaça Sequestro\" e "
                          "incluir os respectivos endereços");
}

// ---------------------------------------------------------------------------
// The state and the work that waits

void PesagemDIFSession::evento(EventoPesagemDIF e)
{
    // The old state is kept so that the port and the panels are touched only when their condition
    // changes; an event that leaves both as they were shows nothing.
    const EstadoPesagemDIF antes = m_estado;
    m_estado = estado_dif::proximo(antes, e);
    // The state changes before anything is shown: showing repaints, and a
    // handler run by the repaint must find the weighing as it now is.
    if (estado_dif::iniciada(antes) != iniciada()) {
        ConfiguraPortaBalanca(iniciada());
        m_view.mostraPesagemIniciada(iniciada());
    }
    if (estado_dif::semPeso(antes) != semPeso())
        m_view.mostraPainelSemPeso(semPeso());
}

void PesagemDIFSession::executaAdiados()
{
    // The count is tested again on each turn, as an action may itself run steps. Such a step
    // empties the queue when it ends, and this loop then finds nothing left.
    while (m_ocupada == 0 && !m_adiado.vazio()) {
        const std::function<void()> f = m_adiado.proximo();
        try {
            f();
        } catch (...) {
            // A failed action is shown and the next one still runs. Nothing may escape from here,
            // because the call comes from Ocupada's destructor.
            m_operador->erro(m_operador->mensagemDe(std::current_exception()));
        }
    }
}

// An action run at once throws to its caller; one that waited has its exception shown by
// executaAdiados().
void PesagemDIFSession::quandoLivre(std::function<void()> acao)
{
    if (m_ocupada > 0)
        m_adiado.adia(TrabalhoAdiadoDIF::Tipo::Acao, std::move(acao));
    else
        acao();
}

// ---------------------------------------------------------------------------
// Creation and showing

void PesagemDIFSession::defineEmpresa()
{
    vCodigoEmpresa = EmpresaSessao(m_st.database()).toInt();
}

// Needs defineEmpresa() first, since the company code selects the parameters and the addresses.
// abreParametroCompraGado() must also come before modoQualidade(), which reads that query.
bool PesagemDIFSession::abreListasCriacao()
{
    FDataAbate = DataServidor(m_st.database());
    m_st.abreListas();
    m_st.abreParametroCompraGado(vCodigoEmpresa);
    // With the quality chosen by the operator the list starts on its first
    // quality; otherwise the program selects it (the list is loaded either way).
    if (modoQualidade() == 0)
        m_st.Q_QualidadeCarcaca.first();
    m_st.Q_TipificacaoCarcaca.first();
    m_st.Q_Ocorrencia.first();
    m_st.abreEndereco(vCodigoEmpresa);
    m_st.Q_Endereco.first();
    FVerificaTerminalDIF = parametroPeriferico.terminalDIF == 1;
    return !m_st.Q_Endereco.isEmpty();
}

// A closed or empty parameter query counts as mode 0, the operator's choice. The column is read as
// a number and cut to a whole one.
int PesagemDIFSession::modoQualidade()
{
    db::Query &q = m_st.Q_ParametroCompraGado;
    if (!q.isOpen() || q.isEmpty())
        return 0;
    return int(q.fieldByName(QStringLiteral("UTILIZA_CLASS_AUTO_CARCACA")).asFloat());
}

void PesagemDIFSession::preparaExibicao()
{
    m_st.abreTransacao();
    FMovimentacaoPesagem = QStringLiteral("S");
    defineParametroPeriferico(CarregaParametrizacaoPeriferico(vCodigoEmpresa, NomeTerminal(), 0));
    m_st.abreParametro(vCodigoEmpresa);
}

void PesagemDIFSession::abreRegistrosDIFDoDia()
{
    m_st.abreRegistroAbateDIF(FDataAbate.date());
}

// Uses the slaughter date that abreListasCriacao() took from the server.
void PesagemDIFSession::completaExibicao()
{
    m_st.Q_MotivoDIF.first();
    m_st.Q_SiglaTipificacao.first();
    m_st.abreGridPrincipal(FDataAbate.date(), NomeTerminal());
    m_st.abreOcorrenciaGrid(0, bandaAceita());
    m_linha.pinta(false, LinhaStatusDIF::aguardandoCracha());
    // Sends left pending (by this station before it stopped, or by another)
    // are resent from the start.
    m_envio->iniciaReenvio();
}

// ---------------------------------------------------------------------------
// Start/stop, destination, confirm without weight

void PesagemDIFSession::alternaPesagem()
{
    if (iniciada())
        paraPesagem();
    else
        iniciaPesagem();
}

void PesagemDIFSession::iniciaPesagem()
{
    if (semPeso()) {
        // The destination is recorded without weighing: its half is confirmed.
        m_linha.mostra(false, LinhaStatusDIF::semPesoNaoInicia());
        return;
    }
    if (iniciada())
        return;
    evento(Ev::Inicia);
    m_linha.mostra(false, estado_dif::temBanda(m_estado) ? QString() : LinhaStatusDIF::aguardandoCracha());
}

void PesagemDIFSession::paraPesagem()
{
    // A registration under way cannot be stopped: its own closing event must find the state it
    // left.
    if (!iniciada() || registrando())
        return;
    evento(Ev::Para);
    m_linha.mostra(false, QString());
}

// Stopping ignores a badge still being typed; only starting looks it up first.
void PesagemDIFSession::botaoIniciarParar()
{
    if (iniciada())
        paraPesagem();
    else if (consultaEtiquetaDigitada())
        iniciaPesagem();
}

void PesagemDIFSession::ConfiguraPortaBalanca(bool abre)
{
    if (!abre) {
        m_dispositivos->fechaBalanca();
        return;
    }
    // The port is opened before the generic scale is handed its settings.
    m_dispositivos->abreBalanca();
    if (parametroPeriferico.TipoRotinaBalanca == QLatin1String("G"))
        SetConfiguracaoBalanca();
}

// An invalid value stands for no destination, so destinoEscolhido() can compare it with the last
// one applied like any other.
QVariant PesagemDIFSession::destinoAtual()
{
    db::Query &destino = m_st.Q_SiglaTipificacao;
    if (!destino.isOpen() || destino.isEmpty())
        return {};
    return destino.fieldByName(QStringLiteral("ID_TIPIFICACAO_GADO")).value();
}

void PesagemDIFSession::AjustaPainelPesagem()
{
    db::Query &destino = m_st.Q_SiglaTipificacao;
    const bool semPesagem = destino.isOpen() && !destino.isEmpty() &&
                            destino.fieldByName(QStringLiteral("PESAGEM_CARCACA_DIF")).asFloat() != 0;
    // Noted before the event, whose repaint could bring the selector back here: destinoEscolhido()
    // then finds the destination already applied.
    m_destinoAplicado = destinoAtual();
    const bool estava = iniciada();
    evento(semPesagem ? Ev::DestinoSemPeso : Ev::DestinoComPeso);
    // The status line is cleared only when the new destination stopped a weighing that was
    // running.
    if (estava && !iniciada())
        m_linha.mostra(false, QString());
}

void PesagemDIFSession::destinoEscolhido()
{
    // A box of a step under way takes the focus from the selector: the
    // destination is applied once the step has ended.
    quandoLivre([this] {
        if (destinoAtual() != m_destinoAplicado)
            AjustaPainelPesagem();
    });
}

void PesagemDIFSession::btnConfirmaClick()
{
    // The buttons take no focus: the badge field was not left.
    if (consultaEtiquetaDigitada())
        confirma();
}

void PesagemDIFSession::teclaF5()
{
    // The panel is tested first, so that F5 outside it does not even look up a typed badge.
    if (semPeso() && consultaEtiquetaDigitada())
        confirma();
}

void PesagemDIFSession::confirma()
{
    if (!estado_dif::temBanda(m_estado)) {
        // No badge: nothing to register, as the registration itself would say.
        m_operador->erro(kSemEtiqueta);
        m_linha.mostra(true, kFalhaRegistro);
        m_view.TocaSomErro();
        return;
    }
    registra(Ev::Confirma, 0);
}

// ---------------------------------------------------------------------------
// Registration

void PesagemDIFSession::registra(EventoPesagemDIF e, double peso)
{
    // Read before the event, because the registering state replaces the one that tells whether
    // readings were paused.
    const bool pausada = leituraPausada();
    evento(e);
    // The transition table decides: when it does not lead to the registering state, nothing is
    // written.
    if (!registrando())
        return;
    Ocupada ocupada(*this);
    m_pausaRegistro = pausada;
    // Covers an exception from the registration. Declared after ocupada, it runs first, so the
    // queued work already finds the weighing out of the registering state.
    auto fim = qScopeGuard([this] { evento(Ev::NaoRegistrada); });
    if (m_ganchoRegistro)
        m_ganchoRegistro(peso);
    else
        m_registro->RegistraPesagemDIF(peso);
    fim.dismiss();
    // The flag tells the outcome. It starts as the pause was before, and pausaLeitura(true) during
    // the registration makes it Registrada; left false, the half stays accepted and the end is
    // NaoRegistrada.
    evento(m_pausaRegistro ? Ev::Registrada : Ev::NaoRegistrada);
}

void PesagemDIFSession::pausaLeitura(bool pausa)
{
    // The registration pauses the readings once the half is registered and
    // puts them back when it fails; the reversal's pause and release leave the
    // state to its stop.
    if (registrando())
        m_pausaRegistro = pausa;
}

// A copy of the badge, the pause and the carcass id that restauraCracha() can put back. During a
// registration the pause comes from m_pausaRegistro, as the state then only says that it is
// registering.
RegistroPesagemDIF::Pesagem::Cracha PesagemDIFSession::cracha() const
{
    return {m_cracha.texto(), m_cracha.codigoBarras(), registrando() ? m_pausaRegistro : leituraPausada(),
            idCarcacaPesagem};
}

void PesagemDIFSession::restauraCracha(const RegistroPesagemDIF::Pesagem::Cracha &c)
{
    m_cracha.define(c.etiqueta);
    m_cracha.defineCodigoBarras(c.codBarra);
    m_pausaRegistro = c.pausaLeitura;
    idCarcacaPesagem = c.idCarcacaPesagem;
}

// Empties the texts only. The state moves with the event that closes the registration, unlike
// liberaBanda(), which lets the half go at once.
void PesagemDIFSession::liberaCracha()
{
    m_cracha.define(QString());
    m_cracha.defineCodigoBarras(QString());
}

// Both an accepted half and occurrences not yet applied call for the question. With the logging
// operator the answer is no, so the result is false.
bool PesagemDIFSession::podeFechar()
{
    db::Query &oc = m_st.Q_OcorrenciaGrid;
    const bool ocorrencias = oc.isOpen() && oc.updatesPending();
    if (!estado_dif::temBanda(m_estado) && !ocorrencias)
        return true;
    return m_operador->confirma(
        Traduz(QStringLiteral("A banda lida e as ocorrências informadas não foram gravadas e serão perdidas. "
                              "Deseja sair?"),
               QStringLiteral("La media canal leída y las ocurrencias informadas no se grabaron y se perderán. "
                              "¿Desea salir?"),
               QStringLiteral("The half read and the occurrences noted are not recorded and will be lost. "
                              "Exit anyway?")));
}

void PesagemDIFSession::encerra()
{
    // The devices close first, so that no frame or badge arrives while the transaction is undone.
    m_dispositivos->fecha();
    if (m_st.emTransacao())
        m_st.desfazTransacao();
    // What was accepted or noted is gone with the screen: a later close has
    // nothing left to ask about.
    if (m_st.Q_OcorrenciaGrid.isOpen())
        m_st.Q_OcorrenciaGrid.cancelUpdates();
    // Set directly rather than through evento(), which would work the scale's port and the view
    // again. The panel without weight is kept as it was.
    m_estado = semPeso() ? EstadoPesagemDIF::SemPeso : EstadoPesagemDIF::Parada;
}

// ---------------------------------------------------------------------------
// Badge

bool PesagemDIFSession::leituraLeitor(const QString &pacote)
{
    // A packet without a badge text is dropped here, before it can replace the badge in use.
    const QString texto = CrachaPesagemDIF::textoLido(pacote);
    if (texto.isEmpty())
        return false;
    if (m_ocupada > 0) {
        // The registration (or lookup) works on the half accepted before; the
        // last badge read is looked up when it ends.
        m_adiado.adia(TrabalhoAdiadoDIF::Tipo::Cracha, [this, texto] { leituraLeitor(texto); });
        return false;
    }
    m_cracha.defineCodigoBarras(texto);
    m_cracha.define(texto);
    edtEtiquetaExit();
    return true;
}

void PesagemDIFSession::saiEtiqueta()
{
    if (m_cracha.digitadoDesdeConsulta())
        edtEtiquetaExit();
}

// True lets the caller's action go on: nothing new was typed, the badge was accepted, or the field
// is empty. A refused or released badge holds it back.
bool PesagemDIFSession::consultaEtiquetaDigitada()
{
    if (!m_cracha.digitadoDesdeConsulta())
        return true;
    const auto r = edtEtiquetaExit();
    return r == CrachaPesagemDIF::Resultado::Aceita || r == CrachaPesagemDIF::Resultado::Vazio;
}

CrachaPesagemDIF::Resultado PesagemDIFSession::edtEtiquetaExit()
{
    using R = CrachaPesagemDIF::Resultado;
    if (m_ocupada > 0) {
        // A message box of the lookup takes the focus from the badge field:
        // the text is looked up once the step under way has ended.
        m_adiado.adia(TrabalhoAdiadoDIF::Tipo::Cracha, [this] { edtEtiquetaExit(); });
        // Says only that nothing was looked up yet; the field may well hold a text.
        return R::Vazio;
    }
    // Held through the lookup and what follows it, so a frame that arrives while a box is open
    // waits for the new state.
    Ocupada ocupada(*this);
    const R r = m_cracha.consulta();
    switch (r) {
    case R::Aceita: aceita(); break;
    case R::Recusada:
        if (iniciada())
            m_linha.mostra(false, QString());
        evento(Ev::CrachaRecusado);
        break;
    case R::Vazio:
        // The badge field emptied: its half is let go.
        if (estado_dif::temBanda(m_estado))
            liberaBanda();
        break;
    case R::Liberada: liberaBanda(); break;
    }
    return r;
}

void PesagemDIFSession::aceita()
{
    // Loaded first, since the tare shown at the end comes from these factors.
    m_balanca.CarregaFatoresPesagem(vCodigoEmpresa);
    m_linha.mostra(false, kAguardandoPesagemAceite);
    m_st.iniciaTransacao();
    m_st.abreRegistroAbateDIF(FDataAbate.date());
    // Comes after the transaction and the query are open: if one of them throws, the state does
    // not claim an accepted half.
    evento(Ev::CrachaAceito);
    m_view.mostraTara(LeituraBalancaDIF::formataTara(tara()));
}

void PesagemDIFSession::liberaBanda()
{
    m_st.Q_RegistroAbate.close();
    m_view.mostraCarcaca({}, {}, {}, {}, {});
    m_cracha.limpa();
    evento(Ev::CrachaLiberado);
    m_linha.mostra(false, LinhaStatusDIF::aguardandoCracha());
}

// The two ways exclude each other: typing closes the reader's port and empties the field, reading
// opens the port and locks the field.
void PesagemDIFSession::leituraManual(bool manual)
{
    m_view.etiquetaEditavel(manual);
    if (manual) {
        m_cracha.define(QString());
        m_dispositivos->fechaLeitor();
    } else {
        m_dispositivos->abreLeitor();
    }
    m_view.focaEtiqueta();
}

void PesagemDIFSession::iniciaLeitor()
{
    const bool manual = parametroPeriferico.TipoLeitor == QLatin1String("L");
    m_view.mostraLeituraManual(manual);
    leituraManual(manual);
}

void PesagemDIFSession::chegouPacoteLeitor(const QString &pacote)
{
    try {
        const QString texto = m_dispositivos->textoPacoteLeitor(pacote);
        if (texto.isEmpty())
            return;
        // The reader stays suspended until the lookup and the change of focus are over. The guard
        // also releases it on an exception, and does so before the error box opens.
        m_dispositivos->suspendeLeitor();
        const auto libera = qScopeGuard([this] { m_dispositivos->liberaLeitor(); });
        leituraLeitor(texto);
        // A badge read: the screen moves on from the badge field.
        m_view.avancaFoco();
    } catch (...) {
        m_operador->erro(m_operador->mensagemDe(std::current_exception()));
    }
}

// ---------------------------------------------------------------------------
// Devices

void PesagemDIFSession::dispositivoSemComunicacao(PesagemDIFView::Dispositivo d, bool semComunicacao)
{
    m_linha.dispositivo(d, semComunicacao);
}

void PesagemDIFSession::balancaReconectando()
{
    // Not queued, even inside a step: a frame being processed must see at once that it is
    // disarmed. Frames still waiting are dropped, as they were read before the port was lost,
    // while badges and actions keep their place.
    evento(Ev::BalancaReconectando);
    m_adiado.descarta(TrabalhoAdiadoDIF::Tipo::Quadro);
    m_balanca.reinicia();
}

void PesagemDIFSession::chegouQuadro(const QString &quadro)
{
    // An exception ends here as an error box instead of going back to the port's code.
    try {
        ComDataPacketBalancaPacket(quadro);
    } catch (...) {
        m_operador->erro(m_operador->mensagemDe(std::current_exception()));
    }
}

// ---------------------------------------------------------------------------
// Scale

void PesagemDIFSession::ComDataPacketBalancaPacket(const QString &quadro)
{
    // Told of every frame, including those whose routine is not the generic one and which are read
    // no further.
    m_dispositivos->quadroBalanca();
    if (parametroPeriferico.TipoRotinaBalanca == QLatin1String("G"))
        LeituraGenerica(quadro);
}

void PesagemDIFSession::LeituraGenerica(const QString &quadro)
{
    if (m_ocupada > 0) {
        // The frame is copied into the queue and goes through this same test again when its turn
        // comes.
        m_adiado.adia(TrabalhoAdiadoDIF::Tipo::Quadro, [this, quadro] { LeituraGenerica(quadro); });
        return;
    }
    Ocupada ocupada(*this);
    processaQuadro(quadro);
}

void PesagemDIFSession::processaQuadro(const QString &quadro)
{
    // Tested before the frame is read, so a paused weighing neither registers nor changes the
    // state.
    if (leituraPausada()) {
        m_balanca.mostraNeutro();
        return;
    }
    try {
        const LeituraBalancaDIF::Leitura l = m_balanca.le(quadro);
        if (!l.lida)
            return;
        if (l.abaixoDoMinimo) {
            m_linha.mostra(false, kAguardandoPesagem);
            // The weight went below the minimum, which is what arms the next weighing after a
            // reconnection.
            evento(Ev::AbaixoDoMinimo);
            m_dispositivos->limpaBuffersBalanca();
        } else if (!l.estavel) {
            m_linha.mostra(false, kEstabilizando);
        }
        // Lets the screen repaint. Frames that arrive here wait, but a lost port acts at once,
        // which is why armada() is asked only afterwards.
        m_view.processaEventosPendentes();
        if (!l.estavel)
            return;

        // Rounded to four decimals: 123.45678 becomes 1234567.8, then 1234568, then 123.4568.
        // Disarmed, or with a net weight of zero or less, it is 0.
        Peso_Gravar = armada() && l.liquido > 0 ? std::round(l.liquido * 10000.0) / 10000.0 : 0;
        // Strictly above: with a minimum of 10, a net weight of 10 only shows the message below
        // and 10.0001 registers. The second armada() keeps the 0 of a disarmed reading out even if
        // the minimum were negative.
        if (Peso_Gravar > pesoMinimo() && armada()) {
            m_balanca.mostraRegistro(l.bruto, Peso_Gravar);
            m_linha.mostra(false, kConfirmando);
            registra(Ev::EstavelAcimaDoMinimo, Peso_Gravar);
            // Still inside the frame's step, so what arrives during this repaint is queued behind
            // the registration just ended.
            m_view.processaEventosPendentes();
        } else if (!l.abaixoDoMinimo && iniciada()) {
            // A stable weight that registers nothing: the operator is told why.
            m_linha.mantem(false,
                           armada() ? LinhaStatusDIF::abaixoDoMinimo(pesoMinimo()) : LinhaStatusDIF::esvazieGancho());
        }
    } catch (...) {
        m_operador->erro(QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:") +
                         m_operador->mensagemDe(std::current_exception()));
    }
}
