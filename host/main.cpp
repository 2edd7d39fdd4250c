/*
 * Starts the Qt application and acts on the parsed command line: a message to show ends with code
 * 0, a refusal goes to standard error with code 2, otherwise the host run supplies the exit code.
 */
#include "HostProgram.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pesagem-host"));
    QApplication::setApplicationVersion(QStringLiteral(PESAGEM_VERSION));
    // Qt has already removed the options it recognises itself from these arguments.
    const HostCommandLine linha = HostProgram::parse(app.arguments());
    if (linha.acao == HostCommandLine::Mostrar) {
        std::printf("%s\n", linha.mensagem.toUtf8().constData());
        return 0;
    }
    if (linha.acao == HostCommandLine::Recusar) {
        std::fprintf(stderr, "pesagem-host: %s\n(pesagem-host --help lists the options)\n",
                     linha.mensagem.toUtf8().constData());
        return 2;
    }
    return HostProgram::run(linha.opcoes);
}
