// tracesim: a stand-alone stand-in for the traceability and grading service,
// for the demo, for training without the outside service, and for tests that
// want a separate process. Prints its ports, writes its certificate, and
// prints every request it receives.
#include "TraceSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

// Options are parsed first, then the simulator is set up in layers (certificate, default paths,
// config file), then started, and only after that are its addresses and certificate given out. The
// order matters: the config loop overwrites paths the default loop has set, and the URLs are read
// once start() has succeeded. Bad options or an unreadable or unwritable file end with exit code
// 2, a failed start with 1. After setup, control stays in the Qt event loop, and the journal
// signal drives the request printout.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Traceability service simulator (HTTP and HTTPS)"));
    p.addHelpOption();
    // The default of "0" lets value() return a usable port even when the option is absent.
    p.addOption({QStringLiteral("http-port"), QStringLiteral("HTTP port (0: free)"), QStringLiteral("port"),
                 QStringLiteral("0")});
    p.addOption({QStringLiteral("https-port"), QStringLiteral("HTTPS port (0: free)"), QStringLiteral("port"),
                 QStringLiteral("0")});
    p.addOption({QStringLiteral("cert"), QStringLiteral("PEM certificate to serve"), QStringLiteral("file")});
    p.addOption({QStringLiteral("key"), QStringLiteral("PEM private key of the certificate"), QStringLiteral("file")});
    p.addOption({QStringLiteral("write-cert"),
                 QStringLiteral("write the served certificate here (for the client's CA file)"),
                 QStringLiteral("file")});
    p.addOption(
        {QStringLiteral("config"),
         QStringLiteral("JSON file: "
                        "{\"cnpj\",\"email\",\"password\",\"grading_email\",\"grading_password\",\"paths\":{"
                        "\"EnviaClassificacaoAbate\":\"/...\"},\"grades\":[{\"sequence\",\"side\",\"id\",\"name\"}]}"),
         QStringLiteral("file")});
    p.addOption({QStringLiteral("quiet"), QStringLiteral("do not print requests")});
    // process() ends the program itself for --help and for unknown options, so nothing below runs
    // in those cases.
    p.process(app);

    TraceSimulator sim;
    // Addresses and requests go to stdout and failures to stderr, so a script can read the ports
    // without filtering. Both streams are buffered; err needs no explicit flush because each error
    // path returns and its destructor writes the text out.
    QTextStream out(stdout);
    QTextStream err(stderr);

    // The two flags differ only when exactly one option was given; both or neither pass.
    if (p.isSet(QStringLiteral("cert")) != p.isSet(QStringLiteral("key"))) {
        err << "tracesim: --cert and --key go together\n";
        return 2;
    }
    if (p.isSet(QStringLiteral("cert"))) {
        QFile c(p.value(QStringLiteral("cert"))), k(p.value(QStringLiteral("key")));
        if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly)) {
            err << "tracesim: cannot read certificate or key\n";
            return 2;
        }
        sim.setCertificate(c.readAll(), k.readAll());
    }

    // Resource names as the ERP's INTEGRACAO_RECURSO rows call them.
    const QList<QPair<QString, TraceSimulator::Operation>> ops{
        {QStringLiteral("EnviaCorrelacionamentoAbate"), TraceSimulator::Operation::Correlacionamento},
        {QStringLiteral("EnviaClassificacaoAbate"), TraceSimulator::Operation::ClassificacaoAbate},
        {QStringLiteral("SolicitaCodigoBarras"), TraceSimulator::Operation::CodigoBarras},
        {QStringLiteral("AtualizaPesoResgate"), TraceSimulator::Operation::PesoResgate},
        {QStringLiteral("AtualizaPeso"), TraceSimulator::Operation::AtualizaPeso},
        {QStringLiteral("EscalaAbate"), TraceSimulator::Operation::EscalaAbate},
        {QStringLiteral("CancelaPeso"), TraceSimulator::Operation::CancelaPeso},
        {QStringLiteral("CancelaPesoMorto"), TraceSimulator::Operation::CancelaPesoMorto},
        {QStringLiteral("ConsultaSequencial"), TraceSimulator::Operation::ConsultaSequencial},
    };
    // Every operation gets a default path here, so a config file needs to name only those it
    // changes.
    for (const auto &op : ops)
        sim.setOperationPath(op.second, QStringLiteral("/Ecotrace/") + op.first);

    if (p.isSet(QStringLiteral("config"))) {
        QFile f(p.value(QStringLiteral("config")));
        if (!f.open(QIODevice::ReadOnly)) {
            err << "tracesim: cannot read " << f.fileName() << "\n";
            return 2;
        }
        // Text that does not parse as a JSON object gives an empty object, and every lookup below
        // then finds nothing and leaves the defaults standing.
        const QJsonObject c = QJsonDocument::fromJson(f.readAll()).object();
        // The email key alone decides whether this login is replaced; a cnpj or password without
        // it is ignored.
        if (c.contains(QLatin1String("email")))
            sim.setTraceCredentials(c.value(QLatin1String("cnpj")).toString(),
                                    c.value(QLatin1String("email")).toString(),
                                    c.value(QLatin1String("password")).toString());
        if (c.contains(QLatin1String("grading_email")))
            sim.setGradingCredentials(c.value(QLatin1String("grading_email")).toString(),
                                      c.value(QLatin1String("grading_password")).toString());
        const QJsonObject paths = c.value(QLatin1String("paths")).toObject();
        // Walking the table rather than the JSON means unknown names under "paths" are skipped.
        // With {"AtualizaPeso":"/x"}, only that operation moves to /x and the other paths stay as
        // set above.
        for (const auto &op : ops)
            if (paths.contains(op.first))
                sim.setOperationPath(op.second, paths.value(op.first).toString());
        for (const QJsonValue &g : c.value(QLatin1String("grades")).toArray()) {
            const QJsonObject o = g.toObject();
            // Going through QVariant accepts the sequence as number or string: 12 and "12" both
            // become "12". The side and id have no such step, so a quoted "1" there reads as 0.
            sim.setGrade(o.value(QLatin1String("sequence")).toVariant().toString(),
                         o.value(QLatin1String("side")).toInt(), o.value(QLatin1String("id")).toInt(),
                         o.value(QLatin1String("name")).toString());
        }
    }

    QString why;
    if (!sim.start(quint16(p.value(QStringLiteral("http-port")).toUInt()),
                   quint16(p.value(QStringLiteral("https-port")).toUInt()), &why)) {
        err << "tracesim: " << why << "\n";
        return 1;
    }
    // Writing waits for a successful start, so a failed one leaves an existing file untouched.
    if (p.isSet(QStringLiteral("write-cert"))) {
        QFile f(p.value(QStringLiteral("write-cert")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            err << "tracesim: cannot write " << f.fileName() << "\n";
            return 2;
        }
        f.write(sim.certificatePem());
    }
    out << "http " << sim.httpUrl() << "\nhttps " << sim.httpsUrl() << "\n";
    // The event loop may run indefinitely, so without this flush a parent process reading a pipe
    // could wait for the ports while they sit in the buffer.
    out.flush();

    if (!p.isSet(QStringLiteral("quiet"))) {
        // The lambda captures main's locals by reference, which holds because exec() runs inside
        // main while they are alive.
        QObject::connect(&sim, &TraceSimulator::requestJournaled, &sim, [&](int index) {
            // The local j keeps the entry that e refers to alive until the line is printed.
            const auto j = sim.journal();
            if (index >= j.size())
                return;
            const auto &e = j.at(index);
            // Secrets travel in the authentication bodies and token headers:
            // the journal printout leaves both out.
            const bool auth = e.path == TraceSimulator::kTraceAuthPath || e.path == TraceSimulator::kGradingAuthPath;
            // Bodies on other paths are printed unchanged, so a new path that carries a secret
            // must join the auth test.
            out << (e.https ? "https " : "http ") << e.method << ' ' << e.target << ' '
                << (auth ? QByteArray("<credentials>") : e.body) << "\n";
            out.flush();
        });
    }
    return app.exec();
}
