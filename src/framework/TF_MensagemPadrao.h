#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QSoundEffect;

// Large, always-on-top message for operators standing at the line: one message in
// big red letters, OK, and optionally the error sound.
class TF_MensagemPadrao : public QDialog
{
    Q_OBJECT
public:
    // What TocaSomErro did the last time it ran.
    enum class Som { Nenhum, Arquivo, Beep };

    explicit TF_MensagemPadrao(QWidget *parent = nullptr);

    QFrame *pnlMsg;
    QLabel *lblMsg;
    QPushButton *btnOk;
    QPushButton *btnSim;
    QPushButton *btnNao;
    QSoundEffect *PlayerErro;
    bool DisparaSomErro = false;

    // The workstation's fixed path of the error sound.
    static QString caminhoSomErroFixo();
    // The sound file to play: the fixed path when it exists, else "Erro.wav" in the
    // installation's sounds folder when it exists, else empty.
    static QString arquivoSomErro();

    void TocaSomErro();
    Som somTocado() const { return m_som; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();
    Som m_som = Som::Nenhum;
};

// Shows the message (trimmed, line breaks kept) with the given font size in
// points and returns when the operator closes the window. Callable from any
// thread: the window runs on the user-interface thread while the caller waits.
void MostraMensagemPadrao(const QString &msg, int fontSize, bool somErro);
