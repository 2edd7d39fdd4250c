#pragma once

#include "dif/ResultadoVerificacao.h"

#include <QList>
#include <QString>

// The DIF label's way to the printer (the company's
// OKTRA_PEC.PARAMETROS.PORTA_IMPRESSAO_ETQ_ABATE), checked without printing:
// a device is opened for writing and closed, "GENERIC" needs an installed
// printer whose name holds GENERIC that takes jobs, "TSPRN" a default printer,
// "FILE:<path>" a folder where the file can be written.
namespace VerificacaoImpressora {

QList<ResultadoVerificacao> verifica(int empresa);
// The same for a port named directly.
ResultadoVerificacao verificaPorta(const QString &porta);

} // namespace VerificacaoImpressora
