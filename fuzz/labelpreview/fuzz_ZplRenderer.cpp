// Any bytes as the ZPL of a layout: the command reader and the renderer never
// crash, never read outside the text (Qt's own bounds checks are on in this
// target) and never hang; each command read is named and holds no command of
// its own; the preview has pictures or says why not, every picture within the
// largest size drawn, every label printed at least once. Labels are drawn at one
// dot a millimetre and at most 1024 dots a side, for speed.
#include "ZplCommand.h"
#include "ZplRenderer.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

using namespace labelpreview;

namespace {

void verifica(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The renderer draws text: a QGuiApplication for the fonts, without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char nome[] = "fuzz_ZplRenderer";
    static char *argv[] = {nome, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray zpl(reinterpret_cast<const char *>(data), qsizetype(size));

    const QList<ZplCommand> comandos = ZplCommand::read(zpl);
    verifica(comandos.size() <= zpl.count('^') + zpl.count('~'));
    for (const ZplCommand &c : comandos) {
        verifica(c.prefix == '^' || c.prefix == '~');
        verifica(!c.name.isEmpty() && c.name.size() <= 2);
        verifica(!c.params.contains('^') && !c.params.contains('\r') && !c.params.contains('\n'));
        const bool dados = c.prefix == '^' && (c.name == "FD" || c.name == "FV" || c.name == "FX");
        verifica(dados || !c.params.contains('~'));
        verifica(c.written().size() <= 41);
    }

    // One dot a millimetre, and no label wider or longer than 1024 dots: the
    // fuzzer spends its time reading and drawing commands rather than filling
    // paper (a label of 4096 x 4096 dots costs tens of milliseconds of memory
    // pages; the size's own limits are tst_zpl_renderer's).
    bool grande = false;
    for (const ZplCommand &c : comandos)
        if (c.key() == "^PW" || c.key() == "^LL")
            grande = grande || intParam(splitParams(c.params), 0, 0) > 1024;
    if (grande)
        return 0;
    const LabelPreview p = ZplRenderer(1).render(zpl);
    verifica(p.labels.isEmpty() != p.error.isEmpty());
    verifica(p.ok() == !p.labels.isEmpty());
    for (const RenderedLabel &l : p.labels) {
        verifica(!l.image.isNull());
        verifica(l.image.width() >= 1 && l.image.width() <= ZplRenderer::kMaxDots);
        verifica(l.image.height() >= 1 && l.image.height() <= ZplRenderer::kMaxDots);
        verifica(l.copies >= 1);
    }
    return 0;
}
