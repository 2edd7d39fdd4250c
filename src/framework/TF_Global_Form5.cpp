/*
 * Builds the frame that screens inherit, a tool bar above a client area, and steers their events.
 * The screen's own events pass through ErrorGuard before reaching QDialog. With key preview on, an
 * application-wide filter picks out key presses meant for this window's focused control and offers
 * them to FormKeyPress, whose default handles Enter as a move to the next field or grid column. A
 * true result stops the key there, and false lets it continue to the control.
 */
#include "TF_Global_Form5.h"

#include "ErrorGuard.h"
#include "TSpeedButton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

TF_Global_Form5::TF_Global_Form5(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    resize(398, 210);
    setSizeGripEnabled(false);

    Panel_ToolBar = new QFrame(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setFixedHeight(37);
    Panel_ToolBar->setAutoFillBackground(true);
    QPalette white = Panel_ToolBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(white);

    Panel_TopToolBar = new QFrame(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(5);

    ToolBar1 = new QWidget(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(30);
    m_toolLayout = new QHBoxLayout(ToolBar1);
    m_toolLayout->setContentsMargins(2, 2, 2, 2);
    m_toolLayout->setSpacing(0);
    // The stretch stays the last item of the layout and pushes the tools to the left;
    // addToolButton and addToolDivider rely on it being there.
    m_toolLayout->addStretch();

    Panel_Separator_1 = new QFrame(Panel_ToolBar);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedHeight(1);

    auto *barra = new QVBoxLayout(Panel_ToolBar);
    barra->setContentsMargins(0, 0, 0, 0);
    barra->setSpacing(0);
    barra->addWidget(Panel_TopToolBar);
    barra->addWidget(ToolBar1);
    barra->addWidget(Panel_Separator_1);

    Bevel_Panel = new QFrame(this);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(3);

    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(Panel_ToolBar);
    raiz->addWidget(Bevel_Panel);
    raiz->addWidget(ClientArea, 1);

    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

TF_Global_Form5::~TF_Global_Form5()
{
    if (m_keyPreview)
        qApp->removeEventFilter(this);
}

// Inserts just before the trailing stretch, so tools appear in the order they are added. With two
// tools present the count is 3, and the new one goes in at index 2, moving the stretch to index 3.
void TF_Global_Form5::addToolButton(TSpeedButton *button)
{
    button->setParent(ToolBar1);
    m_toolLayout->insertWidget(m_toolLayout->count() - 1, button);
}

QFrame *TF_Global_Form5::addToolDivider()
{
    auto *div = new QFrame(ToolBar1);
    div->setFrameShape(QFrame::VLine);
    div->setFrameShadow(QFrame::Sunken);
    div->setFixedWidth(8);
    m_toolLayout->insertWidget(m_toolLayout->count() - 1, div);
    return div;
}

// The filter sits on the application, so controls added later are covered without further set-up.
// The early return keeps installation and removal in step with m_keyPreview, which the destructor
// also consults.
void TF_Global_Form5::setKeyPreview(bool on)
{
    if (on == m_keyPreview)
        return;
    m_keyPreview = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TF_Global_Form5::event(QEvent *e)
{
    // Stays false when the guarded code throws before QDialog has answered, so the event then
    // counts as not handled.
    bool handled = false;
    ErrorGuard::run(this, [&] {
        if (e->type() == QEvent::WindowActivate)
            FormActivate();
        handled = QDialog::event(e);
    });
    return handled;
}

bool TF_Global_Form5::eventFilter(QObject *watched, QEvent *e)
{
    // The filter sees events for the application's other objects too, including non-widget window
    // objects; the isWidgetType test must come before the cast below.
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QDialog::eventFilter(watched, e);
    auto *w = static_cast<QWidget *>(watched);
    // A key is delivered first to the focused control, then to its parents while
    // nobody takes it; the screen previews it once, at the first delivery.
    if (w->window() != this || w != QApplication::focusWidget())
        return false;
    bool handled = false;
    ErrorGuard::run(this, [&] { handled = FormKeyPress(static_cast<QKeyEvent *>(e), w); });
    return handled;
}

void TF_Global_Form5::showEvent(QShowEvent *e)
{
    // QWidget dispatches show events from event(), so an error in OnShow falls under the guard
    // there. An empty OnShow is skipped, as when read-only mode has taken it out.
    QDialog::showEvent(e);
    if (OnShow)
        OnShow();
}

bool TF_Global_Form5::FormKeyPress(QKeyEvent *e, QWidget *focused)
{
    return moveOnEnter(e, focused);
}

bool TF_Global_Form5::passesEnter(QWidget *focused) const
{
    return qobject_cast<QPlainTextEdit *>(focused) || qobject_cast<QTextEdit *>(focused);
}

bool TF_Global_Form5::moveOnEnter(QKeyEvent *e, QWidget *focused)
{
    // Keypad Enter carries KeypadModifier, so that flag is masked out before the test; Shift+Enter
    // or Ctrl+Enter is left to the control.
    if ((e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) ||
        (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (passesEnter(focused))
        return false;
    // The editor of a grid cell takes Enter to hand its value over.
    for (QWidget *p = focused->parentWidget(); p && p != this; p = p->parentWidget())
        if (qobject_cast<QAbstractItemView *>(p))
            return false;
    if (auto *grid = qobject_cast<QTableView *>(focused)) {
        QAbstractItemModel *m = grid->model();
        // A grid without a model or columns still consumes the key, so focus stays in it.
        if (!m || m->columnCount() == 0)
            return true;
        const QModelIndex cur = grid->currentIndex();
        const int row = cur.isValid() ? cur.row() : 0;
        const int n = m->columnCount();
        int col = cur.isValid() ? cur.column() : -1;
        // Looks for the next visible column in the same row, wrapping at the end: with 4 columns
        // and the cursor in column 3, (3 + 1) % 4 gives 0, or 1 if column 0 is hidden. Starting
        // from -1 makes a grid with no current cell begin at column 0. The limit of n steps ends
        // the search even when every column is hidden.
        for (int step = 0; step < n; ++step) {
            col = (col + 1) % n;
            if (!grid->isColumnHidden(col))
                break;
        }
        if (m->rowCount() > 0)
            grid->setCurrentIndex(m->index(row, col));
        return true;
    }
    // Follows the tab order. Returning true afterwards also keeps Enter from reaching QDialog,
    // which would press the default button.
    focusNextChild();
    return true;
}
