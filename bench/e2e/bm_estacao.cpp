// The station end to end, as an operator meets it:
//  - BM_AberturaEstacao: the host program loads the module, hands over its
//    session (DBSync) and shows the DIF screen; the host measures itself and
//    prints the figure (goal: below 300 ms);
//  - BM_TurnoLongo: the host's built-in shift over 1,000 halves with every
//    check of the shift; the host's resident memory as printed after about
//    100 halves and at the end (goal: below 80 MB all day). The figure grows
//    about 7 kB a half: half of it SQLite's page cache of the growing schema
//    files, which stops at its limit (2,000 KiB a schema and connection, near
//    half 1,100), the other half the day's own data the station keeps (the
//    day grid's rows, about 2 kB each, and the day's DIF records). Beyond
//    that a half leaves nothing behind;
//  - BM_CrachaAceito: a badge written to the reader simulator until the half
//    is accepted on the screen (simulator, pseudo-terminal, reader port, screen);
//  - BM_FrameARegistro: the scale simulator's first stable frame of a hung half
//    (the time it is sent, from the simulator's journal) until the registration
//    is committed (seen from a second database connection), which includes the
//    station's stability check over several frames and its fixed 300 ms pause.
// The last two run in this process with the real module and the simulated line
// (scale, reader, traceability service, label printer) of the demo station.
#include "Fumaca.h"
#include "HostDb.h"
#include "LinhaSimulada.h"
#include "entry/PesagemDifHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

const char *kConexao = "ERP";

struct Execucao {
    int codigo = -1;
    QString saida;
};

Execucao rodaHost(const QStringList &args, int limiteMs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("ClientName"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(PESAGEM_HOST),
            QStringList{QStringLiteral("--module"), QStringLiteral(PESAGEM_MODULE), QStringLiteral("--demo-shift"),
                        QStringLiteral("--terminal"), QStringLiteral("ESTACAO-DEMO")} +
                args);
    Execucao r;
    if (!p.waitForFinished(limiteMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.saida = QString::fromUtf8(p.readAll());
        return r;
    }
    r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.saida = QString::fromUtf8(p.readAll());
    return r;
}

QTemporaryDir &pasta()
{
    static QTemporaryDir d;
    return d;
}

void BM_AberturaEstacao(benchmark::State &state)
{
    const QString db = pasta().filePath(QStringLiteral("abertura.db"));
    if (!HostDb::exists(db))
        HostDb::create(db, true, true);
    const QString roteiro = pasta().filePath(QStringLiteral("abertura.roteiro"));
    {
        QFile f(roteiro);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write("memory\n");
    }
    static const QRegularExpression figura(
        QStringLiteral("module load and DBSync in ([0-9.]+) ms; DIF screen shown in ([0-9.]+) ms"));
    double carga = 0, tela = 0;
    for (auto _ : state) {
        const Execucao r = rodaHost({QStringLiteral("--db"), db, QStringLiteral("--script"), roteiro,
                                     QStringLiteral("--line-dir"), pasta().filePath(QStringLiteral("abertura-linha"))},
                                    120000);
        const QRegularExpressionMatch m = figura.match(r.saida);
        if (r.codigo != 0 || !m.hasMatch()) {
            state.SkipWithError(
                qPrintable(QStringLiteral("host failed (%1): %2").arg(r.codigo).arg(r.saida.right(2000))));
            return;
        }
        carga += m.captured(1).toDouble();
        tela += m.captured(2).toDouble();
        state.SetIterationTime((m.captured(1).toDouble() + m.captured(2).toDouble()) / 1000.0);
    }
    state.counters["carga_dbsync_ms"] = benchmark::Counter(carga, benchmark::Counter::kAvgIterations);
    state.counters["tela_ms"] = benchmark::Counter(tela, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AberturaEstacao)->UseManualTime()->Iterations(iteracoes(5))->Unit(benchmark::kMillisecond);

void BM_TurnoLongo(benchmark::State &state)
{
    const int meias = int(state.range(0));
    static const QRegularExpression memoria(QStringLiteral("Resident memory: (\\d+) kB \\((\\d+) label"));
    for (auto _ : state) {
        const QString base = pasta().filePath(QStringLiteral("longo-%1").arg(meias));
        QDir(base).removeRecursively();
        QElapsedTimer t;
        t.start();
        const Execucao r =
            rodaHost({QStringLiteral("--create"), QStringLiteral("--db"), base + QStringLiteral("/planta.db"),
                      QStringLiteral("--halves"), QString::number(meias), QStringLiteral("--line-dir"),
                      base + QStringLiteral("/linha")},
                     3600 * 1000);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        QList<QPair<qint64, int>> pontos;
        for (auto it = memoria.globalMatch(r.saida); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            pontos << qMakePair(m.captured(1).toLongLong(), m.captured(2).toInt());
        }
        // The figure every 100 halves and the one at the end (a short shift: only that one).
        if (r.codigo != 0 || pontos.size() < (meias > 100 ? 2 : 1)) {
            state.SkipWithError(
                qPrintable(QStringLiteral("shift failed (%1): %2").arg(r.codigo).arg(r.saida.right(3000))));
            return;
        }
        state.counters["rss_meia100_kB"] = double(pontos.first().first);
        state.counters["etiquetas_meia100"] = pontos.first().second;
        state.counters["rss_fim_kB"] = double(pontos.last().first);
        state.counters["etiquetas_fim"] = pontos.last().second;
        state.counters["crescimento_kB"] = double(pontos.last().first - pontos.first().first);
        state.counters["s_por_meia"] = double(t.nsecsElapsed()) / 1e9 / meias;
    }
}
// A short shift in smoke mode (8 halves, the least the host takes).
BENCHMARK(BM_TurnoLongo)->Arg(modoFumaca() ? 8 : 1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The module in this process with the demo station's line, screen open, weighing started.
class Estacao
{
public:
    static Estacao &instancia()
    {
        if (!s_estacao)
            s_estacao = new Estacao;
        return *s_estacao;
    }
    static void encerra()
    {
        if (!s_estacao)
            return;
        Estacao &e = *s_estacao;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
        QCoreApplication::processEvents();
        if (e.m_sai)
            e.m_sai();
        e.m_linha.reset();
    }

    QString erro;
    LinhaSimulada &linha() { return *m_linha; }

    static QWidget *tela()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->findChild<QWidget *>(QStringLiteral("btnIniciarPesagem")))
                return w;
        return nullptr;
    }
    static QString status()
    {
        QWidget *t = tela();
        auto *l = t ? t->findChild<QLabel *>(QStringLiteral("lblMensagem")) : nullptr;
        return l ? l->text() : QString();
    }
    static bool espera(const std::function<bool()> &condicao, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!condicao()) {
            if (t.elapsed() > ms)
                return false;
            QCoreApplication::processEvents();
            QThread::usleep(200);
        }
        return true;
    }

    // The DIF exit weight of a half, as committed (a second connection sees
    // only committed rows); empty while there is none.
    QVariant pesoComitado(int idRegistro, int banda)
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("LEITURA")));
        if (q.exec(QStringLiteral("SELECT PESO_BANDA%1_SAIDA FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE "
                                  "ID_REGISTRO_ABATE = %2")
                       .arg(banda)
                       .arg(idRegistro)) &&
            q.next())
            return q.value(0);
        return {};
    }

    // Reads the journal lines written since the last call.
    QList<QByteArray> novasLinhasDiario()
    {
        QList<QByteArray> r;
        if (!m_diario.isOpen()) {
            m_diario.setFileName(m_linha->diarioBalanca());
            if (!m_diario.open(QIODevice::ReadOnly))
                return r;
        }
        m_resto += m_diario.readAll();
        qsizetype fim;
        while ((fim = m_resto.indexOf('\n')) >= 0) {
            r << m_resto.left(fim);
            m_resto.remove(0, fim + 1);
        }
        return r;
    }

private:
    Estacao()
    {
        qputenv("ClientName", "ESTACAO-DEMO");
        const QString db = pasta().filePath(QStringLiteral("estacao.db"));
        HostDb::create(db, true, true);
        QSqlDatabase d = HostDb::open(db, QString::fromLatin1(kConexao));
        HostDb::open(db, QStringLiteral("LEITURA"));
        QSqlQuery q(d);
        if (!q.exec(QStringLiteral("insert into oktra.oktra_session (name, c_value, n_value) values "
                                   "('*BDE*DEFAULT COMPANY', '1', 1), ('*BDE*LANGUAGE', '1', 2)")) ||
            !q.exec(QStringLiteral("select OKTRA__PKG_OKTRA__SET_EMPRESA(1)"))) {
            erro = q.lastError().text();
            return;
        }
        m_lib.setFileName(QStringLiteral(PESAGEM_MODULE));
        if (!m_lib.load()) {
            erro = m_lib.errorString();
            return;
        }
        auto dbSync = reinterpret_cast<PesagemDif_DBSync>(m_lib.resolve("DBSync"));
        auto abre = reinterpret_cast<PesagemDif_Ex_F_PesagemDIF>(m_lib.resolve("Ex_F_PesagemDIF"));
        m_sai = reinterpret_cast<PesagemDif_LibExit>(m_lib.resolve("LibExit"));
        PesagemDifSessaoHost sessao{sizeof(PesagemDifSessaoHost), kConexao, &Estacao::preparaConexao};
        dbSync(nullptr, &sessao, nullptr);
        m_linha = std::make_unique<LinhaSimulada>(QString::fromLatin1(kConexao));
        if (!m_linha->preparaLote(400, &erro) ||
            !m_linha->inicia(QStringLiteral("ESTACAO-DEMO"), QStringLiteral(PESAGEM_SCALESIM),
                             QStringLiteral(PESAGEM_READERSIM), &erro, pasta().filePath(QStringLiteral("linha"))))
            return;
        abre(nullptr, 0);
        QWidget *t = tela();
        auto *b = t ? t->findChild<QAbstractButton *>(QStringLiteral("btnIniciarPesagem")) : nullptr;
        if (!b) {
            erro = QStringLiteral("the DIF screen did not open");
            return;
        }
        b->click();
        QCoreApplication::processEvents();
    }
    static void preparaConexao(void *banco) { HostDb::prepare(*static_cast<QSqlDatabase *>(banco)); }

    static inline Estacao *s_estacao = nullptr;
    QLibrary m_lib;
    PesagemDif_LibExit m_sai = nullptr;
    std::unique_ptr<LinhaSimulada> m_linha;
    QFile m_diario;
    QByteArray m_resto;
};

// One half through the station; the badge and the frame timings of it.
struct Meia {
    double crachaS = -1;
    double frameS = -1;
    QString erro;
};

Meia pesaMeia(double kg)
{
    Estacao &e = Estacao::instancia();
    Meia m;
    const QString cracha = e.linha().proximoCracha();
    if (cracha.isEmpty()) {
        m.erro = QStringLiteral("the demo lot is done");
        return m;
    }
    const int id = 3000 + cracha.left(4).toInt() - (LinhaSimulada::kPrimeiroCracha - 1);
    const int banda = cracha.endsWith(QLatin1Char('A')) ? 1 : 2;

    QElapsedTimer t;
    t.start();
    e.linha().leitor(cracha.toUtf8());
    if (!Estacao::espera([] { return Estacao::status().startsWith(QLatin1String("Aguardando Pesagem")); })) {
        m.erro = QStringLiteral("badge %1 not accepted: '%2'").arg(cracha, Estacao::status());
        return m;
    }
    m.crachaS = double(t.nsecsElapsed()) / 1e9;

    e.novasLinhasDiario();
    const QByteArray estavel = QByteArray::number(kg, 'f', 1) + " S";
    e.linha().balanca("hang " + QByteArray::number(kg, 'f', 1));
    bool visto = false;
    QElapsedTimer desdeEstavel;
    if (!Estacao::espera([&] {
            if (!visto)
                for (const QByteArray &l : e.novasLinhasDiario())
                    if (l.endsWith(estavel)) {
                        visto = true;
                        desdeEstavel.start();
                        break;
                    }
            return visto && !e.pesoComitado(id, banda).isNull();
        })) {
        m.erro = QStringLiteral("half %1 not registered: '%2'").arg(cracha, Estacao::status());
        return m;
    }
    m.frameS = double(desdeEstavel.nsecsElapsed()) / 1e9;
    // Ready for the next half: the sends and the label done, the hook empty.
    Estacao::espera([] { return Estacao::status() == QStringLiteral("Aguardando Leitura Crachá.. "); });
    e.linha().balanca("remove");
    Estacao::espera([&] {
        for (const QByteArray &l : e.novasLinhasDiario())
            if (l.endsWith(" 0.0 S"))
                return true;
        return false;
    });
    return m;
}

void mede(benchmark::State &state, bool cracha)
{
    Estacao &e = Estacao::instancia();
    if (!e.erro.isEmpty()) {
        state.SkipWithError(qPrintable(e.erro));
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const Meia m = pesaMeia(110.0 + (n++ % 40));
        if (!m.erro.isEmpty()) {
            state.SkipWithError(qPrintable(m.erro));
            return;
        }
        state.SetIterationTime(cracha ? m.crachaS : m.frameS);
    }
}

void BM_CrachaAceito(benchmark::State &state)
{
    mede(state, true);
}
BENCHMARK(BM_CrachaAceito)->UseManualTime()->Iterations(iteracoes(20))->Unit(benchmark::kMillisecond);

void BM_FrameARegistro(benchmark::State &state)
{
    mede(state, false);
}
BENCHMARK(BM_FrameARegistro)->UseManualTime()->Iterations(iteracoes(20))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    Estacao::encerra();
    benchmark::Shutdown();
    return 0;
}
