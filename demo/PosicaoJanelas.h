#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// Where the DIF screen and the demo line's window go within the screen's
// available area: side by side when both fit across it, else the DIF screen
// at the left and the line's window over the right part of the screen (a
// person moves it as needed). Neither is larger than the area.
struct PosicaoJanelas {
    QRect tela;   // the DIF screen's frame
    QRect janela; // the line's window's frame

    static constexpr int kEspaco = 8; // between the two, side by side

    // The frames for a DIF screen and a window of the given frame sizes.
    static PosicaoJanelas calcula(const QRect &disponivel, const QSize &tela, const QSize &janela);

    // Moves (and, when larger than the area, shrinks) both shown windows on
    // the DIF screen's screen.
    static void aplica(QWidget *tela, QWidget *janela);
};
