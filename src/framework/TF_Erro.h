#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class QAction;

// The window that turns errors nobody caught into the operator's wording, kept
// from start-up to shutdown and reused for every error.
class TF_Erro : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *parent = nullptr);

    QLabel *Image1;
    QLabel *Image2;
    QPlainTextEdit *Memo1;
    QToolButton *SpeedButton1;
    QMenu *PopupMenu1;
    QAction *Copiarinformaestcnicas1;
    QAction *Fechar1;
    QString sMensagemTecnica;

    // Makes this window the handler of errors that escape the module's handlers.
    void instalaComoTratador();

    // The handler: shows the operator's wording of the error, or, for a failed
    // online accounting posting ("CTB_ONLINE"), lists the recorded inconsistencies.
    // Returns when the window is closed.
    void Translate(QObject *sender, const QString &message);

    // The message as shown, line breaks as carriage return and line feed.
    QString textoExibido() const { return m_textoExibido; }
    // What "Copiar informações técnicas" puts on the clipboard.
    QString informacoesTecnicas() const;

    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();

    static QString normalizaQuebras(const QString &texto);

private:
    void mostraMensagem(const QString &message);
    void trataContabilizacao();
    QString m_textoExibido;
};
