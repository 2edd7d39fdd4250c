/*
 * Returns one column of a chosen row from the caller's SQL, with ROWID kept out of sight and an
 * optional starting order; a search that finds one row confirms itself.
 */
#include "TF_PesquisaGlobal5.h"

#include "TDBGrid.h"
#include "db/Query.h"

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *parent)
    : TF_PesquisaBase({QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                       QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                       QStringLiteral(">="), QStringLiteral("<>")},
                      parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    DBGrid1->hideField(QStringLiteral("ROWID"));
}

// ROWID is left out of the search columns but stays in the query. For ROWID, CODIGO, NOME, a
// DefaultField of 1 means CODIGO while a ResultField of 1 still means ROWID.
QStringList TF_PesquisaGlobal5::colunasPesquisa() const
{
    QStringList r;
    for (const QString &c : Query1->fieldNames())
        if (c.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) != 0)
            r << c;
    return r;
}

QVariant TF_PesquisaGlobal5::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString &OrderField)
{
    QStringList linhas{QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), QString::fromLatin1(kMarcaWhere),
                       QString::fromLatin1(kMarcaOrderBy)};
    // Placed after the order marker, so Pesquisar leaves it alone and a title click replaces it.
    if (!OrderField.trimmed().isEmpty())
        linhas << QStringLiteral("ORDER BY ") + aspas(OrderField.trimmed());
    preparaAbertura(linhas, DefaultField, DefaultOperator, Style);
    QVariant r;
    if (exec() == QDialog::Accepted && Query1->recNo() >= 0)
        r = Query1->field(ResultField - 1).value();
    Query1->close();
    return r;
}
