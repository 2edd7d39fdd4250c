#include "LabelPreviewView.h"

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace labelpreview {

LabelPreviewView::LabelPreviewView(QWidget *parent, int dotsPerMm) : QWidget(parent), m_renderer(dotsPerMm)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("lbImagemEtiqueta"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(160, 120);
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("mmNotasEtiqueta"));
    m_notes->setReadOnly(true);
    m_notes->setMaximumHeight(70);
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
    showPicture();
}

void LabelPreviewView::clear()
{
    m_preview = {};
    m_notes->clear();
    m_picture->clear();
}

void LabelPreviewView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showPicture();
}

void LabelPreviewView::showPicture()
{
    if (m_preview.labels.isEmpty()) {
        m_picture->clear();
        return;
    }
    const QImage &img = m_preview.labels.first().image;
    m_picture->setPixmap(
        QPixmap::fromImage(img.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace labelpreview
