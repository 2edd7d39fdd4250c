// pesagem-check as IT runs it: the program itself, on a plant database of its
// own, each row a part of the station as it is in the plant or broken the way
// plants break it, with the line the program prints for it and its exit code.
#include "CupsFixture.h"
#include "HostDbFixture.h"
#include "SimuladorPty.h"
#include "TraceAmbiente.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSerialPort>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// What a row breaks (or leaves as the demo plant has it).
enum class Caso {
    BancoOk,
    SemTabelaEnvios,
    SemSequenciaEnvios,
    SemMembroPacote,
    SemLinhaEstacao,
    SemLayout,
    SemParametrosEmpresa,
    BalancaOk,
    BalancaEscuta,
    BalancaMuda,
    DispositivoAusente,
    PortaOcupada,
    FilaOk,
    FilaAusente,
    FilaRecusa,
    ImpressoraDispositivoAusente,
    ImpressoraArquivoComum,
    ServicoOk,
    ServicoFora,
    CertificadoRecusado,
    LoginRecusado,
    ServicoSemHttps,
    ServicoUrlComSenha,
    RelogioOk,
    Relogio4h,
    PastaLogOk,
    PastaLogAberta,
    PastaLogOutroLink,
};

struct Saida {
    int codigo = -1;
    QStringList linhas;
    QString erro;
};

// The line of the output that names `nome`, or empty.
QString linhaDe(const QStringList &linhas, const QString &nome)
{
    for (const QString &l : linhas)
        if (l.contains(nome))
            return l;
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Caso)

class tst_pesagem_check : public QObject
{
    Q_OBJECT

    Saida roda(const QStringList &args, const QProcessEnvironment &ambiente = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(ambiente);
        p.start(QStringLiteral(PESAGEM_CHECK_PATH), args);
        Saida s;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            s.erro = QStringLiteral("did not finish");
            return s;
        }
        s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        s.linhas = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        s.erro = QString::fromUtf8(p.readAllStandardError());
        return s;
    }

private slots:
    void initTestCase()
    {
        // The program's log folder and PORT.INI stay in the test's folders.
        QVERIFY(m_tmp.isValid());
        QVERIFY(QDir().mkpath(m_tmp.filePath(QStringLiteral("tmp"))));
        qputenv("TMPDIR", m_tmp.filePath(QStringLiteral("tmp")).toLocal8Bit());
        const QString logs = m_tmp.filePath(QStringLiteral("logs"));
        QVERIFY(QDir().mkpath(logs));
        QFile::setPermissions(logs, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PESAGEMDIF_LOG_DIR", logs.toLocal8Bit());
    }

    // One row a check and fault: the line the program prints for it (state,
    // what it names, what to do) and its exit code.
    void verificacao_data()
    {
        QTest::addColumn<Caso>("caso");
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("nome");   // what the line names
        QTest::addColumn<QString>("estado"); // how it starts
        QTest::addColumn<QString>("texto");  // what the line says besides
        const struct {
            const char *nome;
            Caso caso;
            const char *grupo;
            int codigo;
            const char *linha, *estado, *texto;
        } banco[] = {
            {"database: the demo plant", Caso::BancoOk, "database", 0, "OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE", "ok",
             "table"},
            {"database: outbox table dropped", Caso::SemTabelaEnvios, "database", 1,
             "OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE", "FAILURE", "run docs/dif_envio_rastreabilidade.sql"},
            {"database: outbox sequence dropped", Caso::SemSequenciaEnvios, "database", 1,
             "OKTRA_PEC.SQ_DIF_ENVIO_RASTREABILIDADE", "FAILURE", "sequence missing"},
            {"database: a routine missing from its package", Caso::SemMembroPacote, "database", 1, "OKTRA.PKG_OKTRA",
             "FAILURE", "package without GET_NO_DELETE"},
            {"database: station row deleted", Caso::SemLinhaEstacao, "database", 1,
             "OKTRA_PCP.PARAMETRO_BALANCA ESTACAO-DEMO", "FAILURE", "station \"ESTACAO-DEMO\" has no scale"},
            {"database: label layout missing", Caso::SemLayout, "database", 1, "OKTRA_VEN.LAYOUT_EXP 999", "FAILURE",
             "ID_LAYOUT_ETQ_ABATE"},
            {"database: company parameters missing", Caso::SemParametrosEmpresa, "database", 1,
             "OKTRA_PEC.PARAMETROS 1", "FAILURE", "no slaughter parameters"},
        };
        for (const HostEngine e : HostDbFixture::engines())
            for (const auto &c : banco)
                HostDbFixture::newEngineRow(e, c.nome)
                    << c.caso << QString::fromLatin1(c.grupo) << c.codigo << QString::fromLatin1(c.linha)
                    << QString::fromLatin1(c.estado) << QString::fromUtf8(c.texto);
        const struct {
            const char *nome;
            Caso caso;
            const char *grupo;
            int codigo;
            const char *linha, *estado, *texto;
        } outros[] = {
            {"devices: scale on its port", Caso::BalancaOk, "devices", 0, "scale ", "ok", "opens (9600 8N1)"},
            {"devices: scale heard", Caso::BalancaEscuta, "devices", 0, "scale ", "ok", "received: <02>"},
            {"devices: scale silent", Caso::BalancaMuda, "devices", 1, "scale ", "FAILURE", "no frame in"},
            {"devices: device missing", Caso::DispositivoAusente, "devices", 1, "scale /DEV/PESAGEM-CHECK-NADA",
             "FAILURE", "does not exist"},
            {"devices: port busy", Caso::PortaOcupada, "devices", 1, "scale ", "FAILURE",
             "busy, held by another program"},
            {"printer: raw queue", Caso::FilaOk, "printer", 0, "GENERIC", "ok", "takes jobs"},
            {"printer: queue refusing jobs", Caso::FilaRecusa, "printer", 1, "GENERIC", "FAILURE", "takes no jobs"},
            {"printer: queue missing", Caso::FilaAusente, "printer", 1, "GENERIC", "FAILURE",
             "no installed printer has GENERIC"},
            {"printer: device missing", Caso::ImpressoraDispositivoAusente, "printer", 1, "/dev/pesagem-check-lp",
             "FAILURE", "does not exist"},
            {"printer: a plain file for a port", Caso::ImpressoraArquivoComum, "printer", 1, "etiqueta.zpl", "FAILURE",
             "write the port as FILE:"},
            {"service: up", Caso::ServicoOk, "service", 0, "login", "ok", "login accepted"},
            {"service: down", Caso::ServicoFora, "service", 1, "ECOTRACE", "FAILURE", "does not answer"},
            {"service: certificate refused", Caso::CertificadoRecusado, "service", 1, "ECOTRACE", "FAILURE",
             "certificate refused"},
            {"service: login refused", Caso::LoginRecusado, "service", 1, "login", "FAILURE", "login refused"},
            {"service: an address carrying a password", Caso::ServicoUrlComSenha, "service", 1,
             "ECOTRACE http://127.0.0.1", "FAILURE", "does not use HTTPS"},
            {"service: plain HTTP", Caso::ServicoSemHttps, "service", 1, "ECOTRACE", "FAILURE", "does not use HTTPS"},
            {"clock: in step", Caso::RelogioOk, "clock", 0, "SYSDATE", "ok", "difference"},
            {"clock: 4 h off", Caso::Relogio4h, "clock", 1, "SYSDATE", "FAILURE", "over 3 hours"},
            {"files: private log folder", Caso::PastaLogOk, "files", 0, "logs-caso", "ok", "private log folder"},
            {"files: log folder not private", Caso::PastaLogAberta, "files", 1, "logs-caso", "FAILURE", "chmod 700"},
            {"files: log folder a link", Caso::PastaLogOutroLink, "files", 1, "logs-caso", "FAILURE", "is a link"},
        };
        for (const auto &c : outros)
            QTest::newRow(c.nome) << c.caso << QString::fromLatin1(c.grupo) << c.codigo << QString::fromLatin1(c.linha)
                                  << QString::fromLatin1(c.estado) << QString::fromUtf8(c.texto);
    }

    void verificacao()
    {
        PESAGEM_SKIP_WITHOUT_ENGINE();
        QFETCH(Caso, caso);
        QFETCH(QString, grupo);
        QFETCH(int, codigo);
        QFETCH(QString, nome);
        QFETCH(QString, estado);
        QFETCH(QString, texto);

        teste::TraceAmbiente amb;
        HostDbFixture &fx = amb.fx;
        const bool pg = fx.engine() == HostEngine::Postgres;
        // First: on PostgreSQL it puts the password in the environment.
        const QStringList conexao = fx.opcoesFerramenta();
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        QStringList extra;
        QProcess balanca;
        QSerialPort segura;
        std::unique_ptr<CupsFixture> cups;
        QTemporaryDir pasta;
        // The scale simulator on a pseudo-terminal as the station's scale port
        // (empty when it did not start).
        auto usaBalanca = [&](const QStringList &args = {}) -> QString {
            const QString dev = teste::iniciaSimulador(balanca, QStringLiteral(SCALESIM_PATH),
                                                       QStringList{QStringLiteral("--start"), QStringLiteral("2"),
                                                                   QStringLiteral("--end"), QStringLiteral("3")} +
                                                           args);
            if (dev.isEmpty())
                return dev;
            // A keyboard reader: the reader's own rows are the scale's kind.
            fx.exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET PORTA = '%1', TIPO_LEITOR = 'L' WHERE "
                                   "ESTACAO = 'ESTACAO-DEMO'")
                        .arg(dev));
            return dev;
        };
        auto portaEtiqueta = [&](const QString &porta) {
            fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET PORTA_IMPRESSAO_ETQ_ABATE = '%1'").arg(porta));
        };
        auto pastaLog = [&](QFileDevice::Permissions modo) {
            const QString logs = pasta.filePath(QStringLiteral("logs-caso"));
            QVERIFY(QDir().mkpath(logs));
            QVERIFY(QFile::setPermissions(logs, modo));
            ambiente.insert(QStringLiteral("PESAGEMDIF_LOG_DIR"), logs);
        };
        const auto privado = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

        switch (caso) {
        case Caso::BancoOk: break;
        case Caso::SemTabelaEnvios: fx.exec(QStringLiteral("DROP TABLE OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE")); break;
        case Caso::SemSequenciaEnvios:
            fx.exec(pg ? QStringLiteral("DROP SEQUENCE oktra_pec.sq_dif_envio_rastreabilidade")
                       : QStringLiteral("DELETE FROM OKTRA_PEC.HOSTDB_SEQUENCE WHERE NAME = "
                                        "'OKTRA_PEC.SQ_DIF_ENVIO_RASTREABILIDADE'"));
            break;
        case Caso::SemMembroPacote:
            fx.exec(
                pg ? QStringLiteral("DROP FUNCTION oktra__pkg_oktra.get_no_delete")
                   : QStringLiteral("DELETE FROM main.HOSTDB_ROUTINE WHERE NAME = 'OKTRA.PKG_OKTRA.GET_NO_DELETE'"));
            break;
        case Caso::SemLinhaEstacao:
            fx.exec(QStringLiteral("DELETE FROM OKTRA_PCP.PARAMETRO_BALANCA_ITEM"));
            fx.exec(QStringLiteral("DELETE FROM OKTRA_PCP.PARAMETRO_BALANCA WHERE ESTACAO = 'ESTACAO-DEMO'"));
            break;
        case Caso::SemLayout:
            fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET ID_LAYOUT_ETQ_ABATE = 999"));
            break;
        case Caso::SemParametrosEmpresa: fx.exec(QStringLiteral("DELETE FROM OKTRA_PEC.PARAMETROS")); break;
        case Caso::BalancaOk: QVERIFY(!usaBalanca().isEmpty()); break;
        case Caso::BalancaEscuta:
            QVERIFY(!usaBalanca().isEmpty());
            balanca.write("hang 123.4\n");
            extra << QStringLiteral("--listen");
            break;
        case Caso::BalancaMuda:
            QVERIFY(!usaBalanca().isEmpty());
            // Silent from now on: the simulator says "ok" once it is.
            balanca.write("mute now\n");
            QVERIFY(balanca.waitForReadyRead(5000));
            QCOMPARE(balanca.readLine().trimmed(), QByteArray("ok"));
            extra << QStringLiteral("--listen");
            break;
        case Caso::DispositivoAusente:
            fx.exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET PORTA = '/dev/pesagem-check-nada', "
                                   "TIPO_LEITOR = 'L'"));
            break;
        case Caso::PortaOcupada: {
            // Another program holds the scale's port, as a second station on
            // the same computer or a terminal program would.
            const QString dev = usaBalanca();
            QVERIFY(!dev.isEmpty());
            segura.setPortName(dev);
            QVERIFY2(segura.open(QIODevice::ReadWrite), qPrintable(segura.errorString()));
            break;
        }
        case Caso::FilaOk:
        case Caso::FilaRecusa:
        case Caso::FilaAusente: {
            cups = std::make_unique<CupsFixture>();
            if (!cups->ok())
                QSKIP(qPrintable(QStringLiteral("no private cupsd: %1").arg(cups->erro())));
            const QString fila =
                caso == Caso::FilaAusente ? QStringLiteral("Zebra_Expedicao") : QStringLiteral("Zebra_Generic_DIF");
            cups->adicionaFila(fila, true);
            if (caso == Caso::FilaRecusa) {
                // Taken out of service at the printer server.
                QProcess rejeita;
                rejeita.start(QStringLiteral("/usr/sbin/cupsreject"), {fila});
                QVERIFY(rejeita.waitForFinished(10000));
                QCOMPARE(rejeita.exitCode(), 0);
            }
            portaEtiqueta(QStringLiteral("GENERIC"));
            break;
        }
        case Caso::ImpressoraDispositivoAusente: portaEtiqueta(QStringLiteral("/dev/pesagem-check-lp")); break;
        case Caso::ImpressoraArquivoComum: {
            const QString arquivo = pasta.filePath(QStringLiteral("etiqueta.zpl"));
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            portaEtiqueta(arquivo);
            break;
        }
        case Caso::ServicoOk: break;
        case Caso::ServicoFora: {
            // A port nobody listens on any more.
            QTcpServer livre;
            QVERIFY(livre.listen(QHostAddress::LocalHost));
            const quint16 porta = livre.serverPort();
            livre.close();
            fx.exec(QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET URL = 'https://127.0.0.1:%1'").arg(porta));
            break;
        }
        case Caso::CertificadoRecusado: ambiente.remove(QStringLiteral("PESAGEMDIF_TRACE_CA_FILE")); break;
        case Caso::LoginRecusado:
            fx.exec(QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET SENHA = 'senha-errada'"));
            break;
        case Caso::ServicoSemHttps: amb.usaHttps(false); break;
        case Caso::ServicoUrlComSenha:
            fx.exec(
                QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET URL = 'http://fulano:segredo99@127.0.0.1:8443'"));
            break;
        case Caso::RelogioOk: break;
        case Caso::Relogio4h: fx.deslocaRelogioServidor(4 * 3600); break;
        case Caso::PastaLogOk: pastaLog(privado); break;
        case Caso::PastaLogAberta:
            pastaLog(privado | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                     QFileDevice::ExeOther);
            break;
        case Caso::PastaLogOutroLink: {
            const QString alvo = pasta.filePath(QStringLiteral("alvo"));
            QVERIFY(QDir().mkpath(alvo));
            QVERIFY(QFile::link(alvo, pasta.filePath(QStringLiteral("logs-caso"))));
            ambiente.insert(QStringLiteral("PESAGEMDIF_LOG_DIR"), pasta.filePath(QStringLiteral("logs-caso")));
            break;
        }
        }
        if (QTest::currentTestFailed())
            return;
        // The CA file, the printer server and the other settings reach the
        // program through its environment, as on a station.
        for (const char *v : {"PESAGEMDIF_TRACE_CA_FILE", "CUPS_SERVER"})
            if (qEnvironmentVariableIsSet(v) &&
                !(caso == Caso::CertificadoRecusado && QByteArray(v) == "PESAGEMDIF_TRACE_CA_FILE"))
                ambiente.insert(QLatin1String(v), qEnvironmentVariable(v));

        const Saida s =
            roda(conexao +
                     QStringList{QStringLiteral("--terminal"), QStringLiteral("ESTACAO-DEMO"),
                                 QStringLiteral("--language"), QStringLiteral("3"), QStringLiteral("--only"), grupo} +
                     extra,
                 ambiente);
        teste::encerraSimulador(balanca);
        const QString todas = s.linhas.join(QLatin1Char('\n'));
        QVERIFY2(s.codigo == codigo, qPrintable(QStringLiteral("exit %1\n%2\n%3").arg(s.codigo).arg(todas, s.erro)));
        const QString linha = linhaDe(s.linhas, nome);
        QVERIFY2(!linha.isEmpty(), qPrintable(todas));
        QVERIFY2(linha.startsWith(estado) && linha.contains(texto), qPrintable(linha));
        // Every line is one group's, and the summary ends the output.
        for (const QString &l : s.linhas.mid(0, s.linhas.size() - 1))
            QVERIFY2(l.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty).startsWith(grupo), qPrintable(l));
        QVERIFY2(s.linhas.constLast().contains(QStringLiteral(" checks: ")), qPrintable(todas));
        // Neither the service's password (right or wrong) nor a token nor the
        // database's password shows.
        QVERIFY(!todas.contains(teste::kSenha));
        QVERIFY(!todas.contains(QStringLiteral("senha-errada")));
        QVERIFY(!todas.contains(QStringLiteral("segredo99")));
        for (const QString &token : amb.sim->issuedTokens())
            QVERIFY(!todas.contains(token));
        // The service is only logged into: no operation reaches it, nothing is
        // written to the integration log.
        for (const auto &pedido : amb.sim->journal())
            QCOMPARE(pedido.path, TraceSimulator::kTraceAuthPath);
        QCOMPARE(fx.count(QStringLiteral("OKTRA_MAT.INTEGRACAO_LOG")), 0);
        if (fx.engine() == HostEngine::Postgres)
            QVERIFY(!todas.contains(qEnvironmentVariable("PESAGEM_TESTE_SENHA_PG")) ||
                    qEnvironmentVariable("PESAGEM_TESTE_SENHA_PG").isEmpty());
    }

    // The station of the demo plant with its line simulated on this computer
    // (scale talking on a pseudo-terminal, the label printer a device, the
    // service over HTTPS with a CA the station trusts): every check is ok, in
    // the session's language, and the JSON form says the same.
    void estacaoInteiraOk()
    {
        teste::TraceAmbiente amb;
        HostDbFixture &fx = amb.fx;
        QProcess balanca;
        const QString dev = teste::iniciaSimulador(
            balanca, QStringLiteral(SCALESIM_PATH),
            {QStringLiteral("--start"), QStringLiteral("2"), QStringLiteral("--end"), QStringLiteral("3")});
        QVERIFY(!dev.isEmpty());
        balanca.write("hang 250.0\n");
        // The printer: a device the label job writes to (a second pseudo-terminal).
        QProcess impressora;
        const QString lp = teste::iniciaSimulador(impressora, QStringLiteral(SCALESIM_PATH), {});
        QVERIFY(!lp.isEmpty());
        fx.exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET PORTA = '%1', TIPO_LEITOR = 'L'").arg(dev));
        fx.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET PORTA_IMPRESSAO_ETQ_ABATE = '%1'").arg(lp));
        const QStringList base =
            fx.opcoesFerramenta() + QStringList{QStringLiteral("--terminal"), QStringLiteral("ESTACAO-DEMO")};
        const Saida s = roda(base + QStringList{QStringLiteral("--listen")});
        const QString todas = s.linhas.join(QLatin1Char('\n'));
        QVERIFY2(s.codigo == 0, qPrintable(todas + s.erro));
        for (const QString &l : s.linhas.mid(0, s.linhas.size() - 1))
            QVERIFY2(l.startsWith(QStringLiteral("ok ")), qPrintable(l));
        for (const char *g : {"database", "devices", "printer", "service", "clock", "files"})
            QVERIFY2(!linhaDe(s.linhas, QStringLiteral(" %1 ").arg(QLatin1String(g))).isEmpty(), g);
        QVERIFY2(todas.contains(QStringLiteral("recebido: <02>")), qPrintable(todas));
        QVERIFY(s.linhas.constLast().contains(QStringLiteral("0 falhas")));

        const Saida j =
            roda(base + QStringList{QStringLiteral("--json"), QStringLiteral("--language"), QStringLiteral("2")});
        QCOMPARE(j.codigo, 0);
        const QJsonObject doc = QJsonDocument::fromJson(j.linhas.join(QLatin1Char('\n')).toUtf8()).object();
        QCOMPARE(doc.value(QStringLiteral("failed")).toBool(true), false);
        const QJsonArray checks = doc.value(QStringLiteral("checks")).toArray();
        QVERIFY(checks.size() > 50);
        for (const QJsonValue &c : checks)
            QCOMPARE(c.toObject().value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
        teste::encerraSimulador(balanca);
        teste::encerraSimulador(impressora);
    }

    // The demo line running: the host with the module loaded, the DIF screen
    // open on its station (its reader port held by the station), the scale, the
    // reader, the printer and the service simulated. Checked beside it, as IT
    // would at the line, every check is ok.
    void beiraDaLinhaDemo()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString db = dir.filePath(QStringLiteral("planta.db"));
        const QString linha = dir.filePath(QStringLiteral("linha"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        env.insert(QStringLiteral("PESAGEMDIF_LOG_DIR"), dir.filePath(QStringLiteral("logs")));
        env.remove(QStringLiteral("ClientName"));
        env.remove(QStringLiteral("PESAGEMDIF_TRACE_CA_FILE"));
        QProcess host;
        host.setProcessEnvironment(env);
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(QStringLiteral(PESAGEM_HOST),
                   {QStringLiteral("--module"), QStringLiteral(PESAGEM_MODULE), QStringLiteral("--db"), db,
                    QStringLiteral("--create"), QStringLiteral("--demo-line"), QStringLiteral("--line-dir"), linha,
                    QStringLiteral("--terminal"), QStringLiteral("ESTACAO-DEMO")});
        QVERIFY2(host.waitForStarted(10000), qPrintable(host.errorString()));
        QByteArray saidaHost;
        QElapsedTimer t;
        t.start();
        while (!saidaHost.contains("DIF screen opened") && t.elapsed() < 60000 && host.state() == QProcess::Running) {
            host.waitForReadyRead(500);
            saidaHost += host.readAll();
        }
        auto para = qScopeGuard([&] {
            host.terminate();
            if (!host.waitForFinished(15000)) {
                host.kill();
                host.waitForFinished(5000);
            }
        });
        QVERIFY2(saidaHost.contains("DIF screen opened"), saidaHost.constData());

        // The station's own trust in the simulated service: its CA file.
        env.insert(QStringLiteral("PESAGEMDIF_TRACE_CA_FILE"), linha + QStringLiteral("/servico-ca.pem"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const Saida s = roda({QStringLiteral("--db"), db, QStringLiteral("--terminal"), QStringLiteral("ESTACAO-DEMO"),
                              QStringLiteral("--language"), QStringLiteral("3"), QStringLiteral("--listen")},
                             env);
        const QString todas = s.linhas.join(QLatin1Char('\n'));
        QVERIFY2(s.codigo == 0, qPrintable(todas + s.erro));
        for (const QString &l : s.linhas.mid(0, s.linhas.size() - 1))
            QVERIFY2(l.startsWith(QStringLiteral("ok ")), qPrintable(l));
        QVERIFY2(
            linhaDe(s.linhas, QStringLiteral(" reader ")).contains(QStringLiteral("in use by the weighing station")),
            qPrintable(todas));
        QVERIFY2(linhaDe(s.linhas, QStringLiteral(" scale ")).contains(QStringLiteral("received: <02>")),
                 qPrintable(todas));
        QVERIFY2(!linhaDe(s.linhas, QStringLiteral(" login")).isEmpty(), qPrintable(todas));
    }

    // Listening, a badge read at the serial reader while the check waits is
    // shown as the station's splitter cuts it (between the station's start and
    // stop strings); before that, the scale was heard.
    void leitorEscutado()
    {
        HostDbFixture fx;
        QProcess balanca, leitor;
        const QString devBalanca = teste::iniciaSimulador(
            balanca, QStringLiteral(SCALESIM_PATH),
            {QStringLiteral("--start"), QStringLiteral("2"), QStringLiteral("--end"), QStringLiteral("3")});
        const QString devLeitor = teste::iniciaSimulador(
            leitor, QStringLiteral(READERSIM_PATH),
            {QStringLiteral("--start"), QStringLiteral("\\x02"), QStringLiteral("--stop"), QStringLiteral("\\r")});
        QVERIFY(!devBalanca.isEmpty() && !devLeitor.isEmpty());
        fx.exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET PORTA = '%1', PORTA_LEITOR = '%2', "
                               "TIPO_LEITOR = 'S'")
                    .arg(devBalanca, devLeitor));
        QProcess p;
        p.start(QStringLiteral(PESAGEM_CHECK_PATH),
                fx.opcoesFerramenta() + QStringList{QStringLiteral("--terminal"), QStringLiteral("ESTACAO-DEMO"),
                                                    QStringLiteral("--language"), QStringLiteral("3"),
                                                    QStringLiteral("--only"), QStringLiteral("devices"),
                                                    QStringLiteral("--listen")});
        QVERIFY(p.waitForStarted(5000));
        // A badge every half second until the check ends: one of them falls
        // in its listening time whatever the machine's load.
        while (!p.waitForFinished(500)) {
            leitor.write("2001.017.101A\n");
            leitor.waitForBytesWritten(1000);
        }
        const QStringList linhas =
            QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        teste::encerraSimulador(balanca);
        teste::encerraSimulador(leitor);
        QVERIFY2(p.exitCode() == 0, qPrintable(linhas.join(QLatin1Char('\n'))));
        QVERIFY2(linhaDe(linhas, QStringLiteral(" reader ")).contains(QStringLiteral("received: 2001.017.101A")),
                 qPrintable(linhas.join(QLatin1Char('\n'))));
        QVERIFY2(linhaDe(linhas, QStringLiteral(" scale ")).contains(QStringLiteral("received: <02>")),
                 qPrintable(linhas.join(QLatin1Char('\n'))));
    }

    // Bad options end with 2 and a message, before anything is checked.
    void opcoesRuins_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("unknown group") << QStringList{"--db", "x.db", "--only", "network"} << "--only takes";
        QTest::newRow("language 4") << QStringList{"--db", "x.db", "--language", "4"} << "--language needs";
        QTest::newRow("no database") << QStringList{"--only", "files"} << "give --db PATH";
        QTest::newRow("dbname without driver") << QStringList{"--dbname", "planta"} << "--dbname goes with --driver";
        QTest::newRow("password variable unset")
            << QStringList{"--driver", "QPSQL", "--dbname", "p", "--password-env", "PESAGEM_CHECK_NAO_EXISTE"}
            << "PESAGEM_CHECK_NAO_EXISTE is not set";
        QTest::newRow("unknown option") << QStringList{"--db", "x.db", "--fix"} << "Unknown option";
    }

    void opcoesRuins()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mensagem);
        const Saida s = roda(args);
        QCOMPARE(s.codigo, 2);
        QVERIFY2(s.erro.contains(mensagem), qPrintable(s.erro));
        QVERIFY(s.linhas.isEmpty());
    }

    // A database that cannot be opened is a failure of the check, not of the
    // options; the checks that need no database still run.
    void bancoInacessivel()
    {
        const Saida s = roda({QStringLiteral("--db"), m_tmp.filePath(QStringLiteral("nao-existe.db")),
                              QStringLiteral("--language"), QStringLiteral("3")});
        QCOMPARE(s.codigo, 1);
        QVERIFY2(linhaDe(s.linhas, QStringLiteral("nao-existe.db")).startsWith(QStringLiteral("FAILURE")),
                 qPrintable(s.linhas.join(QLatin1Char('\n'))));
        QVERIFY(!linhaDe(s.linhas, QStringLiteral(" files ")).isEmpty());
        QVERIFY(linhaDe(s.linhas, QStringLiteral(" clock ")).isEmpty());
        QVERIFY(!QFile::exists(m_tmp.filePath(QStringLiteral("nao-existe.db"))));
    }

private:
    QTemporaryDir m_tmp;
};

QTEST_GUILESS_MAIN(tst_pesagem_check)
#include "tst_pesagem_check.moc"
