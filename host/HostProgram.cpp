#include "HostProgram.h"

#include "HostDb.h"
#include "JanelaSimulador.h"
#include "LinhaSimulada.h"
#include "PgHostDb.h"
#include "TurnoRoteirizado.h"
#include "entry/PesagemDifHost.h"

#include <QApplication>
#include <QDialog>
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QSqlError>
#include <QSqlQuery>
#include <QMessageBox>
#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <exception>

namespace {

const char *kConexao = "ERP";
// Carcasses with neither half weighed that the demo lot keeps ready for a person.
constexpr int kCarcacasLinhaDemo = 40;

// The module's load and DBSync, measured by the host.
double g_cargaMs = 0;

void out(const QString &s)
{
    std::fprintf(stdout, "%s\n", s.toUtf8().constData());
    std::fflush(stdout);
}
void err(const QString &s)
{
    std::fprintf(stderr, "pesagem-host: %s\n", s.toUtf8().constData());
    std::fflush(stderr);
}

extern "C" void preparaConexaoHost(void *qSqlDatabase)
{
    QSqlDatabase &d = *static_cast<QSqlDatabase *>(qSqlDatabase);
    if (d.driverName() == QLatin1String("QPSQL"))
        PgHostDb::prepare(d);
    else
        HostDb::prepare(d);
}

// The host's hand-over rows, written in its own session before DBSync.
bool escreveSessao(const HostOptions &o, QString *erro)
{
    QSqlDatabase d = QSqlDatabase::database(QString::fromLatin1(kConexao));
    QSqlQuery q(d);
    const QList<QPair<QString, QString>> linhas = {{QStringLiteral("*BDE*DEFAULT COMPANY"), QString::number(o.company)},
                                                   {QStringLiteral("*BDE*LANGUAGE"), QString::number(o.language)}};
    if (!d.transaction()) {
        *erro = d.lastError().text();
        return false;
    }
    int ordem = 1;
    for (const auto &l : linhas) {
        q.prepare(QStringLiteral("insert into oktra.oktra_session (name, c_value, n_value) values (?, ?, ?)"));
        q.addBindValue(l.first);
        q.addBindValue(l.second);
        q.addBindValue(ordem++);
        if (!q.exec()) {
            *erro = QStringLiteral("oktra.oktra_session: ") + q.lastError().text();
            d.rollback();
            return false;
        }
    }
    if (!d.commit()) {
        *erro = d.lastError().text();
        return false;
    }
    // The ERP's session works for one company from its login on: the package
    // variable the module's statements read (PKG_OKTRA.Get_Empresa).
    q.prepare(d.driverName() == QLatin1String("QPSQL") ? QStringLiteral("select oktra__pkg_oktra.set_empresa(?)")
                                                       : QStringLiteral("select OKTRA__PKG_OKTRA__SET_EMPRESA(?)"));
    q.addBindValue(o.company);
    if (!q.exec()) {
        *erro = QStringLiteral("PKG_OKTRA.SET_EMPRESA: ") + q.lastError().text();
        return false;
    }
    return true;
}

// The demo plant's purchase order and station, which the built-in shift uses.
// A simulator program: the one given, else the build's tools folder beside the host.
QString programaSimulador(const QString &dado, const char *nome)
{
    if (!dado.isEmpty())
        return dado;
    const QString n = QString::fromLatin1(nome);
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tools/%1/%1").arg(n));
}

bool temPlantaDemo(const QString &conexao)
{
    QSqlQuery q(QSqlDatabase::database(conexao));
    return q.exec(
               QStringLiteral("SELECT (SELECT COUNT(*) FROM OKTRA_PEC.ORDEM_COMPRA_GADO WHERE ID_ORDEM_COMPRA_GADO = "
                              "301) * (SELECT COUNT(*) FROM OKTRA_PCP.PARAMETRO_BALANCA WHERE ESTACAO = "
                              "'ESTACAO-DEMO') FROM DUAL")) &&
           q.next() && q.value(0).toInt() > 0;
}

int contaLinhasBDE()
{
    QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(kConexao)));
    if (!q.exec(QStringLiteral("select count(*) from oktra.oktra_session where name like '*BDE*%'")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace

QString HostProgram::usage()
{
    return QStringLiteral(
        "pesagem-host [--db PATH | --driver QOCI|QPSQL --dbname NAME --host H --port P --user U --password-env VAR]\n"
        "             [--module PATH] [--company N] [--language 1|2|3] [--terminal NAME]\n"
        "             [--non-modal] [--empty] [--demo-line [--scalesim PATH] [--readersim PATH]]\n"
        "             [--demo-shift [--script FILE | --halves N] [--line-dir PATH] [--scale-rate HZ]\n"
        "                           [--scalesim PATH] [--readersim PATH]]");
}

QString HostProgram::parse(const QStringList &args, HostOptions *o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        auto value = [&](QString *target) -> bool {
            if (i + 1 >= args.size())
                return false;
            *target = args[++i];
            return true;
        };
        QString v;
        bool ok = true;
        if (a == QLatin1String("--db"))
            ok = value(&o->dbPath);
        else if (a == QLatin1String("--driver"))
            ok = value(&o->driver);
        else if (a == QLatin1String("--dbname"))
            ok = value(&o->dbName);
        else if (a == QLatin1String("--host"))
            ok = value(&o->dbHost);
        else if (a == QLatin1String("--port")) {
            ok = value(&v);
            o->dbPort = v.toInt();
        } else if (a == QLatin1String("--user"))
            ok = value(&o->dbUser);
        else if (a == QLatin1String("--password-env"))
            ok = value(&o->passwordEnv);
        else if (a == QLatin1String("--module"))
            ok = value(&o->modulePath);
        else if (a == QLatin1String("--company")) {
            ok = value(&v) && (o->company = v.toInt(), true);
        } else if (a == QLatin1String("--language")) {
            ok = value(&v) && (o->language = v.toInt(), true);
        } else if (a == QLatin1String("--terminal"))
            ok = value(&o->terminal);
        else if (a == QLatin1String("--script"))
            ok = value(&o->script);
        else if (a == QLatin1String("--scalesim"))
            ok = value(&o->scalesim);
        else if (a == QLatin1String("--readersim"))
            ok = value(&o->readersim);
        else if (a == QLatin1String("--halves")) {
            ok = value(&v) && (o->halves = v.toInt(), true);
            if (ok && o->halves < 8)
                return QStringLiteral("--halves needs a number of halves of at least 8");
        } else if (a == QLatin1String("--scale-rate")) {
            ok = value(&v) && (o->scaleRate = v.toInt(), true);
            if (ok && (o->scaleRate < 1 || o->scaleRate > 200))
                return QStringLiteral("--scale-rate needs frames a second between 1 and 200");
        } else if (a == QLatin1String("--line-dir"))
            ok = value(&o->linePath);
        else if (a == QLatin1String("--non-modal"))
            o->modal = false;
        else if (a == QLatin1String("--demo-shift"))
            o->demoShift = true;
        else if (a == QLatin1String("--demo-line"))
            o->demoLine = true;
        else if (a == QLatin1String("--empty"))
            o->noDemo = true;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return QStringLiteral("help");
        else if (a.startsWith(QLatin1String("-platform")) || a == QLatin1String("-platform")) {
            ++i;
        } else
            return QStringLiteral("unknown option %1").arg(a);
        if (!ok)
            return QStringLiteral("option %1 needs a value").arg(a);
    }
    if ((!o->script.isEmpty() || o->halves > 0 || !o->linePath.isEmpty() || o->scaleRate != 20) && !o->demoShift)
        return QStringLiteral("--script, --halves, --line-dir and --scale-rate need --demo-shift");
    if (o->demoShift && o->demoLine)
        return QStringLiteral("--demo-shift and --demo-line go apart");
    if (!o->script.isEmpty() && o->halves > 0)
        return QStringLiteral("--halves is the built-in shift's: not with --script");
    if (o->dbPath.isEmpty() && o->driver.isEmpty() && !o->demoShift)
        return QStringLiteral("give --db PATH (SQLite host database) or --driver with its connection options");
    return {};
}

int HostProgram::turnoDemo(const HostOptions &o, LinhaSimulada &linha, TurnoRoteirizado &turno,
                           void (*abre)(void *, unsigned char))
{
    LinhaSimulada::encerraNoSinal();
    // Nobody is at the screen: a message box the module shows is printed and
    // answered with the button the script named, or else its default button,
    // as an operator pressing Enter.
    QTimer respondeCaixas;
    QObject::connect(&respondeCaixas, &QTimer::timeout, [&turno] {
        QWidget *janela = QApplication::activeModalWidget();
        if (!janela || !janela->isVisible())
            return;
        QString texto;
        QList<QAbstractButton *> botoes;
        QAbstractButton *padrao = nullptr;
        if (auto *caixa = qobject_cast<QMessageBox *>(janela)) {
            texto = caixa->text();
            botoes = caixa->buttons();
            padrao = caixa->defaultButton();
        } else {
            // The operator message window ("lblMsg"; "btnOk", "btnSim", "btnNao"),
            // the error window ("Memo1"; "&OK") or any other dialog: its texts
            // and its visible buttons, OK (or Yes) by default.
            QStringList textos;
            if (auto *rotulo = janela->findChild<QLabel *>(QStringLiteral("lblMsg")))
                textos << rotulo->text();
            else {
                for (QLabel *l : janela->findChildren<QLabel *>())
                    if (l->isVisible() && !l->text().isEmpty())
                        textos << l->text();
                for (QTextEdit *t : janela->findChildren<QTextEdit *>())
                    if (t->isVisible())
                        textos << t->toPlainText();
                for (QPlainTextEdit *t : janela->findChildren<QPlainTextEdit *>())
                    if (t->isVisible())
                        textos << t->toPlainText();
            }
            texto = textos.join(QLatin1Char(' ')).simplified();
            for (QAbstractButton *b : janela->findChildren<QAbstractButton *>())
                if (b->isVisible())
                    botoes << b;
            for (QAbstractButton *b : std::as_const(botoes)) {
                const QString t = b->text().remove(QLatin1Char('&'));
                if (!padrao && (t == QLatin1String("OK") || t == QLatin1String("Ok") || t == QLatin1String("Sim")))
                    padrao = b;
            }
        }
        out(QStringLiteral("Message shown: %1").arg(texto));
        turno.mensagemMostrada(texto);
        const QString resposta = turno.resposta();
        QAbstractButton *botao = padrao;
        if (!resposta.isEmpty())
            for (QAbstractButton *b : std::as_const(botoes))
                if (b->text().remove(QLatin1Char('&')).contains(resposta, Qt::CaseInsensitive))
                    botao = b;
        if (botao)
            botao->click();
        else if (auto *d = qobject_cast<QDialog *>(janela))
            d->reject();
    });
    respondeCaixas.start(50);

    const QString scalesim = programaSimulador(o.scalesim, "scalesim");
    const QString readersim = programaSimulador(o.readersim, "readersim");
    const QString conexao = QString::fromLatin1(kConexao);
    QString erro;
    // The demo lot's carcasses (for a script of its own as well), then the
    // built-in shift's script.
    const int carcacas = o.halves > 0 ? (o.halves + 1) / 2 : 22;
    if (o.script.isEmpty() && !temPlantaDemo(conexao)) {
        // A database without the demo plant (--empty, or a plant's own): the
        // built-in shift has nothing to weigh; the screen is only opened and closed.
        out(QStringLiteral("Scripted shift skipped: the database has no demo plant (purchase order 301, station "
                           "ESTACAO-DEMO)"));
        abre(nullptr, 0);
        out(QStringLiteral("DIF screen opened (non-modal)"));
        QTimer::singleShot(0, qApp, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    w->close();
            qApp->quit();
        });
        qApp->exec();
        out(QStringLiteral("DIF screen closed"));
        return 0;
    }
    if (!linha.preparaLote(carcacas, &erro)) {
        err(QStringLiteral("scripted shift: %1").arg(erro));
        return 7;
    }
    if (o.script.isEmpty()) {
        QString roteiro;
        if ((roteiro = TurnoRoteirizado::roteiroPadrao(conexao, carcacas, &erro)).isEmpty() ||
            !turno.carrega(roteiro, &erro)) {
            err(QStringLiteral("scripted shift: %1").arg(erro));
            return 7;
        }
    }
    linha.defineTaxaBalanca(o.scaleRate);
    if (!linha.inicia(qEnvironmentVariable("ClientName"), scalesim, readersim, &erro, o.linePath) ||
        !turno.prepara(&erro)) {
        linha.encerra();
        err(QStringLiteral("scripted shift: %1").arg(erro));
        return 7;
    }
    int codigo = 0;
    QElapsedTimer mostra;
    mostra.start();
    abre(nullptr, 0);
    QCoreApplication::processEvents();
    out(QStringLiteral("DIF screen opened (non-modal): module load and DBSync in %1 ms; DIF screen shown in %2 ms")
            .arg(g_cargaMs, 0, 'f', 1)
            .arg(double(mostra.nsecsElapsed()) / 1e6, 0, 'f', 1));
    QTimer::singleShot(0, qApp, [&] {
        if (!turno.executa())
            codigo = LinhaSimulada::interrompida() ? 130 : 8;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
        qApp->quit();
    });
    qApp->exec();
    out(QStringLiteral("DIF screen closed"));
    if (LinhaSimulada::interrompida())
        codigo = 130;
    turno.imprimeResumo();
    linha.encerra();
    if (codigo == 8)
        err(QStringLiteral("scripted shift: %1 step(s) failed").arg(turno.falhas()));
    else if (codigo == 130)
        err(QStringLiteral("scripted shift interrupted"));
    if (!o.dbPath.isEmpty())
        out(QStringLiteral("Demo plant database kept: %1\n  look at it: pesagem-sql --db %1 -c \"select * from "
                           "OKTRA_PEC.REGISTRO_ABATE_DIF\"")
                .arg(o.dbPath));
    return codigo;
}

int HostProgram::linhaDemo(const HostOptions &o, LinhaSimulada &linha, void (*abre)(void *, unsigned char))
{
    LinhaSimulada::encerraNoSinal();
    const QString scalesim = programaSimulador(o.scalesim, "scalesim");
    const QString readersim = programaSimulador(o.readersim, "readersim");
    QString erro;
    if (!temPlantaDemo(QString::fromLatin1(kConexao))) {
        err(QStringLiteral("demo line: the database has no demo plant (purchase order 301, station ESTACAO-DEMO)"));
        return 7;
    }
    if (!linha.preparaLote(kCarcacasLinhaDemo, &erro) ||
        !linha.inicia(qEnvironmentVariable("ClientName"), scalesim, readersim, &erro, o.linePath)) {
        linha.encerra();
        err(QStringLiteral("demo line: %1").arg(erro));
        return 7;
    }
    // The station prints each half's label on the simulated printer.
    {
        QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(kConexao)));
        if (!q.exec(QStringLiteral("UPDATE OKTRA_PEC.PARAMETROS SET LOCAL_IMP_ETQ_RASTREABILIDADE = 1"))) {
            linha.encerra();
            err(QStringLiteral("demo line: %1").arg(q.lastError().text()));
            return 7;
        }
    }
    out(QStringLiteral("Labels printed are kept in %1").arg(QDir::toNativeSeparators(linha.pastaEtiquetas())));

    abre(nullptr, 0);
    QPointer<QWidget> tela;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("F_PesagemDIF"))
            tela = w;
    if (!tela) {
        linha.encerra();
        err(QStringLiteral("demo line: the DIF screen did not open"));
        return 8;
    }
    out(QStringLiteral("DIF screen opened with the demo line's window beside it"));

    JanelaSimulador::Linha comandos;
    comandos.balanca = [&linha](const QByteArray &c) {
        // The plug comes out (or goes back) at once, not after the frames the scale still holds.
        return linha.balanca(c == "unplug" || c == "plug" ? c + " now" : c);
    };
    comandos.leitor = [&linha](const QByteArray &c) { return linha.leitor(c); };
    comandos.caboLeitor = [&linha](const QByteArray &c) { return linha.leitor(c); };
    comandos.proximoCracha = [&linha] { return linha.proximoCracha(); };
    comandos.pastaEtiquetas = linha.pastaEtiquetas();
    JanelaSimulador janela(comandos);
    const QRect r = tela->frameGeometry();
    janela.move(r.right() + 8, r.top());
    janela.show();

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
    linha.encerra();
    out(LinhaSimulada::interrompida() ? QStringLiteral("Interrupted: the demo line is stopped")
                                      : QStringLiteral("DIF screen closed: the demo line is stopped"));
    return LinhaSimulada::interrompida() ? 130 : 0;
}

int HostProgram::run(const HostOptions &opcoes)
{
    HostOptions o = opcoes;
    if (!o.terminal.isEmpty())
        qputenv("ClientName", o.terminal.toUtf8());
    else if ((o.demoShift || o.demoLine) && !qEnvironmentVariableIsSet("ClientName"))
        qputenv("ClientName", "ESTACAO-DEMO"); // the demo plant's station

    // A demo shift without a database named gets a new demo plant of its own,
    // kept afterwards for a look with the SQL console.
    if (o.demoShift && o.dbPath.isEmpty() && o.driver.isEmpty()) {
        const QString dados =
            qEnvironmentVariable("PESAGEMDIF_DATA", QDir::home().filePath(QStringLiteral(".local/share/pesagemdif")));
        const QString pasta = QDir(dados).filePath(
            QStringLiteral("turnos/") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
        if (!QDir().mkpath(pasta)) {
            err(QStringLiteral("cannot create %1").arg(pasta));
            return 2;
        }
        o.dbPath = QDir(pasta).filePath(QStringLiteral("planta.db"));
        if (o.linePath.isEmpty())
            o.linePath = QDir(pasta).filePath(QStringLiteral("linha"));
    }

    // The scripted shift's steps are read before anything is written.
    LinhaSimulada linha(QString::fromLatin1(kConexao), &out);
    TurnoRoteirizado turno(QString::fromLatin1(kConexao), linha, &out);
    if (!o.script.isEmpty()) {
        QFile f(o.script);
        if (!f.open(QIODevice::ReadOnly)) {
            err(QStringLiteral("cannot read the script %1: %2").arg(o.script, f.errorString()));
            return 1;
        }
        QString erroRoteiro;
        if (!turno.carrega(QString::fromUtf8(f.readAll()), &erroRoteiro)) {
            err(erroRoteiro);
            return 1;
        }
    }

    // 1. The host's database session.
    try {
        if (!o.dbPath.isEmpty()) {
            if (!HostDb::exists(o.dbPath)) {
                out(QStringLiteral("Creating host database %1%2")
                        .arg(o.dbPath, o.noDemo ? QString() : QStringLiteral(" with the demo plant")));
                HostDb::create(o.dbPath, !o.noDemo, !o.noDemo);
            }
            HostDb::open(o.dbPath, QString::fromLatin1(kConexao));
        } else if (o.driver == QLatin1String("QPSQL")) {
            // The server stand-in: created with the demo plant when the database is empty.
            PgHostDb::Options pg;
            pg.host = o.dbHost;
            pg.port = o.dbPort > 0 ? o.dbPort : 5432;
            pg.user = o.dbUser;
            pg.database = o.dbName;
            if (!o.passwordEnv.isEmpty())
                pg.password = qEnvironmentVariable(o.passwordEnv.toLatin1().constData());
            QSqlDatabase d = PgHostDb::open(pg, QString::fromLatin1(kConexao));
            if (!PgHostDb::exists(d)) {
                out(QStringLiteral("Creating host database %1%2")
                        .arg(o.dbName, o.noDemo ? QString() : QStringLiteral(" with the demo plant")));
                PgHostDb::create(d, !o.noDemo, !o.noDemo);
            }
        } else {
            QSqlDatabase d = QSqlDatabase::addDatabase(o.driver, QString::fromLatin1(kConexao));
            if (!d.isValid()) {
                err(QStringLiteral("database driver %1 is not available").arg(o.driver));
                return 2;
            }
            d.setDatabaseName(o.dbName);
            d.setHostName(o.dbHost);
            if (o.dbPort > 0)
                d.setPort(o.dbPort);
            d.setUserName(o.dbUser);
            if (!o.passwordEnv.isEmpty())
                d.setPassword(qEnvironmentVariable(o.passwordEnv.toLatin1().constData()));
            if (!d.open()) {
                err(QStringLiteral("cannot open database %1: %2").arg(o.dbName, d.lastError().text()));
                return 2;
            }
        }
    } catch (const std::exception &e) {
        err(QString::fromUtf8(e.what()));
        return 2;
    }

    QString erro;
    if (!escreveSessao(o, &erro)) {
        err(QStringLiteral("cannot write the session parameters: %1").arg(erro));
        return 3;
    }

    // 2. The module.
    QString modulo = o.modulePath;
    if (modulo.isEmpty())
        modulo = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/entry/libPesagemDIF.so"));
    QLibrary lib(modulo);
    QElapsedTimer carga;
    carga.start();
    if (!lib.load()) {
        err(QStringLiteral("cannot load the module %1: %2").arg(modulo, lib.errorString()));
        return 4;
    }
    auto dbSync = reinterpret_cast<PesagemDif_DBSync>(lib.resolve("DBSync"));
    auto abre = reinterpret_cast<PesagemDif_Ex_F_PesagemDIF>(lib.resolve("Ex_F_PesagemDIF"));
    auto sai = reinterpret_cast<PesagemDif_LibExit>(lib.resolve("LibExit"));
    if (!dbSync || !abre || !sai) {
        err(QStringLiteral("the module %1 lacks an entry point (DBSync, Ex_F_PesagemDIF, LibExit)").arg(modulo));
        return 4;
    }
    out(QStringLiteral("Module loaded: %1").arg(QFileInfo(modulo).fileName()));

    int codigo = 0;
    PesagemDifSessaoHost sessao{sizeof(PesagemDifSessaoHost), kConexao,
                                o.dbPath.isEmpty() && o.driver != QLatin1String("QPSQL") ? nullptr
                                                                                         : &preparaConexaoHost};
    try {
        dbSync(nullptr, &sessao, nullptr);
        g_cargaMs = double(carga.nsecsElapsed()) / 1e6;
        const int restantes = contaLinhasBDE();
        out(QStringLiteral("Session synchronised: company %1, language %2, session rows left %3")
                .arg(o.company)
                .arg(o.language)
                .arg(restantes));
        if (restantes != 0) {
            err(QStringLiteral("the module did not take over the session rows"));
            codigo = 5;
        } else if (o.demoShift) {
            codigo = turnoDemo(o, linha, turno, abre);
        } else if (o.demoLine) {
            codigo = linhaDemo(o, linha, abre);
        } else if (o.modal) {
            abre(nullptr, 1);
        } else {
            abre(nullptr, 0);
            QApplication::setQuitOnLastWindowClosed(true);
            qApp->exec();
        }
    } catch (const std::exception &e) {
        err(QString::fromUtf8(e.what()));
        codigo = 6;
    }
    sai();
    out(QStringLiteral("Module released"));
    lib.unload();
    {
        QSqlDatabase d = QSqlDatabase::database(QString::fromLatin1(kConexao), false);
        d.close();
    }
    QSqlDatabase::removeDatabase(QString::fromLatin1(kConexao));
    return codigo;
}
