/*
 * Builds a tree of JSON values and turns it into text. Each factory sets the type tag and the
 * field that goes with it; lists and objects then own their children through adiciona, which
 * returns the same node so that calls can be chained. paraTexto starts with an empty string, and
 * escreve appends to it while calling itself for the children. Member names and string values
 * share escreveTexto, so both are escaped alike.
 */
#include "trace/JsonTexto.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

JsonTexto JsonTexto::booleano(bool v)
{
    JsonTexto j;
    j.m_tipo = Tipo::Booleano;
    j.m_bool = v;
    return j;
}

JsonTexto JsonTexto::inteiro(qint64 v)
{
    JsonTexto j;
    j.m_tipo = Tipo::Inteiro;
    j.m_int = v;
    return j;
}

JsonTexto JsonTexto::real(double v)
{
    JsonTexto j;
    j.m_tipo = Tipo::Real;
    j.m_real = v;
    return j;
}

JsonTexto JsonTexto::texto(const QString &v)
{
    JsonTexto j;
    j.m_tipo = Tipo::Texto;
    j.m_texto = v;
    return j;
}

JsonTexto JsonTexto::lista()
{
    JsonTexto j;
    j.m_tipo = Tipo::Lista;
    return j;
}

JsonTexto JsonTexto::objeto()
{
    JsonTexto j;
    j.m_tipo = Tipo::Objeto;
    return j;
}

JsonTexto JsonTexto::deQJson(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool: return booleano(v.toBool());
    case QJsonValue::Double: {
        const double d = v.toDouble();
        JsonTexto j;
        // A number read stays a Numero, its digits held in m_texto and written without quotes; a
        // Real would go out as a quoted string with two decimals.
        j.m_tipo = Tipo::Numero;
        // Whole values below 9.0e15 are under 2^53, so the cast to qint64 is exact: 12.0 becomes
        // 12. Larger or fractional ones take the shortest form: 0.1 stays 0.1, and 1e16 becomes
        // 1e+16.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            j.m_texto = QString::number(qint64(d));
        else
            j.m_texto = QString::number(d, 'g', QLocale::FloatingPointShortest);
        return j;
    }
    case QJsonValue::String: return texto(v.toString());
    case QJsonValue::Array: {
        JsonTexto j = lista();
        for (const QJsonValue &e : v.toArray())
            j.adiciona(deQJson(e));
        return j;
    }
    case QJsonValue::Object: {
        JsonTexto j = objeto();
        // Kept in a local because begin and end must come from the same object. QJsonObject walks
        // its keys in sorted order, not in the order of the text read.
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            j.adiciona(it.key(), deQJson(it.value()));
        return j;
    }
    default: return nulo();
    }
}

// Meant for a value made by objeto(): escreve looks at m_membros for that type only.
JsonTexto &JsonTexto::adiciona(const QString &nome, JsonTexto valor)
{
    m_membros.append({nome, std::move(valor)});
    return *this;
}

JsonTexto &JsonTexto::adiciona(JsonTexto valor)
{
    m_elementos.append(std::move(valor));
    return *this;
}

QString JsonTexto::paraTexto() const
{
    QString s;
    escreve(s);
    return s;
}

QString JsonTexto::textoReal(double v)
{
    // 'f' with two decimals is locale-independent in QString::number: a point,
    // no group separators, a leading zero.
    QString s = QString::number(v, 'f', 2);
    // A small negative rounds to a signed zero: -0.004 gives -0.00 and is written 0.00, while
    // -0.006 gives -0.01 and keeps its sign.
    if (s == QLatin1String("-0.00"))
        s = QStringLiteral("0.00");
    return s;
}

void JsonTexto::escreve(QString &saida) const
{
    switch (m_tipo) {
    case Tipo::Nulo: saida += QLatin1String("null"); break;
    case Tipo::Booleano: saida += m_bool ? QLatin1String("true") : QLatin1String("false"); break;
    case Tipo::Inteiro: saida += QString::number(m_int); break;
    case Tipo::Real: escreveTexto(saida, textoReal(m_real)); break;
    case Tipo::Texto: escreveTexto(saida, m_texto); break;
    case Tipo::Numero: saida += m_texto; break;
    case Tipo::Lista: {
        saida += QLatin1Char('[');
        bool primeiro = true;
        for (const JsonTexto &e : m_elementos) {
            if (!primeiro)
                saida += QLatin1Char(',');
            primeiro = false;
            e.escreve(saida);
        }
        saida += QLatin1Char(']');
        break;
    }
    case Tipo::Objeto: {
        saida += QLatin1Char('{');
        bool primeiro = true;
        for (const auto &m : m_membros) {
            if (!primeiro)
                saida += QLatin1Char(',');
            primeiro = false;
            escreveTexto(saida, m.first);
            saida += QLatin1Char(':');
            m.second.escreve(saida);
        }
        saida += QLatin1Char('}');
        break;
    }
    }
}

void JsonTexto::escreveTexto(QString &saida, const QString &v)
{
    static const char hex[] = "0123456789ABCDEF";
    saida += QLatin1Char('"');
    QChar anterior;
    for (const QChar c : v) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            saida += c;
        } else {
            switch (u) {
            case '!':
            case '$':
            case '\'':
            case '(':
            case ')':
            case '*':
            case '-':
            case '.':
            case '@':
            case '_': saida += c; break;
            case '"': saida += QLatin1String("\\\""); break;
            case '\\': saida += QLatin1String("\\\\"); break;
            case '\b': saida += QLatin1String("\\b"); break;
            case '\t': saida += QLatin1String("\\t"); break;
            case '\n': saida += QLatin1String("\\n"); break;
            case '\f': saida += QLatin1String("\\f"); break;
            case '\r': saida += QLatin1String("\\r"); break;
            case '/': saida += anterior == QLatin1Char('<') ? QLatin1String("\\/") : QLatin1String("/"); break;
            default:
                saida += QLatin1String("\\u");
                saida += QLatin1Char(hex[(u >> 12) & 0xF]);
                saida += QLatin1Char(hex[(u >> 8) & 0xF]);
                saida += QLatin1Char(hex[(u >> 4) & 0xF]);
                saida += QLatin1Char(hex[u & 0xF]);
            }
        }
        anterior = c;
    }
    saida += QLatin1Char('"');
}
