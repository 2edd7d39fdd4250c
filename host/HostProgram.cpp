#include "HostProgram.h"

#include "HostDb.h"
#include "PgHostDb.h"
#include "TurnoRoteirizado.h"
#include "entry/PesagemDifHost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QSqlError>
#include <QSqlQuery>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <exception>

namespace {

const char *kConexao = "ERP";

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
        "             [--non-modal] [--demo-shift [--script FILE] [--scalesim PATH] [--readersim PATH]] [--empty]");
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
        else if (a == QLatin1String("--non-modal"))
            o->modal = false;
        else if (a == QLatin1String("--demo-shift"))
            o->demoShift = true;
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
    if (!o->script.isEmpty() && !o->demoShift)
        return QStringLiteral("--script needs --demo-shift");
    if (o->dbPath.isEmpty() && o->driver.isEmpty())
        return QStringLiteral("give --db PATH (SQLite host database) or --driver with its connection options");
    return {};
}

int HostProgram::run(const HostOptions &o)
{
    if (!o.terminal.isEmpty())
        qputenv("ClientName", o.terminal.toUtf8());
    else if (o.demoShift && !qEnvironmentVariableIsSet("ClientName"))
        qputenv("ClientName", "ESTACAO-DEMO"); // the demo plant's station

    // The scripted shift's steps are read before anything is written.
    TurnoRoteirizado turno(QString::fromLatin1(kConexao), &out);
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
        const int restantes = contaLinhasBDE();
        out(QStringLiteral("Session synchronised: company %1, language %2, session rows left %3")
                .arg(o.company)
                .arg(o.language)
                .arg(restantes));
        if (restantes != 0) {
            err(QStringLiteral("the module did not take over the session rows"));
            codigo = 5;
        } else if (o.demoShift) {
            // Nobody is at the screen: a message box the module shows is printed
            // and answered with its default button, as an operator pressing Enter.
            QTimer respondeCaixas;
            QObject::connect(&respondeCaixas, &QTimer::timeout, [&turno] {
                auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!caixa || !caixa->isVisible())
                    return;
                out(QStringLiteral("Message shown: %1").arg(caixa->text()));
                turno.mensagemMostrada(caixa->text());
                if (QPushButton *b = caixa->defaultButton())
                    b->click();
                else
                    caixa->reject();
            });
            respondeCaixas.start(50);
            // The simulated scale and reader take the station's ports before the
            // screen opens them. The built-in shift needs the demo plant's station;
            // on a database without it the screen is only opened and closed.
            const QString programas = QCoreApplication::applicationDirPath();
            const QString scalesim = o.scalesim.isEmpty()
                                         ? QDir(programas).filePath(QStringLiteral("../tools/scalesim/scalesim"))
                                         : o.scalesim;
            const QString readersim = o.readersim.isEmpty()
                                          ? QDir(programas).filePath(QStringLiteral("../tools/readersim/readersim"))
                                          : o.readersim;
            QString erroEstacao;
            bool comTurno = true;
            if (o.script.isEmpty()) {
                const QString padrao = TurnoRoteirizado::roteiroPadrao(QString::fromLatin1(kConexao), &erroEstacao);
                comTurno = !padrao.isEmpty() && turno.carrega(padrao, &erroEstacao);
            }
            comTurno =
                comTurno && turno.preparaEstacao(qEnvironmentVariable("ClientName"), scalesim, readersim, &erroEstacao);
            if (!comTurno) {
                turno.encerra();
                if (!o.script.isEmpty()) {
                    err(QStringLiteral("scripted shift: %1").arg(erroEstacao));
                    codigo = 7;
                } else
                    out(QStringLiteral("Scripted shift skipped: %1").arg(erroEstacao));
            }
            if (codigo == 0) {
                abre(nullptr, 0);
                out(QStringLiteral("DIF screen opened (non-modal)"));
                QTimer::singleShot(0, qApp, [&] {
                    if (comTurno && !turno.executa())
                        codigo = 8;
                    for (QWidget *w : QApplication::topLevelWidgets())
                        if (w->isVisible())
                            w->close();
                    qApp->quit();
                });
                qApp->exec();
                out(QStringLiteral("DIF screen closed"));
                if (comTurno) {
                    turno.encerra();
                    turno.imprimeResumo();
                    if (codigo != 0)
                        err(QStringLiteral("scripted shift: %1 step(s) failed").arg(turno.falhas()));
                }
            }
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
