/*
 * Shows the first label of a ZPL text as a picture, with a notes box under it for what the picture
 * leaves out. showZpl renders into m_preview, writes the notes from it and asks for a repaint; the
 * picture widget reads the same m_preview when it paints.
 */
#include "LabelPreviewView.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace labelpreview {

namespace {

// The label scaled into the widget, centred, its proportions kept.
class LabelPicture : public QWidget
{
public:
    explicit LabelPicture(const LabelPreview &preview, QWidget *parent) : QWidget(parent), m_preview(preview) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_preview.labels.isEmpty())
            return;
        const QImage &img = m_preview.labels.first().image;
        // An 800 by 400 image in a 400 by 400 widget becomes 400 by 200, and the centring below
        // leaves 100 above and 100 below it.
        const QSize s = img.size().scaled(size(), Qt::KeepAspectRatio);
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), img);
    }

private:
    // Refers to the view's own member. showZpl and clear assign into that same object, so the next
    // paint finds the new labels without being handed them.
    const LabelPreview &m_preview;
};

} // namespace

LabelPreviewView::LabelPreviewView(QWidget *parent, int dotsPerMm) : QWidget(parent), m_renderer(dotsPerMm)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_picture = new LabelPicture(m_preview, this);
    m_picture->setObjectName(QStringLiteral("lbImagemEtiqueta"));
    m_picture->setMinimumSize(160, 120);
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("mmNotasEtiqueta"));
    m_notes->setReadOnly(true);
    m_notes->setMaximumHeight(70);
    m_notes->hide();
    v->addWidget(m_picture, 1);
    v->addWidget(m_notes);
}

void LabelPreviewView::showZpl(const QByteArray &zpl)
{
    m_preview = m_renderer.render(zpl);
    QStringList lines;
    if (!m_preview.error.isEmpty())
        lines << m_preview.error;
    if (m_preview.labels.size() > 1)
        lines << tr("%1 labels; the first is shown").arg(m_preview.labels.size());
    if (!m_preview.unknownCommands.isEmpty())
        lines << tr("Not drawn (unknown): %1").arg(m_preview.unknownCommands.join(QLatin1Char(' ')));
    if (!m_preview.labels.isEmpty())
        lines << m_preview.labels.first().notes;
    m_notes->setPlainText(lines.join(QLatin1Char('\n')));
    // The box is hidden when no line was gathered.
    m_notes->setVisible(!lines.isEmpty()); // the picture takes the room when there is nothing to tell
    // Only schedules the paint, so m_preview has to stay filled after this method returns.
    m_picture->update();
}

void LabelPreviewView::clear()
{
    m_preview = {};
    m_notes->clear();
    m_notes->hide();
    m_picture->update();
}

} // namespace labelpreview
