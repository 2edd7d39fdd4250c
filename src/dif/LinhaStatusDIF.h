#pragma once

#include "PesagemDIFView.h"

#include <QString>
#include <utility>

// The weighing's status line: the weighing's own text (red for an error) led,
// in red, by the devices without communication until they talk again. The
// texts of the weighing are the system's; the ones that tell the operator why
// nothing happens are in the session's language.
class LinhaStatusDIF
{
public:
    explicit LinhaStatusDIF(PesagemDIFView &view) : m_view(view) {}

    // The weighing's text; the screen repaints now.
    void mostra(bool erro, const QString &texto);
    // The same without repainting now (the screen is being shown).
    void pinta(bool erro, const QString &texto);
    // The text only when it is not already shown (a text a frame repeats).
    void mantem(bool erro, const QString &texto);
    // A device went quiet or away, or talks again.
    void dispositivo(PesagemDIFView::Dispositivo d, bool semComunicacao);
    // The line again, in the session's language (the screen was translated).
    void reapresenta();
    const QString &texto() const { return m_mensagem; }

    static QString aguardandoCracha();            // "Aguardando Leitura Crachá.. "
    static QString esvazieGancho();               // a stable weight while disarmed
    static QString abaixoDoMinimo(double minimo); // a stable net weight not above the minimum
    static QString semPesoNaoInicia();            // start pressed with "CONFIRMAR" shown

private:
    std::pair<bool, QString> linha() const;

    PesagemDIFView &m_view;
    QString m_mensagem;
    bool m_erro = false;
    bool m_mostrada = false;
    bool m_balancaSemComunicacao = false;
    bool m_leitorSemComunicacao = false;
};
