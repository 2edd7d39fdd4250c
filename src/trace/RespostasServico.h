#pragma once

#include <QJsonValue>
#include <QString>

#include <initializer_list>

// What the client reads in the traceability and grading services' answers, as
// functions of the answer's text alone: every way an answer may be malformed
// can be tried on them without a service (and is, by fuzz/trace).
namespace RespostasServico {

// The text of an error answer: the first of the named members present when the
// body is a JSON object, else the whole body. achou: whether a member was found.
QString textoDoErro(const QString &corpo, std::initializer_list<const char *> membros, bool *achou = nullptr);

// The barcode record of a barcode answer: a JSON object whose "msg" holds the
// record as JSON text. Every member is taken as text; "pesoCarcaca" is "0" when
// missing; "dt_abate"'s date part is rearranged to dd/mm/yyyy as it comes.
// Raises PesagemError when the answer is not such an object or a member is missing.
struct CodigoBarras {
    QString codigo;
    QString dataAbate; // "dd/mm/yyyy" when the service sent "yyyy-mm-dd..."
    QString sequencial;
    QString lote;
    QString tipoSelo;
    QString pesoVivo;
    QString pesoCarcaca;
    QString pesoPagadoria;
    QString lado;
};
CodigoBarras codigoBarras(const QString &retorno);

// How the integration log records an answer: its message, the answer when it is
// a JSON object (else empty) and "Executada" or "Falha na Execução". Raises
// PesagemError for a JSON object the log writes no entry for (one without
// "success", or with neither "msg" nor "error").
struct RetornoLog {
    QString mensagem;
    QString jsonRetorno;
    QString situacao;
};
RetornoLog retornoLog(const QString &retorno);

// The grading service's answer: the grade (lida), or why there is none (erro,
// the text that follows "Erro: " in the operator's message).
struct Classificacao {
    bool lida = false;
    QString erro;
    QJsonValue gradingId; // a number when the answer is sound; matched by the caller
    QString gradingName;
};
Classificacao classificacao(const QString &retorno);

} // namespace RespostasServico
