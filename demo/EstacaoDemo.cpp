#include "EstacaoDemo.h"

#include "JanelaSimulador.h"
#include "PosicaoJanelas.h"
#include "RespondeCaixas.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QWidget>

namespace {

// Carcasses with neither half weighed that the demo lot keeps ready for a person.
constexpr int kCarcacasLinhaDemo = 40;
// The built-in shift's carcasses when no length is given (44 halves).
constexpr int kCarcacasTurnoPadrao = 22;

// Closes every shown window and leaves the event loop.
void fechaTudo()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->close();
    qApp->quit();
}

} // namespace

EstacaoDemo::EstacaoDemo(const QString &conexao, std::function<void(const QString &)> saida,
                         std::function<void(const QString &)> erro)
    : m_conexao(conexao), m_saida(std::move(saida)), m_erro(std::move(erro)), m_linha(conexao, m_saida),
      m_turno(conexao, m_linha, m_saida)
{
}

bool EstacaoDemo::carregaRoteiro(const QString &arquivo, QString *erro)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        *erro = QStringLiteral("cannot read the script %1: %2").arg(arquivo, f.errorString());
        return false;
    }
    if (!m_turno.carrega(QString::fromUtf8(f.readAll()), erro))
        return false;
    m_roteiroProprio = true;
    return true;
}

// The demo plant's purchase order and station, which the built-in shift and the demo line use.
bool EstacaoDemo::temPlantaDemo() const
{
    QSqlQuery q(QSqlDatabase::database(m_conexao));
    return q.exec(
               QStringLiteral("SELECT (SELECT COUNT(*) FROM OKTRA_PEC.ORDEM_COMPRA_GADO WHERE ID_ORDEM_COMPRA_GADO = "
                              "301) * (SELECT COUNT(*) FROM OKTRA_PCP.PARAMETRO_BALANCA WHERE ESTACAO = "
                              "'ESTACAO-DEMO') FROM DUAL")) &&
           q.next() && q.value(0).toInt() > 0;
}

// A database without the demo plant (an empty stand-in, a plant's own): the
// built-in shift has nothing to weigh; the screen is only opened and closed.
int EstacaoDemo::soAbreEFecha(AbreTela abre)
{
    m_saida(QStringLiteral("Scripted shift skipped: the database has no demo plant (purchase order 301, station "
                           "ESTACAO-DEMO)"));
    abre(nullptr, 0);
    m_saida(QStringLiteral("DIF screen opened (non-modal)"));
    QTimer::singleShot(0, qApp, &fechaTudo);
    qApp->exec();
    m_saida(QStringLiteral("DIF screen closed"));
    return 0;
}

// The built-in shift over the lot's next carcasses, unless a script was given.
bool EstacaoDemo::carregaTurnoPadrao(int carcacas, QString *erro)
{
    if (m_roteiroProprio)
        return true;
    const QString roteiro = TurnoRoteirizado::roteiroPadrao(m_conexao, carcacas, erro);
    return !roteiro.isEmpty() && m_turno.carrega(roteiro, erro);
}

int EstacaoDemo::turnoSemOperador(const Opcoes &o, AbreTela abre, const std::function<void()> &libera)
{
    LinhaSimulada::encerraNoSinal();
    // Nobody is at the screen: every message box is printed and answered until
    // the module is released (this object lives until after libera()).
    RespondeCaixas respondeCaixas(
        [this](const QString &texto) {
            m_saida(QStringLiteral("Message shown: %1").arg(texto));
            m_turno.mensagemMostrada(texto);
        },
        [this] { return m_turno.resposta(); });

    if (!m_roteiroProprio && !temPlantaDemo())
        return soAbreEFecha(abre);
    // The demo lot's carcasses (for a script of its own as well), then the
    // built-in shift's script.
    QString erro;
    const int carcacas = o.meias > 0 ? (o.meias + 1) / 2 : kCarcacasTurnoPadrao;
    if (!m_linha.preparaLote(carcacas, &erro) || !carregaTurnoPadrao(carcacas, &erro)) {
        m_erro(QStringLiteral("scripted shift: %1").arg(erro));
        return 7;
    }
    m_linha.defineTaxaBalanca(o.taxaBalanca);
    if (!m_linha.inicia(qEnvironmentVariable("ClientName"), o.scalesim, o.readersim, &erro, o.pastaLinha) ||
        !m_turno.prepara(&erro)) {
        m_linha.encerra();
        m_erro(QStringLiteral("scripted shift: %1").arg(erro));
        return 7;
    }
    int codigo = 0;
    QElapsedTimer mostra;
    mostra.start();
    abre(nullptr, 0);
    QCoreApplication::processEvents();
    m_saida(QStringLiteral("DIF screen opened (non-modal): module load and DBSync in %1 ms; DIF screen shown in %2 ms")
                .arg(o.cargaMs, 0, 'f', 1)
                .arg(double(mostra.nsecsElapsed()) / 1e6, 0, 'f', 1));
    QTimer::singleShot(0, qApp, [&] {
        if (!m_turno.executa())
            codigo = LinhaSimulada::interrompida() ? 130 : 8;
        fechaTudo();
    });
    qApp->exec();
    m_saida(QStringLiteral("DIF screen closed"));
    if (LinhaSimulada::interrompida())
        codigo = 130;
    // The module goes before the line: a label job still printing finds its
    // printer there, and a box it shows is still answered.
    libera();
    m_turno.imprimeResumo();
    m_linha.encerra();
    if (codigo == 8)
        m_erro(QStringLiteral("scripted shift: %1 step(s) failed").arg(m_turno.falhas()));
    else if (codigo == 130)
        m_erro(QStringLiteral("scripted shift interrupted"));
    if (!o.bancoGuardado.isEmpty())
        m_saida(QStringLiteral("Demo plant database kept: %1\n  look at it: pesagem-sql --db %1 -c \"select * from "
                               "OKTRA_PEC.REGISTRO_ABATE_DIF\"")
                    .arg(o.bancoGuardado));
    return codigo;
}

// The lot ready for a person, the line started, and each half's label printed
// on the simulated printer.
bool EstacaoDemo::iniciaLinhaComOperador(const Opcoes &o, QString *erro)
{
    if (!m_linha.preparaLote(kCarcacasLinhaDemo, erro) ||
        !m_linha.inicia(qEnvironmentVariable("ClientName"), o.scalesim, o.readersim, erro, o.pastaLinha))
        return false;
    QSqlQuery q(QSqlDatabase::database(m_conexao));
    if (!q.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 1"))) {
        *erro = q.lastError().text();
        return false;
    }
    return true;
}

int EstacaoDemo::linhaComOperador(const Opcoes &o, AbreTela abre, const std::function<void()> &libera)
{
    LinhaSimulada::encerraNoSinal();
    QString erro;
    if (!temPlantaDemo()) {
        m_erro(QStringLiteral("demo line: the database has no demo plant (purchase order 301, station ESTACAO-DEMO)"));
        return 7;
    }
    if (!iniciaLinhaComOperador(o, &erro)) {
        m_linha.encerra();
        m_erro(QStringLiteral("demo line: %1").arg(erro));
        return 7;
    }
    m_saida(QStringLiteral("Labels printed are kept in %1").arg(QDir::toNativeSeparators(m_linha.pastaEtiquetas())));

    abre(nullptr, 0);
    QPointer<QWidget> tela;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("F_PesagemDIF"))
            tela = w;
    if (!tela) {
        m_linha.encerra();
        m_erro(QStringLiteral("demo line: the DIF screen did not open"));
        return 8;
    }
    m_saida(QStringLiteral("DIF screen opened with the demo line's window beside it"));

    JanelaSimulador::Linha comandos;
    comandos.balanca = [this](const QByteArray &c) {
        // The plug comes out (or goes back) at once, not after the frames the scale still holds.
        return m_linha.balanca(c == "unplug" || c == "plug" ? c + " now" : c);
    };
    comandos.leitor = [this](const QByteArray &c) { return m_linha.leitor(c); };
    comandos.caboLeitor = [this](const QByteArray &c) { return m_linha.leitor(c); };
    comandos.proximoCracha = [this] { return m_linha.proximoCracha(); };
    comandos.pastaEtiquetas = m_linha.pastaEtiquetas();
    JanelaSimulador janela(comandos);
    janela.show();
    QCoreApplication::processEvents();
    PosicaoJanelas::aplica(tela, &janela);

    QApplication::setQuitOnLastWindowClosed(false);
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&tela] {
        if (!tela || !tela->isVisible())
            qApp->quit();
    });
    vigia.start(200);
    qApp->exec();
    vigia.stop();
    janela.close();
    if (tela)
        tela->close();
    // The module goes before the line, as in the headless shift.
    libera();
    m_linha.encerra();
    m_saida(LinhaSimulada::interrompida() ? QStringLiteral("Interrupted: the demo line is stopped")
                                          : QStringLiteral("DIF screen closed: the demo line is stopped"));
    return LinhaSimulada::interrompida() ? 130 : 0;
}
