/*
 * Runs one aggregate query over the lots traced to a received item and returns its weights as a
 * plain struct. The database does the summing and the code only subtracts, so 100 received and 40
 * produced leave a balance of 60.
 */
#include "TRastreioOrigem.h"

#include "db/Query.h"

TRastreioOrigem BuscaRastreioOrigem(double idRastreioOrigem, const QString &database)
{
    db::Query q(database);
    // Each traced lot counts on one side at most: a lot tied to a reception item adds to the
    // received weight; without that tie it adds to the produced weight only if it has
    // ID_TABELA_PCP and no return item. A lot matching neither adds 0. The inner join on
    // LOTE_ENTRADA drops an item without lots, and NVL lets a null IGNORAR_RECEPCAO count as not
    // ignored.
    q.setSql(QStringLiteral(
        "SELECT /*RASTREIO ORIGEM*/ R.ID_RECEPCAO_PRODUTO, RIR.ID_RECEPCAO_ITEM_RASTREADO, R.DATA_RECEPCAO,\n"
        "       P.CODIGO_PRODUTO, SUBSTR(P.DESCRICAO, 1, 40) DESCRICAO, RIR.SIF,\n"
        "       NVL(RIR.TIPO_DOCUMENTO, R.TIPO_DOCUMENTO) TIPO_DOCUMENTO,\n"
        "       NVL(RIR.DOCUMENTO, R.CERTIFICADO_SANITARIO) DOCUMENTO,\n"
        "       RIR.DATA_PRODUCAO, RIR.DATA_VALIDADE, RIR.LOTE, P.CODIGO_UNIDADE_MEDIDA,\n"
        "       SUM(CASE WHEN LE.ID_ITEM_RECEPCAO_PRODUTO IS NOT NULL THEN LE.PESO ELSE 0 END) PESO_RECEPCIONADO,\n"
        "       SUM(CASE WHEN LE.ID_ITEM_RECEPCAO_PRODUTO IS NULL AND LE.ID_TABELA_PCP IS NOT NULL\n"
        "                 AND LE.ID_ITEM_LOTE_DEVOLUCAO IS NULL THEN LE.PESO ELSE 0 END) PESO_PRODUZIDO\n"
        "  FROM OKTRA_PCP.RECEPCAO_ITEM_RASTREADO RIR\n"
        " INNER JOIN OKTRA_VEN.RECEPCAO_PRODUTO R ON R.ID_RECEPCAO_PRODUTO = RIR.ID_RECEPCAO_PRODUTO\n"
        " INNER JOIN OKTRA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = RIR.SEQUENCIAL_PRODUTO\n"
        " INNER JOIN OKTRA_PCP.LOTE_ENTRADA LE ON LE.ID_RASTREIO_ORIGEM = RIR.ID_RECEPCAO_ITEM_RASTREADO\n"
        " WHERE RIR.ID_RECEPCAO_ITEM_RASTREADO = :ID_RASTREIO_ORIGEM\n"
        "   AND NVL(RIR.IGNORAR_RECEPCAO, 0) = 0\n"
        " GROUP BY R.ID_RECEPCAO_PRODUTO, RIR.ID_RECEPCAO_ITEM_RASTREADO, R.DATA_RECEPCAO, P.CODIGO_PRODUTO,\n"
        "          SUBSTR(P.DESCRICAO, 1, 40), RIR.SIF, NVL(RIR.TIPO_DOCUMENTO, R.TIPO_DOCUMENTO),\n"
        "          NVL(RIR.DOCUMENTO, R.CERTIFICADO_SANITARIO), RIR.DATA_PRODUCAO, RIR.DATA_VALIDADE, RIR.LOTE,\n"
        "          P.CODIGO_UNIDADE_MEDIDA"));
    q.paramByName(QStringLiteral("ID_RASTREIO_ORIGEM")).setAsFloat(idRastreioOrigem);
    q.open();
    TRastreioOrigem r;
    // With a GROUP BY, no matching lot means no row at all, so the struct's defaults are returned.
    if (q.eof())
        return r;
    r.idOrdemRecebimento = q.fieldByName(QStringLiteral("ID_RECEPCAO_PRODUTO")).asFloat();
    r.idRastreioOrigem = q.fieldByName(QStringLiteral("ID_RECEPCAO_ITEM_RASTREADO")).asFloat();
    r.dataRecebimento = q.fieldByName(QStringLiteral("DATA_RECEPCAO")).asDateTime();
    r.pesoRecepcionado = q.fieldByName(QStringLiteral("PESO_RECEPCIONADO")).asFloat();
    r.pesoProduzido = q.fieldByName(QStringLiteral("PESO_PRODUZIDO")).asFloat();
    r.saldoProduzir = r.pesoRecepcionado - r.pesoProduzido;
    r.unidadeMedida = q.fieldByName(QStringLiteral("CODIGO_UNIDADE_MEDIDA")).asString();
    return r;
}
