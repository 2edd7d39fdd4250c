#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Reading the service's answers. Errors are PesagemError with a text for the
// operator; an answer is never trusted to have the members it should.
namespace LeituraJSON {

// The text parsed as a JSON object; raises when it is not one.
QJsonObject objeto(const QString &texto);
// True and the object when the text is a JSON object.
bool tentaObjeto(const QString &texto, QJsonObject &saida);
// A member as text (strings as they are, numbers in their shortest form, true
// and false, null as an empty text); raises when the member is absent.
QString membroTexto(const QJsonObject &obj, const QString &nome);
QString valorTexto(const QJsonValue &v);

} // namespace LeituraJSON
