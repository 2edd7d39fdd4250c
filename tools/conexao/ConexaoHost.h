#pragma once

#include "PgHostDb.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>

class QCommandLineParser;

// How a tool reaches a host database, from its command line: the SQLite host
// (--db PATH) or the PostgreSQL host (--driver QPSQL --dbname NAME [--host
// HOST|SOCKET-FOLDER] [--port P] [--user U] [--password-env VAR]). The password
// is read from the named environment variable, never from the command line.
struct ConexaoHost {
    QString caminho;       // --db
    QString driver;        // --driver
    QString variavelSenha; // --password-env
    PgHostDb::Options pg;

    // The options, for the tool's parser.
    static QList<QCommandLineOption> opcoes();
    // The options of a parsed command line, checked; a refusal's text in *erro
    // (the tool then ends with 2).
    static ConexaoHost le(const QCommandLineParser &p, QString *erro);

    // Opens the host database under the Qt connection name and makes it the
    // module's "Data_Base" (the host's preparation for the module's own
    // connections too). A missing database is created only when asked (with the
    // demo plant when demo). Throws std::exception; *ausente tells a database
    // that does not exist (and was not created) from one that failed to open.
    void abre(const QString &nomeQt, bool cria = false, bool demo = false, bool *ausente = nullptr) const;
    // The database as the tool's messages name it.
    QString descricao() const;
};
