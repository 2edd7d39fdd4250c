/*
 * Renders check results as a text line per result, a one-line tally, or an indented JSON document.
 * The text forms take their wording from Traduz, while the JSON keeps fixed English keys and state
 * names, so programs can parse it whatever the language.
 */
#include "RelatorioVerificacao.h"

#include "session/Idioma.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Estado = ResultadoVerificacao::Estado;

QString palavraEstado(Estado e)
{
    switch (e) {
    case Estado::Ok: return QStringLiteral("ok");
    case Estado::Aviso: return Traduz(QStringLiteral("aviso"), QStringLiteral("aviso"), QStringLiteral("warning"));
    case Estado::Falha: return Traduz(QStringLiteral("FALHA"), QStringLiteral("FALLO"), QStringLiteral("FAILURE"));
    }
    return {};
}

// Values written to the JSON "state" field; changing or translating one breaks whoever parses it.
const char *chaveEstado(Estado e)
{
    switch (e) {
    case Estado::Ok: return "ok";
    case Estado::Aviso: return "warning";
    case Estado::Falha: return "failure";
    }
    return "";
}

} // namespace

QString RelatorioVerificacao::linha(const ResultadoVerificacao &r)
{
    // The four-argument arg() substitutes in one pass, so a "%1" inside r.texto stays literal.
    // leftJustified pads but doesn't cut: "ok" gains five spaces to match "warning", and a group
    // over 8 characters shifts the rest.
    QString s = QStringLiteral("%1 %2 %3: %4")
                    .arg(palavraEstado(r.estado).leftJustified(7), r.grupo.leftJustified(8), r.nome, r.texto);
    if (!r.oQueFazer.isEmpty())
        s += QStringLiteral(" -- ") + r.oQueFazer;
    return s;
}

QString RelatorioVerificacao::resumo(const QList<ResultadoVerificacao> &resultados)
{
    int ok = 0, avisos = 0, falhas = 0;
    // The conditional yields the counter itself, which ++ then bumps; Ok, Ok, Falha gives 3
    // checks: 2 ok, 0 warnings, 1 failures.
    for (const ResultadoVerificacao &r : resultados)
        (r.estado == Estado::Ok ? ok : r.estado == Estado::Aviso ? avisos : falhas)++;
    return Traduz(QStringLiteral("%1 verificações: %2 ok, %3 avisos, %4 falhas"),
                  QStringLiteral("%1 verificaciones: %2 ok, %3 avisos, %4 fallos"),
                  QStringLiteral("%1 checks: %2 ok, %3 warnings, %4 failures"))
        .arg(resultados.size())
        .arg(ok)
        .arg(avisos)
        .arg(falhas);
}

QByteArray RelatorioVerificacao::json(const QList<ResultadoVerificacao> &resultados)
{
    QJsonArray lista;
    // "action" is written even when empty, and no results give an empty "checks" array.
    for (const ResultadoVerificacao &r : resultados)
        lista.append(QJsonObject{{QStringLiteral("group"), r.grupo},
                                 {QStringLiteral("name"), r.nome},
                                 {QStringLiteral("state"), QLatin1String(chaveEstado(r.estado))},
                                 {QStringLiteral("text"), r.texto},
                                 {QStringLiteral("action"), r.oQueFazer}});
    return QJsonDocument(QJsonObject{{QStringLiteral("checks"), lista},
                                     {QStringLiteral("failed"), ResultadoVerificacao::algumaFalha(resultados)}})
        .toJson(QJsonDocument::Indented);
}
