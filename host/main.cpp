#include "HostProgram.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pesagem-host"));
    HostOptions options;
    const QString erro = HostProgram::parse(app.arguments(), &options);
    if (erro == QLatin1String("help")) {
        std::printf("%s\n", HostProgram::usage().toUtf8().constData());
        return 0;
    }
    if (!erro.isEmpty()) {
        std::fprintf(stderr, "pesagem-host: %s\n%s\n", erro.toUtf8().constData(),
                     HostProgram::usage().toUtf8().constData());
        return 1;
    }
    return HostProgram::run(options);
}
