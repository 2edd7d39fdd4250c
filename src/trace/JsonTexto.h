#pragma once

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// The JSON values the traceability requests are made of, and the one writer
// whose text reaches the service. The service compares request texts with the
// ones the ERP always sent, so the writer's rules are fixed: no white space,
// members in the order added, most characters as \u escapes with upper-case hex,
// "/" escaped only after "<", floating-point values as strings with two decimals.
// Answers are read with QJsonDocument; only writing is ours.
class JsonTexto
{
public:
    enum class Tipo { Nulo, Booleano, Inteiro, Real, Texto, Numero, Lista, Objeto };

    JsonTexto() = default; // null
    static JsonTexto nulo() { return {}; }
    static JsonTexto booleano(bool v);
    static JsonTexto inteiro(qint64 v);
    static JsonTexto real(double v); // written as a string with two decimals
    static JsonTexto texto(const QString &v);
    static JsonTexto lista();
    static JsonTexto objeto();
    // A value read by QJsonDocument, written back with the same rules. Numbers
    // read keep their numeric form (integral ones in decimal, others in the
    // shortest form that reads back the same); member order follows the reader.
    static JsonTexto deQJson(const QJsonValue &v);

    Tipo tipo() const { return m_tipo; }
    // Objects: appends a member (names are not checked for repeats).
    JsonTexto &adiciona(const QString &nome, JsonTexto valor);
    // Arrays: appends an element.
    JsonTexto &adiciona(JsonTexto valor);
    const QList<QPair<QString, JsonTexto>> &membros() const { return m_membros; }
    const QList<JsonTexto> &elementos() const { return m_elementos; }

    QString paraTexto() const;
    void escreve(QString &saida) const;

    // The string rules of the writer, quotes included.
    static void escreveTexto(QString &saida, const QString &v);
    static QString textoReal(double v);

private:
    Tipo m_tipo = Tipo::Nulo;
    bool m_bool = false;
    qint64 m_int = 0;
    double m_real = 0;
    QString m_texto; // Texto, and Numero's own digits
    QList<QPair<QString, JsonTexto>> m_membros;
    QList<JsonTexto> m_elementos;
};
