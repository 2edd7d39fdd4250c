// pesagem-label-preview FILE.zpl OUT.png [--dpmm 8]: draws the labels of a ZPL
// file as the printer would print them. A file of several labels gives OUT.png,
// OUT-2.png, ... Commands the preview does not know are listed; the exit code
// is 0 when every label was drawn, 1 on bad arguments, 2 when nothing could be.
#include "labelpreview/ZplRenderer.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

// Checks the arguments, renders the whole file, then saves label by label. A save that fails ends
// the run there, and the pictures saved before it stay on disk.
int main(int argc, char **argv)
{
    // Drawing needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is built, so the variable has to be set
    // before it.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pesagem-label-preview"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws the labels of a ZPL file into PNG pictures."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE.zpl"),
                                 QStringLiteral("the label bytes, as the printer gets them"));
    parser.addPositionalArgument(QStringLiteral("OUT.png"),
                                 QStringLiteral("the picture (OUT-2.png, ... for more labels)"));
    const QCommandLineOption dpmm(
        QStringLiteral("dpmm"),
        QStringLiteral("the printer's dots per millimetre: 8 (203 dpi), 12 (300 dpi), 24 (600 dpi)"),
        QStringLiteral("N"), QStringLiteral("8"));
    parser.addOption(dpmm);
    // Ends the program itself on --help or an unknown option; the test below is left with the
    // argument count and the number.
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    bool ok = false;
    const int dots = parser.value(dpmm).toInt(&ok);
    // The lower bound also keeps the divisions by dots further down away from zero.
    if (args.size() != 2 || !ok || dots < 1 || dots > 48) {
        std::fprintf(stderr, "usage: pesagem-label-preview FILE.zpl OUT.png [--dpmm 8]\n");
        return 1;
    }
    const labelpreview::ZplRenderer renderer(dots);
    const labelpreview::LabelPreview preview = renderer.renderFile(args[0]);
    if (!preview.ok()) {
        std::fprintf(stderr, "pesagem-label-preview: %s\n", qPrintable(preview.error));
        return 2;
    }
    const QFileInfo out(args[1]);
    for (int i = 0; i < preview.labels.size(); ++i) {
        const labelpreview::RenderedLabel &label = preview.labels[i];
        // The first label takes the path as given, the later ones a number before the suffix:
        // out/a.b.png is followed by out/a.b-2.png. Without a suffix, "out" is followed by
        // "out-2.png".
        const QString path =
            i == 0 ? out.filePath()
                   : out.dir().filePath(QStringLiteral("%1-%2.%3")
                                            .arg(out.completeBaseName())
                                            .arg(i + 1)
                                            .arg(out.suffix().isEmpty() ? QStringLiteral("png") : out.suffix()));
        // The format is named outright, so the suffix of the path does not choose it.
        if (!label.image.save(path, "PNG")) {
            std::fprintf(stderr, "pesagem-label-preview: cannot write %s\n", qPrintable(path));
            return 2;
        }
        // Dividing by a double keeps the fraction: 812 dots at 8 per millimetre are 101.5 mm,
        // where whole numbers would give 101.
        std::printf("%s: %d x %d dots (%.1f x %.1f mm), %d cop%s\n", qPrintable(path), label.image.width(),
                    label.image.height(), label.image.width() / double(dots), label.image.height() / double(dots),
                    label.copies, label.copies == 1 ? "y" : "ies");
        for (const QString &n : label.notes)
            std::printf("  note: %s\n", qPrintable(n));
    }
    // Unknown commands are only reported; the exit code stays 0.
    if (!preview.unknownCommands.isEmpty())
        std::printf("not drawn (unknown commands): %s\n", qPrintable(preview.unknownCommands.join(QLatin1Char(' '))));
    return 0;
}
