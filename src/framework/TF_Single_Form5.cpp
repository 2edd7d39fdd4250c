/*
 * Gives a screen its common frame: window buttons, an exit button and a context menu whose item
 * closes the window on Esc. Button and menu item both end in B_SairClick. Derived screens add
 * their own FormCreate, FormShow and texts through the virtual methods.
 */
#include "TF_Single_Form5.h"

#include "ErrorGuard.h"
#include "session/Idioma.h"
#include "TMenuItem.h"
#include "TSpeedButton.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QMenu>
#include <QTableView>

TF_Single_Form5::TF_Single_Form5(QWidget *parent) : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_Single_Form5"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setKeyPreview(true);

    B_Sair = new TSpeedButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"));
    B_Sair->setToolTip(QStringLiteral("Fechar a tela"));
    addToolButton(B_Sair);

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = new TMenuItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape), this);
    PopupMenu3->addAction(Sair1);
    // The popup menu hangs from no menu bar, so the Esc shortcut works only because the action is
    // also added to the window itself.
    addAction(Sair1);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu3->popup(mapToGlobal(p)); });

    connect(B_Sair, &QToolButton::clicked, this, ErrorGuard::slot(this, [this] { B_SairClick(); }));
    connect(Sair1, &QAction::triggered, this, ErrorGuard::slot(this, [this] { Sair1Click(); }));
    OnShow = [this] { FormShow(); };
    // Both captions are written here, so the button and the menu item must exist by now. During
    // construction this runs this class's traduz, even if a derived class overrides it.
    traduz();
    FormCreate();
}

void TF_Single_Form5::FormCreate()
{
    QCoreApplication::processEvents();
}

void TF_Single_Form5::B_SairClick()
{
    close();
}

void TF_Single_Form5::Sair1Click()
{
    B_SairClick();
}

void TF_Single_Form5::traduz()
{
    const QString sair = Traduz(QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit"));
    B_Sair->setText(sair);
    Sair1->setText(sair);
}

// A QTableView is an item view too, hence the second cast: tables go on to the base class's rule.
bool TF_Single_Form5::passesEnter(QWidget *focused) const
{
    // Item views other than data grids (trees, lists) keep their own Enter here.
    if (qobject_cast<QAbstractItemView *>(focused) && !qobject_cast<QTableView *>(focused))
        return true;
    return TF_Global_Form5::passesEnter(focused);
}
