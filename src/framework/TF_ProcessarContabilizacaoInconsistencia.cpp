/*
 * Shows the recorded accounting inconsistencies in a grid with a row total, and prints the same
 * rows as a report. The constructor builds the widgets, gives the query its SQL and hooks the
 * reset of the grid's model, so column visibility, column order and the total are redone at every
 * reset. Printing starts at the button, which picks the default printer; the report's heading is
 * then filled in from texts kept since creation, and its lines are read from the grid's own query.
 */
#include "TF_ProcessarContabilizacaoInconsistencia.h"

#include "ErrorGuard.h"
#include "RelatorioInconsistencia.h"
#include "TDBGrid.h"
#include "TSpeedButton.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "db/QueryModel.h"
#include "session/RotinasSessao.h"

#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVBoxLayout>

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget *parent)
    : TF_Single_Form5(parent), Q_Inconsistencia(std::make_unique<db::Query>(kDataBase)),
      Relatorio(std::make_unique<RelatorioInconsistencia>())
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    resize(885, 560);

    addToolDivider();
    B_Imprime = new TSpeedButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"));
    B_Imprime->setToolTip(QStringLiteral("Imprimir o relatório"));
    addToolButton(B_Imprime);

    // The alias descricao gives the grid the first 250 characters of descricao_erro under a column
    // name of its own.
    Q_Inconsistencia->setSql(QStringList{QStringLiteral("select i.*, substr(i.descricao_erro, 1, 250) descricao"),
                                         QStringLiteral("  from oktra_fis.inconsistencia_contabilizacao i"),
                                         QStringLiteral(" order by i.data, i.especie")});

    grdInconsistencia = new TDBGrid(QStringLiteral("grdInconsistencia"), ClientArea);
    grdInconsistencia->setQuery(Q_Inconsistencia.get());
    lblTotal = new QLabel(ClientArea);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    auto *lay = new QVBoxLayout(ClientArea);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(grdInconsistencia, 1);
    lay->addWidget(lblTotal);

    // Only the listed columns show; the rest of the table stays out of sight.
    const QStringList campos{QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("DATA"),
                             QStringLiteral("CHAVE"),          QStringLiteral("ESPECIE"),
                             QStringLiteral("DOCUMENTO"),      QStringLiteral("DESCRICAO")};
    // Paired with campos by position: the fourth title belongs to the fourth field, ESPECIE.
    const QStringList titulos{QStringLiteral("Empresa"), QStringLiteral("Data"),      QStringLiteral("Chave"),
                              QStringLiteral("Espécie"), QStringLiteral("Documento"), QStringLiteral("Descrição")};
    grdInconsistencia->setTitles(campos, titulos);
    // campos is captured by copy because the lambda runs long after this constructor's local
    // variables are gone.
    connect(grdInconsistencia->queryModel(), &QAbstractItemModel::modelReset, this, [this, campos] {
        const QStringList nomes = Q_Inconsistencia->fieldNames();
        QHeaderView *h = grdInconsistencia->horizontalHeader();
        for (int c = 0; c < nomes.size(); ++c) {
            // Field names are put in upper case to match campos; a name not listed gives -1 and
            // its column is hidden.
            const int pos = campos.indexOf(nomes[c].toUpper());
            grdInconsistencia->setColumnHidden(c, pos < 0);
        }
        // Places are filled from left to right, so a move to place i leaves the earlier ones as
        // they are. Each move shifts the sections in between, which is why the visual index is
        // asked for anew every time: a column moved from place 3 to place 0 pushes the former 0, 1
        // and 2 one to the right.
        for (int i = 0; i < campos.size(); ++i) {
            const int c = grdInconsistencia->columnOf(campos[i]);
            if (c >= 0)
                h->moveSection(h->visualIndex(c), i);
        }
        atualizaTotal();
    });

    connect(B_Imprime, &QToolButton::clicked, this, ErrorGuard::slot(this, [this] { B_ImprimeClick(); }));
    // A virtual call in a constructor stops at the class being built, so the base constructor ran
    // only its own FormCreate. This class calls its version itself, once its members exist.
    OnShow = [this] { FormShow(); };
    FormCreate();
}

// Members are destroyed after this body but before the QWidget destructor deletes child widgets.
// Left to its parent, the grid would outlive the query it points to.
TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    delete grdInconsistencia; // the grid's model listens to the query; it goes first
    grdInconsistencia = nullptr;
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    TF_Single_Form5::FormCreate();
    sEmpresaContabil = NomeEmpresa(db::variantToDouble(EmpresaSessao()));
    // Both ends of the period come from DataServidor, so the text names the day on which the
    // screen was created.
    const QString formato = QStringLiteral("dd/MM/yyyy");
    sPeriodoContabil = DataServidor().toString(formato) + QStringLiteral(" a ") + DataServidor().toString(formato);
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow()
{
    TF_Single_Form5::FormShow();
}

void TF_ProcessarContabilizacaoInconsistencia::atualizaTotal()
{
    // A closed query counts as 0. The Brazilian locale groups thousands with a point: 1234 rows
    // read "Total:1.234".
    const int n = Q_Inconsistencia->isOpen() ? Q_Inconsistencia->recordCount() : 0;
    lblTotal->setText(QStringLiteral("Total:") + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n));
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint()
{
    Relatorio->lblEmpresa = sEmpresaContabil;
    Relatorio->lblPeriodo = sPeriodoContabil;
    // A failure to get the server's date must not stop the print; the workstation's own date takes
    // its place.
    try {
        Relatorio->emissao = DataServidor().date();
    } catch (...) {
        Relatorio->emissao = QDate::currentDate();
    }
}

void TF_ProcessarContabilizacaoInconsistencia::imprime(QPrinter *printer)
{
    // The heading fields must be set first, since the report is rendered in the next call.
    RelatorioBeforePrint();
    Relatorio->imprime(printer, RelatorioInconsistencia::linhasDe(*Q_Inconsistencia));
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    // Without a default printer the click ends in an exception, which leaves through the
    // ErrorGuard slot connected in the constructor.
    const QPrinterInfo padrao = QPrinterInfo::defaultPrinter();
    if (padrao.isNull())
        throw PesagemError(QStringLiteral("Nenhuma impressora padrão instalada."));
    QPrinter printer(padrao, QPrinter::HighResolution);
    imprime(&printer);
}
