// A station check for a plant's IT: what the DIF weighing needs, checked the
// way the station runs, before the first half and whenever asked. One line a
// check (ok, warning or failure, and what to do), in the session's language.
//
//   pesagem-check --db planta.db [--terminal NAME] [--company N] [--language 1|2|3]
//                 [--only database|devices|printer|service|clock|files ...] [--listen] [--json]
//   pesagem-check --driver QPSQL --host H|SOCKET-FOLDER [--port P] --user U
//                 [--password-env VAR] --dbname NAME [...]   (the PostgreSQL host)
//
// Exit code: 0 nothing failed (warnings allowed), 1 something failed, 2 bad options.
// Nothing is written: no statement changes a row, no label is printed, no
// operation is sent to the service (only its login), the statement trace is off.
#include "ConexaoHost.h"
#include "LinhaComando.h"
#include "RelatorioVerificacao.h"
#include "VerificacaoArquivos.h"
#include "VerificacaoDispositivos.h"
#include "VerificacaoImpressora.h"
#include "VerificacaoRelogio.h"
#include "VerificacaoServico.h"
#include "db/Query.h"
#include "dif/VerificacaoBancoDIF.h"
#include "session/Idioma.h"
#include "session/RotinasSessao.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

// The groups --only accepts, and the order they run in by default. A new group also needs a branch
// in main's loop, a place in the --only help and refusal texts, and, if it reads the database, a
// term in precisaBanco.
const QStringList kGrupos{QStringLiteral("database"), QStringLiteral("devices"), QStringLiteral("printer"),
                          QStringLiteral("service"),  QStringLiteral("clock"),   QStringLiteral("files")};

// The parsed command line. The initial values are the defaults for options not given, so they must
// agree with the defaults stated in the help texts.
struct Opcoes {
    ConexaoHost conexao;
    QString terminal;
    int empresa = 1;
    int idioma = 1;
    QStringList grupos = kGrupos;
    bool json = false;
    VerificacaoDispositivos::Opcoes dispositivos;
    // When set, main returns codigo at once and runs no check; the other fields may then be only
    // partly filled.
    bool fim = false;
    int codigo = 0;
};

// Parses and validates in one pass and stops at the first bad option. It runs before main sets the
// session's language, which is why its texts are fixed in English and do not go through Traduz.
Opcoes leOpcoes(const QStringList &args)
{
    using O = QCommandLineOption;
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Checks a DIF weighing station the way it runs: the module's objects and this station's rows on the plant "
        "database, the scale's and the reader's ports, the label printer, the traceability service, the clock and "
        "the log folder. One line a check; exit 0 when nothing failed, 1 when something failed, 2 on bad options."));
    p.addHelpOption();
    p.addVersionOption();
    p.addOptions(ConexaoHost::opcoes());
    p.addOptions({
        O(QStringLiteral("terminal"), QStringLiteral("The station's terminal name (default: as the module finds it)."),
          QStringLiteral("NAME")),
        O(QStringLiteral("company"), QStringLiteral("The session's company (default 1)."), QStringLiteral("N")),
        O(QStringLiteral("language"), QStringLiteral("1 Portuguese (default), 2 Spanish, 3 English."),
          QStringLiteral("N")),
        O(QStringLiteral("only"),
          QStringLiteral("Only this group of checks (repeatable): database, devices, printer, service, clock, "
                         "files."),
          QStringLiteral("GROUP")),
        O(QStringLiteral("listen"),
          QStringLiteral("Keep the ports open a few seconds: the scale must send a frame, a badge read is shown.")),
        O(QStringLiteral("json"), QStringLiteral("The results as a JSON document.")),
    });
    Opcoes o;
    // Marks the run as finished with the exit code from recusaLinhaComando and returns a copy of
    // o, so each refusal can be a single return statement.
    auto recusa = [&o](const QString &texto) {
        o.fim = true;
        o.codigo = recusaLinhaComando(texto);
        return o;
    };
    // A code of 0 or more ends the run with that code; a negative one means the line was parsed
    // and reading goes on.
    if (const int codigo = leLinhaComando(p, args); codigo >= 0) {
        o.fim = true;
        o.codigo = codigo;
        return o;
    }
    struct Numero {
        const char *nome;
        int minimo, maximo;
        int *alvo;
    };
    // Both numeric options share one range check, and the target is written only after it passes.
    // --company 9999 is accepted; --company 0, --language 4 and --company 2x are refused, the last
    // because toInt rejects trailing text.
    for (const Numero &n : {Numero{"company", 1, 9999, &o.empresa}, Numero{"language", 1, 3, &o.idioma}}) {
        const QString nome = QLatin1String(n.nome);
        if (!p.isSet(nome))
            continue;
        bool ok = false;
        const int v = p.value(nome).toInt(&ok);
        // The typed value is filled in last, so a percent sequence inside it is not taken for a
        // placeholder by a later arg call.
        if (!ok || v < n.minimo || v > n.maximo)
            return recusa(QStringLiteral("--%1 needs a whole number from %2 to %3, not '%4'")
                              .arg(nome)
                              .arg(n.minimo)
                              .arg(n.maximo)
                              .arg(p.value(nome)));
        *n.alvo = v;
    }
    if (p.isSet(QStringLiteral("only"))) {
        // The defaults are dropped so that only the named groups run, in the order typed. Repeats
        // count once: clock, files, clock gives clock, files. Names are case-sensitive, so Clock
        // is refused.
        o.grupos.clear();
        for (const QString &g : p.values(QStringLiteral("only"))) {
            if (!kGrupos.contains(g))
                return recusa(QStringLiteral("--only takes database, devices, printer, service, clock or files, not "
                                             "'%1'")
                                  .arg(g));
            if (!o.grupos.contains(g))
                o.grupos << g;
        }
    }
    o.terminal = p.value(QStringLiteral("terminal")).trimmed();
    // A blank name is refused here because main reads an empty terminal as "not given" and would
    // quietly check the station under the name from NomeTerminal.
    if (p.isSet(QStringLiteral("terminal")) && o.terminal.isEmpty())
        return recusa(QStringLiteral("--terminal needs a name"));
    o.json = p.isSet(QStringLiteral("json"));
    // Only the devices group receives this, so --listen has no effect when --only leaves that
    // group out.
    o.dispositivos.escuta = p.isSet(QStringLiteral("listen"));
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
    QCoreApplication::setApplicationName(QStringLiteral("pesagem-check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PESAGEM_VERSION));
    // The application name and version are set before this call because the parser uses them for
    // its help and version output.
    Opcoes o = leOpcoes(app.arguments());
    if (o.fim)
        return o.codigo;
    // Has to come before the first Traduz call, or the earliest results would not be in the chosen
    // language.
    DefineIdioma(o.idioma);
    // A check reads; the station's statement trace is the station's.
    qputenv("PESAGEMDIF_LOG_SQL_TRACE", "false");
    const QString terminal = o.terminal.isEmpty() ? NomeTerminal() : o.terminal;

    QList<ResultadoVerificacao> resultados;
    // Every group except files needs the database, so --only files runs without opening a
    // connection.
    const bool precisaBanco =
        o.grupos.contains(QStringLiteral("database")) || o.grupos.contains(QStringLiteral("devices")) ||
        o.grupos.contains(QStringLiteral("printer")) || o.grupos.contains(QStringLiteral("service")) ||
        o.grupos.contains(QStringLiteral("clock"));
    // Becomes true only when both the connection and the company call have succeeded; the loop
    // below skips the database groups while it is false.
    bool banco = false;
    if (precisaBanco) {
        try {
            o.conexao.abre(QStringLiteral("check"));
            // Sets the company on the session before any group runs its queries. A failure here is
            // handled like a failed connection.
            db::Query q(QStringLiteral("Data_Base"),
                        QStringLiteral("BEGIN OKTRA.PKG_OKTRA.SET_EMPRESA(:EMPRESA); END;"));
            q.paramByName(QStringLiteral("EMPRESA")).setAsFloat(o.empresa);
            q.execSql();
            banco = true;
        } catch (const std::exception &e) {
            // Stands for all the skipped database groups: one failure is recorded, which makes the
            // exit code 1, and files still runs if it was asked for.
            resultados << ResultadoVerificacao::falha(
                QStringLiteral("database"), o.conexao.descricao(), QString::fromUtf8(e.what()),
                Traduz(QStringLiteral("Confira o banco e as opções de conexão; as demais verificações do banco não "
                                      "rodaram."),
                       QStringLiteral("Verifique la base y las opciones de conexión; las demás verificaciones de la "
                                      "base no se ejecutaron."),
                       QStringLiteral("Check the database and the connection options; the other database checks did "
                                      "not run.")));
            // Printed here because the loop prints only what each group returns. With --json
            // nothing may precede the document on standard output.
            if (!o.json)
                std::printf("%s\n", qUtf8Printable(RelatorioVerificacao::linha(resultados.constLast())));
        }
    }
    for (const QString &g : o.grupos) {
        QList<ResultadoVerificacao> r;
        // Tested before banco so that the file checks still run when the database could not be
        // opened.
        if (g == QLatin1String("files"))
            r = VerificacaoArquivos::verifica();
        else if (!banco)
            continue;
        else if (g == QLatin1String("database"))
            r = VerificacaoBancoDIF().verifica(o.empresa, terminal);
        else if (g == QLatin1String("devices"))
            r = VerificacaoDispositivos::verifica(o.empresa, terminal, o.dispositivos);
        else if (g == QLatin1String("printer"))
            r = VerificacaoImpressora::verifica(o.empresa);
        else if (g == QLatin1String("service"))
            r = VerificacaoServico::verifica(o.empresa);
        else if (g == QLatin1String("clock"))
            r = VerificacaoRelogio::verifica(QStringLiteral("Data_Base"));
        resultados += r;
        if (!o.json) {
            for (const ResultadoVerificacao &x : r)
                std::printf("%s\n", qUtf8Printable(RelatorioVerificacao::linha(x)));
            // Flushed after each group so its lines appear while a slower group is still running,
            // even when the output goes to a pipe or a file.
            std::fflush(stdout);
        }
    }
    // The JSON document is written once, after the last group, so it also holds the connection
    // failure if there was one.
    if (o.json) {
        const QByteArray doc = RelatorioVerificacao::json(resultados);
        std::fwrite(doc.constData(), 1, size_t(doc.size()), stdout);
    } else {
        std::printf("%s\n", qUtf8Printable(RelatorioVerificacao::resumo(resultados)));
    }
    return ResultadoVerificacao::algumaFalha(resultados) ? 1 : 0;
}
