/*
 * Gives the host tools one set of exit codes for their command lines: leLinhaComando sorts the
 * outcomes, sends refusals through recusaLinhaComando and returns the code instead of ending the
 * process.
 */
#include "LinhaComando.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int leLinhaComando(QCommandLineParser &p, const QStringList &args)
{
    // Unlike process(), parse() neither prints nor exits on an error, which leaves both to the
    // refusal here.
    if (!p.parse(args))
        return recusaLinhaComando(p.errorText());
    const bool ajuda = p.isSet(QStringLiteral("help"));
    if (ajuda || p.isSet(QStringLiteral("version"))) {
        std::printf("%s\n", qPrintable(ajuda ? p.helpText()
                                             : QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(),
                                                                           QCoreApplication::applicationVersion())));
        return 0;
    }
    // Tested after help and version, so a stray argument beside --help still gets the help.
    if (!p.positionalArguments().isEmpty())
        return recusaLinhaComando(QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().constFirst()));
    return -1;
}

int recusaLinhaComando(const QString &texto)
{
    const QByteArray programa = QCoreApplication::applicationName().toLocal8Bit();
    std::fprintf(stderr, "%s: %s\n(%s --help lists the options)\n", programa.constData(), qPrintable(texto),
                 programa.constData());
    return 2;
}
