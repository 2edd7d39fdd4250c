/*
 * Splits a ZPL text into labels and has a ZplLabelPainter draw each one. Commands between labels
 * are handled here, those from ^XA to ^XZ by the painter. The character set and the list of
 * unknown commands are shared by reference across the whole text, so a ^CI in one label holds for
 * the next. Failures come back in the result's error text.
 */
#include "ZplRenderer.h"

#include "ZplCommand.h"
#include "ZplLabelPainter.h"
#include "ZplTextPainter.h"

#include <QFile>
#include <QGuiApplication>

#include <algorithm>

namespace labelpreview {

// The density stays positive because the default label size and the image's resolution are
// multiplied from it.
ZplRenderer::ZplRenderer(int dotsPerMm) : m_dotsPerMm(std::clamp(dotsPerMm, 1, 48))
{
}

QString ZplRenderer::fontFamily()
{
    return ZplTextPainter::fontFamily();
}

LabelPreview ZplRenderer::render(const QByteArray &zpl) const
{
    LabelPreview out;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        out.error = QStringLiteral("the label preview needs a QGuiApplication (fonts)");
        return out;
    }
    const QList<ZplCommand> commands = ZplCommand::read(zpl);
    int ci = 0; // the character set stays the printer's until changed
    auto it = commands.cbegin();
    while (it != commands.cend()) {
        if (it->key() != "^XA") {
            // Before ^XA only the printer's settings belong: darkness and the character set
            // (and comments).
            if (it->key() == "^CI")
                ci = intParam(splitParams(it->params), 0, 0);
            else if (it->key() != "~SD" && it->key() != "^MD" && it->key() != "^XZ" && it->key() != "^FX" &&
                     it->key() != "^FS" && !out.unknownCommands.contains(it->written()))
                out.unknownCommands.append(it->written());
            ++it;
            continue;
        }
        // The search looks for ^XZ alone, so a second ^XA before it belongs to the same label and
        // is listed as unknown.
        auto end = std::find_if(it + 1, commands.cend(), [](const ZplCommand &c) { return c.key() == "^XZ"; });
        ZplLabelPainter painter(m_dotsPerMm, it + 1, end, ci, out.unknownCommands);
        RenderedLabel label = painter.paint();
        if (end == commands.cend())
            label.notes.append(QStringLiteral("no ^XZ at the end: the label is drawn as far as it goes"));
        out.labels.append(label);
        // Steps past the ^XZ, but not past the list's end when the last label is left open.
        it = end == commands.cend() ? end : end + 1;
    }
    if (out.labels.isEmpty())
        out.error = zpl.trimmed().isEmpty() ? QStringLiteral("the text is empty")
                                            : QStringLiteral("no label in the text: no ^XA ... ^XZ");
    return out;
}

LabelPreview ZplRenderer::renderFile(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        LabelPreview out;
        out.error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return out;
    }
    return render(f.readAll());
}

} // namespace labelpreview
