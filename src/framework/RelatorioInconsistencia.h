#pragma once

#include <QDate>
#include <QList>
#include <QString>

class QPrinter;
namespace db {
class Query;
}

// The printed list of accounting inconsistencies: A4 portrait, a header on every
// page, one detail line per inconsistency whose description box grows with the
// text, and a footer with the issue date and the page number.
class RelatorioInconsistencia
{
public:
    struct Linha {
        QString empresa, especie, data, chave, documento, descricao;
    };

    // Header labels, set before printing.
    QString lblEmpresa;
    QString lblPeriodo;
    QDate emissao = QDate::currentDate();

    static QList<Linha> linhasDe(db::Query &q);
    // Returns the number of pages printed.
    int imprime(QPrinter *printer, const QList<Linha> &linhas) const;
};
