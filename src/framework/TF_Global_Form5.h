#pragma once

#include <QDialog>
#include <functional>

class QFrame;
class QHBoxLayout;
class QKeyEvent;
class QVBoxLayout;
class TSpeedButton;

// The root look of the module's screens: the white tool-bar strip at the top and
// the client area below it. It also carries what every screen shares:
//  - key preview: with it on, FormKeyPress sees every key typed in the screen
//    before the focused control does;
//  - the error net: the screen's own event handlers run inside ErrorGuard, so an
//    error they raise reaches the error window and the screen stays open.
class TF_Global_Form5 : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget *parent = nullptr);
    ~TF_Global_Form5() override;

    QFrame *Panel_ToolBar;
    QFrame *Panel_TopToolBar;
    QWidget *ToolBar1;
    QFrame *Panel_Separator_1;
    QFrame *Bevel_Panel;
    // Where descendants put their controls.
    QWidget *ClientArea;

    void addToolButton(TSpeedButton *button);
    // The divider is returned so that a screen can give it a Tag.
    QFrame *addToolDivider();

    bool keyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool on);

    // The screen's show handler, run each time the screen is shown. Read-only mode
    // takes it out and gives it back, so it is a value, not only a method.
    std::function<void()> OnShow;

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    // Key preview: return true when the key was handled and must not reach the control.
    virtual bool FormKeyPress(QKeyEvent *e, QWidget *focused);
    virtual void FormActivate() {}

    // Enter moves to the next field; in a data grid it walks the columns; memos
    // (and whatever passesEnter() says) get it unchanged.
    bool moveOnEnter(QKeyEvent *e, QWidget *focused);
    virtual bool passesEnter(QWidget *focused) const;

private:
    QHBoxLayout *m_toolLayout;
    bool m_keyPreview = false;
};
