#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// One traceability send of a registration, as the outbox keeps it: what to send
// again later on any connection and thread (the operation, the request text as
// the registration made it, the log's identification), whose half it is, and
// how it fared.
struct EnvioRastreabilidade {
    qint64 id = 0;
    QString tipo; // FilaEnviosRastreabilidade::kClassificacao or kPesoResgate
    int codigoEmpresa = 0;
    qint64 idRegistroAbate = 0;
    qint64 idLoteAbate = 0;
    QString banda; // the half whose registration made the send: "A" or "B"
    QString identificador;
    QString corpo;    // the request text
    QString situacao; // empty when recorded: pending (kNaoEnviavel for a text that could not be made)
    QString motivo;
    int tentativas = 0;
    bool reservado = false; // claimed by a station right now
    bool adiado = false;    // its next try is later (it went out without an answer)
    QString nomeTerminal;
    QString dataRegistro;
    QString proximaTentativa; // "DD/MM/YYYY HH24:MI:SS", empty when any time
};

// The statements of the outbox of the traceability sends, the module's own
// table OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE (docs/dif_envio_rastreabilidade.sql
// installs it on a plant's database). A send is recorded pending ("P") in the
// registration's transaction, or not sendable ("N", with the reason its request
// text could not be made); it becomes sent ("E", kept a number of days, then
// purged) or refused ("R", with the service's reason, sent again only on
// request). A station claims a pending send before each try (RESERVA_ESTACAO,
// RESERVA_ATE): the claim is taken by an UPDATE that only finds the row while
// nobody else's claim holds and its half is still registered, so with several
// stations on one database each send goes out from one of them, and none after
// its half was reversed. What a try found is written only while the row is
// still this station's (or nobody's). A try that went out without an answer
// puts the row's next try (PROXIMA_TENTATIVA) later. Times are the database
// server's (SYSDATE), the same clock for every station.
class FilaEnviosRastreabilidade
{
public:
    static const QString kClassificacao; // "CLASSIFICACAO"
    static const QString kPesoResgate;   // "PESO_RESGATE"
    static const QString kPendente;      // "P"
    static const QString kEnviado;       // "E"
    static const QString kRecusado;      // "R"
    static const QString kNaoEnviavel;   // "N"

    // The database server's time.
    static QDateTime agora(const QString &base);

    // Whether the outbox table is there (a plant's database whose install
    // script was not run has none). Never raises.
    static bool existe(const QString &base);

    // Records a send (on the connection's open transaction, if any): pending,
    // claimed for the station until the given time (unclaimed when estacao is
    // empty), or not sendable when envio.situacao says so (with envio.motivo);
    // returns its key.
    static qint64 registra(const QString &base, const EnvioRastreabilidade &envio, const QString &estacao,
                           const QDateTime &reservaAte);

    // Every pending send, oldest first, with whether a claim holds it at agora
    // and whether its next try is later.
    static QList<EnvioRastreabilidade> pendentes(const QString &base, const QDateTime &agora);
    // Pending, refused and not sendable sends, oldest first (for the plant's IT).
    static QList<EnvioRastreabilidade> pendentesERecusados(const QString &base);
    static int contaPendentes(const QString &base);
    // The carcass halves with a send pending (a half's sends count once).
    static int contaBandasPendentes(const QString &base);
    // Pending sends of one carcass (a registration's sends wait behind them).
    static int contaPendentesDaCarcaca(const QString &base, qint64 idRegistroAbate);

    // Claims a pending send whose try is due, that nobody's claim holds at
    // agora and whose half is still registered; true when this station got it.
    static bool reserva(const QString &base, const EnvioRastreabilidade &envio, const QString &estacao,
                        const QDateTime &agora, const QDateTime &ate);
    // Holds this station's claim until ate, for the next try; false when the
    // claim is no longer this station's or the half was reversed.
    static bool renova(const QString &base, const EnvioRastreabilidade &envio, const QString &estacao,
                       const QDateTime &ate);
    // What a try found, written only while the row is this station's or
    // nobody's; tentativas: the attempts the try made. False when the row was
    // not this station's any more.
    static bool marcaEnviado(const QString &base, qint64 id, const QString &estacao, int tentativas);
    static bool marcaRecusado(const QString &base, qint64 id, const QString &estacao, const QString &motivo,
                              int tentativas);
    // Still pending after a failed try: the claim is let go; the next try not
    // before proxima (any time when null).
    static bool marcaFalha(const QString &base, qint64 id, const QString &estacao, const QString &motivo,
                           int tentativas, const QDateTime &proxima);
    // A claimed send let go untried.
    static void libera(const QString &base, qint64 id, const QString &estacao);

    // A reversed half: its sends not taken by the service go (on the
    // reversal's transaction), except those another station holds a live
    // claim on (it is sending them; the claim's check keeps them from going
    // again). estacoes: the marks this station claims with. The number removed.
    static int removeDaBanda(const QString &base, qint64 idRegistroAbate, const QString &banda,
                             const QStringList &estacoes);
    // Sent rows older than the limit go; the number removed.
    static int purgaEnviados(const QString &base, const QDateTime &limite);
    // A refused send made pending again, on request; false when it is not refused.
    static bool reenvia(const QString &base, qint64 id);
};
