#include "PesagemDIFSession.h"

#include "CrachaDIF.h"
#include "DIFStatements.h"
#include "EnvioRastreabilidadeDIF.h"
#include "base/PesagemError.h"
#include "devices/ConversoesPeriferico.h"
#include "session/Idioma.h"
#include "session/RotinasSessao.h"
#include "trace/TFMXAutenticacao.h"
#include "trace/TFMXEcoTrace.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QThread>

#include <cmath>
#include <utility>

namespace {

const QString kAguardandoPesagemAceite = QStringLiteral("Aguardando Pesagem .. ");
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
}

bool PesagemDIFSession::VerificaTerminalDIF()
{
    FVerificaTerminalDIF = parametroPeriferico.terminalDIF == 1;
    return FVerificaTerminalDIF;
}

// ---------------------------------------------------------------------------
// Start/stop, destination, confirm without weight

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
// Badge

void PesagemDIFSession::defineEtiqueta(const QString &texto)
{
    m_etiquetaDigitada = false;
    if (texto == m_textoEtiqueta)
        return;
    m_textoEtiqueta = texto;
    m_view.mostraTextoEtiqueta(texto);
    // With the field empty the operator picks the half of an occurrence.
    if (!temEtiqueta())
        m_view.habilitaBanda();
}

void PesagemDIFSession::etiquetaDigitada(const QString &texto)
{
    const QString maiusculas = texto.toUpper();
    const bool vazio = maiusculas.trimmed().isEmpty();
    m_etiquetaDigitada = true;
    if (maiusculas == m_textoEtiqueta)
        return;
    m_textoEtiqueta = maiusculas;
    if (maiusculas != texto)
        m_view.mostraTextoEtiqueta(maiusculas);
    if (vazio)
        m_view.habilitaBanda();
}

void PesagemDIFSession::saiEtiqueta()
{
    if (!m_etiquetaDigitada)
        return;
    m_etiquetaDigitada = false;
    edtEtiquetaExit();
}

bool PesagemDIFSession::consultaEtiquetaDigitada()
{
    if (!m_etiquetaDigitada)
        return true;
    m_etiquetaDigitada = false;
    edtEtiquetaExit();
    return temEtiqueta();
}

void PesagemDIFSession::leituraManual(bool manual)
{
    m_view.etiquetaEditavel(manual);
    if (manual) {
        defineEtiqueta(QString());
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

bool PesagemDIFSession::pacoteLeitor(const QString &pacote)
{
    const QString texto = m_dispositivos->textoPacoteLeitor(pacote);
    if (texto.isEmpty())
        return false;
    m_dispositivos->suspendeLeitor();
    const auto libera = qScopeGuard([this] { m_dispositivos->liberaLeitor(); });
    leituraLeitor(texto);
    // The lookup already ran (or waits for the one running): moving on from
    // the badge field must not run it again.
    m_etiquetaDigitada = false;
    return true;
}

RegistroPesagemDIF::Pesagem::Cracha PesagemDIFSession::cracha() const
{
    return {m_textoEtiqueta, CodBarra, pausa_leitura, idCarcacaPesagem};
}

void PesagemDIFSession::restauraCracha(const RegistroPesagemDIF::Pesagem::Cracha &c)
{
    defineEtiqueta(c.etiqueta);
    CodBarra = c.codBarra;
    pausa_leitura = c.pausaLeitura;
    idCarcacaPesagem = c.idCarcacaPesagem;
}

void PesagemDIFSession::liberaCracha()
{
    defineEtiqueta(QString());
    CodBarra.clear();
}

bool PesagemDIFSession::leituraLeitor(const QString &pacote)
{
    if (m_registrando || m_consultando) {
        if (!pacote.trimmed().isEmpty())
            m_crachaPendente = pacote.trimmed();
        return false;
    }
    CodBarra = pacote.trimmed();
    if (CodBarra.isEmpty())
        return false;
    ProcessaCodigoBarras();
    return true;
}

void PesagemDIFSession::ProcessaCodigoBarras()
{
    if (CodBarra.isEmpty())
        return;
    defineEtiqueta(CodBarra.trimmed());
    edtEtiquetaExit();
}

bool PesagemDIFSession::temCarcaca()
{
    return m_st.Q_RegistroAbate.isOpen() && !m_st.Q_RegistroAbate.isEmpty();
}

void PesagemDIFSession::mostraCarcacaAtual()
{
    if (!temCarcaca()) {
        m_view.mostraCarcaca({}, {}, {}, {}, {});
        return;
    }
    db::Query &q = m_st.Q_RegistroAbate;
    auto texto = [&q](const char *coluna) { return q.fieldByName(dif::col(coluna)).asString(); };
    m_view.mostraCarcaca(texto("NUMERO_LOTE"), texto("PECUARISTAS"), texto("SEQUENCIA_ABATE"), texto("BANDA"),
                         texto("DESCRICAO_ESPECIE"));
}

QString PesagemDIFSession::mensagemNaoLocalizado(bool rastreabilidade) const
{
    const QChar aspas(QLatin1Char('"'));
    return (rastreabilidade
                ? QStringLiteral("ATENÇÃO! Não foi localizado o Registro Abate para a Etiqueta Rastreabilidade (")
                : QStringLiteral("ATENÇÃO! Não foi localizado o Registro Abate para o Crachá (")) +
           aspas + CodBarra + aspas + QStringLiteral(") e na Data Abate (") + aspas +
           FDataAbate.date().toString(QStringLiteral("dd/MM/yyyy")) + aspas +
           QStringLiteral(") . Por Favor verifique.");
}

void PesagemDIFSession::reiniciaLeitura()
{
    CodBarra.clear();
    paraPesagem();
    defineEtiqueta(QString());
    m_view.focaEtiqueta();
}

QString PesagemDIFSession::recusaBandaClassificada(db::Query &ra, const QString &banda)
{
    const bool a = banda == QLatin1String("A");
    const bool b = banda == QLatin1String("B");
    auto um = [&ra](const char *coluna) { return valorDe(ra, dif::col(coluna)) == 1; };
    if (um("CLASSIFICADO") && a)
        return QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada.");
    if (um("CLASSIFICADO_DIF") && a)
        return QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada no DIF.");
    if (um("CLASSIFICADO_DIF_BANDA_B") && b)
        return QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada no DIF para Banda B.");
    if (um("CLASSIFICADO_BANDA_B") && b)
        return QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada para Banda B.");
    return {};
}

void PesagemDIFSession::edtEtiquetaExit()
{
    // A message box of the lookup takes the focus from the badge field, which
    // would run the lookup again from inside itself.
    if (m_consultando || m_registrando)
        return;
    const QString T = m_textoEtiqueta.trimmed();
    if (T.isEmpty())
        return;
    // A badge read while this one is looked up (its boxes, its repaints, the
    // grading service's wait) is looked up once this lookup has ended.
    m_crachaPendente.clear();
    std::exception_ptr erro;
    try {
        consultaEtiqueta(T);
    } catch (...) {
        erro = std::current_exception();
    }
    const QString pendente = std::exchange(m_crachaPendente, QString());
    if (!pendente.isEmpty())
        leituraLeitor(pendente);
    if (erro)
        std::rethrow_exception(erro);
}

void PesagemDIFSession::consultaEtiqueta(const QString &T)
{

    // The text is read before anything changes, so a label that is not one
    // leaves the session as it was.
    const CrachaDIF cracha = CrachaDIF::interpreta(T);
    if (!cracha.erro.isEmpty())
        throw PesagemError(cracha.erro);
    const bool rastreabilidade = cracha.rastreabilidade;
    const double idRegistro = cracha.idRegistro;

    m_consultando = true;
    const auto fim = qScopeGuard([this] { m_consultando = false; });

    db::Query &ra = m_st.Q_RegistroAbate;
    CodBarra = T;
    ra.close();

    // The half: character 13 of the label, or the first half not yet weighed.
    if (cracha.banda != QLatin1String("AB")) {
        vBanda = cracha.banda;
    } else {
        vBanda = QStringLiteral("AB");
        m_st.abreRegistroAbate(vBanda, vCodigoEmpresa, FDataAbate.date(), cracha.sequencia, QStringLiteral("C"), 0);
        if (ra.isEmpty() || ra.fieldByName(QStringLiteral("DATA_PESAGEM_BANDA_A")).isNull())
            vBanda = QStringLiteral("A");
        else
            vBanda = QStringLiteral("B");
    }
    m_view.mostraBanda(vBanda);

    ra.close();
    if (rastreabilidade)
        m_st.abreRegistroAbate(vBanda, vCodigoEmpresa, FDataAbate.date(), QStringLiteral("0000"), QStringLiteral("R"),
                               idRegistro);
    else
        m_st.abreRegistroAbate(vBanda, vCodigoEmpresa, FDataAbate.date(), cracha.sequencia, QStringLiteral("C"), 0);
    ra.first();
    mostraCarcacaAtual();

    if (ra.isEmpty()) {
        m_operador->aviso(mensagemNaoLocalizado(rastreabilidade));
        reiniciaLeitura();
        return;
    }

    const bool a = vBanda == QLatin1String("A");
    const bool b = vBanda == QLatin1String("B");
    auto semClassificacaoAuto = [&ra](const char *coluna) {
        const db::Field f = ra.fieldByName(dif::col(coluna));
        return f.isNull() || f.asFloat() == 0;
    };
    const int modo = modoQualidade();
    QString recusa = recusaBandaClassificada(ra, vBanda);
    if (recusa.isEmpty() && modo == 1 && semClassificacaoAuto("ID_CLASSIFICACAO_AUTO") && a)
        recusa = QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Classificação automática da banda A não informada . Por "
                                "favor verifique.");
    else if (recusa.isEmpty() && modo == 1 && semClassificacaoAuto("ID_CLASSIFICACAO_AUTO_B") && b)
        recusa = QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Classificação automática da banda B não informada . Por "
                                "favor verifique.");
    if (!recusa.isEmpty()) {
        m_operador->erro(recusa);
        reiniciaLeitura();
        return;
    }

    // Accepted.
    bool continua = true;
    AplicaClassificacaoAutomatica(&continua);
    if (!continua) {
        // The half was refused by the grading: it must be read again. Its text
        // leaves the badge field and readings stay paused, or starting the
        // weighing again would weigh the refused carcass with the previous
        // carcass's tare and factors.
        pausa_leitura = true;
        CodBarra.clear();
        defineEtiqueta(QString());
        m_view.focaEtiqueta();
        return;
    }
    CarregaFatoresPesagem();
    mostrarMensagem(false, kAguardandoPesagemAceite);
    m_st.iniciaTransacao();
    m_st.abreRegistroAbateDIF(FDataAbate.date());
    pausa_leitura = false;
    m_view.mostraTara(formataTara(vTara));
}

void PesagemDIFSession::AplicaClassificacaoAutomatica(bool *continua)
{
    *continua = true;
    const int modo = modoQualidade();
    if (modo == 2) {
        vSequencia = m_textoEtiqueta.trimmed().left(4);
        const int banda = vBanda == QLatin1String("A") ? 1 : 2;
        *continua = BuscaQualidadeAutomatica(vSequencia, banda, FDataAbate.date());
        m_view.processaEventosPendentes();
    } else if (modo == 1) {
        db::Query &ra = m_st.Q_RegistroAbate;
        QString coluna;
        if (valorDe(ra, QStringLiteral("ID_CLASSIFICACAO_AUTO")) != 0 && vBanda == QLatin1String("A"))
            coluna = QStringLiteral("ID_QUALIDADE");
        else if (valorDe(ra, QStringLiteral("ID_CLASSIFICACAO_AUTO_B")) != 0 && vBanda == QLatin1String("B"))
            coluna = QStringLiteral("ID_QUALIDADE_B");
        if (!coluna.isEmpty()) {
            const QVariant qualidade = ra.fieldByName(coluna).value();
            db::Query &lista = m_st.Q_QualidadeCarcaca;
            const QString chave = QStringLiteral("ID_QUALIDADE_CARCACA");
            if (!qualidade.isNull() && lista.locate(chave, qualidade))
                m_view.selecionaQualidade(lista.fieldByName(chave).value());
        }
        m_view.processaEventosPendentes();
    }
}

bool PesagemDIFSession::BuscaQualidadeAutomatica(const QString &sequencia, int banda, const QDate &dataAbate)
{
    db::Query &pcg = m_st.Q_ParametroCompraGado;
    const db::Field idApiCampo = pcg.fieldByName(QStringLiteral("ID_API_CLASS_AUTO_CARCACA"));
    if (idApiCampo.isNull() || idApiCampo.asFloat() == 0) {
        m_operador->erro(QStringLiteral(
            "Atenção! Api Classificação Automatizada 2.0 não informada nos Parâmetros de Matéria-Prima - Aba Abate "
            "- Rastreabilidade - Ponto de Controle"));
        return true;
    }
    const int idApi = int(idApiCampo.asFloat());
    const QString descricaoApi = pcg.fieldByName(QStringLiteral("DESC_API_CLASS_AUTO_CARCACA")).asString();
    try {
        const QString base = m_st.database();
        TFMXAutenticacao autenticacao(base, vCodigoEmpresa, QStringLiteral("ECOTRACE"), idApi);
        bool portaOk = false;
        int porta = autenticacao.PORTA().toInt(&portaOk);
        if (!portaOk)
            porta = 0;
        TFMXEcoTrace cliente(autenticacao.HOST(), porta, m_nam);
        cliente.setIdApiIntegracao(idApi);
        cliente.setCodigoEmpresaAutenticacao(vCodigoEmpresa);
        cliente.setDataBaseNameLog(base);
        cliente.setIdentificador(
            QStringLiteral("Data Abate %1 - Sequêncial %2 - Banda %3")
                .arg(dataAbate.toString(QStringLiteral("dd/MM/yyyy")), sequencia, QString::number(banda)));
        QString retorno;
        cliente.ConsultaSequencialMETODO_IA(QDateTime(dataAbate, QTime(0, 0)), sequencia, banda, retorno);

        const QString P = QStringLiteral("Atenção! Falha ao obter a Qualidade Automática! Verifique a integração ") +
                          QString::number(idApi) + QStringLiteral(" - ") + descricaoApi;
        if (retorno.isEmpty())
            throw PesagemError(P + QStringLiteral("Erro: Retorno vazio."));
        QJsonParseError erro{};
        const QJsonDocument doc = QJsonDocument::fromJson(retorno.toUtf8(), &erro);
        if (erro.error != QJsonParseError::NoError || !doc.isObject())
            throw PesagemError(
                P + QStringLiteral("Erro: ") +
                (erro.error != QJsonParseError::NoError ? erro.errorString() : QStringLiteral("JSON object expected")));
        const QJsonObject resposta = doc.object();
        if (resposta.value(QStringLiteral("code")).toBool())
            throw PesagemError(P + QStringLiteral("Erro: ") +
                               resposta.value(QStringLiteral("message")).toVariant().toString());
        if (!resposta.contains(QStringLiteral("data")))
            throw PesagemError(P + QStringLiteral("Erro: Bloco Data não encontrado."));
        const QJsonObject data = resposta.value(QStringLiteral("data")).toObject();
        const QJsonValue gradingId = data.value(QStringLiteral("gradingId"));
        const QString gradingName = data.value(QStringLiteral("gradingName")).toVariant().toString();
        const double id = gradingId.toDouble();

        db::Query &lista = m_st.Q_QualidadeCarcaca;
        if (!gradingId.isDouble() || !lista.locate(QStringLiteral("ID_CLASSIFICACAO"), id))
            throw PesagemError(QStringLiteral("Atenção! Qualidade da carcaça não localizada! ") +
                               gradingId.toVariant().toString() + QStringLiteral(" - ") + gradingName);
        m_view.selecionaQualidade(lista.fieldByName(QStringLiteral("ID_QUALIDADE_CARCACA")).value());
        return true;
    } catch (...) {
        m_operador->erro(m_operador->mensagemDe(std::current_exception()));
        m_view.selecionaQualidade(QVariant());
        return false;
    }
}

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

// ---------------------------------------------------------------------------
// Scale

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
