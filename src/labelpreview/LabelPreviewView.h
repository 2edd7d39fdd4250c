#pragma once
// A label's picture beside what the picture cannot show: the commands the
// renderer does not know and its notes. Used by the demo line's window.

#include "ZplRenderer.h"

#include <QWidget>

class QPlainTextEdit;

namespace labelpreview {

class LabelPreviewView : public QWidget
{
    Q_OBJECT
public:
    explicit LabelPreviewView(QWidget *parent = nullptr, int dotsPerMm = 8);

    // Draws the label bytes (the first label of them; the others are counted).
    void showZpl(const QByteArray &zpl);
    void clear();
    const LabelPreview &preview() const { return m_preview; }

private:
    ZplRenderer m_renderer;
    LabelPreview m_preview;
    QWidget *m_picture = nullptr; // paints the picture itself: no pixmap outlives the application
    QPlainTextEdit *m_notes = nullptr;
};

} // namespace labelpreview
