/*
 * Turns the host's command line into options and runs one session of the module with them. parse
 * only checks and returns options or a message; run then opens the database, loads the library,
 * hands over the session and opens the screen or a demo mode. The helpers share no handle: each
 * looks up the Qt connection named by kConexao, so they work in one database session and one
 * transaction. The order is fixed: database, company, library, session rows, DBSync, screen, and
 * at the end the library's exit call before the unload and before the connection is removed.
 */
#include "HostProgram.h"

#include "EstacaoDemo.h"
#include "HostDb.h"
#include "PgHostDb.h"
#include "entry/PesagemDifHost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <stdexcept>
#include <exception>
#include <functional>

namespace {

// Both the Qt connection's name and a raw pointer handed to the module in PesagemDifSessaoHost. A
// string literal lives as long as the process, so that pointer stays valid however long the module
// keeps it.
const char *kConexao = "ERP";
void out(const QString &s)
{
    std::fprintf(stdout, "%s\n", s.toUtf8().constData());
    // Flushed line by line: stdout into a pipe or file is block buffered, and without this its
    // lines would appear late and out of order against those of stderr.
    std::fflush(stdout);
}
void err(const QString &s)
{
    std::fprintf(stderr, "pesagem-host: %s\n", s.toUtf8().constData());
    std::fflush(stderr);
}

// Handed to the module as a plain C function pointer, hence the void pointer: the caller must pass
// the address of a QSqlDatabase. Whatever is not QPSQL is treated as SQLite; that holds because
// run passes a null pointer instead of this function for the other drivers.
extern "C" void preparaConexaoHost(void *qSqlDatabase)
{
    QSqlDatabase &d = *static_cast<QSqlDatabase *>(qSqlDatabase);
    if (d.driverName() == QLatin1String("QPSQL"))
        PgHostDb::prepare(d);
    else
        HostDb::prepare(d);
}

// The host's hand-over rows, written in its own session right before DBSync,
// in a transaction left open: the module takes them over and deletes them in
// DBSync, on this same connection, and terminaSessao() commits after. Another
// station's host never sees them, as the ERP's session rows are its session's
// own (committed, two hosts starting together took each other's rows: a
// station could start with the other's company and language).
bool escreveSessao(const HostOptions &o, QString *erro)
{
    QSqlDatabase d = QSqlDatabase::database(QString::fromLatin1(kConexao));
    QSqlQuery q(d);
    const QList<QPair<QString, QString>> linhas = {{QStringLiteral("*BDE*DEFAULT COMPANY"), QString::number(o.company)},
                                                   {QStringLiteral("*BDE*LANGUAGE"), QString::number(o.language)}};
    // On true the transaction stays open and the caller must end it with terminaSessao. On false
    // nothing is left open: either it never began, or it is rolled back below.
    if (!d.transaction()) {
        *erro = d.lastError().text();
        return false;
    }
    // n_value is the row's position, not its value: company 7 and language 2 give the rows
    // (DEFAULT COMPANY, '7', 1) and (LANGUAGE, '2', 2). The values themselves travel as text in
    // c_value.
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
    return true;
}

// Ends the hand-over's transaction: committed once the module took the rows
// over, undone otherwise.
bool terminaSessao(bool tomadas, QString *erro)
{
    QSqlDatabase d = QSqlDatabase::database(QString::fromLatin1(kConexao));
    // Undoing reports success whatever the rollback gives, and leaves erro untouched; false
    // therefore means only that a commit failed.
    if (!tomadas) {
        d.rollback();
        return true;
    }
    if (!d.commit()) {
        *erro = d.lastError().text();
        return false;
    }
    return true;
}

// The ERP's session works for one company from its login on.
bool defineEmpresa(const HostOptions &o, QString *erro)
{
    QSqlDatabase d = QSqlDatabase::database(QString::fromLatin1(kConexao));
    QSqlQuery q(d);
    // The ERP's session works for one company from its login on: the package
    // variable the module's statements read (PKG_OKTRA.Get_Empresa).
    q.prepare(d.driverName() == QLatin1String("QPSQL") ? QStringLiteral("select oktra__pkg_oktra.set_empresa(?)")
                                                       : QStringLiteral("select OKTRA__PKG_OKTRA__SET_EMPRESA(?)"));
    // Runs before escreveSessao opens its transaction, so the company is not part of what a rolled
    // back hand-over undoes. The select's result is not read; only a failed call counts.
    q.addBindValue(o.company);
    if (!q.exec()) {
        *erro = QStringLiteral("PKG_OKTRA.SET_EMPRESA: ") + q.lastError().text();
        return false;
    }
    return true;
}

// A simulator program: the one given, else the build's tools folder beside the host.
QString programaSimulador(const QString &dado, const char *nome)
{
    // A path given by the user is returned as it stands, with no check that it exists. Otherwise
    // the name fills both places of the pattern: "scalesim" gives ../tools/scalesim/scalesim,
    // relative to the host program's folder and not to the current one.
    if (!dado.isEmpty())
        return dado;
    const QString n = QString::fromLatin1(nome);
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tools/%1/%1").arg(n));
}

// Counts on the hand-over's own connection, so it sees the rows and their deletion before the
// commit. A failed count gives -1, which run treats like rows left over, since it accepts only 0.
// In a LIKE pattern the asterisks are plain characters; only the percent sign is a wildcard.
int contaLinhasBDE()
{
    QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(kConexao)));
    if (!q.exec(QStringLiteral("select count(*) from oktra.oktra_session where name like '*BDE*%'")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace

namespace {

// A whole number within [minimo, maximo] from an option's text, or an error.
bool numero(const QCommandLineParser &p, const QString &opcao, int minimo, int maximo, int *alvo, QString *erro)
{
    // An option not given is no error and leaves the target at the default it had in HostOptions.
    if (!p.isSet(opcao))
        return true;
    bool ok = false;
    const QString texto = p.value(opcao);
    const int n = texto.toInt(&ok);
    // The target is written only after this test: --port 70000 is refused because it is above
    // 65535, --port abc because toInt clears ok. The user's text is put into the message last, so
    // a "%1" typed in it is not taken for a placeholder.
    if (!ok || n < minimo || n > maximo) {
        *erro = QStringLiteral("--%1 needs a whole number from %2 to %3, not '%4'")
                    .arg(opcao)
                    .arg(minimo)
                    .arg(maximo)
                    .arg(texto);
        return false;
    }
    *alvo = n;
    return true;
}

} // namespace

HostCommandLine HostProgram::parse(const QStringList &argumentos)
{
    using O = QCommandLineOption;
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "The stand-in of the ERP program: opens the plant's host database, hands the module its session and opens "
        "the DIF screen; --demo-line adds the simulated line and its window, --demo-shift plays a shift without "
        "anybody at the station."));
    const O help = p.addHelpOption();
    const O version = p.addVersionOption();
    p.addOptions({
        O(QStringLiteral("db"), QStringLiteral("The SQLite host database."), QStringLiteral("PATH")),
        O(QStringLiteral("create"),
          QStringLiteral("Create the host database (with the demo plant unless --empty) when it does not exist.")),
        O(QStringLiteral("empty"), QStringLiteral("With --create: the host database without the demo plant.")),
        O(QStringLiteral("driver"), QStringLiteral("A Qt SQL driver for the plant's own database (QPSQL, QOCI, ...)."),
          QStringLiteral("DRIVER")),
        O(QStringLiteral("dbname"), QStringLiteral("With --driver: the database's name."), QStringLiteral("NAME")),
        O(QStringLiteral("host"), QStringLiteral("With --driver: the server (for QPSQL also a socket folder)."),
          QStringLiteral("HOST")),
        O(QStringLiteral("port"), QStringLiteral("With --driver: the server's port."), QStringLiteral("PORT")),
        O(QStringLiteral("user"), QStringLiteral("With --driver: the database user."), QStringLiteral("USER")),
        O(QStringLiteral("password-env"),
          QStringLiteral("With --driver: the environment variable that holds the password."), QStringLiteral("VAR")),
        O(QStringLiteral("module"), QStringLiteral("The module (default: the build's libPesagemDIF.so)."),
          QStringLiteral("PATH")),
        O(QStringLiteral("company"), QStringLiteral("The session's company (default 1)."), QStringLiteral("N")),
        O(QStringLiteral("language"), QStringLiteral("The session's language: 1, 2 or 3 (default 1)."),
          QStringLiteral("N")),
        O(QStringLiteral("terminal"), QStringLiteral("The station's terminal name (sets ClientName)."),
          QStringLiteral("NAME")),
        O(QStringLiteral("non-modal"), QStringLiteral("Open the DIF screen without blocking the host.")),
        O(QStringLiteral("demo-line"),
          QStringLiteral("The DIF screen with the simulated line and the demo line's window beside it.")),
        O(QStringLiteral("demo-shift"), QStringLiteral("A shift played without anybody at the station.")),
        O(QStringLiteral("script"),
          QStringLiteral("With --demo-shift: the script to play instead of the built-in shift."),
          QStringLiteral("FILE")),
        O(QStringLiteral("halves"),
          QStringLiteral("With --demo-shift: the built-in shift's length in halves (8 to 1798, default 44)."),
          QStringLiteral("N")),
        O(QStringLiteral("line-dir"),
          QStringLiteral("With --demo-shift or --demo-line: the folder of the line's files (labels, certificate)."),
          QStringLiteral("PATH")),
        O(QStringLiteral("scale-rate"),
          QStringLiteral("With --demo-shift: frames a second of the simulated scale (1 to 200, default 20)."),
          QStringLiteral("HZ")),
        O(QStringLiteral("scalesim"), QStringLiteral("With --demo-shift or --demo-line: the scale simulator program."),
          QStringLiteral("PATH")),
        O(QStringLiteral("readersim"),
          QStringLiteral("With --demo-shift or --demo-line: the badge reader simulator program."),
          QStringLiteral("PATH")),
    });

    HostCommandLine r;
    // Lets each check below refuse in one return. It works on r by reference, so a refused result
    // may already carry some options; the caller has to look at acao before using them.
    auto recusa = [&r](const QString &texto) {
        r.acao = HostCommandLine::Recusar;
        r.mensagem = texto;
        return r;
    };
    // The Qt platform's own option, which QApplication has read already.
    QStringList args;
    // Drops "-platform" together with its value, because the parser would read it as a run of
    // unknown short options and refuse the command. Index 0 is the program's name and is kept, as
    // the parser expects it there. A "-platform" at the very end has no value to drop, so it goes
    // through and is refused.
    for (int i = 0; i < argumentos.size(); ++i) {
        if (i > 0 && argumentos[i] == QLatin1String("-platform") && i + 1 < argumentos.size()) {
            ++i;
            continue;
        }
        args << argumentos[i];
    }
    // parse() rather than process(): process() would print and exit by itself on an error, --help
    // or --version, while here the decision goes back to the caller.
    if (!p.parse(args))
        return recusa(p.errorText());
    // Asked before the rules between options, so --help answers even beside options that
    // contradict each other. An unknown option is still refused first, by the parse above.
    if (p.isSet(help)) {
        r.acao = HostCommandLine::Mostrar;
        r.mensagem = p.helpText();
        return r;
    }
    if (p.isSet(version)) {
        r.acao = HostCommandLine::Mostrar;
        r.mensagem =
            QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion());
        return r;
    }
    if (!p.positionalArguments().isEmpty())
        return recusa(QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().constFirst()));

    // A reference into the result: what is stored here, and what numero writes through its
    // pointers, is what the caller receives.
    HostOptions &o = r.opcoes;
    o.dbPath = p.value(QStringLiteral("db"));
    o.create = p.isSet(QStringLiteral("create"));
    o.noDemo = p.isSet(QStringLiteral("empty"));
    o.driver = p.value(QStringLiteral("driver"));
    o.dbName = p.value(QStringLiteral("dbname"));
    o.dbHost = p.value(QStringLiteral("host"));
    o.dbUser = p.value(QStringLiteral("user"));
    o.passwordEnv = p.value(QStringLiteral("password-env"));
    o.modulePath = p.value(QStringLiteral("module"));
    o.terminal = p.value(QStringLiteral("terminal"));
    o.modal = !p.isSet(QStringLiteral("non-modal"));
    o.demoLine = p.isSet(QStringLiteral("demo-line"));
    o.demoShift = p.isSet(QStringLiteral("demo-shift"));
    o.script = p.value(QStringLiteral("script"));
    o.linePath = p.value(QStringLiteral("line-dir"));
    o.scalesim = p.value(QStringLiteral("scalesim"));
    o.readersim = p.value(QStringLiteral("readersim"));
    QString erro;
    if (!numero(p, QStringLiteral("port"), 1, 65535, &o.dbPort, &erro) ||
        !numero(p, QStringLiteral("company"), 1, 9999, &o.company, &erro) ||
        !numero(p, QStringLiteral("language"), 1, 3, &o.language, &erro) ||
        !numero(p, QStringLiteral("halves"), 8, 1798, &o.halves, &erro) ||
        !numero(p, QStringLiteral("scale-rate"), 1, 200, &o.scaleRate, &erro))
        return recusa(erro);

    // Options that belong to another one.
    for (const char *d : {"dbname", "host", "port", "user", "password-env"})
        if (p.isSet(QLatin1String(d)) && o.driver.isEmpty())
            return recusa(QStringLiteral("--%1 goes with --driver").arg(QLatin1String(d)));
    for (const char *d : {"script", "halves", "scale-rate"})
        if (p.isSet(QLatin1String(d)) && !o.demoShift)
            return recusa(QStringLiteral("--%1 goes with --demo-shift").arg(QLatin1String(d)));
    for (const char *d : {"line-dir", "scalesim", "readersim"})
        if (p.isSet(QLatin1String(d)) && !o.demoShift && !o.demoLine)
            return recusa(QStringLiteral("--%1 goes with --demo-shift or --demo-line").arg(QLatin1String(d)));
    // --empty is also right for a demo shift that names no database, since bancoNovoDoTurno then
    // turns create on itself. So "--demo-shift --empty" passes, while "--demo-shift --db x.db
    // --empty" still needs --create.
    if (o.noDemo && !o.create && !(o.demoShift && o.dbPath.isEmpty() && o.driver.isEmpty()))
        return recusa(QStringLiteral("--empty goes with --create"));
    if (o.demoShift && o.demoLine)
        return recusa(QStringLiteral("--demo-shift and --demo-line go apart"));
    // A --halves given is at least 8 by now, so a value above 0 means the option was used. This
    // holds only while the default in HostOptions is not positive.
    if (!o.script.isEmpty() && o.halves > 0)
        return recusa(QStringLiteral("--halves is the built-in shift's: not with --script"));
    if (!o.dbPath.isEmpty() && !o.driver.isEmpty())
        return recusa(QStringLiteral("--db and --driver go apart: one host database"));
    // Only the demo shift may go without a database, as run makes one for it; --demo-line needs
    // one named like the plain screen does.
    if (o.dbPath.isEmpty() && o.driver.isEmpty() && !o.demoShift)
        return recusa(QStringLiteral("give --db PATH (SQLite host database) or --driver with its connection options"));
    if (!o.driver.isEmpty() && o.dbName.isEmpty())
        return recusa(QStringLiteral("--driver needs --dbname"));
    // Tests that the variable exists, not that it has content: one set to an empty text passes and
    // gives an empty password.
    if (!o.passwordEnv.isEmpty() && !qEnvironmentVariableIsSet(o.passwordEnv.toLocal8Bit().constData()))
        return recusa(QStringLiteral("--password-env: the environment variable %1 is not set").arg(o.passwordEnv));
    r.acao = HostCommandLine::Executar;
    return r;
}

namespace {

// A demo shift without a database named gets a new demo plant of its own, in
// a folder of the run kept afterwards for a look with the SQL console.
bool bancoNovoDoTurno(HostOptions *o)
{
    const QString dados =
        qEnvironmentVariable("PESAGEMDIF_DATA", QDir::home().filePath(QStringLiteral(".local/share/pesagemdif")));
    // The milliseconds in the name keep apart two runs started within the same second; mkpath
    // would accept a folder that is already there.
    const QString pasta = QDir(dados).filePath(
        QStringLiteral("turnos/") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    if (!QDir().mkpath(pasta)) {
        err(QStringLiteral("cannot create %1").arg(pasta));
        return false;
    }
    // Filling dbPath makes the rest of the run take the SQLite path, and create lets podeCriar
    // accept the missing file. A line folder given by the user is kept.
    o->dbPath = QDir(pasta).filePath(QStringLiteral("planta.db"));
    o->create = true;
    if (o->linePath.isEmpty())
        o->linePath = QDir(pasta).filePath(QStringLiteral("linha"));
    return true;
}

// Creating a missing host database is told, or refused without --create.
bool podeCriar(const HostOptions &o, const QString &nome)
{
    if (!o.create) {
        err(QStringLiteral("no host database %1 %2 (--create makes one with the demo plant)")
                .arg(o.dbPath.isEmpty() ? QStringLiteral("in") : QStringLiteral("at"), nome));
        return false;
    }
    out(QStringLiteral("Creating host database %1%2")
            .arg(nome, o.noDemo ? QString() : QStringLiteral(" with the demo plant")));
    return true;
}

// The host's database session: the SQLite stand-in, the PostgreSQL stand-in
// or any other Qt SQL driver. False with the reason printed.
bool abreBanco(const HostOptions &o)
{
    const QString conexao = QString::fromLatin1(kConexao);
    // Tested before the driver; parse has refused the two together, so the order decides nothing
    // for options that came through it. HostDb and PgHostDb report no result here, and run catches
    // the exceptions thrown on this path.
    if (!o.dbPath.isEmpty()) {
        if (!HostDb::exists(o.dbPath)) {
            if (!podeCriar(o, o.dbPath))
                return false;
            HostDb::create(o.dbPath, !o.noDemo, !o.noDemo);
        }
        HostDb::open(o.dbPath, conexao);
        return true;
    }
    // The command line carries only the variable's name, so the password itself does not show
    // among the program's arguments.
    const QString senha =
        o.passwordEnv.isEmpty() ? QString() : qEnvironmentVariable(o.passwordEnv.toLatin1().constData());
    if (o.driver == QLatin1String("QPSQL")) {
        // The server stand-in: created with the demo plant in an empty database when asked.
        PgHostDb::Options pg;
        pg.host = o.dbHost;
        pg.port = o.dbPort > 0 ? o.dbPort : 5432;
        pg.user = o.dbUser;
        pg.database = o.dbName;
        pg.password = senha;
        QSqlDatabase d = PgHostDb::open(pg, conexao);
        // The server's database has to be there already, since the question is asked over an open
        // connection; what may be missing, and is created on --create, is the host's content in
        // it.
        if (!PgHostDb::exists(d)) {
            if (!podeCriar(o, o.dbName))
                return false;
            PgHostDb::create(d, !o.noDemo, !o.noDemo);
        }
        return true;
    }
    // With the other drivers nothing is looked up or created: the plant's own database must exist
    // and be complete, and --create has no effect.
    QSqlDatabase d = QSqlDatabase::addDatabase(o.driver, conexao);
    if (!d.isValid()) {
        err(QStringLiteral("database driver %1 is not available").arg(o.driver));
        return false;
    }
    d.setDatabaseName(o.dbName);
    d.setHostName(o.dbHost);
    if (o.dbPort > 0)
        d.setPort(o.dbPort);
    d.setUserName(o.dbUser);
    d.setPassword(senha);
    if (!d.open()) {
        err(QStringLiteral("cannot open database %1: %2").arg(o.dbName, d.lastError().text()));
        return false;
    }
    return true;
}

// The module's three entry points, resolved from the library.
struct Modulo {
    // A QLibrary going out of scope does not unload the library; run calls unload() itself. After
    // that the three pointers below lead nowhere and must not be called.
    QLibrary lib;
    PesagemDif_DBSync dbSync = nullptr;
    PesagemDif_Ex_F_PesagemDIF abre = nullptr;
    PesagemDif_LibExit sai = nullptr;

    bool carrega(const QString &caminho)
    {
        lib.setFileName(caminho);
        if (!lib.load()) {
            err(QStringLiteral("cannot load the module %1: %2").arg(caminho, lib.errorString()));
            return false;
        }
        // Looked up by plain name, so the module has to export these functions with C linkage. The
        // casts take the signatures from PesagemDifHost.h on trust: a module built with other ones
        // would load without complaint and fail when called.
        dbSync = reinterpret_cast<PesagemDif_DBSync>(lib.resolve("DBSync"));
        abre = reinterpret_cast<PesagemDif_Ex_F_PesagemDIF>(lib.resolve("Ex_F_PesagemDIF"));
        sai = reinterpret_cast<PesagemDif_LibExit>(lib.resolve("LibExit"));
        if (!dbSync || !abre || !sai) {
            err(QStringLiteral("the module %1 lacks an entry point (DBSync, Ex_F_PesagemDIF, LibExit)").arg(caminho));
            return false;
        }
        out(QStringLiteral("Module loaded: %1").arg(QFileInfo(caminho).fileName()));
        return true;
    }
};

// What the demo station needs of the host's options.
EstacaoDemo::Opcoes opcoesDemo(const HostOptions &o, double cargaMs)
{
    EstacaoDemo::Opcoes d;
    d.scalesim = programaSimulador(o.scalesim, "scalesim");
    d.readersim = programaSimulador(o.readersim, "readersim");
    d.pastaLinha = o.linePath;
    d.taxaBalanca = o.scaleRate;
    d.meias = o.halves;
    d.bancoGuardado = o.dbPath;
    d.cargaMs = cargaMs;
    return d;
}

} // namespace

// Returns 0 when the session ran, 1 for a script refused, 2 for the database, 3 for the session's
// parameters, 4 for the module's loading, 5 when session rows were left over and 6 for an
// exception after the hand-over began; a demo mode gives its own code.
int HostProgram::run(const HostOptions &opcoes)
{
    // A copy, because a demo shift without a database fills in its path, create and the line's
    // folder.
    HostOptions o = opcoes;
    // The name given wins, then a ClientName already in the environment; the demo name is used
    // only in the demo modes when neither is there. It is set before the library is loaded, so the
    // module starts with it in its environment.
    if (!o.terminal.isEmpty())
        qputenv("ClientName", o.terminal.toUtf8());
    else if ((o.demoShift || o.demoLine) && !qEnvironmentVariableIsSet("ClientName"))
        qputenv("ClientName", "ESTACAO-DEMO"); // the demo plant's station
    if (o.demoShift && o.dbPath.isEmpty() && o.driver.isEmpty() && !bancoNovoDoTurno(&o))
        return 2;

    // The scripted shift's steps are read before anything is written.
    EstacaoDemo estacao(QString::fromLatin1(kConexao), &out, &err);
    QString erro;
    if (!o.script.isEmpty() && !estacao.carregaRoteiro(o.script, &erro)) {
        err(erro);
        return 1;
    }

    // 1. The host's database session.
    try {
        if (!abreBanco(o))
            return 2;
    } catch (const std::exception &e) {
        err(QString::fromUtf8(e.what()));
        return 2;
    }
    if (!defineEmpresa(o, &erro)) {
        err(QStringLiteral("cannot write the session parameters: %1").arg(erro));
        return 3;
    }

    // 2. The module: DBSync hands it the session, then the screen or a demo mode.
    Modulo m;
    // Measures from before the library's loading to the end of DBSync, the writing of the session
    // rows included; the demo modes receive it in milliseconds (250000000 ns become 250).
    QElapsedTimer carga;
    carga.start();
    if (!m.carrega(
            o.modulePath.isEmpty()
                ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/entry/libPesagemDIF.so"))
                : o.modulePath))
        return 4;
    bool liberado = false;
    // The demo modes receive this too and may release the module themselves, so the call at the
    // end of run must then do nothing. The flag is set before the exit function is called, so that
    // function runs at most once even if it throws.
    const std::function<void()> libera = [&] {
        if (liberado)
            return;
        liberado = true;
        m.sai();
        out(QStringLiteral("Module released"));
    };
    PesagemDifSessaoHost sessao{sizeof(PesagemDifSessaoHost), kConexao,
                                o.dbPath.isEmpty() && o.driver != QLatin1String("QPSQL") ? nullptr
                                                                                         : &preparaConexaoHost};
    // Written only after the library has loaded, so a module that cannot be loaded leaves no
    // transaction open.
    if (!escreveSessao(o, &erro)) {
        err(QStringLiteral("cannot write the session parameters: %1").arg(erro));
        m.lib.unload();
        return 3;
    }
    int codigo = 0;
    try {
        bool tomadas = false;
        double cargaMs = 0;
        // The inner try exists for the rollback: whatever DBSync throws, the open transaction is
        // undone first and the exception then goes on to the outer handler.
        try {
            m.dbSync(nullptr, &sessao, nullptr);
            cargaMs = double(carga.nsecsElapsed()) / 1e6;
            tomadas = true;
        } catch (...) {
            terminaSessao(false, &erro);
            throw;
        }
        const int restantes = contaLinhasBDE();
        // The count has to come before this, while the transaction can still be undone. Rows left
        // over, or a count of -1, lead to a rollback: the host's own rows vanish as well, and the
        // run goes on to code 5 without opening the screen.
        if (!terminaSessao(tomadas && restantes == 0, &erro))
            throw std::runtime_error(QStringLiteral("cannot commit the session hand-over: %1").arg(erro).toStdString());
        out(QStringLiteral("Session synchronised: company %1, language %2, session rows left %3")
                .arg(o.company)
                .arg(o.language)
                .arg(restantes));
        if (restantes != 0) {
            err(QStringLiteral("the module did not take over the session rows"));
            codigo = 5;
        } else if (o.demoShift) {
            codigo = estacao.turnoSemOperador(opcoesDemo(o, cargaMs), m.abre, libera);
        } else if (o.demoLine) {
            codigo = estacao.linhaComOperador(opcoesDemo(o, cargaMs), m.abre, libera);
        } else if (o.modal) {
            m.abre(nullptr, 1);
        } else {
            // Without blocking, the call returns with the screen still open, so the event loop
            // here keeps the host alive until the last window closes. Without it the code would go
            // straight on to release and unload the module under its own window.
            m.abre(nullptr, 0);
            QApplication::setQuitOnLastWindowClosed(true);
            qApp->exec();
        }
    } catch (const std::exception &e) {
        err(QString::fromUtf8(e.what()));
        codigo = 6;
    }
    // Reached after an exception as well. The exit function lives in the library, so it must be
    // called before unload().
    libera();
    m.lib.unload();
    // The false keeps Qt from reopening a closed connection just to close it. removeDatabase wants
    // no handle of the connection still in use: the helpers keep theirs in local variables, and
    // the temporary here is gone by the next line.
    QSqlDatabase::database(QString::fromLatin1(kConexao), false).close();
    QSqlDatabase::removeDatabase(QString::fromLatin1(kConexao));
    return codigo;
}
