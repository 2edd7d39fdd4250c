/*
 * Resolves the name of an operation to the stored procedure registered for it in one integration
 * API. The constructor prepares a single statement, and ObtemRecurso binds and reopens it for each
 * name. Each lookup overwrites FULTIMOIDINTEGRACAO, so a caller has to read the id before asking
 * for the next resource.
 */
#include "trace/TFMXRecursosAPI.h"

#include "base/PesagemError.h"
#include "db/Query.h"

TFMXRecursosAPI::TFMXRecursosAPI(const QString &ADBNAME, const QString &ANomeAPI, int AIDAPI)
    : FDBNAME(ADBNAME), FNOMEAPI(ANomeAPI), FIDAPI(AIDAPI), FBuscaRecurso(std::make_unique<db::Query>(ADBNAME))
{
    QStringList sql{
        QStringLiteral("SELECT R.ID_INTEGRACAO_RECURSO, A.ID_INTEGRACAO_API, R.NOME_RECURSO, R.STORED_PROCEDURE"),
        QStringLiteral("  FROM OKTRA_MAT.INTEGRACAO_RECURSO R"),
        QStringLiteral(" INNER JOIN OKTRA_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API"),
        QStringLiteral(" WHERE R.NOME_RECURSO = :NOME_RECURSO"),
    };
    // An id of 0 means the API is found by name, ignoring case. ObtemRecurso repeats this test,
    // because only the chosen parameter exists in the text.
    if (AIDAPI == 0)
        sql << QStringLiteral("   AND UPPER(A.NOME) = UPPER(:NOME_API)");
    else
        sql << QStringLiteral("   AND A.ID_INTEGRACAO_API = :ID_INTEGRACAO_API");
    // Only the first row is read, so the lowest id wins among duplicates.
    sql << QStringLiteral(" ORDER BY R.ID_INTEGRACAO_RECURSO");
    FBuscaRecurso->setSql(sql);
}

TFMXRecursosAPI::~TFMXRecursosAPI() = default;

QString TFMXRecursosAPI::ObtemRecurso(const QString &nomeRecurso)
{
    db::Query &q = *FBuscaRecurso;
    q.close();
    q.paramByName(QStringLiteral("NOME_RECURSO")).setAsString(nomeRecurso);
    if (FIDAPI == 0)
        q.paramByName(QStringLiteral("NOME_API")).setAsString(FNOMEAPI);
    else
        q.paramByName(QStringLiteral("ID_INTEGRACAO_API")).setAsInteger(FIDAPI);
    // Whatever happens, the id of this lookup (0 without a row) keys the log.
    FULTIMOIDINTEGRACAO = 0;
    q.open();
    QString caminho;
    if (!q.eof()) {
        FULTIMOIDINTEGRACAO = q.fieldByName(QStringLiteral("ID_INTEGRACAO_RECURSO")).asInteger();
        caminho = q.fieldByName(QStringLiteral("STORED_PROCEDURE")).asString().trimmed();
    }
    q.close();
    // A row with a blank path also throws, but its id stays recorded.
    if (caminho.isEmpty())
        throw PesagemError(QStringLiteral("%1 , Recurso não encontrado/não cadastrado").arg(nomeRecurso));
    return caminho;
}
