#include "PesagemDIFSession.h"

#include "DIFStatements.h"
#include "EnvioRastreabilidadeDIF.h"
#include "devices/ConversoesPeriferico.h"
#include "session/Idioma.h"
#include "session/RotinasSessao.h"

#include <QScopeGuard>
#include <QTimer>
#include <QThread>

#include <cmath>
#include <utility>

namespace {

const QString kAguardandoPesagem = QStringLiteral("Aguardando Pesagem..");
const QString kEstabilizando = QStringLiteral("Estabilizando Peso..");
const QString kConfirmando = QStringLiteral("Confirmando Pesagem..");

// A number with at least `inteiros` integer digits and one decimal, halves
// away from zero, as the ERP's display formats "0000.0" and "0.0" show it.
QString formata(double valor, int inteiros)
{
    if (!std::isfinite(valor))
        return QString::number(valor);
    const double arredondado = std::round(std::fabs(valor) * 10.0) / 10.0;
    QString texto = QString::number(arredondado, 'f', 1);
    const int digitos = int(texto.indexOf(QLatin1Char('.')));
    if (digitos < inteiros)
        texto.prepend(QString(inteiros - digitos, QLatin1Char('0')));
    if (valor < 0 && arredondado != 0.0)
        texto.prepend(QLatin1Char('-'));
    return texto;
}

double arredondaPar(double valor)
{
    return std::nearbyint(valor); // the default rounding mode: halves to even
}

double valorDe(db::Query &q, const QString &coluna)
{
    return q.fieldByName(coluna).asFloat();
}

} // namespace

PesagemDIFSession::PesagemDIFSession(DIFStatements &statements, PesagemDIFView &view, QObject *parent)
    : QObject(parent), m_st(statements), m_view(view), m_operador(OperadorPesagemDIF::atual()),
      m_envio(std::make_unique<EnvioRastreabilidadeDIF>(*this)),
      m_registro(std::make_unique<RegistroPesagemDIF>(static_cast<RegistroPesagemDIF::Pesagem &>(*this), *m_envio)),
      m_ocorrencias(std::make_unique<OcorrenciasPesagemDIF>(static_cast<OcorrenciasPesagemDIF::Pesagem &>(*this))),
      m_estorno(std::make_unique<EstornoPesagemDIF>(static_cast<EstornoPesagemDIF::Pesagem &>(*this))),
      m_dispositivos(new DispositivosPesagemDIF(*this, this))
{
}

PesagemDIFSession::~PesagemDIFSession()
{
    // The device watch reports to the session: it goes first.
    delete m_dispositivos;
}

void PesagemDIFSession::setOperador(std::shared_ptr<OperadorPesagemDIF> operador)
{
    m_operador = operador ? std::move(operador) : OperadorPesagemDIF::atual();
}

void PesagemDIFSession::defineParametroPeriferico(const TParametrizacaoPeriferico &p)
{
    parametroPeriferico = p;
    VerificaTerminalDIF();
}

QString PesagemDIFSession::formataPeso(double valor)
{
    return formata(valor, 4);
}

QString PesagemDIFSession::formataTara(double valor)
{
    return formata(valor, 1);
}

QString PesagemDIFSession::mensagemSemEndereco()
{
    return QStringLiteral("Não Existem Endereços cadastrados para câmaras de sequestro. Por favor acessar o "
                          "cadastro de câmaras, definir pelo menos uma câmara com o tipo \"Carcaça Sequestro\" e "
                          "incluir os respectivos endereços");
}

// ---------------------------------------------------------------------------
// Creation and showing

void PesagemDIFSession::defineEmpresa()
{
    vCodigoEmpresa = EmpresaSessao(m_st.database()).toInt();
}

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
    const bool temEndereco = !m_st.Q_Endereco.isEmpty();
    VerificaTerminalDIF();
    return temEndereco;
}

int PesagemDIFSession::modoQualidade()
{
    db::Query &q = m_st.Q_ParametroCompraGado;
    if (!q.isOpen() || q.isEmpty())
        return 0;
    return int(valorDe(q, QStringLiteral("UTILIZA_CLASS_AUTO_CARCACA")));
}

void PesagemDIFSession::preparaExibicao()
{
    m_st.abreTransacao();
    FMovimentacaoPesagem = QStringLiteral("S");
    parametroPeriferico = CarregaParametrizacaoPeriferico(vCodigoEmpresa, NomeTerminal(), 0);
    VerificaTerminalDIF();
    m_st.abreParametro(vCodigoEmpresa);
}

void PesagemDIFSession::abreRegistrosDIFDoDia()
{
    m_st.abreRegistroAbateDIF(FDataAbate.date());
}

void PesagemDIFSession::completaExibicao()
{
    m_st.Q_MotivoDIF.first();
    m_st.Q_SiglaTipificacao.first();
    m_st.abreGridPrincipal(FDataAbate.date(), NomeTerminal());
    m_st.abreOcorrenciaGrid(0, vBanda);
    // Sends left pending (by this station before it stopped, or by another)
    // are resent from the start.
    m_envio->iniciaReenvio();
}

bool PesagemDIFSession::VerificaTerminalDIF()
{
    FVerificaTerminalDIF = parametroPeriferico.terminalDIF == 1;
    return FVerificaTerminalDIF;
}

// ---------------------------------------------------------------------------
// Start/stop, destination, confirm without weight

void PesagemDIFSession::quandoLivre(std::function<void()> acao)
{
    if (!m_registro->emAndamento()) {
        acao();
        return;
    }
    QTimer::singleShot(10, this, [this, acao = std::move(acao)]() mutable { quandoLivre(std::move(acao)); });
}

void PesagemDIFSession::alternaPesagem()
{
    if (m_iniciada)
        paraPesagem();
    else
        iniciaPesagem();
}

// The state changes before anything is shown: showing repaints, and a handler
// run by the repaint (a destination applied as the focus moves) must find the
// weighing as it now is.
void PesagemDIFSession::iniciaPesagem()
{
    if (m_iniciada)
        return;
    m_iniciada = true;
    Nova_pesagem = true;
    pausa_leitura = !temEtiqueta();
    mostrarMensagem(false, QString());
    m_dispositivos->abreBalanca();
    if (parametroPeriferico.TipoRotinaBalanca == QLatin1String("G"))
        SetConfiguracaoBalanca();
    m_view.mostraPesagemIniciada(true);
}

void PesagemDIFSession::paraPesagem()
{
    if (!m_iniciada)
        return;
    m_iniciada = false;
    Nova_pesagem = false;
    pausa_leitura = true;
    mostrarMensagem(false, QString());
    m_dispositivos->fechaBalanca();
    m_view.mostraPesagemIniciada(false);
}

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
    const bool semPeso =
        destino.isOpen() && !destino.isEmpty() && valorDe(destino, QStringLiteral("PESAGEM_CARCACA_DIF")) != 0;
    m_destinoAplicado = destinoAtual();
    m_semPeso = semPeso;
    m_view.mostraPainelSemPeso(semPeso);
    if (semPeso)
        paraPesagem();
}

void PesagemDIFSession::destinoEscolhido()
{
    if (destinoAtual() == m_destinoAplicado)
        return;
    AjustaPainelPesagem();
}

void PesagemDIFSession::botaoIniciarParar()
{
    // Starting with a badge typed: the weighing is for that badge's half.
    if (!m_iniciada && !consultaEtiquetaDigitada())
        return;
    alternaPesagem();
}

void PesagemDIFSession::btnConfirmaClick()
{
    // The buttons take no focus: the badge field was not left.
    if (consultaEtiquetaDigitada())
        RegistraPesagemDIF(0);
}

void PesagemDIFSession::teclaF5()
{
    if (consultaEtiquetaDigitada() && m_semPeso)
        RegistraPesagemDIF(0);
}

void PesagemDIFSession::RegistraPesagemDIF(double peso)
{
    if (m_registrando)
        return;
    m_registrando = true;
    m_crachaPendente.clear();
    {
        const auto fim = qScopeGuard([this] { m_registrando = false; });
        if (m_ganchoRegistro)
            m_ganchoRegistro(peso);
        else
            m_registro->RegistraPesagemDIF(peso);
    }
    const QString pendente = std::exchange(m_crachaPendente, QString());
    if (!pendente.isEmpty())
        leituraLeitor(pendente);
}

void PesagemDIFSession::encerra()
{
    m_dispositivos->fecha();
    if (m_st.emTransacao())
        m_st.desfazTransacao();
}

// ---------------------------------------------------------------------------
// Device watch

void PesagemDIFSession::dispositivoSemComunicacao(PesagemDIFView::Dispositivo d, bool semComunicacao)
{
    if (d == PesagemDIFView::Dispositivo::Balanca)
        m_balancaSemComunicacao = semComunicacao;
    else
        m_leitorSemComunicacao = semComunicacao;
    m_view.mostraSemComunicacao(d, semComunicacao);
    m_linhaStatusMostrada = true;
    const auto [erro, texto] = linhaStatus();
    m_view.pintaLinhaStatus(erro, texto);
}

void PesagemDIFSession::balancaReconectando()
{
    Nova_pesagem = false;
    m_quadroEmEspera.reset();
    objBalanca = TBalanca();
    SetConfiguracaoBalanca();
}

// ---------------------------------------------------------------------------
// Status line

std::pair<bool, QString> PesagemDIFSession::linhaStatus() const
{
    QStringList avisos;
    if (m_balancaSemComunicacao)
        avisos << Traduz(QStringLiteral("Balança sem comunicação"), QStringLiteral("Báscula sin comunicación"),
                         QStringLiteral("Scale not communicating"));
    if (m_leitorSemComunicacao)
        avisos << Traduz(QStringLiteral("Leitor sem comunicação"), QStringLiteral("Lector sin comunicación"),
                         QStringLiteral("Badge reader not communicating"));
    if (avisos.isEmpty())
        return {m_mensagemErro, m_mensagem};
    if (!m_mensagem.trimmed().isEmpty())
        avisos << m_mensagem.trimmed();
    return {true, avisos.join(QStringLiteral(" - "))};
}

void PesagemDIFSession::mostrarMensagem(bool erro, const QString &texto)
{
    m_mensagem = texto;
    m_mensagemErro = erro;
    m_linhaStatusMostrada = true;
    const auto [vermelho, linha] = linhaStatus();
    m_view.mostrarMensagem(vermelho, linha);
}

void PesagemDIFSession::reapresentaLinhaStatus()
{
    // Before the weighing's first text the line keeps what the screen shows.
    if (!m_linhaStatusMostrada)
        return;
    const auto [erro, texto] = linhaStatus();
    m_view.pintaLinhaStatus(erro, texto);
}

// ---------------------------------------------------------------------------
// Scale

void PesagemDIFSession::CarregaFatoresPesagem()
{
    try {
        const FatorPesagem f = m_st.lerFatorPesagem();
        tipo_fator = f.tipoFator;
        fator = f.fator;
        multiplicador_fator = f.multiplicador;
        fator_macho = f.fatorMacho;
        fator_femea = f.fatorFemea;

        db::Query &ra = m_st.Q_RegistroAbate;
        PesoMinimo = arredondaPar(valorDe(ra, QStringLiteral("PESO_MINIMO")));

        const int grupo = int(valorDe(ra, QStringLiteral("ID_GRUPO_ESPECIE")));
        if (m_st.abreTaraGrupoEspecie(grupo, vCodigoEmpresa))
            vTara = m_st.qryTaraGrupoEspecie.fieldByName(QStringLiteral("TARA")).asFloat();
        else
            vTara = m_st.Q_Parametro.fieldByName(QStringLiteral("TARA_PESAGEM_CARCACA")).asFloat();
    } catch (...) {
        // No discount; the minimum weight and the tare keep what they were.
        const FatorPesagem semDesconto;
        tipo_fator = semDesconto.tipoFator;
        fator = semDesconto.fator;
        multiplicador_fator = semDesconto.multiplicador;
        fator_macho = semDesconto.fatorMacho;
        fator_femea = semDesconto.fatorFemea;
    }
}

void PesagemDIFSession::SetConfiguracaoBalanca()
{
    const TParametrizacaoPeriferico &p = parametroPeriferico;
    if (p.TipoRotinaBalanca != QLatin1String("G"))
        return;
    objBalanca.setPosicaoCaracterEstabilizacao(qint16(p.PosicoesInicioEstab));
    objBalanca.setCaracterPesoEstavel(p.CaracterEstab);
    objBalanca.setPosicaoInicioPeso(qint16(p.PosicoesInicioPeso));
    objBalanca.setTamanhoPeso(qint16(p.TamanhoString));
    objBalanca.setCasasDecimaisPeso(qint16(p.NumeroDecimais));
    objBalanca.setUtilizaEstabilizacaoBalanca(qint16(p.UtilizaEstabilizacaoBalanca));
    objBalanca.setQuantidadeVerificacoesPeso(qint16(p.QuantidadeVerificacaoPeso));
    objBalanca.setFormaEnvioPeso(qint16(p.FormaEnvioPeso));
    objBalanca.setPosicaoInicioIndicadorPesagem(qint16(p.PosicaoInicioIndicadorPesagem));
    objBalanca.setTamanhoIndicadorPesagem(qint16(p.TamanhoIndicadorPesagem));
}

void PesagemDIFSession::ComDataPacketBalancaPacket(const QString &quadro)
{
    m_dispositivos->quadroBalanca();
    if (parametroPeriferico.TipoRotinaBalanca == QLatin1String("G"))
        LeituraGenerica(quadro);
}

double PesagemDIFSession::ArredondaPeso(int decimais, int intervalo, double peso)
{
    if (!DIFStatements::arredondamentoAtivo(decimais, intervalo))
        return peso;
    return m_st.arredondaPeso(decimais, intervalo, peso);
}

double PesagemDIFSession::descontaEArredonda(double w)
{
    if (w <= 0)
        return w;
    if (tipo_fator == QLatin1String("K")) {
        if (3.0 * fator < w)
            w -= fator;
    } else if (tipo_fator == QLatin1String("P")) {
        if ((fator / 100.0) * w * 3.0 < w)
            w -= (fator * multiplicador_fator / 100.0) * w;
    } else if (tipo_fator == QLatin1String("A")) {
        if ((fator / 100.0) * w * 3.0 < w) {
            db::Query &ra = m_st.Q_RegistroAbate;
            const bool macho = temCarcaca() && ra.fieldByName(QStringLiteral("SEXO")).asString() == QLatin1String("M");
            const double x = macho ? fator_macho : fator_femea;
            // The discount is taken in whole hundredths of a kilogram.
            const double d = arredondaPar(x / 100.0 * w * 100.0);
            w -= d / 100.0;
        }
    }
    return ArredondaPeso(parametroPeriferico.NumeroDecimais, parametroPeriferico.IntervaloPeso, w);
}

void PesagemDIFSession::LeituraGenerica(const QString &quadro)
{
    // One frame at a time. A frame is the scale's state: of the frames that
    // arrive while one is handled (the screen repaints inside the handling, a
    // message box stays open) only the newest waits for its turn.
    if (m_lendoQuadro) {
        m_quadroEmEspera = quadro;
        return;
    }
    m_lendoQuadro = true;
    const auto fim = qScopeGuard([this] { m_lendoQuadro = false; });
    processaQuadro(quadro);
    while (m_quadroEmEspera) {
        const QString proximo = *std::exchange(m_quadroEmEspera, std::nullopt);
        processaQuadro(proximo);
    }
}

void PesagemDIFSession::processaQuadro(const QString &quadro)
{
    const QString tara = QStringLiteral("-") + formataTara(vTara);
    if (pausa_leitura) {
        m_view.mostraPesos(formataPeso(0), tara, formataPeso(0 - vTara));
        m_view.processaEventosPendentes();
        return;
    }
    try {
        if (parametroPeriferico.TempoEspera > 0)
            QThread::msleep(ulong(parametroPeriferico.TempoEspera));
        objBalanca.processarString(quadro);
        if (!objBalanca.StringProcessada())
            return;
        const double w = objBalanca.Peso();
        const bool estavel = objBalanca.PesoEstavel();
        double p = w;
        double q = w;

        p = descontaEArredonda(p);
        m_view.mostraPesos(formataPeso(p), tara, q - vTara < 0 ? formataPeso(p) : formataPeso(p - vTara));
        m_view.processaEventosPendentes();

        if (p >= PesoMinimo) {
            if (estavel) {
                m_view.corLiquido(PesagemDIFView::CorPeso::Verde);
            } else {
                m_view.corLiquido(PesagemDIFView::CorPeso::Amarelo);
                mostrarMensagem(false, kEstabilizando);
            }
        } else {
            m_view.corLiquido(PesagemDIFView::CorPeso::Vermelho);
            mostrarMensagem(false, kAguardandoPesagem);
            Nova_pesagem = true;
            m_dispositivos->limpaBuffersBalanca();
        }
        m_view.processaEventosPendentes();

        if (!estavel)
            return;

        Peso_Gravar = 0;
        if (q > 0) {
            q = descontaEArredonda(q);
            const double liquido = q - vTara;
            if (Nova_pesagem && liquido > 0)
                Peso_Gravar = std::round(liquido * 10000.0) / 10000.0;
        }

        if (Peso_Gravar > PesoMinimo && Nova_pesagem) {
            Nova_pesagem = false;
            m_view.mostraPesos(formataPeso(q), tara, formataPeso(Peso_Gravar));
            mostrarMensagem(false, kConfirmando);
            RegistraPesagemDIF(Peso_Gravar);
            m_view.processaEventosPendentes();
        }
    } catch (...) {
        m_operador->erro(QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:") +
                         m_operador->mensagemDe(std::current_exception()));
    }
}
