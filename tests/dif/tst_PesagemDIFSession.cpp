// The DIF weighing session driven frame by frame and badge by badge on a real
// host database (demo plant: carcasses 1001..1040, badges 0001..0040, species
// minimum weight 40 kg, tare 2.5 kg for their group), with the scale parser fed
// the frames the station's scale sends.
#include "GravadorMensagens.h"
#include "dif/DIFStatements.h"
#include "HostDbFixture.h"
#include "dif/PesagemDIFSession.h"
#include "dif/EstadoPesagemDIF.h"
#include "dif/tela/OperadorCaixasDIF.h"
#include "base/PesagemError.h"
#include "framework/MessageService.h"
#include "BalancaGenerica.h"

#include <QScopeGuard>
#include <QSerialPort>
#include <QTest>

#include <pty.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

// What the session showed.
class ViewRegistro : public PesagemDIFView
{
public:
    // Weights are kept as the formatted texts the session sends, so the tests also pin leading
    // zeros, the single decimal and the minus sign before the tare.
    QString bruto, tara, liquido, taraAceite;
    QList<CorPeso> cores;
    // History of the messages, with errosMensagem holding the error flag of the same index. It
    // grows only through mostrarMensagem; a plain repaint of the status line leaves it alone, so
    // its last entry can differ from linha.
    QStringList mensagens;
    QList<bool> errosMensagem;
    // The status line as it shows now.
    QString linha;
    bool linhaVermelha = false;
    // Indexed by the numeric value of Dispositivo, so this holds as long as the enum's values are
    // 0 and 1.
    bool semComunicacao[2] = {false, false};
    int somErro = 0, somOK = 0;
    bool iniciada = false, semPeso = false;
    QString etiqueta, banda;
    bool focoEtiqueta = false;
    QVariant qualidade;
    QString lote;
    // Called each time the session lets pending events run. A test puts a frame or a badge in here
    // to make it arrive in the middle of the session's own work; empty means nothing arrives.
    std::function<void()> aoRepintar;

    void mostraPesos(const QString &b, const QString &t, const QString &l) override
    {
        bruto = b;
        tara = t;
        liquido = l;
    }
    void corLiquido(CorPeso c) override { cores << c; }
    void mostraTara(const QString &t) override { taraAceite = t; }
    void mostrarMensagem(bool erro, const QString &m) override
    {
        mensagens << m;
        errosMensagem << erro;
        linha = m;
        linhaVermelha = erro;
    }
    // Repaints the line without a new message, as when a device falls silent or talks again: linha
    // and its colour change, mensagens does not.
    void pintaLinhaStatus(bool erro, const QString &m) override
    {
        linha = m;
        linhaVermelha = erro;
    }
    void mostraSemComunicacao(Dispositivo d, bool sem) override { semComunicacao[int(d)] = sem; }
    void TocaSomErro() override { ++somErro; }
    void TocaSomOK() override { ++somOK; }
    void mostraPesagemIniciada(bool i) override { iniciada = i; }
    void mostraPainelSemPeso(bool s) override { semPeso = s; }
    void mostraTextoEtiqueta(const QString &t) override { etiqueta = t; }
    void focaEtiqueta() override { focoEtiqueta = true; }
    void mostraBanda(const QString &b) override { banda = b; }
    void mostraCarcaca(const QString &l, const QString &, const QString &, const QString &, const QString &) override
    {
        lote = l;
    }
    void selecionaQualidade(const QVariant &id) override { qualidade = id; }
    void processaEventosPendentes() override
    {
        if (aoRepintar)
            aoRepintar();
    }
};

// Counts the hand-overs to registration through the registration hook; a
// test may act inside one.
class SessaoTeste : public PesagemDIFSession
{
public:
    // The hook keeps a reference to the statements, and the session is given both arguments by
    // reference, so the statements and the view must outlive this object. The hook stands in for
    // the real registration: a hand-over is noted here and writes nothing to the database.
    SessaoTeste(DIFStatements &st, PesagemDIFView &view) : PesagemDIFSession(st, view)
    {
        setRegistroPesagem([this, &st](double peso) {
            registros << peso;
            db::Query &ra = st.Q_RegistroAbate;
            // Looks at the carcass query at the moment of the hand-over, which shows whom the
            // weight would be booked for. A closed or empty query is noted as 0.0, so registros
            // and carcacas keep the same length and matching indexes.
            carcacas << (ra.isOpen() && !ra.isEmpty() ? ra.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asFloat()
                                                      : 0.0);
            // Runs after the weight is noted, so a test acting here already finds the current
            // hand-over in registros.
            if (duranteRegistro)
                duranteRegistro();
        });
    }
    // The weights handed over, in order: net of the tare when they come from a frame, 0.0 when
    // they come from F5 or CONFIRMAR.
    QList<double> registros;
    // The carcass each hand-over found accepted.
    QList<double> carcacas;
    // Lets a test deliver frames or badges while the session is still inside the registration, the
    // case in which it must hold them back.
    std::function<void()> duranteRegistro;
};

// A generic frame as the station's scale sends it: STX, status, six digits
// with one implied decimal, ETX.
QString quadro(double kg, bool estavel = true)
{
    // For 120.3 kg and a stable reading: 120.3 * 10 rounds to 1203, padded to 001203, giving STX,
    // S, 001203, ETX. The rounding matters because a decimal weight times ten may fall just short
    // of the whole number. Weights must be from 0 to 99999.9, as padding does not cut a longer
    // number and a minus sign would land among the digits.
    return QStringLiteral("\x02") + (estavel ? QLatin1Char('S') : QLatin1Char('M')) +
           QString::number(qRound64(kg * 10)).rightJustified(6, QLatin1Char('0')) + QStringLiteral("\x03");
}

// Expected when CLASSIFICADO is set and half A is read. The refusal texts are compared whole, and
// each one stands for a different flag, so they also show which check came first.
const QString kRecusaA = QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada.");
const QString kRecusaDifA = QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada no DIF.");
const QString kRecusaDifB = QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada no DIF para Banda B.");
const QString kRecusaB = QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada para Banda B.");
// Quality mode 1 only: the half has no automatic class. The blank before the full stop belongs to
// the expected text.
const QString kAutoA =
    QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Classificação automática da banda A não informada . Por favor verifique.");
const QString kAutoB =
    QStringLiteral("OPERAÇÃO NÃO PERMITIDA! Classificação automática da banda B não informada . Por favor verifique.");

} // namespace

// Each test plays the operator, the reader and the scale by calling the session directly, then
// looks at three places: what the view was shown, what reached the registration hook and which
// boxes were recorded. The calls run to their end before they return, except for input that
// arrives while the session is busy, which it holds and handles later. A weight is handed over
// only for an accepted half, with the weighing started and armed, and from a stable frame.
class tst_PesagemDIFSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void inicioSemCrachaMostraSoNeutro_data() { HostDbFixture::addEngineRows(); }
    void inicioSemCrachaMostraSoNeutro();
    void neutroSemPesoNemCor_data() { HostDbFixture::addEngineRows(); }
    void neutroSemPesoNemCor();
    void instavelNuncaRegistra_data() { HostDbFixture::addEngineRows(); }
    void instavelNuncaRegistra();
    void mesmoPesoEstavelRegistraUmaVez_data() { HostDbFixture::addEngineRows(); }
    void mesmoPesoEstavelRegistraUmaVez();
    void desarmadoRegistraSoDepoisDeAbaixoDoMinimo_data() { HostDbFixture::addEngineRows(); }
    void desarmadoRegistraSoDepoisDeAbaixoDoMinimo();
    void cracheAceiteComPesagemParadaLeAoIniciar_data() { HostDbFixture::addEngineRows(); }
    void cracheAceiteComPesagemParadaLeAoIniciar();
    void recusaParaPesagem();
    void destinoSemPesagemParaEF5EntregaZero();
    void f5SemPainelNaoFazNada();
    void cracha_data();
    void cracha();
    void textoDoCracha_data();
    void textoDoCracha();
    void descontos_data();
    void descontos();
    void fatoresCarregadosEFallback();
    void quadrosRuinsNuncaEntregam_data();
    void quadrosRuinsNuncaEntregam();
    void quadroDuranteRegistroNaoRegistraDeNovo();
    void quadroDuranteRepinturaEsperaSuaVez();
    void crachaDuranteRegistroEsperaOFim();
    void falhaNoArredondamentoMostraMensagem();
    void crachaDuranteConsultaEConsultadoDepois_data();
    void crachaDuranteConsultaEConsultadoDepois();
    void quadrosDuranteCaixaGuardaSoOUltimo();
    void linhaStatusComDispositivoSemComunicacao_data();
    void linhaStatusComDispositivoSemComunicacao();
    void crachaDigitadoConsultadoAntesDeAgir_data();
    void crachaDigitadoConsultadoAntesDeAgir();

private:
    // A session of the demo company, screen created and shown, the scale parser
    // set for the generic frame above.
    void novaSessao();
    // Reads a badge as the reader would.
    void le(const QString &texto);
    // Accepts badge 0001 half A (BOI, minimum 40, tare 2.5) and starts weighing.
    void aceitaEInicia();
    // Hands the frames in one by one without a serial port. Each is handled before the next is
    // given, unless the call comes from inside a registration, a repaint or a box.
    void frames(const QList<QString> &qs)
    {
        for (const QString &q : qs)
            m_sessao->LeituraGenerica(q);
    }

    // Declared in the order of dependence: the session uses the view and the statements, and these
    // use the database. Members are destroyed in reverse order, the same order cleanup follows.
    std::unique_ptr<HostDbFixture> m_db;
    // Fixed once per row by the fixture, so that the date expected in the not-found messages is
    // the day the session searches in.
    QDate m_dia; // the server's day
    std::unique_ptr<DIFStatements> m_st;
    std::unique_ptr<ViewRegistro> m_view;
    std::unique_ptr<SessaoTeste> m_sessao;
};

void tst_PesagemDIFSession::init()
{
    PESAGEM_SKIP_WITHOUT_ENGINE();
    qputenv("ClientName", "ESTACAO-DEMO");
    m_db = std::make_unique<HostDbFixture>();
    m_dia = m_db->fixaDiaDoServidor();
    // The recorder is shared by all tests. Without clearing it, a box of an earlier row would
    // count in the tests that expect none or exactly one.
    GravadorMensagens::limpa();
    // Answers every box with OK at once, as nobody is there to close it. Tests that need something
    // to happen while a box is open put their own responder in place of this one.
    MessageService::setResponder([](MessageService::Kind, const QString &, const QString &, MessageService::Buttons) {
        return MessageService::ResultOk;
    });
    novaSessao();
}

void tst_PesagemDIFSession::cleanup()
{
    // There is no session when init skipped the row. Otherwise it is ended before being destroyed,
    // then the view, the statements and the database go, each after what uses it.
    if (m_sessao)
        m_sessao->encerra();
    m_sessao.reset();
    m_view.reset();
    m_st.reset();
    m_db.reset();
    // The responder is global and may be a lambda over a finished test's locals, so it must not
    // stay for the next row.
    MessageService::clearResponder();
}

// Replaces the session and everything it refers to. Tests call it again after changing a company
// parameter by SQL, so that the session starts with the new value. Afterwards m_view is a new
// object: hooks set on the old view are gone.
void tst_PesagemDIFSession::novaSessao()
{
    // The old session goes first, because it still refers to the statements and the view that are
    // replaced next.
    if (m_sessao)
        m_sessao->encerra();
    m_sessao.reset();
    m_st = std::make_unique<DIFStatements>();
    m_view = std::make_unique<ViewRegistro>();
    // The boxes are the framework's: answered and recorded.
    OperadorCaixasDIF::instala();
    m_sessao = std::make_unique<SessaoTeste>(*m_st, *m_view);
    SessaoTeste &s = *m_sessao;
    // Whatever a step throws is turned into a failure with its own text. QFAIL and QVERIFY return
    // from this helper only; the calling test goes on to its next line.
    try {
        s.defineEmpresa();
        QVERIFY(s.abreListasCriacao());
        s.preparaExibicao();
        s.abreRegistrosDIFDoDia();
        s.completaExibicao();
        s.AjustaPainelPesagem();
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    // p is a copy: the changes count only once it is handed back through
    // defineParametroPeriferico, after which SetConfiguracaoBalanca sets up the parser from it.
    TParametrizacaoPeriferico p = s.parametroPerifericoAtual();
    teste::configuraBalancaGenerica(p);
    p.TempoEspera = 0;
    // The test hands the frames in: no scale port (one test opens a real one).
    p.PortaComunicacao.clear();
    s.defineParametroPeriferico(p);
    s.SetConfiguracaoBalanca();
}

// Drops the result of leituraLeitor. Tests that must know whether the badge was looked up now
// (true) or put off until later (false) call the session directly.
void tst_PesagemDIFSession::le(const QString &texto)
{
    m_sessao->leituraLeitor(texto);
}

// Brings the session to the state in which the next stable frame at or above the minimum is handed
// over. Both halves of the condition are checked on the way, so a test that later finds no
// hand-over knows the start was right.
void tst_PesagemDIFSession::aceitaEInicia()
{
    le(QStringLiteral("0001.015.001A"));
    QVERIFY(GravadorMensagens::registros().isEmpty());
    QCOMPARE(m_sessao->bandaAceita(), QStringLiteral("A"));
    // Accepting the badge is what ends the pause; the weighing itself has not been started yet.
    QCOMPARE(m_sessao->leituraPausada(), false);
    m_sessao->alternaPesagem();
    QVERIFY(m_sessao->iniciada());
    // Armed means that the next stable weight may be handed over. Starting arms, a hand-over
    // disarms, and a weight below the minimum arms again.
    QCOMPARE(m_sessao->armada(), true);
    QCOMPARE(m_sessao->leituraPausada(), false);
}

// Starting without a badge opens the weighing but leaves the reading paused, so frames reach the
// session and are shown as no weight.
void tst_PesagemDIFSession::inicioSemCrachaMostraSoNeutro()
{
    SessaoTeste &s = *m_sessao;
    s.alternaPesagem();
    QVERIFY(s.iniciada());
    QVERIFY(m_view->iniciada);
    QVERIFY(m_sessao->dispositivos().balancaEmUso());
    QCOMPARE(s.leituraPausada(), true);
    QCOMPARE(s.armada(), true);
    frames({quadro(120), quadro(120), quadro(130, false)});
    QCOMPARE(m_view->bruto, QStringLiteral("0000.0"));
    // The tare is shown as a deduction with its sign, and with no half accepted so far it is zero,
    // hence -0.0.
    QCOMPARE(m_view->tara, QStringLiteral("-0.0"));
    QCOMPARE(m_view->liquido, QStringLiteral("0000.0"));
    // No colour is sent at all here: the net was not coloured by an earlier reading, so there is
    // nothing to take back. neutroSemPesoNemCor covers the other case.
    QVERIFY(m_view->cores.isEmpty());
    QVERIFY(s.registros.isEmpty());

    // Stop: closed port, green caption again, nothing armed.
    s.alternaPesagem();
    QVERIFY(!s.iniciada());
    QVERIFY(!m_sessao->dispositivos().balancaEmUso());
    QCOMPARE(s.armada(), false);
    QCOMPARE(s.leituraPausada(), true);
}

// While no half is weighed the net shows no weight in no reading's colour:
// not the tare as a negative weight, green from the last stable reading.
void tst_PesagemDIFSession::neutroSemPesoNemCor()
{
    aceitaEInicia();
    frames({quadro(120)});
    QCOMPARE(m_view->cores.last(), PesagemDIFView::CorPeso::Verde);
    // The badge field emptied: nothing weighed any more.
    m_sessao->etiquetaDigitada(QString());
    m_sessao->saiEtiqueta();
    QCOMPARE(m_sessao->leituraPausada(), true);
    QCOMPARE(m_view->mensagens.last(), QStringLiteral("Aguardando Leitura Crachá.. "));
    frames({quadro(120), quadro(121)});
    QCOMPARE(m_view->bruto, QStringLiteral("0000.0"));
    // The tare of the half that was let go is still displayed, but it is not subtracted from the
    // neutral net.
    QCOMPARE(m_view->tara, QStringLiteral("-2.5"));
    QCOMPARE(m_view->liquido, QStringLiteral("0000.0"));
    QCOMPARE(m_view->cores.last(), PesagemDIFView::CorPeso::Neutro);
    // The one hand-over is the 120 kg frame from before the field was emptied; the two stable
    // frames after it add none.
    QCOMPARE(m_sessao->registros.size(), 1);
}

// Only the status letter of the frame makes a weight stable. Three equal moving weights in a row
// do not count as one.
void tst_PesagemDIFSession::instavelNuncaRegistra()
{
    aceitaEInicia();
    QCOMPARE(m_view->taraAceite, QStringLiteral("2.5"));
    frames({quadro(120, false), quadro(120, false), quadro(120, false), quadro(121, false)});
    QVERIFY(m_sessao->registros.isEmpty());
    QCOMPARE(m_view->cores.last(), PesagemDIFView::CorPeso::Amarelo);
    QCOMPARE(m_view->mensagens.last(), QStringLiteral("Estabilizando Peso.."));
    QCOMPARE(m_view->bruto, QStringLiteral("0121.0"));
    QCOMPARE(m_view->tara, QStringLiteral("-2.5"));
    // The net is shown while the weight still moves: 121.0 less the tare of 2.5 is 118.5.
    QCOMPARE(m_view->liquido, QStringLiteral("0118.5"));
}

// The hand-over disarms the session, so a half that stays on the hook is registered once however
// many stable frames follow.
void tst_PesagemDIFSession::mesmoPesoEstavelRegistraUmaVez()
{
    aceitaEInicia();
    // The moving frame hands nothing over, the first stable one hands over 120.3 - 2.5 = 117.8,
    // and the last three find the session disarmed.
    frames({quadro(120.3, false), quadro(120.3), quadro(120.3), quadro(120.3), quadro(120.3)});
    QCOMPARE(m_sessao->registros, QList<double>{117.8});
    QCOMPARE(m_sessao->armada(), false);
    QCOMPARE(m_view->cores.last(), PesagemDIFView::CorPeso::Verde);
    QVERIFY(m_view->mensagens.contains(QStringLiteral("Confirmando Pesagem..")));
    QCOMPARE(m_view->bruto, QStringLiteral("0120.3"));
    QCOMPARE(m_view->liquido, QStringLiteral("0117.8"));
}

void tst_PesagemDIFSession::desarmadoRegistraSoDepoisDeAbaixoDoMinimo()
{
    // The scale on a pseudo-terminal: the session opens its port when the
    // weighing starts.
    int mestre = -1, escravo = -1;
    char nome[256] = {};
    // Gives a master and a slave end with the slave's device name in nome. The session opens the
    // slave as its serial port, and the test writes to the master as the scale.
    QCOMPARE(openpty(&mestre, &escravo, nome, nullptr, nullptr), 0);
    // A failed QCOMPARE returns from the test at once, so both ends are closed by a guard instead
    // of at the end.
    const auto fechaPty = qScopeGuard([&] {
        ::close(mestre);
        ::close(escravo);
    });
    // Starts from the session's current parameters, which keeps the generic frame set by
    // novaSessao. It must come before aceitaEInicia, since the port is opened when the weighing
    // starts.
    TParametrizacaoPeriferico p = m_sessao->parametroPerifericoAtual();
    p.Parametrizado = true;
    p.PortaComunicacao = QString::fromLocal8Bit(nome);
    p.BitsSegundos = 9600;
    p.BitsDados = 8;
    p.BitsParada = 1;
    m_sessao->defineParametroPeriferico(p);
    aceitaEInicia();
    QSerialPort *porta = m_sessao->dispositivos().portaBalanca();
    QVERIFY(porta->isOpen());
    frames({quadro(120)});
    QCOMPARE(m_sessao->registros.size(), 1);
    // Disarmed: another stable weight on the hook registers nothing.
    frames({quadro(95), quadro(95), quadro(95)});
    QCOMPARE(m_sessao->registros.size(), 1);
    // Readings of the scale that wait in the port, not yet read, when the
    // hook empties.
    const QByteArray atrasados = "\x02S000950\x03\x02S000950\x03";
    // Two stable frames of 95.0 kg. They are above the minimum of 40, so if they were still read
    // after the session is armed again, the old weight would be handed over for the next half.
    QCOMPARE(::write(mestre, atrasados.constData(), size_t(atrasados.size())), qint64(atrasados.size()));
    // The hook is emptied below the species' minimum (40): red, armed again,
    // the scale's buffers emptied.
    frames({quadro(39.9)});
    QCOMPARE(m_view->cores.last(), PesagemDIFView::CorPeso::Vermelho);
    QCOMPARE(m_view->mensagens.last(), QStringLiteral("Aguardando Pesagem.."));
    QCOMPARE(m_sessao->armada(), true);
    // They were dropped: the port has nothing to deliver.
    QCOMPARE(porta->bytesAvailable(), 0);
    // Waits a little as well, because bytes still held by the system and not yet by QSerialPort
    // would not show in bytesAvailable.
    QVERIFY(!porta->waitForReadyRead(300));
    QCOMPARE(m_sessao->registros.size(), 1);
    frames({quadro(88.4, false), quadro(88.4)});
    // 120 - 2.5 = 117.5 and 88.4 - 2.5 = 85.9. A 92.5 between them would come from one of the 95
    // kg readings.
    QCOMPARE(m_sessao->registros, (QList<double>{117.5, 85.9}));
}

// The other order of work: badge first, start second. Starting must keep the half already accepted
// and not pause the reading again.
void tst_PesagemDIFSession::cracheAceiteComPesagemParadaLeAoIniciar()
{
    SessaoTeste &s = *m_sessao;
    le(QStringLiteral("0002.015.002A"));
    QVERIFY(!s.iniciada());
    QCOMPARE(s.leituraPausada(), false);
    // Two texts look alike: with a blank before the dots and one at the end it is shown when a
    // half is accepted, while Aguardando Pesagem.. without blanks follows a weight below the
    // minimum.
    QCOMPARE(m_view->mensagens.last(), QStringLiteral("Aguardando Pesagem .. "));
    // The transaction is opened when the half is accepted, not when the weighing starts. cracha
    // checks the other side: after a refusal none is open.
    QVERIFY(m_st->emTransacao());
    s.alternaPesagem();
    QCOMPARE(s.leituraPausada(), false);
    frames({quadro(101)});
    QCOMPARE(s.registros, QList<double>{98.5});
}

void tst_PesagemDIFSession::recusaParaPesagem()
{
    aceitaEInicia();
    // Changed after the session was opened. The badge lookup reads the carcass from the database
    // each time, so it finds the new flag.
    m_db->exec(QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET CLASSIFICADO = 1 WHERE ID_REGISTRO_ABATE = 1005"));
    le(QStringLiteral("0005.015.005A"));
    QCOMPARE(GravadorMensagens::registros().size(), 1);
    QCOMPARE(GravadorMensagens::registros().at(0).kind, MessageService::Error);
    QCOMPARE(GravadorMensagens::registros().at(0).text, kRecusaA);
    QVERIFY(!m_sessao->iniciada());
    QVERIFY(!m_view->iniciada);
    QVERIFY(!m_sessao->dispositivos().balancaEmUso());
    QCOMPARE(m_sessao->leituraPausada(), true);
    QCOMPARE(m_sessao->armada(), false);
    QCOMPARE(m_view->etiqueta, QString());
    QVERIFY(m_view->focoEtiqueta);
    // The refused badge leaves no code behind, and half A of 0001, accepted before it, is gone
    // too. The stable frame below would otherwise be handed over for one of them.
    QCOMPARE(m_sessao->codigoBarras(), QString());
    frames({quadro(120)});
    QVERIFY(m_sessao->registros.isEmpty());
}

// Some destinations are recorded without a weight. Choosing one stops the running weighing and
// shows the panel in which F5 confirms with weight 0.
void tst_PesagemDIFSession::destinoSemPesagemParaEF5EntregaZero()
{
    aceitaEInicia();
    db::Query &destinos = m_st->Q_SiglaTipificacao;
    bool achou = false;
    // Moves the query's own cursor and stops on the row found. AjustaPainelPesagem then works from
    // that current row, so the break must leave the cursor where it is.
    for (destinos.first(); !destinos.eof(); destinos.next())
        if (destinos.fieldByName(QStringLiteral("PESAGEM_CARCACA_DIF")).asFloat() != 0) {
            achou = true;
            break;
        }
    QVERIFY2(achou, "the demo plant has a destination recorded without weighing");
    m_sessao->AjustaPainelPesagem();
    QVERIFY(m_sessao->semPeso());
    QVERIFY(m_view->semPeso);
    QVERIFY(!m_sessao->iniciada());
    QVERIFY(!m_sessao->dispositivos().balancaEmUso());
    // A stable 120 kg frame would be handed over in a running weighing; here it must not reach the
    // registration.
    frames({quadro(120)});
    QVERIFY(m_sessao->registros.isEmpty());

    // The half accepted at the start is still there, so F5 has something to confirm, with 0.0 in
    // place of a scale weight.
    m_sessao->teclaF5();
    QCOMPARE(m_sessao->registros, QList<double>{0.0});

    // Another destination: the weight panel is back, still stopped.
    destinos.first();
    m_sessao->AjustaPainelPesagem();
    QVERIFY(!m_view->semPeso);
    QVERIFY(!m_sessao->iniciada());
    m_sessao->teclaF5();
    // Still the single 0.0 from before: with the panel hidden, F5 hands nothing over.
    QCOMPARE(m_sessao->registros.size(), 1);
}

void tst_PesagemDIFSession::f5SemPainelNaoFazNada()
{
    aceitaEInicia();
    QVERIFY(!m_sessao->semPeso());
    // The key tests the panel's visibility first, so in a normal weighing it neither registers nor
    // stops anything.
    m_sessao->teclaF5();
    QVERIFY(m_sessao->registros.isEmpty());
    QVERIFY(m_sessao->iniciada());
    // The button itself confirms without the visibility test.
    m_sessao->btnConfirmaClick();
    QCOMPARE(m_sessao->registros, QList<double>{0.0});
}

// Every row reads a badge of carcass 1007 or one that finds nothing, for each engine. The rows
// with two flags, or with a flag and a missing class, fix the order of the checks, which decides
// the message the operator gets.
void tst_PesagemDIFSession::cracha_data()
{
    QTest::addColumn<QString>("preparo"); // SQL run on the host before reading
    QTest::addColumn<int>("modo");        // quality mode of the company
    QTest::addColumn<QString>("etiqueta");
    QTest::addColumn<QString>("banda");
    QTest::addColumn<int>("caixa"); // -1: accepted, else the box's kind
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<double>("registro"); // the carcass found (0: none)

    for (HostEngine e : HostDbFixture::engines()) {
        const auto row = [e](const char *name) -> QTestData & { return HostDbFixture::newEngineRow(e, name); };
        // %1 takes the SET list, so a row states only the columns it changes on carcass 1007.
        const QString upd = QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET %1 WHERE ID_REGISTRO_ABATE = 1007");
        const int E = MessageService::Error, W = MessageService::Warning;
        // Data functions run before init, when the day is not known yet. Putting %1 in for itself
        // leaves the mark in the text, and cracha replaces it later.
        const QString hoje = QStringLiteral("%1"); // the server's day, put in by cracha()

        // In 0007.015.007A the half letter is the 13th character: 4 digits, a dot, 3 digits, a
        // dot, 3 digits, then the letter.
        row("letter A at 13") << QString() << 0 << "0007.015.007A"
                              << "A" << -1 << QString() << 1007.0;
        row("letter B at 13") << QString() << 0 << "0007.015.007B"
                              << "B" << -1 << QString() << 1007.0;
        row("no letter, nothing weighed: A") << QString() << 0 << "0007"
                                             << "A" << -1 << QString() << 1007.0;
        // Without a letter the half comes from the record: once half A has a weighing date, the
        // badge must mean half B.
        row("no letter, half A weighed: B")
            << upd.arg(QStringLiteral("DATA_PESAGEM_BANDA_A = DATA_ABATE")) << 0 << "0007.015.007"
            << "B" << -1 << QString() << 1007.0;
        row("blank badge around the text") << QString() << 0 << "  0007.015.007B  "
                                           << "B" << -1 << QString() << 1007.0;
        row("classified, half A") << upd.arg(QStringLiteral("CLASSIFICADO = 1")) << 0 << "0007.015.007A"
                                  << "A" << E << kRecusaA << 1007.0;
        row("classified at the DIF, half A") << upd.arg(QStringLiteral("CLASSIFICADO_DIF = 1")) << 0 << "0007.015.007A"
                                             << "A" << E << kRecusaDifA << 1007.0;
        row("both A flags: classified comes first")
            << upd.arg(QStringLiteral("CLASSIFICADO = 1, CLASSIFICADO_DIF = 1")) << 0 << "0007.015.007A"
            << "A" << E << kRecusaA << 1007.0;
        // The flags belong to one half each: CLASSIFICADO closes half A and leaves half B open for
        // weighing.
        row("classified, reading half B: accepted")
            << upd.arg(QStringLiteral("CLASSIFICADO = 1")) << 0 << "0007.015.007B"
            << "B" << -1 << QString() << 1007.0;
        row("B at the DIF") << upd.arg(QStringLiteral("CLASSIFICADO_DIF_BANDA_B = 1")) << 0 << "0007.015.007B"
                            << "B" << E << kRecusaDifB << 1007.0;
        row("B classified") << upd.arg(QStringLiteral("CLASSIFICADO_BANDA_B = 1")) << 0 << "0007.015.007B"
                            << "B" << E << kRecusaB << 1007.0;
        // The order is the reverse of half A's: for A the plain flag is tested before the DIF
        // flag, for B the DIF flag comes first.
        row("both B flags: the DIF comes first")
            << upd.arg(QStringLiteral("CLASSIFICADO_BANDA_B = 1, CLASSIFICADO_DIF_BANDA_B = 1")) << 0 << "0007.015.007B"
            << "B" << E << kRecusaDifB << 1007.0;
        row("mode 1 without automatic class A") << QString() << 1 << "0007.015.007A"
                                                << "A" << E << kAutoA << 1007.0;
        // A class of 0 counts as not given, just like the class that is absent in the row above.
        row("mode 1 automatic class 0 on B")
            << upd.arg(QStringLiteral("ID_CLASSIFICACAO_AUTO_B = 0")) << 1 << "0007.015.007B"
            << "B" << E << kAutoB << 1007.0;
        row("mode 1: the B flag check comes before the class")
            << upd.arg(QStringLiteral("CLASSIFICADO_BANDA_B = 1")) << 1 << "0007.015.007B"
            << "B" << E << kRecusaB << 1007.0;
        // The class lets the half through, and quality 4 is what cracha then expects to be
        // selected in the list and on the view.
        row("mode 1 with automatic class A: accepted")
            << upd.arg(QStringLiteral("ID_CLASSIFICACAO_AUTO = 9, ID_QUALIDADE = 4")) << 1 << "0007.015.007A"
            << "A" << -1 << QString() << 1007.0;
        row("unknown badge")
            << QString() << 0 << "9999.015.007A"
            << "A" << W
            << QStringLiteral(
                   "ATENÇÃO! Não foi localizado o Registro Abate para o Crachá (\"9999.015.007A\") e na Data "
                   "Abate (\"%1\") . Por Favor verifique.")
                   .arg(hoje)
            << 0.0;
        // Two characters hold no half letter, and with no record to look at the half falls back to
        // A. The message is that of a badge not found, not of a badge too short.
        row("too short: half by lookup, badge unknown")
            << QString() << 0 << "12"
            << "A" << W
            << QStringLiteral("ATENÇÃO! Não foi localizado o Registro Abate para o Crachá (\"12\") e na Data Abate "
                              "(\"%1\") . Por Favor verifique.")
                   .arg(hoje)
            << 0.0;
        // R followed by digits is a traceability label: the digits are read as one number, so
        // 0000000001007 is carcass 1007.
        row("traceability label") << QString() << 0 << "R0000000001007"
                                  << "A" << -1 << QString() << 1007.0;
        // Unlike a badge without a letter, a label does not look at the weighing dates: the half
        // stays A.
        row("traceability label: the half is A even when A is weighed")
            << upd.arg(QStringLiteral("DATA_PESAGEM_BANDA_A = DATA_ABATE")) << 0 << "R0000000001007"
            << "A" << -1 << QString() << 1007.0;
        row("traceability label of no record")
            << QString() << 0 << "R0000000009999"
            << "A" << W
            << QStringLiteral("ATENÇÃO! Não foi localizado o Registro Abate para a Etiqueta Rastreabilidade "
                              "(\"R0000000009999\") e na Data Abate (\"%1\") . Por Favor verifique.")
                   .arg(hoje)
            << 0.0;
        // The second letter decides. An R followed by A is looked up as a badge, so the not-found
        // text names the Crachá and not the Etiqueta Rastreabilidade.
        row("RA is a badge label")
            << QString() << 0 << "RA07.015.007A"
            << "A" << W
            << QStringLiteral("ATENÇÃO! Não foi localizado o Registro Abate para o Crachá (\"RA07.015.007A\") e na "
                              "Data Abate (\"%1\") . Por Favor verifique.")
                   .arg(hoje)
            << 0.0;
    }
}

// Checks one reading from end to end. Accepted and refused badges share the first checks, because
// a refusal too sets the half, and finds the record when there is one; they part on what is left
// behind.
void tst_PesagemDIFSession::cracha()
{
    QFETCH(QString, preparo);
    QFETCH(int, modo);
    QFETCH(QString, etiqueta);
    QFETCH(QString, banda);
    QFETCH(int, caixa);
    QFETCH(QString, mensagem);
    QFETCH(double, registro);
    if (mensagem.contains(QLatin1String("%1")))
        mensagem = mensagem.arg(m_dia.toString(QStringLiteral("dd/MM/yyyy")));

    if (!preparo.isEmpty())
        m_db->exec(preparo);
    // A company parameter, so it needs a new session after the UPDATE. The flags in preparo do
    // not, as they are read with the badge.
    if (modo != 0) {
        m_db->exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET UTILIZA_CLASS_AUTO_CARCACA = %1").arg(modo));
        novaSessao();
    }
    m_sessao->alternaPesagem(); // a refusal must stop a running weighing
    QVERIFY(m_sessao->leituraLeitor(etiqueta));

    QCOMPARE(m_sessao->bandaAceita(), banda);
    QCOMPARE(m_view->banda, banda);
    db::Query &ra = m_st->Q_RegistroAbate;
    // Refused rows with a flag still have carcass 1007 in the query; only an unknown badge leaves
    // it empty.
    if (registro != 0)
        QCOMPARE(ra.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asFloat(), registro);
    else
        QVERIFY(ra.isEmpty());

    if (caixa < 0) {
        QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));
        // The blanks around the text are removed before it is kept and shown, so the field holds
        // what was looked up.
        QCOMPARE(m_sessao->codigoBarras(), etiqueta.trimmed());
        QCOMPARE(m_view->etiqueta, etiqueta.trimmed());
        QCOMPARE(m_sessao->leituraPausada(), false);
        QVERIFY(m_sessao->iniciada());
        QVERIFY(m_st->emTransacao());
        QCOMPARE(m_view->mensagens.last(), QStringLiteral("Aguardando Pesagem .. "));
        QCOMPARE(m_sessao->pesoMinimo(), 40.0);
        QCOMPARE(m_sessao->tara(), 2.5);
        if (modo == 1) {
            // The carcass record's quality is the list's current row.
            QCOMPARE(m_st->Q_QualidadeCarcaca.fieldByName(QStringLiteral("ID_QUALIDADE_CARCACA")).asFloat(), 4.0);
            QCOMPARE(m_view->qualidade.toDouble(), 4.0);
        }
    } else {
        QCOMPARE(GravadorMensagens::registros().size(), 1);
        QCOMPARE(int(GravadorMensagens::registros().at(0).kind), caixa);
        QCOMPARE(GravadorMensagens::registros().at(0).buttons, MessageService::Ok);
        QCOMPARE(GravadorMensagens::registros().at(0).text, mensagem);
        QCOMPARE(m_sessao->codigoBarras(), QString());
        QCOMPARE(m_view->etiqueta, QString());
        QVERIFY(m_view->focoEtiqueta);
        QVERIFY(!m_sessao->iniciada());
        QVERIFY(!m_sessao->dispositivos().balancaEmUso());
        // A refusal must not leave a transaction open on the host, where the next badge would run
        // into it.
        QVERIFY(!m_st->emTransacao());
    }
}

// A text read or typed while a half is accepted and weighing (0001, half A):
// what it names, the box it shows, whether a half stays accepted, and which
// carcass the next half hung on the scale is handed over for (0: none).
void tst_PesagemDIFSession::textoDoCracha_data()
{
    // The two ways a text arrives must give the same outcome: the reader hands it in at once, the
    // keyboard fills the field and acts when it is left.
    QTest::addColumn<QString>("como"); // "le" the reader, "digita" typed and the field left
    QTest::addColumn<QString>("etiqueta");
    QTest::addColumn<double>("carcaca"); // accepted after it (0: none)
    QTest::addColumn<QString>("banda");
    QTest::addColumn<QString>("caixa"); // the box shown ("" none)
    QTest::addColumn<double>("pesada"); // the carcass the next weight goes to (0: none)

    // The text after the R is quoted as it stands. It has a capital i where a digit belongs, so
    // the conversion to a number fails.
    const QString naoNumero = QStringLiteral("'00000000I2345' não é um número válido.");
    for (HostEngine e : HostDbFixture::engines()) {
        const auto row = [e](const char *name) -> QTestData & { return HostDbFixture::newEngineRow(e, name); };
        row("reader: small half letter b is half B") << "le"
                                                     << "0005.015.005b" << 1005.0 << "B"
                                                     << "" << 1005.0;
        row("typed: small half letter b is half B") << "digita"
                                                    << "0005.015.005b" << 1005.0 << "B"
                                                    << "" << 1005.0;
        row("reader: small r traceability label") << "le"
                                                  << "r0000000001007" << 1007.0 << "A"
                                                  << "" << 1007.0;
        row("reader: another badge replaces the half") << "le"
                                                       << "0002.015.002A" << 1002.0 << "A"
                                                       << "" << 1002.0;
        // A label that is no number must also drop half A of 0001. If that half stayed accepted,
        // the next carcass on the scale would be handed over under the old badge.
        row("reader: traceability label with a letter lets the half go")
            << "le"
            << "R00000000I2345" << 0.0 << "" << naoNumero << 0.0;
        row("typed: traceability label with a letter lets the half go")
            << "digita"
            << "R00000000I2345" << 0.0 << "" << naoNumero << 0.0;
        // Nothing follows the R, so the number to convert is the empty text, and the message
        // quotes just that.
        row("typed: R alone") << "digita"
                              << "R" << 0.0 << ""
                              << "'' não é um número válido." << 0.0;
        // The blank is inside the text, where trimming the ends does not reach it.
        row("typed: traceability label with a blank") << "digita"
                                                      << "R000000 001007" << 0.0 << ""
                                                      << "'000000 001007' não é um número válido." << 0.0;
        // Signed text could pass as a number; it is refused, so only digits may follow the R.
        row("reader: traceability label with a sign") << "le"
                                                      << "R-000000001007" << 0.0 << ""
                                                      << "'-000000001007' não é um número válido." << 0.0;
        row("typed: field emptied lets the half go") << "digita"
                                                     << "" << 0.0 << ""
                                                     << "" << 0.0;
        // Blanks alone count as an emptied field: the half goes and no box is shown.
        row("typed: blanks let the half go") << "digita"
                                             << "   " << 0.0 << ""
                                             << "" << 0.0;
        // Only the start of the message is given, because the rest holds the badge and the day;
        // textoDoCracha compares with startsWith.
        row("reader: unknown badge (refused, stops)")
            << "le"
            << "0099.015.099A" << 0.0 << ""
            << "ATENÇÃO! Não foi localizado o Registro Abate para o Crachá" << 0.0;
        row("reader: small ra is a badge label, not found")
            << "le"
            << "ra07.015.007a" << 0.0 << ""
            << "ATENÇÃO! Não foi localizado o Registro Abate para o Crachá" << 0.0;
    }
}

void tst_PesagemDIFSession::textoDoCracha()
{
    QFETCH(QString, como);
    QFETCH(QString, etiqueta);
    QFETCH(double, carcaca);
    QFETCH(QString, banda);
    QFETCH(QString, caixa);
    QFETCH(double, pesada);

    aceitaEInicia();
    // Makes sure the carcass data was on the screen before, or the check for an empty lot further
    // down would prove nothing.
    QVERIFY(!m_view->lote.isEmpty());
    if (como == QLatin1String("le")) {
        m_sessao->leituraLeitor(etiqueta);
    } else {
        m_sessao->etiquetaDigitada(etiqueta);
        m_sessao->saiEtiqueta();
    }
    if (caixa.isEmpty()) {
        QVERIFY2(GravadorMensagens::registros().isEmpty(), qPrintable(GravadorMensagens::registros().value(0).text));
    } else {
        QCOMPARE(GravadorMensagens::registros().size(), 1);
        QVERIFY2(GravadorMensagens::registros().at(0).text.startsWith(caixa),
                 qPrintable(GravadorMensagens::registros().at(0).text));
    }
    const bool aceita = carcaca != 0;
    // With a half accepted the reading runs; without one it is paused. The two are checked
    // together because they must not drift apart.
    QCOMPARE(estado_dif::temBanda(m_sessao->estado()), aceita);
    QCOMPARE(m_sessao->leituraPausada(), !aceita);
    if (aceita) {
        QCOMPARE(m_sessao->bandaAceita(), banda);
        QCOMPARE(m_st->Q_RegistroAbate.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asFloat(), carcaca);
        QCOMPARE(m_view->banda, banda);
    } else {
        // Nothing of the half before stays on the screen.
        QCOMPARE(m_sessao->textoEtiqueta().trimmed(), QString());
        QCOMPARE(m_sessao->codigoBarras(), QString());
    }
    QCOMPARE(m_view->lote.isEmpty(), !aceita);

    // The next half hung on the scale.
    frames({quadro(0), quadro(120)});
    // The zero frame stands for the empty hook and 120 kg for the next half. The list must hold
    // exactly one carcass, the one the text named, and not 1001 from the start.
    if (pesada == 0)
        QVERIFY(m_sessao->registros.isEmpty());
    else
        QCOMPARE(m_sessao->carcacas, QList<double>{pesada});
    // Nor do F5 and CONFIRMAR hand over a half that is gone.
    m_sessao->btnConfirmaClick();
    if (pesada == 0)
        QVERIFY(m_sessao->registros.isEmpty());
}

// Each row gives the factors, a gross weight and the weight expected from descontaEArredonda,
// before any tare. Type K takes kilograms, type P a percentage, type A the value for the animal's
// sex.
void tst_PesagemDIFSession::descontos_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<int>("fator");
    QTest::addColumn<double>("k");
    QTest::addColumn<double>("macho");
    QTest::addColumn<double>("femea");
    QTest::addColumn<QString>("etiqueta"); // 0001 is a male (BOI), 0003 a female (VACA)
    QTest::addColumn<double>("peso");
    QTest::addColumn<double>("esperado");

    for (HostEngine e : HostDbFixture::engines()) {
        const auto row = [e](const char *name) -> QTestData & { return HostDbFixture::newEngineRow(e, name); };
        // The weight must be above three times the factor: for K 2 the limit is 6, so 120 becomes
        // 118, while the rows below keep 5 and 6 as they are.
        row("K 2: 120 loses 2") << "K" << 2 << 0.0 << 0.0 << 0.0 << "0001" << 120.0 << 118.0;
        row("K 2: 5 is not above 6") << "K" << 2 << 0.0 << 0.0 << 0.0 << "0001" << 5.0 << 5.0;
        row("K 2: 6 is not above 6") << "K" << 2 << 0.0 << 0.0 << 0.0 << "0001" << 6.0 << 6.0;
        row("P 2 k 1: 100 loses 2%") << "P" << 2 << 1.0 << 0.0 << 0.0 << "0001" << 100.0 << 98.0;
        // The factor is multiplied by k: 2 * 1.5 = 3%, so 100 becomes 97.
        row("P 2 k 1.5: 100 loses 3%") << "P" << 2 << 1.5 << 0.0 << 0.0 << "0001" << 100.0 << 97.0;
        // The same factor of three as a percentage: 3 * 40 = 120%, which is not below 100, so
        // nothing is taken off.
        row("P 40: 3 x 40% is not below 100%") << "P" << 40 << 1.0 << 0.0 << 0.0 << "0001" << 100.0 << 100.0;
        row("A male 1.5") << "A" << 1 << 0.0 << 1.5 << 2.0 << "0001" << 100.0 << 98.5;
        row("A female 2.0") << "A" << 1 << 0.0 << 1.5 << 2.0 << "0003" << 100.0 << 98.0;
        row("A: the discount in whole hundredths")
            << "A" << 1 << 0.0 << 1.234 << 0.0 << "0001" << 100.0 << 98.8; // 1.234 -> 1.23, 98.77 -> 98.8
        // FATOR does not give the amount for type A, but it still decides whether there is a
        // discount: with 1 the male loses 1.5, with 40 nothing.
        row("A with fator 40: none") << "A" << 40 << 0.0 << 1.5 << 2.0 << "0001" << 100.0 << 100.0;
        row("other type: none") << "X" << 2 << 1.0 << 1.0 << 1.0 << "0001" << 100.0 << 100.0;
        row("zero weight: untouched") << "K" << 2 << 0.0 << 0.0 << 0.0 << "0001" << 0.0 << 0.0;
        // Not even rounded: -3.04 stays, although rounding to the division would make it -3.0.
        row("negative weight: untouched") << "K" << 2 << 0.0 << 0.0 << 0.0 << "0001" << -3.04 << -3.04;
        row("rounded to the division after the discount")
            << "P" << 2 << 1.0 << 0.0 << 0.0 << "0001" << 100.3 << 98.3; // 98.294 -> 98.3
    }
}

void tst_PesagemDIFSession::descontos()
{
    QFETCH(QString, tipo);
    QFETCH(int, fator);
    QFETCH(double, k);
    QFETCH(double, macho);
    QFETCH(double, femea);
    QFETCH(QString, etiqueta);
    QFETCH(double, peso);
    QFETCH(double, esperado);

    // Written before the badge is read, as the factors are loaded along with the carcass. Without
    // a WHERE clause it covers whichever row the species uses.
    m_db->exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETRO_PESAGEM SET TIPO_FATOR = '%1', FATOR = %2, K = %3, "
                              "FATOR_MACHO = %4, FATOR_FEMEA = %5")
                   .arg(tipo)
                   .arg(fator)
                   .arg(k)
                   .arg(macho)
                   .arg(femea));
    le(etiqueta);
    QVERIFY(GravadorMensagens::registros().isEmpty());
    QCOMPARE(m_sessao->tipoFator(), tipo);
    QCOMPARE(m_sessao->fatorDesconto(), fator);
    // Calls the calculation alone, which also reaches the weights no frame can bring to a
    // hand-over: zero, negative and below the minimum.
    QCOMPARE(m_sessao->descontaEArredonda(peso), esperado);

    // The same weight through a stable frame: the discounted, rounded weight
    // less the tare is what is handed over.
    if (peso > 40) {
        m_sessao->alternaPesagem();
        frames({quadro(peso)});
        // For K 2 and 120 kg: 118 after the discount, less the tare of 2.5, hands over 115.5. The
        // view shows the 118 as gross, not the 120 of the scale.
        QCOMPARE(m_sessao->registros, QList<double>{esperado - 2.5});
        QCOMPARE(m_view->bruto, PesagemDIFSession::formataPeso(esperado));
    }
}

// Reads badges one after the other in the same session while the tables shrink, to show which
// values are looked up anew and which remain from the carcass before.
void tst_PesagemDIFSession::fatoresCarregadosEFallback()
{
    SessaoTeste &s = *m_sessao;
    m_db->exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETRO_PESAGEM SET TIPO_FATOR = 'K', FATOR = 2.5"));
    le(QStringLiteral("0005"));     // NOVILHA: minimum 35
    QCOMPARE(s.fatorDesconto(), 2); // 2.5 to the even neighbour
    QCOMPARE(s.pesoMinimo(), 35.0);
    QCOMPARE(s.tara(), 2.5);

    // No tare for the species group: the company's default tare.
    m_db->exec(QStringLiteral("DELETE FROM OKTRA_PEC.TARA_GRUPO_ESPECIE"));
    const double taraPadrao =
        m_db->scalar(QStringLiteral("SELECT TARA_PESAGEM_CARCACA FROM OKTRA_PEC.PARAMETROS WHERE CODIGO_EMPRESA = 1"))
            .toDouble();
    le(QStringLiteral("0001"));
    QCOMPARE(s.pesoMinimo(), 40.0);
    QCOMPARE(s.tara(), taraPadrao);

    // No factor row: no discount, silently; minimum and tare stay those of the
    // previous carcass (a tare read now would be the group's 7 kg).
    m_db->exec(QStringLiteral("DELETE FROM OKTRA_PEC.PARAMETRO_PESAGEM"));
    m_db->exec(QStringLiteral("INSERT INTO OKTRA_PEC.TARA_GRUPO_ESPECIE (ID_GRUPO_ESPECIE, CODIGO_EMPRESA, TARA) "
                              "VALUES (1, 1, 7)"));
    // If the default tare were 7 as well, the last check could not tell a kept tare from one read
    // anew.
    QVERIFY(taraPadrao != 7.0);
    le(QStringLiteral("0005"));
    QVERIFY(GravadorMensagens::registros().isEmpty());
    QCOMPARE(s.tipoFator(), QStringLiteral("K"));
    // The type stays K from the earlier carcass, but with factor 0 and multiplier 0 no discount
    // comes of it.
    QCOMPARE(s.fatorDesconto(), 0);
    QCOMPARE(s.multiplicadorDesconto(), 0.0);
    QCOMPARE(s.pesoMinimo(), 40.0);
    QCOMPARE(s.tara(), taraPadrao);
    QCOMPARE(s.leituraPausada(), false);
}

void tst_PesagemDIFSession::quadrosRuinsNuncaEntregam_data()
{
    QTest::addColumn<QStringList>("quadros");

    QTest::newRow("empty frames") << QStringList(5, QString());
    // The S after each \x02 also ends the escape in the source; a hex digit in that place would be
    // taken as part of it.
    QTest::newRow("garbage") << QStringList{QStringLiteral("\x7f\xff\x01zz"), QStringLiteral("@@@@@@@@@@"),
                                            QStringLiteral("\x02S12x4.5\x03"), QStringLiteral("\x02SABCDEF\x03")};
    // None of these has an ETX, and the second pass in the test puts a new STX after an unfinished
    // frame.
    QTest::newRow("partial frames") << QStringList{QStringLiteral("\x02S00"), QStringLiteral("\x02S0012"),
                                                   QStringLiteral("\x02S"), QStringLiteral("\x02")};
    // Well-formed frames this time. The status letter M alone keeps them from being handed over.
    QTest::newRow("noisy moving weights")
        << QStringList{quadro(120.1, false), quadro(119.8, false), quadro(120.4, false), quadro(119.9, false)};
    QTest::newRow("a sign in the field") << QStringList(4, QStringLiteral("\x02S-01200\x03"));
}

void tst_PesagemDIFSession::quadrosRuinsNuncaEntregam()
{
    QFETCH(QStringList, quadros);
    aceitaEInicia();
    frames(quadros);
    // The second pass shows that remains of the first do not join with new text into a frame that
    // looks valid.
    frames(quadros);
    QVERIFY(m_sessao->registros.isEmpty());
    QVERIFY(GravadorMensagens::registros().isEmpty());
    // Still armed: no frame was mistaken for a weight, and the next good one can be registered.
    QCOMPARE(m_sessao->armada(), true);
}

void tst_PesagemDIFSession::quadroDuranteRegistroNaoRegistraDeNovo()
{
    aceitaEInicia();
    int reentradas = 0;
    m_sessao->duranteRegistro = [&] {
        // The registration repaints: further stable frames arrive meanwhile.
        ++reentradas;
        // These calls come from inside the registration. Two of the frames repeat the weight being
        // registered, and taking them now would book the same half twice.
        frames({quadro(120), quadro(120), quadro(121)});
    };
    frames({quadro(120)});
    // The hook ran once, so the held frames caused no second registration when their turn came.
    QCOMPARE(reentradas, 1);
    QCOMPARE(m_sessao->registros, QList<double>{117.5});
    // The frames that waited were handled afterwards, in order.
    QCOMPARE(m_view->bruto, QStringLiteral("0121.0"));
}

void tst_PesagemDIFSession::quadroDuranteRepinturaEsperaSuaVez()
{
    aceitaEInicia();
    // Every repaint lets one more stable frame in, as processing pending events
    // does while a scale keeps sending.
    int entregues = 0;
    m_view->aoRepintar = [&] {
        // The limit ends the exchange: each frame handled may repaint again and would otherwise
        // bring in the next one without end.
        if (entregues < 6) {
            ++entregues;
            m_sessao->LeituraGenerica(quadro(120));
        }
    };
    frames({quadro(120)});
    // Taken off before the checks, since the lambda refers to a local of this test.
    m_view->aoRepintar = nullptr;
    // All six extra frames did arrive, so the single hand-over below is due to the session and not
    // to missing frames.
    QCOMPARE(entregues, 6);
    QCOMPARE(m_sessao->registros, QList<double>{117.5});
}

void tst_PesagemDIFSession::crachaDuranteRegistroEsperaOFim()
{
    aceitaEInicia();
    m_sessao->duranteRegistro = [&] {
        QVERIFY(m_sessao->registrando());
        // A typed badge and two reads arrive while the half is being registered.
        m_sessao->etiquetaDigitada(QStringLiteral("0009"));
        // Leaving the field would look up 0009 at once if no registration were running.
        m_sessao->saiEtiqueta();
        // The result false says the badge was not looked up now. The second read replaces the
        // first, as the session keeps the latest.
        QCOMPARE(m_sessao->leituraLeitor(QStringLiteral("0002.015.002A")), false);
        QCOMPARE(m_sessao->leituraLeitor(QStringLiteral("0003.015.003B")), false);
        QCOMPARE(m_sessao->bandaAceita(), QStringLiteral("A"));
        QCOMPARE(m_sessao->codigoBarras(), QStringLiteral("0001.015.001A"));
        // The record of the half being registered must stay current until the end, or its weight
        // would go to another carcass.
        QCOMPARE(m_st->Q_RegistroAbate.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asFloat(), 1001.0);
    };
    frames({quadro(120)});
    QCOMPARE(m_sessao->registros, QList<double>{117.5});
    QVERIFY(!m_sessao->registrando());
    // The last badge read is processed once the registration ended.
    QCOMPARE(m_sessao->codigoBarras(), QStringLiteral("0003.015.003B"));
    // Neither the typed 0009 nor badge 0002 wins: half B of carcass 1003, read last, is the one
    // accepted.
    QCOMPARE(m_sessao->bandaAceita(), QStringLiteral("B"));
    QCOMPARE(m_st->Q_RegistroAbate.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asFloat(), 1003.0);
}

void tst_PesagemDIFSession::falhaNoArredondamentoMostraMensagem()
{
    aceitaEInicia();
    // The rounding statement reads DUAL: without it the statement fails.
    m_db->exec(QStringLiteral("DROP VIEW temp.DUAL"));
    frames({quadro(120)});
    // The weight fails at the rounding, before the hand-over, and the session stays armed so that
    // a later stable frame can still register the half.
    QVERIFY(m_sessao->registros.isEmpty());
    QCOMPARE(GravadorMensagens::registros().size(), 1);
    QCOMPARE(GravadorMensagens::registros().at(0).kind, MessageService::Error);
    // Only the fixed beginning is compared, as the rest is the error text of the engine; the next
    // check makes sure that some such text follows.
    QVERIFY2(GravadorMensagens::registros().at(0).text.startsWith(
                 QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:")),
             qPrintable(GravadorMensagens::registros().at(0).text));
    QVERIFY(GravadorMensagens::registros().at(0).text.size() >
            QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:").size());
    QCOMPARE(m_sessao->armada(), true);
}

// The two moments in which a lookup lets other events in: while its refusal box is open, and while
// the screen repaints after selecting the quality.
void tst_PesagemDIFSession::crachaDuranteConsultaEConsultadoDepois_data()
{
    QTest::addColumn<QString>("momento");
    for (HostEngine e : HostDbFixture::engines()) {
        HostDbFixture::newEngineRow(e, "during the refusal box") << QStringLiteral("recusa");
        HostDbFixture::newEngineRow(e, "during the quality-mode-1 repaint") << QStringLiteral("modo 1");
    }
}

// A badge read while another badge is being looked up (its refusal box open,
// the screen repainting after the quality of mode 1) is looked up once that
// lookup ends: the field, the accepted carcass and the next weight all belong
// to the badge read last.
void tst_PesagemDIFSession::crachaDuranteConsultaEConsultadoDepois()
{
    QFETCH(QString, momento);
    QString primeiro;
    bool lido = false;
    const auto leSegundo = [&] {
        // Boxes and repaints can come more than once, but the second badge is to be read a single
        // time.
        if (lido)
            return;
        lido = true;
        QCOMPARE(m_sessao->leituraLeitor(QStringLiteral("0002.015.002A")), false);
    };
    if (momento == QLatin1String("recusa")) {
        m_db->exec(
            QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET CLASSIFICADO = 1 WHERE ID_REGISTRO_ABATE = 1005"));
        primeiro = QStringLiteral("0005.015.005A");
        // Takes the place of the responder from init, so the second badge arrives before the
        // refusal box has been answered.
        MessageService::setResponder(
            [&](MessageService::Kind, const QString &, const QString &, MessageService::Buttons) {
                leSegundo();
                return MessageService::ResultOk;
            });
    } else {
        // Both carcasses get a class, because in mode 1 the second badge would otherwise be
        // refused as well.
        m_db->exec(QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET ID_CLASSIFICACAO_AUTO = 9, ID_QUALIDADE = 4 "
                                  "WHERE ID_REGISTRO_ABATE IN (1001, 1002)"));
        m_db->exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET UTILIZA_CLASS_AUTO_CARCACA = 1"));
        novaSessao();
        primeiro = QStringLiteral("0001.015.001A");
        // Set after novaSessao, which makes a new view; a hook put on the old one would be lost.
        m_view->aoRepintar = leSegundo;
    }
    // The first call returns true although its badge is no longer the accepted one: the badge that
    // waited is looked up before the call returns.
    QVERIFY(m_sessao->leituraLeitor(primeiro));
    m_view->aoRepintar = nullptr;
    QVERIFY(lido);

    QCOMPARE(m_sessao->codigoBarras(), QStringLiteral("0002.015.002A"));
    QCOMPARE(m_view->etiqueta, QStringLiteral("0002.015.002A"));
    QCOMPARE(m_st->Q_RegistroAbate.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asFloat(), 1002.0);
    QCOMPARE(m_sessao->leituraPausada(), false);
    m_sessao->alternaPesagem();
    QVERIFY(m_sessao->iniciada());
    frames({quadro(120)});
    QCOMPARE(m_sessao->registros, QList<double>{117.5});
    // The weight belongs to carcass 1002. With 1001 or 1005 here, the field would show one badge
    // and the hand-over would book another.
    QCOMPARE(m_sessao->carcacas, QList<double>{1002.0});
}

// A message box stays open over the weighing (here a failing rounding
// statement) while the scale keeps sending: once it closes, only the newest
// frame that waited is handled, not a backlog of stale weights.
void tst_PesagemDIFSession::quadrosDuranteCaixaGuardaSoOUltimo()
{
    aceitaEInicia();
    // From here on each stable weight that gets as far as the rounding ends in an error box, so
    // the boxes count the frames handled.
    m_db->exec(QStringLiteral("DROP VIEW temp.DUAL"));
    int caixas = 0;
    MessageService::setResponder([&](MessageService::Kind, const QString &, const QString &, MessageService::Buttons) {
        // Only the first box brings the flood: 200 stable frames from 100.0 to 119.9 kg. Doing it
        // in every box would never come to an end.
        if (++caixas == 1)
            for (int i = 0; i < 200; ++i)
                m_sessao->LeituraGenerica(quadro(100 + i * 0.1));
        return MessageService::ResultOk;
    });
    frames({quadro(120)});
    // One box for the frame handed in and one for the newest that waited. Handling the whole
    // backlog would give 201.
    QCOMPARE(caixas, 2);
    QVERIFY(m_sessao->registros.isEmpty());
}

// The badge field's text belongs to the session: a badge typed over the one
// accepted is looked up, in capitals, before anything acts on the half; no
// widget is involved.
void tst_PesagemDIFSession::crachaDigitadoConsultadoAntesDeAgir_data()
{
    // The three ways to act on a typed badge: leaving the field, the start button and CONFIRMAR.
    // Each must look the badge up before doing its own work.
    QTest::addColumn<QString>("acao");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<double>("carcaca"); // accepted after the action (0: none)
    QTest::newRow("leaving the field") << "sai"
                                       << "0002.015.002a" << 1002.0;
    QTest::newRow("start") << "inicia"
                           << "0002.015.002a" << 1002.0;
    QTest::newRow("CONFIRMAR") << "confirma"
                               << "0002.015.002a" << 1002.0;
    // The lookup fails first, so CONFIRMAR must hand over nothing, neither for the unknown badge
    // nor for 0001 accepted before it.
    QTest::newRow("CONFIRMAR, badge not found") << "confirma"
                                                << "0099.015.099a" << 0.0;
}

void tst_PesagemDIFSession::crachaDigitadoConsultadoAntesDeAgir()
{
    QFETCH(QString, acao);
    QFETCH(QString, digitado);
    QFETCH(double, carcaca);
    SessaoTeste &s = *m_sessao;
    le(QStringLiteral("0001.015.001A"));
    GravadorMensagens::limpa();

    s.etiquetaDigitada(digitado);
    // The text is turned into capitals on entry, in the session and in the field alike, so a small
    // half letter works as a capital one.
    QCOMPARE(s.textoEtiqueta(), digitado.toUpper());
    QCOMPARE(m_view->etiqueta, digitado.toUpper());
    // Nothing looked up while typing: the half accepted is still the first.
    QCOMPARE(s.codigoBarras(), QStringLiteral("0001.015.001A"));

    if (acao == QLatin1String("sai"))
        s.saiEtiqueta();
    else if (acao == QLatin1String("inicia"))
        s.botaoIniciarParar();
    else
        s.btnConfirmaClick();

    if (carcaca == 0) {
        // One box from the one lookup. The action that asked for it, CONFIRMAR, stops there and
        // adds none of its own.
        QCOMPARE(GravadorMensagens::registros().size(), 1);
        QCOMPARE(GravadorMensagens::registros().first().kind, MessageService::Warning);
        QVERIFY(s.textoEtiqueta().isEmpty());
        QVERIFY(m_view->etiqueta.isEmpty());
        QVERIFY(s.registros.isEmpty());
        return;
    }
    QVERIFY(GravadorMensagens::registros().isEmpty());
    QCOMPARE(s.codigoBarras(), digitado.toUpper());
    QCOMPARE(m_st->Q_RegistroAbate.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asFloat(), carcaca);
    QCOMPARE(s.iniciada(), acao == QLatin1String("inicia"));
    // The hand-over is for 1002, the badge typed, and not for 1001, which was still accepted when
    // the button was pressed.
    QCOMPARE(s.carcacas, acao == QLatin1String("confirma") ? QList<double>{carcaca} : QList<double>{});
    // Leaving the field again looks nothing up: nothing was typed since.
    m_st->Q_RegistroAbate.close();
    s.saiEtiqueta();
    // The closed query serves as a probe: a lookup would have opened it again.
    QVERIFY(!m_st->Q_RegistroAbate.isOpen());
}

// Which text the status line shows: a device without communication leads it,
// in red, until it talks again; the weighing's own text follows it and is
// shown alone again once both talk.
void tst_PesagemDIFSession::linhaStatusComDispositivoSemComunicacao_data()
{
    QTest::addColumn<bool>("balanca");
    QTest::addColumn<bool>("leitor");
    QTest::addColumn<QString>("linha");
    // The blank that ends the accepted text Aguardando Pesagem .. is not carried into the joined
    // line, so the expected line ends with the dots.
    QTest::newRow("scale") << true << false << "Balança sem comunicação - Aguardando Pesagem ..";
    QTest::newRow("reader") << false << true << "Leitor sem comunicação - Aguardando Pesagem ..";
    // The scale is named before the reader, each followed by a dash, and the weighing's own text
    // comes last.
    QTest::newRow("both") << true << true << "Balança sem comunicação - Leitor sem comunicação - Aguardando Pesagem ..";
}

void tst_PesagemDIFSession::linhaStatusComDispositivoSemComunicacao()
{
    QFETCH(bool, balanca);
    QFETCH(bool, leitor);
    QFETCH(QString, linha);
    SessaoTeste &s = *m_sessao;
    le(QStringLiteral("0001.015.001A"));
    QCOMPARE(m_view->linha, QStringLiteral("Aguardando Pesagem .. "));
    QVERIFY(!m_view->linhaVermelha);

    const auto balancaD = PesagemDIFView::Dispositivo::Balanca;
    const auto leitorD = PesagemDIFView::Dispositivo::Leitor;
    if (balanca)
        s.dispositivoSemComunicacao(balancaD, true);
    if (leitor)
        s.dispositivoSemComunicacao(leitorD, true);
    // The device report alone repaints the line; no new text of the weighing is needed for it to
    // appear.
    QCOMPARE(m_view->linha, linha);
    QVERIFY(m_view->linhaVermelha);
    QCOMPARE(m_view->semComunicacao[int(balancaD)], balanca);
    // A text of the weighing while a device is silent follows the device's.
    s.alternaPesagem();
    // 20 kg is below the minimum of 40, which brings the text Aguardando Pesagem.. for an ordinary
    // wait.
    frames({quadro(20)});
    QVERIFY(m_view->mensagens.last().endsWith(QStringLiteral(" - Aguardando Pesagem..")));
    // The text itself is no error, but a silent device leads the line, so the whole message is
    // sent as one and stays red.
    QVERIFY(m_view->errosMensagem.last());

    // Both reports are made whichever device was silent; telling the session that a talking device
    // talks must change nothing.
    s.dispositivoSemComunicacao(balancaD, false);
    s.dispositivoSemComunicacao(leitorD, false);
    // The session remembers the text of the weighing without the device part, and so can show it
    // alone again, in its normal colour, with no new frame.
    QCOMPARE(m_view->linha, QStringLiteral("Aguardando Pesagem.."));
    QVERIFY(!m_view->linhaVermelha);
}

// A core application is enough: the view is a recorder and the boxes are answered by the
// responder, so no widget is created.
QTEST_GUILESS_MAIN(tst_PesagemDIFSession)
#include "tst_PesagemDIFSession.moc"
