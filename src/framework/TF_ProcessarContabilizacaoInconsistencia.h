#pragma once

#include "TF_Single_Form5.h"

#include <QDate>
#include <memory>

class QLabel;
class QPrinter;
class TDBGrid;
namespace db {
class Query;
}
class RelatorioInconsistencia;

// The list of accounting inconsistencies recorded after a failed online posting,
// printable as a report.
class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget *parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    TSpeedButton *B_Imprime;
    std::unique_ptr<db::Query> Q_Inconsistencia;
    TDBGrid *grdInconsistencia;
    QLabel *lblTotal;
    std::unique_ptr<RelatorioInconsistencia> Relatorio;
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void FormCreate() override;
    void FormShow() override;
    void B_ImprimeClick();
    void RelatorioBeforePrint();
    // Renders the report of the query's rows on a printer (or a PDF file).
    void imprime(QPrinter *printer);

private:
    void atualizaTotal();
};
