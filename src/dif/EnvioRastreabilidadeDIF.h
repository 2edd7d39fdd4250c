#pragma once

#include <QString>

class PesagemDIFSession;
class QNetworkAccessManager;

// The reports of a registered weighing to the traceability service: the
// carcass's classification (band 1, and band 2 after a banda B weighing) and,
// at a DIF terminal of a company that closes its classification with the rescue
// weights, those weights. Each send makes its own settings and client and frees
// them, also on failure; errors raised by the settings, the client or the
// datasets reach the caller, the service's answers do not (the client logs them).
class EnvioRastreabilidadeDIF
{
public:
    explicit EnvioRastreabilidadeDIF(PesagemDIFSession &sessao);

    void setNetworkAccessManager(QNetworkAccessManager *nam) { m_nam = nam; }

    // banda "A" sends band 1; "B" (or "AB") sends band 1 and then band 2.
    void EnviaClassificacaoEcoTrace(const QString &banda);
    // Only with MODO_CLASSIFICACAO_FINAL 2 at a DIF terminal.
    void EnviaPesoResgateEcoTrace(double idRegistroAbate, double idLoteAbate);

    // The port of the settings as a number; a text that is not one fails.
    static int portaNumerica(const QString &porta);

private:
    PesagemDIFSession &m_s;
    QNetworkAccessManager *m_nam = nullptr;
};
