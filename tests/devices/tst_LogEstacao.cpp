// Where the station's logs live and how they grow: a private folder of the
// user's own (another user's folder or a link refused), files only the user
// reads, and station.log moving to station.log.1 at its limit while several
// processes write it at once (real processes: this program run as writers).
#include "base/InstallSettings.h"
#include "devices/LogEstacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Run as a writer: PESAGEM_ESCRITOR=<id> lines of this size, then exit. The
// three writers write about 1.5 MB in all (a line is some 345 bytes): with the
// 1 MB limit the log moves exactly once, so every line written is still in
// station.log.1 or station.log however the writers' turns fall (a second move
// would drop the oldest megabyte, and with it a writer that ran ahead).
constexpr int kLinhasPorEscritor = 1500;
constexpr int kTamanhoLinha = 300;

int escritor(const QString &id)
{
    const QString recheio(kTamanhoLinha, QLatin1Char('x'));
    for (int i = 0; i < kLinhasPorEscritor; ++i)
        LogEstacao::registra(QStringLiteral("escritor %1 linha %2 %3").arg(id).arg(i).arg(recheio));
    return 0;
}

QFileDevice::Permissions soDoUsuario(QFileDevice::Permissions p)
{
    return p & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
                 QFileDevice::WriteUser | QFileDevice::ExeUser);
}

} // namespace

class TstLogEstacao : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { qputenv("PESAGEMDIF_LOG_DIR", m_logDirOriginal); }
    void initTestCase() { m_logDirOriginal = qgetenv("PESAGEMDIF_LOG_DIR"); }

    void pastaPadraoDoProprioUsuario();
    void pastaNovaSoDoUsuario();
    void pastaRecusada_data();
    void pastaRecusada();
    void variosProcessosComRotacao();

private:
    QByteArray m_logDirOriginal;
};

// Without a folder in the settings, the logs go to the user's own data folder,
// never to the shared temporary folder where anyone could make it first.
void TstLogEstacao::pastaPadraoDoProprioUsuario()
{
    QTemporaryDir casa;
    QTemporaryDir config;
    const QByteArray dadosAntes = qgetenv("XDG_DATA_HOME");
    const QByteArray configAntes = qgetenv("PESAGEMDIF_CONFIG");
    qputenv("XDG_DATA_HOME", casa.path().toLocal8Bit());
    qputenv("PESAGEMDIF_CONFIG", config.filePath(QStringLiteral("vazio.ini")).toLocal8Bit());
    qunsetenv("PESAGEMDIF_LOG_DIR");
    auto restaura = qScopeGuard([&] {
        qputenv("XDG_DATA_HOME", dadosAntes);
        qputenv("PESAGEMDIF_CONFIG", configAntes);
    });
    const QString pasta = InstallSettings::logFolder();
    QCOMPARE(pasta, QDir(casa.path()).filePath(QStringLiteral("pesagemdif/log")));
    LogEstacao::registra(QStringLiteral("padrao"));
    QVERIFY(QFile::exists(QDir(pasta).filePath(QStringLiteral("station.log"))));
}

void TstLogEstacao::pastaNovaSoDoUsuario()
{
    QTemporaryDir raiz;
    const QString pasta = raiz.filePath(QStringLiteral("a/b/log"));
    qputenv("PESAGEMDIF_LOG_DIR", pasta.toLocal8Bit());
    LogEstacao::registra(QStringLiteral("primeira"));
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("station.log"));
    QVERIFY(QFile::exists(arquivo));
    QCOMPARE(soDoUsuario(QFileInfo(pasta).permissions()), QFileDevice::Permissions());
    QCOMPARE(soDoUsuario(QFileInfo(arquivo).permissions()), QFileDevice::Permissions());
}

void TstLogEstacao::pastaRecusada_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("pasta criada antes por outro usuario") << QStringLiteral("outro");
    QTest::newRow("link para outra pasta") << QStringLiteral("link");
}

// Someone made the folder first (or a link in its place): it could read the log
// or send it elsewhere. Nothing is written there, and the host's log says why.
void TstLogEstacao::pastaRecusada()
{
    QFETCH(QString, caso);
    QTemporaryDir raiz;
    const QString pasta = raiz.filePath(QStringLiteral("log"));
    const QString outra = raiz.filePath(QStringLiteral("outra"));
    QVERIFY(QDir().mkpath(outra));
    QString motivo;
    if (caso == QLatin1String("outro")) {
        if (::geteuid() != 0)
            QSKIP("making a folder of another user needs root");
        QVERIFY(QDir().mkpath(pasta));
        QVERIFY(QFile::setPermissions(pasta, QFileDevice::Permissions(0x7777)));
        QCOMPARE(::chown(QFile::encodeName(pasta).constData(), 65534, 65534), 0); // nobody
        motivo = QStringLiteral("Pasta recusada: %1 pertence a outro usuário.").arg(pasta);
    } else {
        QVERIFY(QFile::link(outra, pasta));
        motivo = QStringLiteral("Pasta recusada: %1 é um link.").arg(pasta);
    }
    qputenv("PESAGEMDIF_LOG_DIR", pasta.toLocal8Bit());
    QTest::ignoreMessage(QtWarningMsg, qPrintable(motivo));
    LogEstacao::registra(QStringLiteral("segredo da estacao"));
    QVERIFY(!QFile::exists(QDir(pasta).filePath(QStringLiteral("station.log"))));
    QVERIFY(QDir(outra).entryList(QDir::Files).isEmpty());
    if (caso == QLatin1String("outro"))
        QCOMPARE(QFileInfo(pasta).ownerId(), 65534u); // left as it was
}

// Three processes append at once with a 1 MB limit: the log moves to
// station.log.1 and starts again, no line is cut or mixed with another, and no
// line is lost while one process moves the log under the others.
void TstLogEstacao::variosProcessosComRotacao()
{
    QTemporaryDir raiz;
    const QString pasta = raiz.filePath(QStringLiteral("log"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PESAGEMDIF_LOG_DIR"), pasta);
    env.insert(QStringLiteral("PESAGEMDIF_LOG_STATION_LOG_MAX_MB"), QStringLiteral("1"));
    const int n = 3;
    std::vector<std::unique_ptr<QProcess>> escritores;
    for (int i = 0; i < n; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("PESAGEM_ESCRITOR"), QString::number(i));
        p->setProcessEnvironment(e);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        escritores.push_back(std::move(p));
    }
    for (auto &p : escritores)
        p->start(QCoreApplication::applicationFilePath(), {});
    for (auto &p : escritores) {
        QVERIFY(p->waitForFinished(120000));
        QCOMPARE(p->exitCode(), 0);
    }

    const QString atual = QDir(pasta).filePath(QStringLiteral("station.log"));
    const qint64 limite = 1024 * 1024;
    QVERIFY2(QFile::exists(atual + QStringLiteral(".1")), "the log never moved to station.log.1");
    // A moved log holds at least the limit; the current one at most the limit
    // and the lines written while another process moved it.
    QVERIFY(QFileInfo(atual + QStringLiteral(".1")).size() > limite);
    QVERIFY2(QFileInfo(atual).size() <= limite + n * 2 * (kTamanhoLinha + 100),
             qPrintable(QString::number(QFileInfo(atual).size())));

    const QRegularExpression forma(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} escritor (\\d) "
                                                  "linha (\\d+) x{%1}$")
                                       .arg(kTamanhoLinha));
    QList<QSet<int>> vistas(n);
    for (const QString &nome : {atual + QStringLiteral(".1"), atual}) {
        QFile f(nome);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> linhas = f.readAll().split('\n');
        QVERIFY(linhas.last().isEmpty()); // ends with a whole line
        for (qsizetype i = 0; i + 1 < linhas.size(); ++i) {
            const auto m = forma.match(QString::fromUtf8(linhas[i]));
            QVERIFY2(m.hasMatch(), linhas[i].left(120).constData());
            vistas[m.captured(1).toInt()].insert(m.captured(2).toInt());
        }
    }
    for (int i = 0; i < n; ++i) {
        QVERIFY2(vistas[i].contains(kLinhasPorEscritor - 1), qPrintable(QStringLiteral("writer %1").arg(i)));
        QCOMPARE(vistas[i].size(), kLinhasPorEscritor); // no line lost across the move
    }
}

int main(int argc, char **argv)
{
    const QString id = qEnvironmentVariable("PESAGEM_ESCRITOR");
    if (!id.isEmpty()) {
        QCoreApplication app(argc, argv);
        return escritor(id);
    }
    QCoreApplication app(argc, argv);
    TstLogEstacao t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_LogEstacao.moc"
