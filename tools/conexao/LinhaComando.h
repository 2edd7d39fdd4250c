#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

// The host tools read their command lines one way. leLinhaComando parses with
// the parser's help and version options: it returns -1 when the tool goes on,
// otherwise the code to end with: 0 after --help or --version was printed, 2
// after a parse error or an unexpected argument was refused.
int leLinhaComando(QCommandLineParser &p, const QStringList &args);
// "<tool>: <texto>" and where the options are listed, on the error output;
// returns 2, the code of a refused command line.
int recusaLinhaComando(const QString &texto);
