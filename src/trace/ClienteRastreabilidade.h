#pragma once

#include <QString>
#include <memory>

class QNetworkAccessManager;
class TFMXEcoTrace;

// The one way the module sets up a client of the traceability (and grading)
// service: the integration's settings read for the company, a client made
// with their host and numeric port, then the company and the log's database
// set on it, in the order the client expects. Used by the registration's
// sends, the background resender and the grading lookup.
class ClienteRastreabilidade
{
public:
    // How a port that is not a number is taken: the sends refuse it, the
    // grading lookup reads it as 0 (the client does not use it).
    enum class Porta { Obrigatoria, ZeroSeInvalida };

    // base: the connection alias the settings are read from and the log is
    // written to; idApi 0 selects the "ECOTRACE" row, another id the grading
    // row (and sets IdApiIntegracao before the log's database). nam may be
    // null (the client then has its own) and must live on the calling thread.
    static std::unique_ptr<TFMXEcoTrace> cria(const QString &base, int codigoEmpresa, int idApi,
                                              QNetworkAccessManager *nam, Porta porta = Porta::Obrigatoria);

    // The port of the settings as a number; a text that is not one fails with
    // the message the operator sees.
    static int portaNumerica(const QString &porta);
};
