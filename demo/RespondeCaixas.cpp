/*
 * Polls for an active modal window and presses one of its buttons. Each tick handles at most one
 * window: its text and buttons are collected, the text goes to m_mostrada, then m_resposta names
 * the button to press. The timer also fires inside the nested event loop of a modal dialog, so a
 * blocked exec() still gets its answer.
 */
#include "RespondeCaixas.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

RespondeCaixas::RespondeCaixas(std::function<void(const QString &)> mostrada, std::function<QString()> resposta)
    : m_mostrada(std::move(mostrada)), m_resposta(std::move(resposta))
{
    connect(&m_timer, &QTimer::timeout, this, [this] { responde(); });
    m_timer.start(50);
}

void RespondeCaixas::responde()
{
    QWidget *janela = QApplication::activeModalWidget();
    if (!janela || !janela->isVisible())
        return;
    QString texto;
    QList<QAbstractButton *> botoes;
    QAbstractButton *padrao = nullptr;
    if (auto *caixa = qobject_cast<QMessageBox *>(janela)) {
        texto = caixa->text();
        botoes = caixa->buttons();
        padrao = caixa->defaultButton();
    } else {
        // The operator message window ("lblMsg"; "btnOk", "btnSim", "btnNao"),
        // the error window ("Memo1"; "&OK") or any other dialog: its texts
        // and its visible buttons, OK (or Yes) by default.
        QStringList textos;
        // A label named lblMsg supplies the whole text; the other texts are gathered only without
        // it, and hidden ones are skipped.
        if (auto *rotulo = janela->findChild<QLabel *>(QStringLiteral("lblMsg")))
            textos << rotulo->text();
        else {
            for (QLabel *l : janela->findChildren<QLabel *>())
                if (l->isVisible() && !l->text().isEmpty())
                    textos << l->text();
            for (QTextEdit *t : janela->findChildren<QTextEdit *>())
                if (t->isVisible())
                    textos << t->toPlainText();
            for (QPlainTextEdit *t : janela->findChildren<QPlainTextEdit *>())
                if (t->isVisible())
                    textos << t->toPlainText();
        }
        // Line breaks and runs of blanks become single blanks here, while a QMessageBox's text is
        // passed on as it is.
        texto = textos.join(QLatin1Char(' ')).simplified();
        for (QAbstractButton *b : janela->findChildren<QAbstractButton *>())
            if (b->isVisible())
                botoes << b;
        for (QAbstractButton *b : std::as_const(botoes)) {
            // The mnemonic mark is dropped so that "&OK" equals "OK"; the first button that fits
            // becomes the default.
            const QString t = b->text().remove(QLatin1Char('&'));
            if (!padrao && (t == QLatin1String("OK") || t == QLatin1String("Ok") || t == QLatin1String("Sim")))
                padrao = b;
        }
    }
    m_mostrada(texto);
    const QString resposta = m_resposta();
    QAbstractButton *botao = padrao;
    // The answer may be part of a button's text in any case, and the last match wins. Without a
    // match the default button stays chosen, though the answer has already been taken.
    if (!resposta.isEmpty())
        for (QAbstractButton *b : std::as_const(botoes))
            if (b->text().remove(QLatin1Char('&')).contains(resposta, Qt::CaseInsensitive))
                botao = b;
    if (botao)
        botao->click();
    else if (auto *d = qobject_cast<QDialog *>(janela))
        d->reject();
}
