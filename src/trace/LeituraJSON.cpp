/*
 * Parses answer texts into JSON objects and turns single members into plain text. objeto raises on
 * a bad text, while tentaObjeto returns false and leaves the caller's object untouched.
 * membroTexto finds a member and hands it to valorTexto, which has nested lists and objects
 * written again by JsonTexto, under its escaping rules.
 */
#include "trace/LeituraJSON.h"

#include "base/PesagemError.h"
#include "trace/JsonTexto.h"

#include <QJsonDocument>
#include <cmath>

namespace LeituraJSON {

QJsonObject objeto(const QString &texto)
{
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(texto.toUtf8(), &erro);
    // The offset counts bytes of the UTF-8 text, so after accented letters the position shown is
    // past the character's own.
    if (erro.error != QJsonParseError::NoError)
        throw PesagemError(QStringLiteral("Resposta do serviço não é JSON válido (%1 na posição %2)")
                               .arg(erro.errorString())
                               .arg(erro.offset));
    if (!doc.isObject())
        throw PesagemError(QStringLiteral("Resposta do serviço não é um objeto JSON"));
    return doc.object();
}

bool tentaObjeto(const QString &texto, QJsonObject &saida)
{
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(texto.toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    saida = doc.object();
    return true;
}

QString valorTexto(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
    case QJsonValue::Object: return JsonTexto::deQJson(v).paraTexto();
    default: return {};
    }
}

QString membroTexto(const QJsonObject &obj, const QString &nome)
{
    // Looking up by iterator tells an absent member, which raises, from one present with null,
    // which gives an empty text.
    const auto it = obj.constFind(nome);
    if (it == obj.constEnd())
        throw PesagemError(QStringLiteral("Membro %1 não encontrado na resposta do serviço").arg(nome));
    return valorTexto(it.value());
}

} // namespace LeituraJSON
