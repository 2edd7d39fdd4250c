#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Nobody is at the screen of a headless shift: every message box the module
// shows (a QMessageBox, the operator message window, the error window, any
// other modal dialog) is printed and answered, with the button the script
// named or else its default button, as an operator pressing Enter. It answers
// for as long as it lives, so that a box shown while the module is being
// released (a label job that finds its printer gone) is answered too.
class RespondeCaixas : public QObject
{
public:
    // mostrada: told each box's text; resposta: the button text to press, empty
    // for the default button.
    RespondeCaixas(std::function<void(const QString &)> mostrada, std::function<QString()> resposta);

private:
    void responde();

    std::function<void(const QString &)> m_mostrada;
    std::function<QString()> m_resposta;
    QTimer m_timer;
};
