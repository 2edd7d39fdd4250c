// A SQL console on a host database, for support staff and tests. Statements are
// written in the ERP's dialect and run through the module's own database layer
// (same adaptation; the same trace when asked). One statement per line, or several lines ended
// by a line holding only "/", as in the ERP's own console.
//
//   pesagem-sql --db planta.db [-c "statement"] [--company N] [--create] [--demo] [--trace]
//   pesagem-sql --db planta.db --sends           (traceability sends pending, refused or not sendable)
//   pesagem-sql --db planta.db --resend ID       (a refused send made pending again)
//   pesagem-sql --driver QPSQL --host H|SOCKET-FOLDER [--port P] --user U
//               [--password-env VAR] --dbname NAME [...]   (the PostgreSQL host)
//
// What is typed here may hold secrets (a password in an UPDATE): the statements
// reach the module's statement trace only with --trace, and then with the same
// masking as the module's own (the installation's role password). A statement
// given with -c is visible to other users in the process list; type secrets on
// standard input instead.
#include "ConexaoHost.h"
#include "LinhaComando.h"
#include "base/InstallSettings.h"
#include "db/Database.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "db/SqlTrace.h"
#include "trace/FilaEnviosRastreabilidade.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <QScopeGuard>

#include <iostream>
#include <string>

namespace {

QTextStream out(stdout);

int runStatement(const QString &sql, bool quiet = false)
{
    const QString s = sql.trimmed();
    if (s.isEmpty())
        return 0;
    // Each typed statement's trace entry is on disk before the next is read (the
    // trace gathers its entries until a commit otherwise; Ctrl+C would lose them).
    const auto writeTrace = qScopeGuard([] { db::SqlTrace::flush(); });
    try {
        db::Query q("Data_Base", s);
        q.setTraceSecret(InstallSettings::rolePassword());
        const QString first = s.section(QLatin1Char(' '), 0, 0).toUpper();
        if (first == QLatin1String("SELECT") || first == QLatin1String("WITH")) {
            q.open();
            out << q.fieldNames().join(QLatin1Char('|')) << '\n';
            while (!q.eof()) {
                QStringList cells;
                for (int i = 0; i < q.fieldCount(); ++i)
                    cells << (q.field(i).isNull() ? QStringLiteral("<null>") : q.field(i).asString());
                out << cells.join(QLatin1Char('|')) << '\n';
                q.next();
            }
            out << "(" << q.recordCount() << " rows)\n";
        } else {
            const int n = q.execSql();
            if (!quiet)
                out << "(" << n << " rows changed)\n";
        }
        out.flush();
        return 0;
    } catch (const PesagemError &e) {
        out.flush();
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}

// The outbox of the traceability sends: what is pending or refused (one line a
// send), or a refused send made pending again.
int envios(qint64 reenvia)
{
    try {
        const QString base = QStringLiteral("Data_Base");
        if (reenvia > 0) {
            if (!FilaEnviosRastreabilidade::reenvia(base, reenvia)) {
                std::fprintf(stderr, "error: no refused send %lld\n", reenvia);
                return 1;
            }
            out << "send " << reenvia << " pending again\n";
            out.flush();
            return 0;
        }
        const QList<EnvioRastreabilidade> lista = FilaEnviosRastreabilidade::pendentesERecusados(base);
        out << "ID|SITUACAO|TIPO_ENVIO|ID_REGISTRO_ABATE|BANDA|IDENTIFICADOR|TENTATIVAS|PROXIMA_TENTATIVA|"
               "NOME_TERMINAL|DATA_REGISTRO|MOTIVO\n";
        for (const EnvioRastreabilidade &e : lista)
            out << QStringList{QString::number(e.id),
                               e.situacao,
                               e.tipo,
                               QString::number(e.idRegistroAbate),
                               e.banda,
                               e.identificador,
                               QString::number(e.tentativas),
                               e.proximaTentativa,
                               e.nomeTerminal,
                               e.dataRegistro,
                               e.motivo}
                       .join(QLatin1Char('|'))
                << '\n';
        out << "(" << lista.size() << " sends)\n";
        out.flush();
        return 0;
    } catch (const PesagemError &e) {
        out.flush();
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}

// What the command line asked; the program ends with `codigo` when `fim`.
struct Opcoes {
    ConexaoHost conexao;
    QString command;
    bool envios = false;
    qint64 reenvia = 0;
    int company = 1;
    bool create = false, demo = false, trace = false;
    bool fim = false;
    int codigo = 0;
};

Opcoes leOpcoes(const QStringList &args)
{
    using O = QCommandLineOption;
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "A SQL console on a host database: statements in the ERP's dialect, one a line (or lines ended by a line "
        "holding only \"/\"), run through the module's own database layer."));
    p.addHelpOption();
    p.addVersionOption();
    p.addOptions(ConexaoHost::opcoes());
    p.addOptions({
        O(QStringLiteral("c"), QStringLiteral("Run this one statement and end."), QStringLiteral("STATEMENT")),
        O(QStringLiteral("company"), QStringLiteral("The session's company (default 1)."), QStringLiteral("N")),
        O(QStringLiteral("create"), QStringLiteral("Create the host database when it does not exist.")),
        O(QStringLiteral("demo"), QStringLiteral("Create it with the demo plant.")),
        O(QStringLiteral("trace"),
          QStringLiteral("Write the statements into the module's statement trace (masked as the module's).")),
        O(QStringLiteral("sends"),
          QStringLiteral("List the DIF stations' traceability sends still pending, refused by the service or not "
                         "sendable (with the attempts made, the next try and the reason), oldest first, and end.")),
        O(QStringLiteral("resend"),
          QStringLiteral("Make the refused traceability send ID pending again (a station's resender sends it) "
                         "and end."),
          QStringLiteral("ID")),
    });
    Opcoes o;
    auto recusa = [&o](const QString &texto) {
        o.fim = true;
        o.codigo = recusaLinhaComando(texto);
        return o;
    };
    if (const int codigo = leLinhaComando(p, args); codigo >= 0) {
        o.fim = true;
        o.codigo = codigo;
        return o;
    }
    o.command = p.value(QStringLiteral("c"));
    o.demo = p.isSet(QStringLiteral("demo"));
    o.create = o.demo || p.isSet(QStringLiteral("create"));
    o.trace = p.isSet(QStringLiteral("trace"));
    o.envios = p.isSet(QStringLiteral("sends"));
    if (p.isSet(QStringLiteral("resend"))) {
        bool ok = false;
        o.reenvia = p.value(QStringLiteral("resend")).toLongLong(&ok);
        if (!ok || o.reenvia <= 0)
            return recusa(
                QStringLiteral("--resend needs the key of a send, not '%1'").arg(p.value(QStringLiteral("resend"))));
    }
    if (int(o.envios) + int(o.reenvia > 0) + int(!o.command.isEmpty()) > 1)
        return recusa(QStringLiteral("-c, --sends and --resend go apart"));
    if (p.isSet(QStringLiteral("company"))) {
        bool ok = false;
        o.company = p.value(QStringLiteral("company")).toInt(&ok);
        if (!ok || o.company < 1 || o.company > 9999)
            return recusa(QStringLiteral("--company needs a whole number from 1 to 9999, not '%1'")
                              .arg(p.value(QStringLiteral("company"))));
    }
    QString erro;
    o.conexao = ConexaoHost::le(p, &erro);
    if (!erro.isEmpty())
        return recusa(erro);
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pesagem-sql"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PESAGEM_VERSION));
    Opcoes opcoes = leOpcoes(app.arguments());
    if (opcoes.fim)
        return opcoes.codigo;
    const QString command = opcoes.command;
    const int company = opcoes.company;
    if (!opcoes.trace)
        qputenv("PESAGEMDIF_LOG_SQL_TRACE", "false");
    try {
        opcoes.conexao.abre(QStringLiteral("console"), opcoes.create, opcoes.demo);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 2;
    }
    runStatement(QStringLiteral("BEGIN OKTRA.PKG_OKTRA.SET_EMPRESA(%1); END;").arg(company), true);

    if (!command.isEmpty())
        return runStatement(command);
    if (opcoes.envios || opcoes.reenvia > 0)
        return envios(opcoes.reenvia);
    int failures = 0;
    QString pending;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString l = QString::fromStdString(line);
        if (l.trimmed() == QLatin1String("/")) {
            failures += runStatement(pending);
            pending.clear();
        } else if (pending.isEmpty() && !l.trimmed().isEmpty() && !l.trimmed().endsWith(QLatin1Char('\\'))) {
            failures += runStatement(l);
        } else {
            QString part = l;
            if (part.trimmed().endsWith(QLatin1Char('\\')))
                part = part.trimmed().chopped(1);
            pending += part + QLatin1Char('\n');
        }
    }
    if (!pending.trimmed().isEmpty())
        failures += runStatement(pending);
    return failures ? 1 : 0;
}
