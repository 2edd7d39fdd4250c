/*
 * Builds a client for the traceability service from the settings stored for a company: cria reads
 * host and port, converts the port and then sets the identifiers on the new client.
 */
#include "trace/ClienteRastreabilidade.h"

#include "base/PesagemError.h"
#include "trace/TFMXAutenticacao.h"
#include "trace/TFMXEcoTrace.h"

namespace {

const QString kEcoTrace = QStringLiteral("ECOTRACE");

} // namespace

int ClienteRastreabilidade::portaNumerica(const QString &porta)
{
    bool ok = false;
    // Empty text and values beyond the range of int also clear ok and raise; " 8080 " gives 8080.
    const int valor = porta.trimmed().toInt(&ok);
    if (!ok)
        throw PesagemError(QStringLiteral("'") + porta + QStringLiteral("' não é um valor inteiro válido."));
    return valor;
}

std::unique_ptr<TFMXEcoTrace> ClienteRastreabilidade::cria(const QString &base, int codigoEmpresa, int idApi,
                                                           QNetworkAccessManager *nam, Porta porta)
{
    const TFMXAutenticacao autenticacao(base, codigoEmpresa, kEcoTrace, idApi);
    int numero = 0;
    if (porta == Porta::Obrigatoria) {
        numero = portaNumerica(autenticacao.PORTA());
    } else {
        bool ok = false;
        // An empty or non-numeric port becomes 0 here, where portaNumerica would raise.
        numero = autenticacao.PORTA().toInt(&ok);
        if (!ok)
            numero = 0;
    }
    auto cliente = std::make_unique<TFMXEcoTrace>(autenticacao.HOST(), numero, nam);
    // With idApi 0 the client keeps its own initial value.
    if (idApi != 0)
        cliente->setIdApiIntegracao(idApi);
    cliente->setCodigoEmpresaAutenticacao(codigoEmpresa);
    cliente->setDataBaseNameLog(base);
    return cliente;
}
