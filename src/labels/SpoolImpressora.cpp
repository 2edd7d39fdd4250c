/*
 * Prints plain text lines through Qt's printer support, the part shared by the platform
 * implementations. The drawing runs as one block on the interface thread; a failure is left in a
 * text there and thrown as PesagemError once the block is done, on the caller's side.
 */
#include "SpoolImpressora.h"

#include "base/AvisoOperador.h"
#include "base/PesagemError.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

void SpoolImpressora::imprimeTexto(const QString &impressora, const QStringList &linhas)
{
    // The platform's print support is not safe to drive from two threads at
    // once, so the page is drawn on the user-interface thread.
    QString erro;
    ExecutaNaInterface([&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::NativeFormat);
        // Without a name the printer stays the one QPrinter picks by itself.
        if (!impressora.isEmpty())
            printer.setPrinterName(impressora);
        if (!printer.isValid()) {
            erro = QStringLiteral("impressora inválida");
            return;
        }
        printer.setDocName(QStringLiteral("Etiqueta"));
        QPainter p;
        if (!p.begin(&printer)) {
            erro = QStringLiteral("não foi possível iniciar a página");
            return;
        }
        QFont fonte(QStringLiteral("Courier New"), 10);
        fonte.setStyleHint(QFont::TypeWriter);
        p.setFont(fonte);
        const QFontMetrics fm(p.font(), &printer);
        // drawText takes the baseline, so starting at the ascent keeps the top of the first line
        // on the page.
        int y = fm.ascent();
        const int limite = printer.pageLayout().paintRectPixels(printer.resolution()).height();
        for (const QString &linha : linhas) {
            if (y > limite) {
                printer.newPage();
                y = fm.ascent();
            }
            p.drawText(0, y, linha);
            y += fm.lineSpacing();
        }
        if (!p.end())
            erro = QStringLiteral("falha ao concluir a impressão");
    });
    if (!erro.isEmpty())
        throw PesagemError(erro);
}
