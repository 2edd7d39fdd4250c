#pragma once

#include "trace/FilaEnviosRastreabilidade.h"

#include <QList>
#include <QString>
#include <memory>

class DIFStatements;
class PesagemDIFView;
class QNetworkAccessManager;
class ReenvioRastreabilidade;

// The reports of a registered weighing to the traceability service: the
// carcass's classification (band 1, and band 2 after a banda B weighing) and,
// at a DIF terminal of a company that closes its classification with the rescue
// weights, those weights.
//
// Nothing of them is lost: the registration records each request text in the
// outbox (FilaEnviosRastreabilidade) inside its own transaction, so a weighing
// that commits has its sends, and one that fails has none; a request text that
// cannot be made is recorded as not sendable, with its reason, for the plant's
// IT. After the commit (and the half's label) the sends go out from the
// screen's thread as before (each with its client, attempts and log rows)
// unless the service is known down or slow, or the carcass has sends still
// waiting: then they are left to the station's background resender
// (ReenvioRastreabilidade, started here) and the registration goes on without
// touching the network. A send the service refuses is kept as refused; one
// that finds no answer stays pending for the resender. Neither undoes nor
// holds up the registration: the operator is told that the half is registered
// and what became of the send.
//
// A plant database without the outbox table (its install script not run):
// the sends go out directly, as before the outbox; one that does not get
// through is told to the operator as not kept.
class EnvioRastreabilidadeDIF
{
public:
    // What the sends read of the weighing (the session).
    class Pesagem
    {
    public:
        virtual DIFStatements &statements() = 0;
        virtual PesagemDIFView &view() = 0;
        virtual int codigoEmpresa() const = 0;
        // This workstation is a DIF terminal.
        virtual bool terminalDIF() const = 0;

    protected:
        ~Pesagem() = default;
    };

    explicit EnvioRastreabilidadeDIF(Pesagem &pesagem);
    ~EnvioRastreabilidadeDIF();
    EnvioRastreabilidadeDIF(const EnvioRastreabilidadeDIF &) = delete;
    EnvioRastreabilidadeDIF &operator=(const EnvioRastreabilidadeDIF &) = delete;

    void setNetworkAccessManager(QNetworkAccessManager *nam) { m_nam = nam; }

    // Before the commit, on the registration's transaction, when the
    // integration "ECOTRACE" exists: the half's sends recorded as pending.
    // banda "A" records band 1; "B" (or "AB") band 1 and then band 2; then the
    // rescue weights (only with MODO_CLASSIFICACAO_FINAL 2 at a DIF terminal).
    // A request text that cannot be made is reported by enviaRegistrados.
    void registraEnvios(const QString &banda, double idRegistroAbate, double idLoteAbate);
    // After the commit: the sends just recorded. Never raises; returns what
    // the operator is told (empty when every send went or waits its turn).
    QString enviaRegistrados();

    // The background resender, started when the integration exists or sends
    // are pending; stopped (and waited for) when this object goes. The first
    // call (the screen's opening, outside any transaction) also looks whether
    // the database has the outbox table.
    void iniciaReenvio();
    bool filaAusente() const { return m_filaAusente; }
    ReenvioRastreabilidade *reenvio() { return m_reenvio.get(); }

    // A reversal, on its transaction: the half's sends the service has not
    // taken are removed.
    static void removePendentesDaBanda(const QString &base, double idRegistroAbate, const QString &banda);

    // The marks this running module claims sends with: the screen's and the
    // resender's (the reversal removes rows held by either).
    static QString marcaTela();
    static QString marcaReenvio();

private:
    // The half's classification sends, and the rescue weights: each request
    // made and recorded for the outbox (registraEnvios), then tried after the
    // commit (enviaRegistrados).
    void EnviaClassificacaoEcoTrace(const QString &banda, double idRegistro, double idLote);
    void EnviaPesoResgateEcoTrace(double idRegistro, double idLote);
    // What the screen's sends met, for the operator.
    struct Desfecho {
        QString recusa;       // the first refusal's reason
        QString semEnviar;    // without the outbox: why a send did not go
        QString configuracao; // the integration's settings failed
    };
    Desfecho envia(const QList<EnvioRastreabilidade> &envios);

    Pesagem &m_s;
    QNetworkAccessManager *m_nam = nullptr;
    std::unique_ptr<ReenvioRastreabilidade> m_reenvio;
    // Made by registraEnvios, taken by enviaRegistrados.
    QList<EnvioRastreabilidade> m_registrados;
    bool m_direto = false;
    bool m_sondada = false;
    bool m_filaAusente = false;
};
