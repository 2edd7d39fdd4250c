/*
 * Turns the rows of an open query into plain text lines and paints them as a paginated list on a
 * printer. linhasDe() copies the records, so imprime() needs no database and works only on the
 * copies and the header labels. One column table places both the heads and the detail values, and
 * rows are laid out from top to bottom until the next one would reach the footer.
 */
#include "RelatorioInconsistencia.h"

#include "db/Query.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

namespace {

// Page geometry in points (1/72 inch).
constexpr double kLargura = 523; // A4 width less 36 pt margins
// Minimum row height, used when the description fits on one line.
constexpr double kAlturaLinha = 12;

// One column in points, with x measured from the left margin. Each column starts where the one
// before it ends, and the last ends at 443 + 80 = 523, the value of kLargura. imprime() relies on
// the order: index 3 is the wrapped description, and its array of values follows the same
// sequence.
struct Coluna {
    const char *titulo;
    double x;
    double largura;
};
// Heads from left to right; the description box takes the widest column.
const Coluna kColunas[] = {{"Empresa", 0, 44},      {"Espécie", 44, 50}, {"Documento", 94, 70},
                           {"Descrição", 164, 219}, {"Data", 383, 60},   {"Chave", 443, 80}};

// The size is set in pixels because the painter is scaled until one unit is one point. A point
// size would be scaled a second time by the printer's resolution.
QFont fonte(double px, bool negrito = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(int(px));
    f.setBold(negrito);
    return f;
}

} // namespace

QList<RelatorioInconsistencia::Linha> RelatorioInconsistencia::linhasDe(db::Query &q)
{
    QList<Linha> linhas;
    if (!q.isOpen())
        return linhas;
    // The loop below moves the query, so the caller's row is remembered and put back at the end.
    const int atual = q.recNo();
    for (q.first(); !q.eof(); q.next()) {
        Linha l;
        l.empresa = q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asString();
        l.especie = q.fieldByName(QStringLiteral("ESPECIE")).asString();
        const QDateTime dt = q.fieldByName(QStringLiteral("DATA")).asDateTime();
        // A null or invalid date prints as an empty cell.
        l.data = dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy")) : QString();
        l.chave = q.fieldByName(QStringLiteral("CHAVE")).asString();
        l.documento = q.fieldByName(QStringLiteral("DOCUMENTO")).asString();
        l.descricao = q.fieldByName(QStringLiteral("DESCRICAO_ERRO")).asString();
        linhas << l;
    }
    if (atual >= 0)
        q.moveTo(atual);
    return linhas;
}

// Prints at least one page once the printer starts: an empty list still gets header and footer and
// returns 1. Returns 0 when painting cannot begin.
int RelatorioInconsistencia::imprime(QPrinter *printer, const QList<Linha> &linhas) const
{
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setPageMargins(QMarginsF(36, 36, 36, 36), QPageLayout::Point);
    printer->setDocName(QStringLiteral("Relação Inconsistências Contabilização"));

    QPainter p;
    if (!p.begin(printer))
        return 0;
    // Work in points whatever the device's resolution.
    const double escala = printer->resolution() / 72.0;
    // At 600 dpi one unit becomes 600 / 72 = 8.33 device dots.
    p.scale(escala, escala);
    const double alturaPagina = printer->pageLayout().paintRect(QPageLayout::Point).height();
    // A4 is about 842 points high, so the margins leave 770 and the footer starts at 742.
    const double topoRodape = alturaPagina - 28;

    int pagina = 0;
    double y = 0;
    // Starts a page: counts it, draws title, labels and column heads, and sets y to the first
    // detail row.
    auto cabecalho = [&] {
        ++pagina;
        p.setPen(Qt::black);
        p.setFont(fonte(14, true));
        p.drawText(QRectF(0, 0, kLargura, 20), Qt::AlignCenter,
                   QStringLiteral("Relação Inconsistências Contabilização"));
        p.setFont(fonte(9, true));
        p.drawText(QRectF(0, 26, 60, 12), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Empresa:"));
        p.drawText(QRectF(0, 40, 60, 12), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Período:"));
        p.setFont(fonte(9));
        p.drawText(QRectF(60, 26, kLargura - 60, 12), Qt::AlignLeft | Qt::AlignVCenter, lblEmpresa);
        p.drawText(QRectF(60, 40, kLargura - 60, 12), Qt::AlignLeft | Qt::AlignVCenter, lblPeriodo);
        p.setFont(fonte(8, true));
        for (const Coluna &c : kColunas)
            p.drawText(QRectF(c.x + 2, 58, c.largura - 4, 12), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromUtf8(c.titulo));
        p.drawLine(QPointF(0, 72), QPointF(kLargura, 72));
        y = 76;
    };
    auto rodape = [&] {
        p.setPen(Qt::black);
        p.drawLine(QPointF(0, topoRodape), QPointF(kLargura, topoRodape));
        p.setFont(fonte(8));
        const QRectF r(0, topoRodape + 4, kLargura, 12);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Oktra - Sistemas Corporativos - RB"));
        p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter,
                   QStringLiteral("Emissão: ") + emissao.toString(QStringLiteral("dd/MM/yyyy")));
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Pag.: ") + QString::number(pagina));
    };

    cabecalho();
    const QFont detalhe = fonte(8);
    const QFontMetricsF fm(detalhe, printer);
    for (const Linha &l : linhas) {
        const Coluna &desc = kColunas[3];
        p.setFont(detalhe);
        // Measures the wrapped description at the width it is drawn with; the huge height keeps
        // the measurement from being cut.
        const QRectF caixa = p.boundingRect(QRectF(desc.x + 2, 0, desc.largura - 4, 1e6),
                                            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, l.descricao);
        const double altura = qMax(kAlturaLinha, caixa.height() + 2);
        // With the footer at 742, a page takes 55 rows of 12 points: the last runs from 724 to
        // 736, and another would end at 748. The test y > 76 prevents an empty page before a very
        // tall first row.
        if (y + altura > topoRodape - 2 && y > 76) {
            rodape();
            printer->newPage();
            cabecalho();
            // The header left its bold font set.
            p.setFont(detalhe);
        }
        const QString valores[] = {l.empresa, l.especie, l.documento, l.descricao, l.data, l.chave};
        for (int i = 0; i < 6; ++i) {
            const Coluna &c = kColunas[i];
            const int flags =
                i == 3 ? (Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap) : (Qt::AlignLeft | Qt::AlignTop);
            p.drawText(QRectF(c.x + 2, y, c.largura - 4, altura), flags, valores[i]);
        }
        y += altura;
    }
    // The loop closes a page only when another follows, so the last footer is drawn here.
    rodape();
    p.end();
    return pagina;
}
