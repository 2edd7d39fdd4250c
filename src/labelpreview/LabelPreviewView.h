#pragma once
// A label's picture beside what the picture cannot show: the commands the
// renderer does not know and its notes. Used by the demo line's window.

#include "ZplRenderer.h"

#include <QWidget>

class QLabel;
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

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ZplRenderer m_renderer;
    LabelPreview m_preview;
    QLabel *m_picture = nullptr;
    QPlainTextEdit *m_notes = nullptr;

    void showPicture();
};

} // namespace labelpreview
