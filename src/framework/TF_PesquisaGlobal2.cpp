/*
 * Opens the caller's SQL as a derived table and returns one column of the chosen row; searching
 * and sorting come from the base class, working on the marker lines that Open adds.
 */
#include "TF_PesquisaGlobal2.h"

#include "db/Query.h"

// DefaultOperator counts from 1 in this order, so 1 is Contendo and 4 is "=".
TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *parent)
    : TF_PesquisaBase({QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                       QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                       QStringLiteral(">="), QStringLiteral("<>")},
                      parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    setPesquisaSoComTexto(false);
}

QVariant TF_PesquisaGlobal2::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style)
{
    preparaAbertura({QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), QString::fromLatin1(kMarcaWhere),
                     QString::fromLatin1(kMarcaOrderBy)},
                    DefaultField, DefaultOperator, Style);
    QVariant r;
    // The value is read before the close, while the row is still current.
    if (exec() == QDialog::Accepted && Query1->recNo() >= 0)
        r = Query1->field(ResultField - 1).value();
    Query1->close();
    return r;
}
