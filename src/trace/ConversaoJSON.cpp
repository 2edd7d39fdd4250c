/*
 * Turns dataset records into JSON text by walking a mapping list that gives each member its
 * column, name and kind. RegistroParaObjeto does the work for one record, choosing a converter by
 * the member's kind; the text functions wrap it, for the current record alone or for a loop over
 * the dataset. The db::Query overloads put the query behind a QueryFonte and take the same path. A
 * failed conversion raises, and no partial text is returned.
 */
#include "trace/ConversaoJSON.h"

#include "db/FieldType.h"
#include "base/PesagemError.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace ConversaoJSON {

namespace {

QString textoDe(const QVariant &v)
{
    return db::variantToText(v);
}

[[noreturn]] void falhaConversao(const QVariant &v, const char *tipo)
{
    throw PesagemError(QStringLiteral("'%1' is not a valid %2 value").arg(textoDe(v), QLatin1String(tipo)));
}

// Null and blank text count as 0. Text is read with a decimal point whatever the locale, so "1.5"
// gives 1.5 and "1,5" raises.
double realDe(const QVariant &v)
{
    if (v.isNull())
        return 0.0;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return 0.0;
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            falhaConversao(v, "floating point");
        return d;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        falhaConversao(v, "floating point");
    return d;
}

qint64 inteiroDe(const QVariant &v)
{
    if (v.isNull())
        return 0;
    // Integer types skip the double path, which would lose digits above 2^53. Text has to be a
    // whole number: "12" passes and "12.0" raises, although a double of 12.0 is accepted below.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return v.toLongLong();
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return 0;
        bool ok = false;
        const qint64 i = t.toLongLong(&ok);
        if (!ok)
            falhaConversao(v, "integer");
        return i;
    }
    default: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        // The bound stays under the qint64 maximum of about 9.22e18, so the rounding cannot
        // overflow. 2.5 gives 3.
        if (!ok || !std::isfinite(d) || std::fabs(d) > 9.0e18)
            falhaConversao(v, "integer");
        return qRound64(d);
    }
    }
}

bool booleanoDe(const QVariant &v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Text is matched against fixed words without regard to case: "s" is true, empty is false and
    // "2" raises, while a numeric 2 is true through realDe.
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toUpper();
        if (t == QLatin1String("TRUE") || t == QLatin1String("T") || t == QLatin1String("S") || t == QLatin1String("1"))
            return true;
        if (t.isEmpty() || t == QLatin1String("FALSE") || t == QLatin1String("F") || t == QLatin1String("N") ||
            t == QLatin1String("0"))
            return false;
        falhaConversao(v, "Boolean");
    }
    return realDe(v) != 0.0;
}

JsonTexto dataDe(const QVariant &v, bool comHora)
{
    // A missing date is tested first so that it becomes JSON null; text that is present but
    // unreadable raises below.
    if (textoDe(v).trimmed().isEmpty())
        return JsonTexto::nulo();
    const QDateTime dt = db::variantToDateTime(v);
    if (!dt.isValid())
        falhaConversao(v, "date");
    if (comHora)
        return JsonTexto::texto(dt.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
    return JsonTexto::texto(dt.date().toString(QStringLiteral("yyyy-MM-dd")));
}

} // namespace

JsonTexto RegistroParaObjeto(const FonteRegistros &dados, const TMapaJSON &mapa)
{
    JsonTexto obj = JsonTexto::objeto();
    for (const TDeDadosParaJSON &e : mapa) {
        const TJSONTipoCampo tipo = e.TipoDoCampoJSON();
        // Such an entry adds no member at all, not even a default; the cases for it below only
        // complete the switches.
        if (tipo == TJSONTipoCampo::tpMoney)
            continue;
        // A blank name stands for a member the query has no column for.
        const int col = e.NomeColunaDataSet() == QLatin1String(" ") ? -1 : dados.indiceColuna(e.NomeColunaDataSet());
        // The member is still written, with the default of its kind: empty text, false, null for
        // dates, 0 for numbers.
        if (col < 0) {
            switch (tipo) {
            case TJSONTipoCampo::tpString: obj.adiciona(e.NomeColunaAPI(), JsonTexto::texto({})); break;
            case TJSONTipoCampo::tpBoolean: obj.adiciona(e.NomeColunaAPI(), JsonTexto::booleano(false)); break;
            case TJSONTipoCampo::tpDate:
            case TJSONTipoCampo::tpDateTime: obj.adiciona(e.NomeColunaAPI(), JsonTexto::nulo()); break;
            case TJSONTipoCampo::tpNumeric:
            case TJSONTipoCampo::tpInteger: obj.adiciona(e.NomeColunaAPI(), JsonTexto::inteiro(0)); break;
            case TJSONTipoCampo::tpMoney: break;
            }
            continue;
        }
        const QVariant v = dados.valor(col);
        switch (tipo) {
        case TJSONTipoCampo::tpString: obj.adiciona(e.NomeColunaAPI(), JsonTexto::texto(textoDe(v))); break;
        case TJSONTipoCampo::tpNumeric:
            if (dados.colunaInteira(col))
                obj.adiciona(e.NomeColunaAPI(), JsonTexto::inteiro(inteiroDe(v)));
            else
                obj.adiciona(e.NomeColunaAPI(), JsonTexto::real(realDe(v)));
            break;
        case TJSONTipoCampo::tpInteger: obj.adiciona(e.NomeColunaAPI(), JsonTexto::inteiro(inteiroDe(v))); break;
        case TJSONTipoCampo::tpBoolean: obj.adiciona(e.NomeColunaAPI(), JsonTexto::booleano(booleanoDe(v))); break;
        case TJSONTipoCampo::tpDate: obj.adiciona(e.NomeColunaAPI(), dataDe(v, false)); break;
        case TJSONTipoCampo::tpDateTime: obj.adiciona(e.NomeColunaAPI(), dataDe(v, true)); break;
        case TJSONTipoCampo::tpMoney: break;
        }
    }
    return obj;
}

JsonTexto ListaDeTexto(const QString &texto)
{
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(texto.toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError)
        throw PesagemError(erro.errorString());
    // Valid JSON that is an object, such as {"a":1}, stops here; empty text has already failed in
    // the parser. "[]" passes.
    if (!doc.isArray())
        throw PesagemError(QStringLiteral("Notas fiscais: o texto não é uma lista JSON"));
    return JsonTexto::deQJson(doc.array());
}

QString RegistroParaJSON(const FonteRegistros *dados, const TMapaJSON &mapa, const QString &notas, bool comNotas)
{
    if (!dados)
        return {};
    JsonTexto obj = RegistroParaObjeto(*dados, mapa);
    // With comNotas set, an empty notas raises instead of giving an empty list.
    if (comNotas)
        obj.adiciona(QStringLiteral("notas_fiscais"), ListaDeTexto(notas));
    return obj.paraTexto();
}

QString RegistroParaJSON(db::Query *dados, const TMapaJSON &mapa, const QString &notas, bool comNotas)
{
    if (!dados)
        return {};
    QueryFonte f(dados);
    return RegistroParaJSON(&f, mapa, notas, comNotas);
}

QString DataSetParaJSONArray(FonteRegistros *dados, const TMapaJSON &mapa)
{
    if (!dados)
        return {};
    JsonTexto lista = JsonTexto::lista();
    // Starts from the first record whatever the current position. A dataset without records gives
    // a list with no items, unlike a null one.
    dados->primeiro();
    while (!dados->fim()) {
        // If a record fails to convert, the dataset stays on it.
        lista.adiciona(RegistroParaObjeto(*dados, mapa));
        dados->proximo();
    }
    return lista.paraTexto();
}

QString DataSetParaJSONArray(db::Query *dados, const TMapaJSON &mapa)
{
    if (!dados)
        return {};
    QueryFonte f(dados);
    return DataSetParaJSONArray(&f, mapa);
}

} // namespace ConversaoJSON
