// A registration on the PostgreSQL host whose connection falls during its
// COMMIT: the station talks to the server through a relay on a unix socket
// that cuts the connection right after the server answered the COMMIT (the
// server committed, the station never hears it), or before the COMMIT reaches
// the server (nothing committed), or cuts it and refuses new connections for
// a while (nobody can tell). The station's connection then comes back, as the
// host opens it again, the scale shows the same weight once more and the badge
// is read again: the half is counted once in every case (its number, weight
// and class as one registration gives them).
#include "GravadorMensagens.h"
#include "HostDbFixture.h"
#include "PgHostDb.h"
#include "RegistroDIFFixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace regdif;

namespace {

QString pastaCluster()
{
    const QString dir = qEnvironmentVariable("PESAGEM_PG_DIR");
    if (!dir.isEmpty())
        return dir;
    const passwd *pw = getpwuid(getuid());
    return QStringLiteral("/tmp/pesagem-pg-") + QString::fromLocal8Bit(pw ? pw->pw_name : "user");
}

int portaCluster()
{
    const int p = qEnvironmentVariableIntValue("PESAGEM_PG_PORT");
    return p == 0 ? 5432 : p;
}

sockaddr_un endereco(const QString &caminho)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray c = caminho.toLocal8Bit();
    std::memcpy(a.sun_path, c.constData(), std::min<size_t>(size_t(c.size()), sizeof(a.sun_path) - 1));
    return a;
}

// Relays every connection made to its socket to the cluster's, byte for byte,
// on a thread of its own (the station waits for the server inside its calls).
class RelePg
{
public:
    enum class Corte { Nenhum, DepoisDaResposta, AntesDoServidor };

    RelePg(const QString &pasta, const QString &destino) : m_destino(destino)
    {
        const QString caminho = pasta + QStringLiteral("/.s.PGSQL.%1").arg(portaCluster());
        m_escuta = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un a = endereco(caminho);
        if (bind(m_escuta, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0 || listen(m_escuta, 16) != 0)
            throw std::runtime_error("relay: cannot listen");
        if (pipe(m_parar) != 0)
            throw std::runtime_error("relay: pipe");
        m_thread = std::thread([this] { laco(); });
    }
    ~RelePg()
    {
        const char c = 0;
        (void)!write(m_parar[1], &c, 1);
        m_thread.join();
        for (const Par &p : m_pares) {
            close(p.cliente);
            close(p.servidor);
        }
        close(m_escuta);
        close(m_parar[0]);
        close(m_parar[1]);
    }

    // The next COMMIT sent through the relay is cut; with recusa, new
    // connections are refused from the cut until aceita().
    void arma(Corte c, bool recusa)
    {
        m_recusaAposCorte = recusa;
        m_corte = c;
    }
    void aceita() { m_recusando = false; }
    bool cortou() const { return m_cortou; }

private:
    struct Par {
        int cliente = -1;
        int servidor = -1;
        bool aguardaResposta = false;
        QByteArray vindo; // the end of what the client sent, to find a message cut in two reads
        QByteArray resposta;
    };

    void corta()
    {
        m_cortou = true;
        if (m_recusaAposCorte)
            m_recusando = true;
    }

    void laco()
    {
        const QByteArray commit("Q\0\0\0\x0b"
                                "COMMIT\0",
                                12);
        for (;;) {
            std::vector<pollfd> fds{{m_parar[0], POLLIN, 0}, {m_escuta, POLLIN, 0}};
            for (const Par &p : m_pares) {
                fds.push_back({p.cliente, POLLIN, 0});
                fds.push_back({p.servidor, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return;
            if (fds[0].revents)
                return;
            if (fds[1].revents & POLLIN) {
                const int c = accept(m_escuta, nullptr, nullptr);
                if (c >= 0 && m_recusando) {
                    close(c);
                } else if (c >= 0) {
                    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
                    const sockaddr_un a = endereco(m_destino);
                    if (::connect(s, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0) {
                        Par par;
                        par.cliente = c;
                        par.servidor = s;
                        m_pares.push_back(par);
                    } else {
                        close(c);
                        close(s);
                    }
                }
            }
            std::vector<size_t> fechar;
            for (size_t i = 0; i < m_pares.size(); ++i) {
                Par &p = m_pares[i];
                const short rc = fds[2 + 2 * i].revents, rs = fds[3 + 2 * i].revents;
                char buf[65536];
                if (rc) {
                    const ssize_t n = read(p.cliente, buf, sizeof buf);
                    if (n <= 0) {
                        fechar.push_back(i);
                        continue;
                    }
                    QByteArray dados(buf, int(n));
                    p.vindo = (p.vindo + dados).right(64);
                    if (m_corte != Corte::Nenhum && p.vindo.contains(commit)) {
                        const Corte c = m_corte.exchange(Corte::Nenhum);
                        if (c == Corte::AntesDoServidor) {
                            corta();
                            fechar.push_back(i);
                            continue;
                        }
                        p.aguardaResposta = true;
                    }
                    (void)!write(p.servidor, dados.constData(), size_t(dados.size()));
                }
                if (rs) {
                    const ssize_t n = read(p.servidor, buf, sizeof buf);
                    if (n <= 0) {
                        fechar.push_back(i);
                        continue;
                    }
                    if (p.aguardaResposta) {
                        // The server's answer to the COMMIT is swallowed, and the connection with it.
                        p.resposta += QByteArray(buf, int(n));
                        if (p.resposta.contains(QByteArray("COMMIT\0", 7))) {
                            corta();
                            fechar.push_back(i);
                        }
                        continue;
                    }
                    (void)!write(p.cliente, buf, size_t(n));
                }
            }
            for (auto it = fechar.rbegin(); it != fechar.rend(); ++it) {
                close(m_pares[*it].cliente);
                close(m_pares[*it].servidor);
                m_pares.erase(m_pares.begin() + long(*it));
            }
        }
    }

    QString m_destino;
    int m_escuta = -1;
    int m_parar[2] = {-1, -1};
    std::thread m_thread;
    std::vector<Par> m_pares;
    std::atomic<Corte> m_corte{Corte::Nenhum};
    std::atomic<bool> m_recusaAposCorte{false};
    std::atomic<bool> m_recusando{false};
    std::atomic<bool> m_cortou{false};
};

} // namespace

class tst_CommitPerdido : public QObject
{
    Q_OBJECT
private slots:
    void metadeContadaUmaVez_data();
    void metadeContadaUmaVez();
};

void tst_CommitPerdido::metadeContadaUmaVez_data()
{
    QTest::addColumn<int>("corte");
    QTest::addColumn<bool>("recusa");
    QTest::addColumn<bool>("gravadaNoCorte");
    QTest::newRow("postgresql: the server committed, its answer lost")
        << int(RelePg::Corte::DepoisDaResposta) << false << true;
    QTest::newRow("postgresql: the COMMIT never reached the server")
        << int(RelePg::Corte::AntesDoServidor) << false << false;
    QTest::newRow("postgresql: the server committed, and nobody can ask it")
        << int(RelePg::Corte::DepoisDaResposta) << true << true;
}

void tst_CommitPerdido::metadeContadaUmaVez()
{
    QFETCH(int, corte);
    QFETCH(bool, recusa);
    QFETCH(bool, gravadaNoCorte);
    PESAGEM_SKIP_WITHOUT_ENGINE();
    HostDbFixture planta(true, QStringLiteral("Planta"));

    // The station's connection goes through the relay (a cluster folder of its own).
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    QVERIFY(QFile::copy(pastaCluster() + QStringLiteral("/password"), pasta.filePath(QStringLiteral("password"))));
    RelePg rele(pasta.path(), pastaCluster() + QStringLiteral("/.s.PGSQL.%1").arg(portaCluster()));
    const QByteArray antes = qgetenv("PESAGEM_PG_DIR");
    qputenv("PESAGEM_PG_DIR", pasta.path().toLocal8Bit());
    HostDbFixture fx(HostEngine::Postgres, planta.path(), QStringLiteral("Data_Base"));
    if (antes.isEmpty())
        qunsetenv("PESAGEM_PG_DIR");
    else
        qputenv("PESAGEM_PG_DIR", antes);
    Estacao e(&fx);

    const QString carcaca = QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM CP JOIN OKTRA_PEC.REGISTRO_ABATE R ON "
                                           "R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM WHERE R.ID_REGISTRO_ABATE = "
                                           "1001");
    auto pesagem = [&] {
        return planta
            .scalar(QStringLiteral("SELECT CP.CARCACA1 || '/' || CP.PESO1 || '/' || CP.ID_CLASSIFICACAO_PESAGEM || "
                                   "'/' || R.CLASSIFICADO_DIF FROM ") +
                    carcaca)
            .toString();
    };

    rele.arma(RelePg::Corte(corte), recusa);
    e.pesa(cracha(1, QStringLiteral("A")), 120);
    QVERIFY(rele.cortou());
    QVERIFY(!e.st->emTransacao());
    QCOMPARE(planta.count(carcaca), gravadaNoCorte ? 1 : 0);
    const QString gravada = gravadaNoCorte ? pesagem() : QString();
    if (recusa)
        QVERIFY2(textosMensagens().join('\n').contains(QStringLiteral("não foi possível saber")),
                 qPrintable(textosMensagens().join('\n')));
    // A committed weighing is not kept as a half still to register; a half
    // whose fate or carcass is not known must be read again.
    QVERIFY2(e.view->etiqueta.isEmpty(), qPrintable(e.view->etiqueta));

    // The host opens the station's connection again; the hook is emptied and
    // the same weight hangs on it once more: nothing registers.
    rele.aceita();
    {
        QSqlDatabase d = fx.db();
        d.close();
        QVERIFY(d.open());
        PgHostDb::prepare(d);
        fx.exec(QStringLiteral("SELECT oktra__pkg_oktra.set_empresa(1)"));
    }
    e.quadros({quadro(0), quadro(120)});
    QCOMPARE(planta.count(carcaca), gravadaNoCorte ? 1 : 0);
    if (gravadaNoCorte)
        QCOMPARE(pesagem(), gravada);

    // The badge read again: a half weighed is refused, one not weighed registers.
    GravadorMensagens::limpa();
    e.pesa(cracha(1, QStringLiteral("A")), 120);
    if (gravadaNoCorte) {
        QVERIFY2(textosMensagens().join('\n').contains(QStringLiteral("já Classificada")),
                 qPrintable(textosMensagens().join('\n')));
        QCOMPARE(pesagem(), gravada);
    } else {
        QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    }
    QCOMPARE(planta.count(carcaca), 1);
    QVERIFY2(pesagem().startsWith(QStringLiteral("1/117.5/")) && pesagem().endsWith(QStringLiteral("/1")),
             qPrintable(pesagem()));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tst_CommitPerdido t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_CommitPerdido.moc"
