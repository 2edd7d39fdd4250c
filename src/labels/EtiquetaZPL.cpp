/*
 * Prints labels from a text template chosen by printer resolution. ImprimeEtiquetaZPL loads the
 * layout's query and template, binds the query's parameters by name, then fills in the markers for
 * each row and sends that row's text to the port. The layout, its template and its parameters are
 * checked before the first send, so an error there prints nothing, while a later error leaves the
 * earlier labels printed. AtribuiParametroEtiqueta, TextoValorEtiqueta and TextoId also serve the
 * export-layout path, so a change to them affects both kinds of label.
 */
#include "EtiquetaZPL.h"

#include "CanaisImpressora.h"

#include "base/PesagemError.h"
#include "db/Query.h"

#include <QDateTime>
#include <QLocale>

namespace {

// Unknown is the answer for a type code outside the four handled; AtribuiParametroEtiqueta turns
// it into a refusal.
db::FieldType tipoCampo(int tipoDados)
{
    switch (tipoDados) {
    case TParametrosEtiqueta::ftString: return db::FieldType::String;
    case TParametrosEtiqueta::ftInteger: return db::FieldType::Integer;
    case TParametrosEtiqueta::ftFloat: return db::FieldType::Float;
    case TParametrosEtiqueta::ftDateTime: return db::FieldType::DateTime;
    default: return db::FieldType::Unknown;
    }
}

} // namespace

bool AtribuiParametroEtiqueta(db::Param &p, const TParametrosEtiqueta &e)
{
    const db::FieldType tipo = tipoCampo(e.tipoDados);
    if (tipo == db::FieldType::Unknown)
        return false;
    // A missing value is still a valid one: it binds as a null of the entry's type. The type was
    // checked before, so an unknown type fails even when the value is null.
    if (!e.valor.isValid() || e.valor.isNull()) {
        p.setNull(tipo);
        return true;
    }
    bool ok = true;
    switch (tipo) {
    case db::FieldType::String: p.setAsString(db::variantToText(e.valor)); break;
    case db::FieldType::Integer: {
        // The value passes through a double, so a fraction is cut off towards zero: 12.9 is bound
        // as 12.
        const double d = e.valor.toDouble(&ok);
        if (ok)
            p.setAsInteger(qint64(d));
        break;
    }
    case db::FieldType::Float: {
        const double d = e.valor.toDouble(&ok);
        if (ok)
            p.setAsFloat(d);
        break;
    }
    case db::FieldType::DateTime:
        if (e.valor.typeId() == QMetaType::QDateTime || e.valor.typeId() == QMetaType::QDate) {
            p.setAsDateTime(e.valor.toDateTime());
        } else {
            // Anything that is not a date is read as a count of days since 1899-12-30, the
            // fraction being the time of day: 1.5 means 1899-12-31 at noon.
            const double dias = e.valor.toDouble(&ok);
            if (ok)
                p.setAsDateTime(DiasEmDataHora(dias));
        }
        break;
    default: ok = false;
    }
    return ok;
}

namespace {

QString textoData(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    // Midnight is taken as "no time given": 5 March at 00:00 prints as 05/03 and the year, one
    // second later prints with hh:mm:ss as well.
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
    return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

} // namespace

QString TextoId(double id)
{
    // The 'f' format keeps large ids out of exponent notation, and the decimal sign is a point
    // whatever the locale.
    return QString::number(id, 'f', QLocale::FloatingPointShortest);
}

QString TextoValorEtiqueta(const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull())
        return {};
    // Only floating-point values get the decimal comma, without thousands separators: 1234.50
    // becomes "1234,5". Types not named here take the general text conversion of the db layer.
    switch (valor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(valor.toDouble(), 'f', QLocale::FloatingPointShortest)
            .replace(QLatin1Char('.'), QLatin1Char(','));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return valor.toString();
    case QMetaType::QDateTime: return textoData(valor.toDateTime());
    case QMetaType::QDate: return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    default: return db::variantToText(valor);
    }
}

QString SubstituiMarcadores(const QString &modelo, const ColunasEtiqueta &colunas)
{
    QString etiqueta = modelo;
    // The columns work one after another on the same text. With a column PESO, a template holding
    // both <<PESO>> and <<peso>> has both replaced, but one holding only <<peso>> is left as it
    // is.
    for (const auto &[nome, valor] : colunas) {
        const QString simples = QStringLiteral("<<") + nome + QStringLiteral(">>");
        if (etiqueta.contains(simples, Qt::CaseSensitive))
            etiqueta.replace(simples, TextoValorEtiqueta(valor), Qt::CaseInsensitive);
        const QString unicode = QStringLiteral("<<UNICODE ") + nome + QStringLiteral(">>");
        if (etiqueta.contains(unicode, Qt::CaseSensitive))
            etiqueta.replace(unicode, HexParaTexto(TextoValorEtiqueta(valor).toLatin1()), Qt::CaseInsensitive);
    }
    return etiqueta;
}

bool ImprimeEtiquetaZPL(const TParametrosEtiquetaList &parametros, const QString &portaImpressora,
                        const QString &sqlSubstituta, const QString &resolucao, double idLayout, const QString &conexao)
{
    const QString id = TextoId(idLayout);

    QString res = resolucao;
    // Only an empty argument makes the station's own setting count; a station with no row in the
    // table is treated as "1", 203 dpi.
    if (res.isEmpty()) {
        db::Query q(conexao);
        q.setSql(QStringLiteral("SELECT RESOLUCAO_IMPRESSORA_ZEBRA FROM oktra_pcp.parametro_balanca "
                                "WHERE codigo_empresa = :codigo_empresa AND estacao = :estacao"));
        q.paramByName(QStringLiteral("codigo_empresa"))
            .setAsInteger(qint64(db::variantToDouble(EmpresaSessao(conexao))));
        q.paramByName(QStringLiteral("estacao")).setAsString(NomeTerminal());
        q.open();
        res = q.eof() ? QStringLiteral("1") : q.field(0).asString().trimmed();
    }

    QString sqlLayout;
    QString modelo;
    {
        db::Query q(conexao);
        // The NOVO_LAYOUT = 1 condition keeps this to template layouts; an id without that flag is
        // reported as not found.
        q.setSql(QStringLiteral("SELECT SQL, LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300dpi, LAYOUT_ETIQUETA_600dpi "
                                "FROM OKTRA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :id_layout_exp AND NOVO_LAYOUT = 1"));
        q.paramByName(QStringLiteral("id_layout_exp")).setAsFloat(idLayout);
        q.open();
        if (q.eof())
            throw PesagemError(QStringLiteral("Layout Etiqueta (") + id +
                               QStringLiteral(") não localizado. Por favor verifique."));
        sqlLayout = q.fieldByName(QStringLiteral("SQL")).asString();
        // The layout's own SQL must be filled in even when sqlSubstituta will run in its place.
        if (sqlLayout.trimmed().isEmpty())
            throw PesagemError(QStringLiteral("O campo Comando SQL do Layout Etiqueta (") + id +
                               QStringLiteral(") está vazio. Por favor verifique."));
        QString coluna;
        QString dpi;
        if (res == QLatin1String("1")) {
            coluna = QStringLiteral("LAYOUT_ETIQUETA");
            dpi = QStringLiteral("203 dpi");
        } else if (res == QLatin1String("2")) {
            coluna = QStringLiteral("LAYOUT_ETIQUETA_300dpi");
            dpi = QStringLiteral("300 dpi");
        } else if (res == QLatin1String("3")) {
            coluna = QStringLiteral("LAYOUT_ETIQUETA_600dpi");
            dpi = QStringLiteral("600 dpi");
        }
        // Only the template column of the chosen resolution has to be filled in; the other two may
        // be empty.
        if (!coluna.isEmpty()) {
            modelo = q.fieldByName(coluna).asString();
            if (modelo.trimmed().isEmpty())
                throw PesagemError(QStringLiteral("O campo Código ZPL ") + dpi +
                                   QStringLiteral(" do Layout Etiqueta (") + id +
                                   QStringLiteral(") está vazio. Por favor verifique."));
        }
    }

    db::Query q(conexao);
    q.setSql(sqlSubstituta.isEmpty() ? sqlLayout : sqlSubstituta);
    // The first pass only makes sure that every parameter of the query has an entry, looked up in
    // upper case. The second pass relies on that when it dereferences the entry without a test.
    for (db::Param &p : q.params()) {
        const PParametrosEtiqueta e = parametros.GetParam(p.name().toUpper());
        if (!e)
            throw PesagemError(QStringLiteral("Parâmetro (") + p.name() +
                               QStringLiteral(") informado no SQL do Layout de Etiqueta (") + id +
                               QStringLiteral(") não previsto na Rotina de Impressão"));
    }
    for (db::Param &p : q.params()) {
        const PParametrosEtiqueta e = parametros.GetParam(p.name().toUpper());
        if (!AtribuiParametroEtiqueta(p, *e))
            throw PesagemError(QStringLiteral("Atenção Problemas no parâmetro ") + p.name() +
                               QStringLiteral(" com valor ") + db::variantToText(e->valor) +
                               QStringLiteral(" e tipo de dados ") + QString::number(e->tipoDados));
    }
    q.open();
    // A query without rows sends no label and still ends in true.
    while (!q.eof()) {
        ColunasEtiqueta colunas;
        for (int c = 0; c < q.fieldCount(); ++c) {
            QVariant v = q.field(c).value();
            const db::FieldType t = q.fieldType(c);
            // Dates are brought to one date-time form, so that TextoValorEtiqueta formats them by
            // its date rule; nulls stay null and print as empty text.
            if ((t == db::FieldType::DateTime || t == db::FieldType::Date) && !v.isNull())
                v = db::variantToDateTime(v);
            colunas.append({q.fieldNames().at(c), v});
        }
        EnviaTextoImpressora(SubstituiMarcadores(modelo, colunas), portaImpressora);
        // This follows each send, so a row whose send throws does not reach it.
        SetaDataUtilizacaoLayout(conexao, idLayout);
        q.next();
    }
    return true;
}
