#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

// What the DIF screen's two source files share: the colours of its panels and
// texts, and the start/stop button's captions in the screen's own language.
namespace pintura_dif {

inline void pintaFundo(QWidget *w, const QColor &cor)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, cor);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

inline void pintaTexto(QWidget *w, const QColor &cor)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, cor);
    w->setPalette(p);
}

inline const QString kIniciar = QStringLiteral("&Iniciar Pesagem");
inline const QString kParar = QStringLiteral("&Parar Pesagem");

} // namespace pintura_dif
