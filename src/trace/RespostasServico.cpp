/*
 * Turns the raw text of the services' answers into plain values for the caller, keeping no state
 * between calls. The functions differ in how they meet bad input: textoDoErro() falls back to the
 * body itself, classificacao() puts the reason in its result, and codigoBarras() and retornoLog()
 * let the errors of the LeituraJSON readers through.
 */
#include "trace/RespostasServico.h"

#include "base/PesagemError.h"
#include "trace/LeituraJSON.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace RespostasServico {

QString textoDoErro(const QString &corpo, std::initializer_list<const char *> membros, bool *achou)
{
    QJsonObject obj;
    if (LeituraJSON::tentaObjeto(corpo, obj)) {
        // The order of membros decides, not the order in the body. A member that is present but
        // empty still wins over the later names.
        for (const char *m : membros) {
            const QString nome = QLatin1String(m);
            if (obj.contains(nome)) {
                if (achou)
                    *achou = true;
                return LeituraJSON::valorTexto(obj.value(nome));
            }
        }
    }
    if (achou)
        *achou = false;
    return corpo;
}

CodigoBarras codigoBarras(const QString &retorno)
{
    const QJsonObject externo = LeituraJSON::objeto(retorno);
    // The record is JSON text inside a JSON string, so it takes a second parse.
    const QJsonObject reg = LeituraJSON::objeto(LeituraJSON::membroTexto(externo, QStringLiteral("msg")));
    auto membro = [&](const char *nome) { return LeituraJSON::membroTexto(reg, QLatin1String(nome)); };

    // The date part of the service's date-time ("2024-05-31T00:00:00.000Z",
    // also "2024-05-31 00:00:00"), its characters rearranged to dd/mm/yyyy.
    // The barcode is issued by now: an unusual form must not fail the attempt,
    // or the next one would have another barcode issued.
    const QString dtAbate = membro("dt_abate");
    const QString parteData = dtAbate.section(QLatin1Char('T'), 0, 0);
    const QString comBarras = QString(parteData).replace(QLatin1Char('-'), QLatin1Char('/'));

    CodigoBarras c;
    // "2024-05-31T00:00:00.000Z" is cut to "2024/05/31", whose positions 8, 5 and 0 give
    // "31/05/2024". The form with a blank has no "T" and stays whole, but the positions are the
    // same. A text that is too short gives empty parts, so an empty one becomes "//".
    c.dataAbate = comBarras.mid(8, 2) + QLatin1Char('/') + comBarras.mid(5, 2) + QLatin1Char('/') + comBarras.mid(0, 4);
    c.codigo = membro("cod_barra");
    c.sequencial = membro("nr_sequencial");
    c.lote = membro("nr_lote_abate");
    c.tipoSelo = membro("tipo_selo");
    c.pesoVivo = membro("pesoVivo");
    // Tested first because membro() raises for a missing member.
    c.pesoCarcaca = reg.contains(QLatin1String("pesoCarcaca")) ? membro("pesoCarcaca") : QStringLiteral("0");
    c.pesoPagadoria = membro("pesoPagadoria");
    c.lado = membro("nr_lado");
    return c;
}

RetornoLog retornoLog(const QString &retorno)
{
    RetornoLog r;
    QString sucesso;
    QJsonObject obj;
    if (LeituraJSON::tentaObjeto(retorno, obj)) {
        r.mensagem = obj.contains(QLatin1String("msg")) ? LeituraJSON::valorTexto(obj.value(QLatin1String("msg")))
                                                        : LeituraJSON::membroTexto(obj, QStringLiteral("error"));
        r.jsonRetorno = retorno;
        sucesso = LeituraJSON::membroTexto(obj, QStringLiteral("success"));
        // An empty "success" counts as a failure, while a missing one has already raised in the
        // line before.
        if (sucesso.isEmpty())
            sucesso = QStringLiteral("false");
    } else {
        r.mensagem = retorno;
        sucesso = QStringLiteral("false");
    }
    // Only the exact text "false" is a failure; another text, such as "1", is recorded as
    // executed.
    r.situacao = sucesso != QLatin1String("false") ? QStringLiteral("Executada") : QStringLiteral("Falha na Execução");
    return r;
}

Classificacao classificacao(const QString &retorno)
{
    Classificacao c;
    if (retorno.isEmpty()) {
        c.erro = QStringLiteral("Retorno vazio.");
        return c;
    }
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(retorno.toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject()) {
        // Text that parses but is no object, such as an array, has no parser error to show and
        // gets a fixed reason.
        c.erro = erro.error != QJsonParseError::NoError ? erro.errorString() : QStringLiteral("JSON object expected");
        return c;
    }
    const QJsonObject resposta = doc.object();
    // Only a JSON true marks an error here; a missing "code" reads as false and goes on to the
    // "data" check.
    if (resposta.value(QStringLiteral("code")).toBool()) {
        c.erro = resposta.value(QStringLiteral("message")).toVariant().toString();
        return c;
    }
    if (!resposta.contains(QStringLiteral("data"))) {
        c.erro = QStringLiteral("Bloco Data não encontrado.");
        return c;
    }
    const QJsonObject data = resposta.value(QStringLiteral("data")).toObject();
    // Says only that "data" was there. If it is null or no object, toObject() gives an empty one,
    // and gradingId is undefined and gradingName empty.
    c.lida = true;
    c.gradingId = data.value(QStringLiteral("gradingId"));
    c.gradingName = data.value(QStringLiteral("gradingName")).toVariant().toString();
    return c;
}

} // namespace RespostasServico
