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
    QString corpo; // the request text
    QString situacao;
    QString motivo;
    int tentativas = 0;
    bool reservado = false; // claimed by a station right now
    QString nomeTerminal;
    QString dataRegistro;
};

// The statements of the outbox of the traceability sends, the module's own
// table OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE (docs/dif_envio_rastreabilidade.sql
// installs it on a plant's database). A send is recorded pending ("P") in the
// registration's transaction; it becomes sent ("E", kept a number of days,
// then purged) or refused ("R", with the service's reason, sent again only on
// request). A station claims a pending send before sending it (RESERVA_ESTACAO,
// RESERVA_ATE): the claim is taken by an UPDATE that only finds the row while
// nobody else's claim holds, so with several stations on one database each send
// goes out from one of them. Times are the database server's (SYSDATE), the
// same clock for every station.
class FilaEnviosRastreabilidade
{
public:
    static const QString kClassificacao; // "CLASSIFICACAO"
    static const QString kPesoResgate;   // "PESO_RESGATE"
    static const QString kPendente;      // "P"
    static const QString kEnviado;       // "E"
    static const QString kRecusado;      // "R"

    // The database server's time.
    static QDateTime agora(const QString &base);

    // Records a pending send (on the connection's open transaction, if any),
    // claimed for the station until the given time (unclaimed when estacao is
    // empty); returns its key.
    static qint64 registra(const QString &base, const EnvioRastreabilidade &envio, const QString &estacao,
                           const QDateTime &reservaAte);

    // Every pending send, oldest first, with whether a claim holds it at agora.
    static QList<EnvioRastreabilidade> pendentes(const QString &base, const QDateTime &agora);
    // Pending and refused sends, oldest first (for the plant's IT).
    static QList<EnvioRastreabilidade> pendentesERecusados(const QString &base);
    static int contaPendentes(const QString &base);
    // The carcass halves with a send pending (a half's sends count once).
    static int contaBandasPendentes(const QString &base);

    // Claims a pending send nobody's claim holds at agora; true when this
    // station got it.
    static bool reserva(const QString &base, qint64 id, const QString &estacao, const QDateTime &agora,
                        const QDateTime &ate);
    static void marcaEnviado(const QString &base, qint64 id);
    static void marcaRecusado(const QString &base, qint64 id, const QString &motivo);
    // A claimed send let go untried.
    static void libera(const QString &base, qint64 id);
    // Still pending after a failed try: the claim is let go.
    static void marcaFalha(const QString &base, qint64 id, const QString &motivo);

    // A reversed half: its sends not yet taken by the service go (on the
    // reversal's transaction). The number removed.
    static int removeDaBanda(const QString &base, qint64 idRegistroAbate, const QString &banda);
    // Sent rows older than the limit go; the number removed.
    static int purgaEnviados(const QString &base, const QDateTime &limite);
    // A refused send made pending again, on request; false when it is not refused.
    static bool reenvia(const QString &base, qint64 id);
};
