/*
 * Writes numbers and dates with a decimal comma and day/month/year, and binds request values to
 * query parameters. Both sides accept missing values: the text functions then give an empty string
 * and the binders a typed database null. The texts are built from fixed patterns, so the
 * workstation's locale does not change them.
 */
#include "FormatoCaixa.h"

#include "db/FieldType.h"
#include "db/Param.h"
#include "session/RotinasSessao.h"

#include <QLocale>
#include <cmath>

namespace {

bool ausente(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

} // namespace

QString TextoNumeroCaixa(double valor)
{
    if (valor == 0)
        valor = 0; // no "-0"
    return QString::number(valor, 'f', QLocale::FloatingPointShortest).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString TextoNumeroCaixa(const QVariant &valor)
{
    if (ausente(valor))
        return {};
    if (db::variantIsNumber(valor))
        return TextoNumeroCaixa(valor.toDouble());
    bool ok = false;
    const double d = valor.toString().trimmed().toDouble(&ok);
    return ok ? TextoNumeroCaixa(d) : valor.toString();
}

QString FormataFloatCaixa(const QString &formato, double valor)
{
    const int ponto = formato.indexOf(QLatin1Char('.'));
    const int decimais = ponto < 0 ? 0 : int(formato.size() - ponto - 1);
    const bool milhares = formato.left(ponto < 0 ? formato.size() : ponto).contains(QLatin1Char(','));
    // Rounds the magnitude, so halves go away from zero for both signs; the sign returns at the
    // end. With "#,##0.000", -1234.5 becomes "1234.500", then "1.234,500" and finally
    // "-1.234,500".
    const double arredondado = std::round(std::fabs(valor) * std::pow(10.0, decimais)) / std::pow(10.0, decimais);
    QString texto = QString::number(arredondado, 'f', decimais);
    QString inteiro = ponto < 0 || decimais == 0 ? texto : texto.left(texto.indexOf(QLatin1Char('.')));
    const QString fracao = decimais == 0 ? QString() : texto.mid(texto.indexOf(QLatin1Char('.')) + 1);
    if (milhares) {
        // Dots go in from the right, so an insertion does not shift the places still to come:
        // "1234567" takes one at 4, then one at 1.
        for (int i = int(inteiro.size()) - 3; i > 0; i -= 3)
            inteiro.insert(i, QLatin1Char('.'));
    }
    QString r = inteiro;
    if (decimais > 0)
        r += QLatin1Char(',') + fracao;
    // A value that rounds to zero loses its minus: -0.0004 at three decimals gives "0,000".
    if (valor < 0 && arredondado != 0)
        r.prepend(QLatin1Char('-'));
    return r;
}

QString TextoDataCaixa(const QDateTime &dt)
{
    return dt.isValid() ? dt.date().toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString TextoDataHoraCaixa(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    if (dt.time() == QTime(0, 0))
        return TextoDataCaixa(dt);
    return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

QDateTime DataDoPedido(const QVariant &valor)
{
    if (ausente(valor))
        return {};
    if (db::variantIsNumber(valor))
        return DiasEmDataHora(valor.toDouble());
    return db::variantToDateTime(valor);
}

void BindNumero(db::Param &p, const QVariant &valor, bool zeroIsNull)
{
    if (ausente(valor)) {
        p.setNull(db::FieldType::Float);
        return;
    }
    bool ok = true;
    // Blank text fails the conversion too, and ends as null rather than as text.
    const double d = db::variantIsNumber(valor) ? valor.toDouble() : valor.toString().trimmed().toDouble(&ok);
    if (!ok || (zeroIsNull && d == 0)) {
        // A text that is no number goes as it is: the database says what is wrong.
        if (!ok && !valor.toString().trimmed().isEmpty())
            p.setAsString(valor.toString());
        else
            p.setNull(db::FieldType::Float);
        return;
    }
    p.setAsFloat(d);
}

void BindData(db::Param &p, const QDateTime &dt)
{
    if (!dt.isValid())
        p.setNull(db::FieldType::Date);
    else
        p.setAsDate(dt.date());
}

void BindTexto(db::Param &p, const QVariant &valor)
{
    if (ausente(valor))
        p.setNull(db::FieldType::String);
    else
        p.setAsString(db::variantToText(valor));
}
