#pragma once

#include "dif/ResultadoVerificacao.h"

#include <QList>
#include <QString>

// The traceability service (the OKTRA_MAT.INTEGRACAO_API row "ECOTRACE") and,
// when the company grades carcasses automatically, the grading service (its
// row by id): each address must be HTTPS, answer the TLS handshake with a
// certificate this station trusts (the system's CAs and "[trace] ca_file"),
// and accept the login (the module's own authentication, which sends no
// operation and writes nothing to the integration log). Neither the password
// nor a token is ever shown.
namespace VerificacaoServico {

QList<ResultadoVerificacao> verifica(int empresa, int limiteMs = 5000);

} // namespace VerificacaoServico
