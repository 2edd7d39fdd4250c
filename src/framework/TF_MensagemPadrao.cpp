/*
 * Shows a single large message in a modal window, with an optional error sound.
 * MostraMensagemPadrao is the way in: on the user-interface thread it notes the message, lets a
 * registered responder answer in place of the window, and otherwise builds, fills and runs a
 * window of its own. Showing that window triggers FormShow, which reads DisparaSomErro, so the
 * flag must be set before exec(). The sound is a file when one is found and a system beep
 * otherwise.
 */
#include "TF_MensagemPadrao.h"

#include "MessageService.h"
#include "base/InstallSettings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSoundEffect>
#include <QUrl>
#include <QVBoxLayout>

// CustomizeWindowHint with the title hint but no close-button hint leaves the title bar without a
// close button.
TF_MensagemPadrao::TF_MensagemPadrao(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("F_MensagemPadrao"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setFixedSize(710, 295);

    pnlMsg = new QFrame(this);
    pnlMsg->setObjectName(QStringLiteral("pnlMsg"));
    pnlMsg->setFrameShape(QFrame::Panel);
    pnlMsg->setFrameShadow(QFrame::Sunken);
    pnlMsg->setLineWidth(3);

    lblMsg = new QLabel(pnlMsg);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setFixedSize(682, 242);
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setWordWrap(true);
    lblMsg->setAttribute(Qt::WA_TranslucentBackground);
    QFont f(QStringLiteral("Verdana"));
    f.setBold(true);
    f.setPixelSize(19);
    lblMsg->setFont(f);
    QPalette pal = lblMsg->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    lblMsg->setPalette(pal);

    btnOk = new QPushButton(QStringLiteral("Ok"), pnlMsg);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnOk->setAutoDefault(true);
    btnSim = new QPushButton(QStringLiteral("&Sim"), pnlMsg);
    btnSim->setObjectName(QStringLiteral("btnSim"));
    // In a QDialog a focused autoDefault button becomes the one Enter presses; switching this off
    // for Sim and Não leaves Ok as the default.
    btnSim->setAutoDefault(false);
    btnNao = new QPushButton(QStringLiteral("&Não"), pnlMsg);
    btnNao->setObjectName(QStringLiteral("btnNao"));
    btnNao->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // Sim and Não end exec() with MessageService's own result codes, while Ok returns the usual
    // QDialog::Accepted.
    connect(btnSim, &QPushButton::clicked, this, [this] { done(MessageService::ResultYes); });
    connect(btnNao, &QPushButton::clicked, this, [this] { done(MessageService::ResultNo); });

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnSim);
    botoes->addWidget(btnNao);
    botoes->addWidget(btnOk);
    botoes->addStretch();
    auto *painel = new QVBoxLayout(pnlMsg);
    painel->setContentsMargins(6, 6, 6, 6);
    painel->addWidget(lblMsg, 0, Qt::AlignHCenter | Qt::AlignTop);
    painel->addLayout(botoes);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(pnlMsg);

    PlayerErro = new QSoundEffect(this);
    PlayerErro->setObjectName(QStringLiteral("PlayerErro"));

    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

QString TF_MensagemPadrao::caminhoSomErroFixo()
{
    return QStringLiteral("c:\\work\\Erro.wav");
}

QString TF_MensagemPadrao::arquivoSomErro()
{
    const QString fixo = caminhoSomErroFixo();
    if (QFileInfo(fixo).isFile())
        return fixo;
#ifndef Q_OS_WIN
    // Off Windows the fixed path names no folder; the installation's sounds folder
    // holds the same file name.
    const QString pasta = InstallSettings::soundsFolder();
    // The empty case is tested first because QDir takes an empty path as the current directory,
    // where an unrelated Erro.wav could be picked up.
    if (!pasta.isEmpty()) {
        const QString arq = QDir(pasta).filePath(QStringLiteral("Erro.wav"));
        if (QFileInfo(arq).isFile())
            return arq;
    }
#endif
    // An empty result tells TocaSomErro to beep.
    return {};
}

void TF_MensagemPadrao::TocaSomErro()
{
    // A sound problem never reaches the operator: the worst case is a beep.
    try {
        const QString arquivo = arquivoSomErro();
        if (!arquivo.isEmpty()) {
            // The path is made absolute because a relative one would give a relative URL. play()
            // returns without waiting for the sound to end, so Som::Arquivo means playback was
            // requested, not that it was heard. If something throws before m_som is set, it keeps
            // its earlier value.
            PlayerErro->setSource(QUrl::fromLocalFile(QFileInfo(arquivo).absoluteFilePath()));
            PlayerErro->play();
            m_som = Som::Arquivo;
        } else {
            QApplication::beep();
            m_som = Som::Beep;
        }
    } catch (...) {
    }
}

void TF_MensagemPadrao::FormShow()
{
    if (DisparaSomErro)
        TocaSomErro();
    // Handles waiting events before the show event returns. Other handlers can therefore run at
    // this point, while the window is still being shown.
    QCoreApplication::processEvents();
}

void TF_MensagemPadrao::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void MostraMensagemPadrao(const QString &msg, int fontSize, bool somErro)
{
    // Capturing by reference relies on runOnUiThread returning after the lambda has finished,
    // since msg and the other arguments belong to the waiting caller.
    MessageService::runOnUiThread([&] {
        // Noted ahead of the responder check, so the message is recorded whether a responder or
        // the window deals with it.
        MessageService::notePadrao({msg, fontSize, somErro});
        if (auto responder = MessageService::padraoResponder()) {
            responder(msg, fontSize, somErro);
            return;
        }
        TF_MensagemPadrao janela(QApplication::activeWindow());
        QFont f = janela.lblMsg->font();
        // A positive size in points replaces the constructor's 19-pixel setting; zero or a
        // negative value keeps it.
        if (fontSize > 0)
            f.setPointSize(fontSize);
        janela.lblMsg->setFont(f);
        janela.lblMsg->setText(msg.trimmed());
        janela.DisparaSomErro = somErro;
        // This message asks no question, so Sim and Não are hidden and the focus goes to Ok,
        // letting the operator close it from the keyboard.
        janela.btnSim->hide();
        janela.btnNao->hide();
        janela.btnOk->show();
        janela.btnOk->setFocus();
        janela.exec();
    });
}
