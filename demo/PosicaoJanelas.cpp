/*
 * Places two windows within a screen's available area by working out their frames and then
 * applying them. calcula is plain geometry; aplica feeds it the widgets' current frame sizes.
 */
#include "PosicaoJanelas.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

PosicaoJanelas PosicaoJanelas::calcula(const QRect &disponivel, const QSize &tela, const QSize &janela)
{
    const QSize t = tela.boundedTo(disponivel.size());
    const QSize j = janela.boundedTo(disponivel.size());
    PosicaoJanelas p;
    if (t.width() + kEspaco + j.width() <= disponivel.width()) {
        // In a 1920x1040 area at 0,0, frames of 1000x700 and 600x800 give esquerda
        // (1920-1000-8-600)/2 = 156, topo (1040-800)/2 = 120 and the second window at x = 1164.
        const int esquerda = disponivel.left() + (disponivel.width() - t.width() - kEspaco - j.width()) / 2;
        const int topo = disponivel.top() + (disponivel.height() - std::max(t.height(), j.height())) / 2;
        p.tela = QRect(QPoint(esquerda, topo), t);
        p.janela = QRect(QPoint(esquerda + t.width() + kEspaco, topo), j);
    } else {
        p.tela = QRect(QPoint(disponivel.left(), disponivel.top() + (disponivel.height() - t.height()) / 2), t);
        // QRect::right() is left + width - 1, hence the + 1.
        p.janela = QRect(
            QPoint(disponivel.right() + 1 - j.width(), disponivel.top() + (disponivel.height() - j.height()) / 2), j);
    }
    return p;
}

void PosicaoJanelas::aplica(QWidget *tela, QWidget *janela)
{
    const QScreen *s = tela->screen();
    if (!s)
        return;
    const QRect disponivel = s->availableGeometry();
    const PosicaoJanelas p = calcula(disponivel, tela->frameGeometry().size(), janela->frameGeometry().size());
    for (const auto &[w, quadro] : {std::pair{tela, p.tela}, std::pair{janela, p.janela}}) {
        // The frame around the window's contents (title bar, borders) stays as it is.
        const QSize margens = w->frameGeometry().size() - w->size();
        // resize takes the size without the frame, whereas move places the frame itself.
        if (quadro.size() != w->frameGeometry().size())
            w->resize(quadro.size() - margens);
        w->move(quadro.topLeft());
    }
}
