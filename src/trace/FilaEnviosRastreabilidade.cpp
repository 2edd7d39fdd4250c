/*
 * Keeps the sends to the traceability service as rows of one table, which is the state the
 * stations share. registra adds a row as 'P', or as 'N' when it cannot be sent. A sender lists the
 * 'P' rows, claims one with reserva, extends the claim with renova and ends with marcaEnviado,
 * marcaRecusado, marcaFalha or libera. Claims and closing marks carry their conditions in the
 * WHERE clause, and their bool result tells whether the row still met them.
 */
#include "trace/FilaEnviosRastreabilidade.h"

#include "db/Query.h"

namespace {

const QString kTabela = QStringLiteral("OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE");
constexpr int kMotivoMax = 4000;

QString motivoQueCabe(const QString &motivo)
{
    return motivo.left(kMotivoMax);
}

// Columns are read by name, so a column added to kColunasEnvio has to be added here too. The two
// dates arrive as text, already formatted by TO_CHAR.
EnvioRastreabilidade leEnvio(db::Query &q)
{
    EnvioRastreabilidade e;
    e.id = q.fieldByName(QStringLiteral("ID_ENVIO_RASTREABILIDADE")).asInteger();
    e.tipo = q.fieldByName(QStringLiteral("TIPO_ENVIO")).asString();
    e.codigoEmpresa = int(q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger());
    e.idRegistroAbate = q.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).asInteger();
    e.idLoteAbate = q.fieldByName(QStringLiteral("ID_LOTE_ABATE")).asInteger();
    e.banda = q.fieldByName(QStringLiteral("BANDA")).asString();
    e.identificador = q.fieldByName(QStringLiteral("IDENTIFICADOR")).asString();
    e.corpo = q.fieldByName(QStringLiteral("JSON_ENVIO")).asString();
    e.situacao = q.fieldByName(QStringLiteral("SITUACAO")).asString();
    e.motivo = q.fieldByName(QStringLiteral("MOTIVO")).asString();
    e.tentativas = int(q.fieldByName(QStringLiteral("TENTATIVAS")).asInteger());
    e.nomeTerminal = q.fieldByName(QStringLiteral("NOME_TERMINAL")).asString();
    e.dataRegistro = q.fieldByName(QStringLiteral("DATA_REGISTRO")).asString();
    e.proximaTentativa = q.fieldByName(QStringLiteral("PROXIMA_TENTATIVA")).asString();
    // Only pendentes selects RESERVADO and ADIADO; for the other list the fields keep the defaults
    // of EnvioRastreabilidade.
    if (auto f = q.findField(QStringLiteral("RESERVADO")))
        e.reservado = f->asInteger() != 0;
    if (auto f = q.findField(QStringLiteral("ADIADO")))
        e.adiado = f->asInteger() != 0;
    return e;
}

// The half of the send is still registered (a reversal clears its flag).
const QString kBandaRegistrada = QStringLiteral(
    "   AND EXISTS (SELECT 1 FROM OKTRA_PEC.REGISTRO_ABATE R WHERE R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE"
    " AND ((:BANDA = 'A' AND NVL(R.CLASSIFICADO_DIF, 0) = 1) OR (:BANDA <> 'A' AND NVL(R.CLASSIFICADO_DIF_BANDA_B, 0) "
    "= "
    "1)))");

// The row is this station's, or nobody's.
const QString kDestaEstacao = QStringLiteral("   AND (RESERVA_ESTACAO IS NULL OR RESERVA_ESTACAO = :ESTACAO)");

// Fills the parameters that kBandaRegistrada brings, so a statement that includes the fragment
// needs this call before it runs. BANDA 'A' is checked against CLASSIFICADO_DIF, another value
// against CLASSIFICADO_DIF_BANDA_B.
void bindMetade(db::Query &q, const EnvioRastreabilidade &envio)
{
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsInteger(envio.idRegistroAbate);
    q.paramByName(QStringLiteral("BANDA")).setAsString(envio.banda);
}

// The TO_CHAR results reuse their columns' names. The CASE expressions in pendentes still compare
// the date column, because Oracle does not see select aliases within the same list.
const QString kColunasEnvio = QStringLiteral(
    "ID_ENVIO_RASTREABILIDADE, TIPO_ENVIO, CODIGO_EMPRESA, ID_REGISTRO_ABATE, ID_LOTE_ABATE, BANDA, IDENTIFICADOR, "
    "JSON_ENVIO, SITUACAO, MOTIVO, TENTATIVAS, NOME_TERMINAL, TO_CHAR(DATA_REGISTRO, 'DD/MM/YYYY HH24:MI:SS') "
    "DATA_REGISTRO, TO_CHAR(PROXIMA_TENTATIVA, 'DD/MM/YYYY HH24:MI:SS') PROXIMA_TENTATIVA");

} // namespace

const QString FilaEnviosRastreabilidade::kClassificacao = QStringLiteral("CLASSIFICACAO");
const QString FilaEnviosRastreabilidade::kPesoResgate = QStringLiteral("PESO_RESGATE");
// The statements below write these letters directly, so a letter changed here must be changed in
// them too. 'P' is the one state from which a send can be claimed.
const QString FilaEnviosRastreabilidade::kPendente = QStringLiteral("P");
const QString FilaEnviosRastreabilidade::kEnviado = QStringLiteral("E");
const QString FilaEnviosRastreabilidade::kRecusado = QStringLiteral("R");
const QString FilaEnviosRastreabilidade::kNaoEnviavel = QStringLiteral("N");

// WHERE 1 = 0 makes the database resolve the table name without counting any rows. A
// std::exception of whatever cause gives false, so the result does not tell a missing table from
// another failure.
bool FilaEnviosRastreabilidade::existe(const QString &base)
{
    try {
        db::Query q(base, QStringLiteral("SELECT COUNT(*) QTDE FROM ") + kTabela + QStringLiteral(" WHERE 1 = 0"));
        q.open();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Reads the database's clock, the same one that writes SYSDATE into the rows. Reservations are
// compared between stations, and differing station clocks would make them expire early or late.
QDateTime FilaEnviosRastreabilidade::agora(const QString &base)
{
    db::Query q(base, QStringLiteral("SELECT SYSDATE AGORA FROM DUAL"));
    q.open();
    return q.fieldByName(QStringLiteral("AGORA")).asDateTime();
}

qint64 FilaEnviosRastreabilidade::registra(const QString &base, const EnvioRastreabilidade &envio,
                                           const QString &estacao, const QDateTime &reservaAte)
{
    // The id is drawn before the insert so that it can be returned; an insert that fails leaves a
    // gap in the sequence.
    db::Query seq(base, QStringLiteral("SELECT OKTRA_PEC.SQ_DIF_ENVIO_RASTREABILIDADE.NEXTVAL ID FROM DUAL"));
    seq.open();
    const qint64 id = seq.fieldByName(QStringLiteral("ID")).asInteger();
    db::Query q(base);
    q.setSql(QStringList{
        QStringLiteral("INSERT INTO OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE"),
        QStringLiteral("  (ID_ENVIO_RASTREABILIDADE, TIPO_ENVIO, CODIGO_EMPRESA, ID_REGISTRO_ABATE, ID_LOTE_ABATE,"),
        QStringLiteral(
            "   BANDA, IDENTIFICADOR, JSON_ENVIO, SITUACAO, MOTIVO, TENTATIVAS, DATA_REGISTRO, NOME_TERMINAL,"),
        QStringLiteral("   RESERVA_ESTACAO, RESERVA_ATE)"),
        QStringLiteral("VALUES"),
        QStringLiteral("  (:ID, :TIPO_ENVIO, :CODIGO_EMPRESA, :ID_REGISTRO_ABATE, :ID_LOTE_ABATE,"),
        QStringLiteral("   :BANDA, :IDENTIFICADOR, :JSON_ENVIO, :SITUACAO, :MOTIVO, 0, SYSDATE, :NOME_TERMINAL,"),
        QStringLiteral("   :RESERVA_ESTACAO, :RESERVA_ATE)"),
    });
    // Only 'N' is taken over from envio.situacao; whatever else it holds, the row starts as 'P'.
    const bool naoEnviavel = envio.situacao == kNaoEnviavel;
    q.paramByName(QStringLiteral("ID")).setAsInteger(id);
    q.paramByName(QStringLiteral("TIPO_ENVIO")).setAsString(envio.tipo);
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(envio.codigoEmpresa);
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsInteger(envio.idRegistroAbate);
    q.paramByName(QStringLiteral("ID_LOTE_ABATE")).setAsInteger(envio.idLoteAbate);
    q.paramByName(QStringLiteral("BANDA")).setAsString(envio.banda);
    q.paramByName(QStringLiteral("IDENTIFICADOR")).setAsString(envio.identificador);
    if (envio.corpo.isEmpty())
        q.paramByName(QStringLiteral("JSON_ENVIO")).setNull(db::FieldType::String);
    else
        q.paramByName(QStringLiteral("JSON_ENVIO")).setAsString(envio.corpo);
    q.paramByName(QStringLiteral("SITUACAO")).setAsString(naoEnviavel ? kNaoEnviavel : kPendente);
    if (envio.motivo.isEmpty())
        q.paramByName(QStringLiteral("MOTIVO")).setNull(db::FieldType::String);
    else
        q.paramByName(QStringLiteral("MOTIVO")).setAsString(motivoQueCabe(envio.motivo));
    q.paramByName(QStringLiteral("NOME_TERMINAL")).setAsString(envio.nomeTerminal);
    // Station and end time are filled together or both left null. A row inserted with a
    // reservation until 10:05 cannot be claimed through reserva at 10:03, which leaves the
    // registering station time to send it first.
    if (estacao.isEmpty() || naoEnviavel) {
        q.paramByName(QStringLiteral("RESERVA_ESTACAO")).setNull(db::FieldType::String);
        q.paramByName(QStringLiteral("RESERVA_ATE")).setNull(db::FieldType::DateTime);
    } else {
        q.paramByName(QStringLiteral("RESERVA_ESTACAO")).setAsString(estacao);
        q.paramByName(QStringLiteral("RESERVA_ATE")).setAsDateTime(reservaAte);
    }
    q.execSql();
    return id;
}

// Reserved and postponed rows are returned too, only flagged. The flags can be out of date by the
// time the caller acts, so reserva tests the same conditions again.
QList<EnvioRastreabilidade> FilaEnviosRastreabilidade::pendentes(const QString &base, const QDateTime &agora)
{
    db::Query q(base);
    q.setSql(QStringList{
        QStringLiteral("SELECT ") + kColunasEnvio + QLatin1Char(','),
        QStringLiteral("       CASE WHEN RESERVA_ATE IS NULL OR RESERVA_ATE < :AGORA THEN 0 ELSE 1 END RESERVADO,"),
        QStringLiteral(
            "       CASE WHEN PROXIMA_TENTATIVA IS NULL OR PROXIMA_TENTATIVA <= :AGORA THEN 0 ELSE 1 END ADIADO"),
        QStringLiteral("  FROM ") + kTabela,
        QStringLiteral(" WHERE SITUACAO = 'P'"),
        QStringLiteral(" ORDER BY ID_ENVIO_RASTREABILIDADE"),
    });
    // One value serves both tests, which differ at equality: a reservation ending exactly at AGORA
    // still holds, while an attempt due exactly at AGORA is no longer postponed.
    q.paramByName(QStringLiteral("AGORA")).setAsDateTime(agora);
    q.open();
    QList<EnvioRastreabilidade> out;
    for (q.first(); !q.eof(); q.next())
        out.append(leEnvio(q));
    return out;
}

QList<EnvioRastreabilidade> FilaEnviosRastreabilidade::pendentesERecusados(const QString &base)
{
    db::Query q(base);
    q.setSql(QStringList{
        QStringLiteral("SELECT ") + kColunasEnvio,
        QStringLiteral("  FROM ") + kTabela,
        QStringLiteral(" WHERE SITUACAO IN ('P', 'R', 'N')"),
        QStringLiteral(" ORDER BY ID_ENVIO_RASTREABILIDADE"),
    });
    q.open();
    QList<EnvioRastreabilidade> out;
    for (q.first(); !q.eof(); q.next())
        out.append(leEnvio(q));
    return out;
}

int FilaEnviosRastreabilidade::contaPendentes(const QString &base)
{
    db::Query q(base, QStringLiteral("SELECT COUNT(*) QTDE FROM ") + kTabela + QStringLiteral(" WHERE SITUACAO = 'P'"));
    q.open();
    return int(q.fieldByName(QStringLiteral("QTDE")).asInteger());
}

// Counts halves, not sends: one half with two pending rows is 1 here and 2 in contaPendentes.
int FilaEnviosRastreabilidade::contaBandasPendentes(const QString &base)
{
    db::Query q(base, QStringLiteral("SELECT COUNT(*) QTDE FROM (SELECT DISTINCT ID_REGISTRO_ABATE, BANDA FROM ") +
                          kTabela + QStringLiteral(" WHERE SITUACAO = 'P') BANDAS"));
    q.open();
    return int(q.fieldByName(QStringLiteral("QTDE")).asInteger());
}

int FilaEnviosRastreabilidade::contaPendentesDaCarcaca(const QString &base, qint64 idRegistroAbate)
{
    db::Query q(base, QStringLiteral("SELECT COUNT(*) QTDE FROM ") + kTabela +
                          QStringLiteral(" WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE AND SITUACAO = 'P'"));
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsInteger(idRegistroAbate);
    q.open();
    return int(q.fieldByName(QStringLiteral("QTDE")).asInteger());
}

// Claims a row with a single conditional UPDATE, so no other station can get between test and
// write: of two that try together, the second finds the new RESERVA_ATE and changes no row. With
// ate 10:05, a further claim is refused at 10:05:00 and passes at 10:05:01. The holder itself is
// refused too and has to use renova. False also covers a row that is closed, postponed or deleted,
// or whose half is no longer registered.
bool FilaEnviosRastreabilidade::reserva(const QString &base, const EnvioRastreabilidade &envio, const QString &estacao,
                                        const QDateTime &agora, const QDateTime &ate)
{
    db::Query q(base);
    q.setSql(QStringList{
        QStringLiteral("UPDATE ") + kTabela,
        QStringLiteral("   SET RESERVA_ESTACAO = :ESTACAO, RESERVA_ATE = :ATE"),
        QStringLiteral(" WHERE ID_ENVIO_RASTREABILIDADE = :ID AND SITUACAO = 'P'"),
        QStringLiteral("   AND (RESERVA_ATE IS NULL OR RESERVA_ATE < :AGORA)"),
        QStringLiteral("   AND (PROXIMA_TENTATIVA IS NULL OR PROXIMA_TENTATIVA <= :AGORA)"),
        kBandaRegistrada,
    });
    q.paramByName(QStringLiteral("ESTACAO")).setAsString(estacao);
    q.paramByName(QStringLiteral("ATE")).setAsDateTime(ate);
    q.paramByName(QStringLiteral("ID")).setAsInteger(envio.id);
    q.paramByName(QStringLiteral("AGORA")).setAsDateTime(agora);
    bindMetade(q, envio);
    return q.execSql() == 1;
}

// Does not test whether the reservation has run out: a late station may still extend it if no
// other has claimed the row. False means the reservation was lost, the row left 'P' or the half
// was reversed.
bool FilaEnviosRastreabilidade::renova(const QString &base, const EnvioRastreabilidade &envio, const QString &estacao,
                                       const QDateTime &ate)
{
    db::Query q(base);
    q.setSql(QStringList{
        QStringLiteral("UPDATE ") + kTabela,
        QStringLiteral("   SET RESERVA_ATE = :ATE"),
        QStringLiteral(" WHERE ID_ENVIO_RASTREABILIDADE = :ID AND SITUACAO = 'P' AND RESERVA_ESTACAO = :ESTACAO"),
        kBandaRegistrada,
    });
    q.paramByName(QStringLiteral("ATE")).setAsDateTime(ate);
    q.paramByName(QStringLiteral("ID")).setAsInteger(envio.id);
    q.paramByName(QStringLiteral("ESTACAO")).setAsString(estacao);
    bindMetade(q, envio);
    return q.execSql() == 1;
}

// Accepts the station's own reservation even after it has run out, and a row nobody holds; a row
// since claimed by another station is left alone and gives false. tentativas is added to the
// stored count: 2 in the row plus 3 gives 5. DATA_ENVIO is the date purgaEnviados compares.
bool FilaEnviosRastreabilidade::marcaEnviado(const QString &base, qint64 id, const QString &estacao, int tentativas)
{
    db::Query q(base);
    q.setSql(QStringList{
        QStringLiteral("UPDATE ") + kTabela,
        QStringLiteral("   SET SITUACAO = 'E', DATA_ENVIO = SYSDATE, DATA_ULTIMA_TENTATIVA = SYSDATE,"),
        QStringLiteral("       TENTATIVAS = TENTATIVAS + :TENTATIVAS, MOTIVO = NULL, PROXIMA_TENTATIVA = NULL,"),
        QStringLiteral("       RESERVA_ESTACAO = NULL, RESERVA_ATE = NULL"),
        QStringLiteral(" WHERE ID_ENVIO_RASTREABILIDADE = :ID AND SITUACAO = 'P'"),
        kDestaEstacao,
    });
    q.paramByName(QStringLiteral("TENTATIVAS")).setAsInteger(tentativas);
    q.paramByName(QStringLiteral("ID")).setAsInteger(id);
    q.paramByName(QStringLiteral("ESTACAO")).setAsString(estacao);
    return q.execSql() == 1;
}

// Takes the row out of the pending list without deleting it: pendentes skips 'R', and reenvia is
// what brings it back.
bool FilaEnviosRastreabilidade::marcaRecusado(const QString &base, qint64 id, const QString &estacao,
                                              const QString &motivo, int tentativas)
{
    db::Query q(base);
    q.setSql(QStringList{
        QStringLiteral("UPDATE ") + kTabela,
        QStringLiteral(
            "   SET SITUACAO = 'R', DATA_ULTIMA_TENTATIVA = SYSDATE, TENTATIVAS = TENTATIVAS + :TENTATIVAS,"),
        QStringLiteral("       MOTIVO = :MOTIVO, PROXIMA_TENTATIVA = NULL, RESERVA_ESTACAO = NULL, RESERVA_ATE = NULL"),
        QStringLiteral(" WHERE ID_ENVIO_RASTREABILIDADE = :ID AND SITUACAO = 'P'"),
        kDestaEstacao,
    });
    q.paramByName(QStringLiteral("TENTATIVAS")).setAsInteger(tentativas);
    q.paramByName(QStringLiteral("MOTIVO")).setAsString(motivoQueCabe(motivo));
    q.paramByName(QStringLiteral("ID")).setAsInteger(id);
    q.paramByName(QStringLiteral("ESTACAO")).setAsString(estacao);
    return q.execSql() == 1;
}

// Gives the claim back without counting an attempt; reason and next attempt stay as they were.
// When the station no longer holds the row, nothing changes and the caller is not told.
void FilaEnviosRastreabilidade::libera(const QString &base, qint64 id, const QString &estacao)
{
    db::Query q(base);
    q.setSql(QStringList{
        QStringLiteral("UPDATE ") + kTabela,
        QStringLiteral("   SET RESERVA_ESTACAO = NULL, RESERVA_ATE = NULL"),
        QStringLiteral(" WHERE ID_ENVIO_RASTREABILIDADE = :ID AND SITUACAO = 'P' AND RESERVA_ESTACAO = :ESTACAO"),
    });
    q.paramByName(QStringLiteral("ID")).setAsInteger(id);
    q.paramByName(QStringLiteral("ESTACAO")).setAsString(estacao);
    q.execSql();
}

// Leaves the row 'P' and frees it in the same statement that sets the next attempt, so no station
// can claim it in between. With proxima 10:02, reserva refuses at 10:01 and accepts at 10:02.
bool FilaEnviosRastreabilidade::marcaFalha(const QString &base, qint64 id, const QString &estacao,
                                           const QString &motivo, int tentativas, const QDateTime &proxima)
{
    db::Query q(base);
    q.setSql(QStringList{
        QStringLiteral("UPDATE ") + kTabela,
        QStringLiteral("   SET DATA_ULTIMA_TENTATIVA = SYSDATE, TENTATIVAS = TENTATIVAS + :TENTATIVAS,"),
        QStringLiteral(
            "       MOTIVO = :MOTIVO, PROXIMA_TENTATIVA = :PROXIMA, RESERVA_ESTACAO = NULL, RESERVA_ATE = NULL"),
        QStringLiteral(" WHERE ID_ENVIO_RASTREABILIDADE = :ID AND SITUACAO = 'P'"),
        kDestaEstacao,
    });
    q.paramByName(QStringLiteral("TENTATIVAS")).setAsInteger(tentativas);
    q.paramByName(QStringLiteral("MOTIVO")).setAsString(motivoQueCabe(motivo));
    // A null PROXIMA_TENTATIVA counts as due, so an invalid date means the row can be retried at
    // once.
    if (proxima.isValid())
        q.paramByName(QStringLiteral("PROXIMA")).setAsDateTime(proxima);
    else
        q.paramByName(QStringLiteral("PROXIMA")).setNull(db::FieldType::DateTime);
    q.paramByName(QStringLiteral("ID")).setAsInteger(id);
    q.paramByName(QStringLiteral("ESTACAO")).setAsString(estacao);
    return q.execSql() == 1;
}

// Removes the unsent rows of one half; 'E' rows stay. A row under another station's current
// reservation stays too, since that station may be sending it, unless its name is in estacoes. The
// count returned leaves such rows out, so 0 does not prove that the half has none.
int FilaEnviosRastreabilidade::removeDaBanda(const QString &base, qint64 idRegistroAbate, const QString &banda,
                                             const QStringList &estacoes)
{
    const QDateTime momento = agora(base);
    QStringList marcas;
    // One numbered placeholder per name: two stations give ":ESTACAO0, :ESTACAO1", bound by the
    // same numbers below. With no names the OR part is left out, because Oracle rejects an empty
    // IN list.
    for (int i = 0; i < estacoes.size(); ++i)
        marcas << QStringLiteral(":ESTACAO%1").arg(i);
    db::Query q(base);
    q.setSql(QStringList{
        QStringLiteral("DELETE FROM ") + kTabela,
        QStringLiteral(" WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE AND BANDA = :BANDA"),
        QStringLiteral("   AND SITUACAO IN ('P', 'R', 'N')"),
        QStringLiteral("   AND (RESERVA_ESTACAO IS NULL OR RESERVA_ATE < :AGORA") +
            (marcas.isEmpty()
                 ? QString()
                 : QStringLiteral(" OR RESERVA_ESTACAO IN (") + marcas.join(QStringLiteral(", ")) + QLatin1Char(')')) +
            QLatin1Char(')'),
    });
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setAsInteger(idRegistroAbate);
    q.paramByName(QStringLiteral("BANDA")).setAsString(banda);
    q.paramByName(QStringLiteral("AGORA")).setAsDateTime(momento);
    for (int i = 0; i < estacoes.size(); ++i)
        q.paramByName(QStringLiteral("ESTACAO%1").arg(i)).setAsString(estacoes[i]);
    return q.execSql();
}

// Only sent rows age out; the other states stay however old. DATA_ENVIO comes from SYSDATE, so
// limite should be worked out from agora and not from the station's clock.
int FilaEnviosRastreabilidade::purgaEnviados(const QString &base, const QDateTime &limite)
{
    db::Query q(base);
    q.setSql(QStringList{
        QStringLiteral("DELETE FROM ") + kTabela,
        QStringLiteral(" WHERE SITUACAO = 'E' AND DATA_ENVIO < :LIMITE"),
    });
    q.paramByName(QStringLiteral("LIMITE")).setAsDateTime(limite);
    return q.execSql();
}

// Moves 'R' back to 'P', unreserved and due at once; a row in another state gives false.
// JSON_ENVIO, TENTATIVAS and MOTIVO are kept, so the stored body stays the same and the attempts
// go on counting.
bool FilaEnviosRastreabilidade::reenvia(const QString &base, qint64 id)
{
    db::Query q(base);
    q.setSql(QStringList{
        QStringLiteral("UPDATE ") + kTabela,
        QStringLiteral("   SET SITUACAO = 'P', PROXIMA_TENTATIVA = NULL, RESERVA_ESTACAO = NULL, RESERVA_ATE = NULL"),
        QStringLiteral(" WHERE ID_ENVIO_RASTREABILIDADE = :ID AND SITUACAO = 'R'"),
    });
    q.paramByName(QStringLiteral("ID")).setAsInteger(id);
    return q.execSql() == 1;
}
