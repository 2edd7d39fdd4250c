#pragma once

#include <QList>
#include <QString>

// One thing a station check looked at and what it found: ok, a warning (the
// station works, something deserves a look) or a failure (something the
// weighing needs is missing), and for a warning or a failure what to do, in the
// session's language.
struct ResultadoVerificacao {
    enum class Estado { Ok, Aviso, Falha };

    QString grupo; // "database", "devices", "printer", "service", "clock", "files"
    QString nome;  // what was checked: "OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE", "scale port"
    Estado estado = Estado::Ok;
    QString texto;     // what was found
    QString oQueFazer; // empty when ok

    static ResultadoVerificacao ok(const QString &grupo, const QString &nome, const QString &texto)
    {
        return {grupo, nome, Estado::Ok, texto, {}};
    }
    static ResultadoVerificacao aviso(const QString &grupo, const QString &nome, const QString &texto,
                                      const QString &oQueFazer)
    {
        return {grupo, nome, Estado::Aviso, texto, oQueFazer};
    }
    static ResultadoVerificacao falha(const QString &grupo, const QString &nome, const QString &texto,
                                      const QString &oQueFazer)
    {
        return {grupo, nome, Estado::Falha, texto, oQueFazer};
    }

    static bool algumaFalha(const QList<ResultadoVerificacao> &lista)
    {
        for (const ResultadoVerificacao &r : lista)
            if (r.estado == Estado::Falha)
                return true;
        return false;
    }
};
