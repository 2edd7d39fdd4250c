#include "DIFStatements.h"
#include "DIFStatementsSql.h"

// The statement texts of a registration: the half's columns written, the lot's
// lock, the weighing record, the occurrences, the weight class and the lot's
// half numbers.
// They are written in the ERP's dialect with ANSI joins; the SQLite host runs
// them through its registered functions.

using namespace dif::sqltexto;

// ---- the half's columns -------------------------------------------------------

void DIFStatements::defineBandaGravada(const QString &banda)
{
    const bool a = banda == QLatin1String("A");
    db::UpdateSql ra = Q_RegistroAbate.updateSql();
    ra.modifySql = atualizaMetade("OKTRA_PEC.REGISTRO_ABATE", kRegistroAbate, "ID_REGISTRO_ABATE", a);
    Q_RegistroAbate.setUpdateSql(ra);

    db::UpdateSql dif = Q_RegistroAbateDIFCarcaca.updateSql();
    dif.modifySql = atualizaMetade("OKTRA_PEC.REGISTRO_ABATE_DIF", kRegistroAbateDIF, "ID_REGISTRO_ABATE_DIF", a);
    Q_RegistroAbateDIFCarcaca.setUpdateSql(dif);

    db::UpdateSql gp = Q_GravaPesagem.updateSql();
    gp.modifySql = atualizaMetade("OKTRA_PEC.CARCACA_PESAGEM", kCarcacaPesagem, "ID_CARCACA_PESAGEM", a);
    Q_GravaPesagem.setUpdateSql(gp);
}

// ---- the lot's lock ----------------------------------------------------------------

void DIFStatements::definirTravas()
{
    Q_TravaLote.setSql(sql(R"SQL(
SELECT ID_LOTE_ABATE
  FROM OKTRA_PEC.LOTE_ABATE
 WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE
   FOR UPDATE
)SQL"));
    Q_TravaLoteRegistro.setSql(sql(R"SQL(
SELECT LA.ID_LOTE_ABATE
  FROM OKTRA_PEC.LOTE_ABATE LA
 WHERE LA.ID_LOTE_ABATE = (SELECT RA.ID_LOTE_ABATE
                             FROM OKTRA_PEC.REGISTRO_ABATE RA
                            WHERE RA.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE)
   FOR UPDATE
)SQL"));
    Q_CarcacaAtual.setSql(sql(R"SQL(
SELECT CLASSIFICADO,
       CLASSIFICADO_DIF,
       CLASSIFICADO_BANDA_B,
       CLASSIFICADO_DIF_BANDA_B,
       ID_CARCACA_PESAGEM
  FROM OKTRA_PEC.REGISTRO_ABATE
 WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
)SQL"));
    Q_ExistePesagem.setSql(sql(R"SQL(
SELECT COUNT(*) QTDE
  FROM OKTRA_PEC.CARCACA_PESAGEM
 WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
)SQL"));
}

// ---- the weighing ----------------------------------------------------------------

void DIFStatements::definirGravaPesagem()
{
    // Half A's columns: "Peso" is PESO1, BANDA 'A'.
    Q_GravaPesagem.setSql(QStringLiteral("SELECT ") + colunasCarcacaPesagem(true) + sql(R"SQL(,
       C.LOCAL_PESAGEM_DIF
  FROM OKTRA_PEC.CARCACA_PESAGEM C
  JOIN OKTRA_PEC.ESPECIE_GADO EG ON EG.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
  LEFT OUTER JOIN OKTRA_PEC.CLASSIFICACAO_PESAGEM CP ON CP.ID_CLASSIFICACAO_PESAGEM = C.ID_CLASSIFICACAO_PESAGEM
  JOIN OKTRA_PEC.REGISTRO_ABATE R ON C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM
  JOIN OKTRA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = C.ID_LOTE_ABATE
  JOIN OKTRA_PEC.ORDEM_COMPRA_GADO OCG ON OCG.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO
  JOIN OKTRA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = OCG.ID_ENTIDADE_PROPRIETARIO
  LEFT OUTER JOIN OKTRA_PEC.QUALIDADE_CARCACA QC ON QC.ID_QUALIDADE_CARCACA = C.ID_QUALIDADE_CARCACA
  LEFT OUTER JOIN OKTRA_PEC.TIPIFICACAO_GADO TG ON TG.ID_TIPIFICACAO_GADO = C.ID_TIPIFICACAO_GADO
 WHERE C.ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
)SQL"));
    // The weight class is outer-joined: a reversal can leave class 0, and a
    // record that reads as missing would be started again beside the first.
    Q_GravaPesagem.setCachedUpdates(true);
    Q_GravaPesagem.setUpdateSql({insere("OKTRA_PEC.CARCACA_PESAGEM", kCarcacaPesagem),
                                 atualizaLinha("OKTRA_PEC.CARCACA_PESAGEM", kCarcacaPesagem, "ID_CARCACA_PESAGEM"),
                                 sql(R"SQL(
DELETE FROM OKTRA_PEC.CARCACA_PESAGEM
 WHERE ID_CARCACA_PESAGEM = :OLD_ID_CARCACA_PESAGEM
)SQL")});
}

// ---- occurrences, weight class, lot count --------------------------------------------

void DIFStatements::definirOcorrenciaGrid()
{
    Q_OcorrenciaGrid.setSql(sql(R"SQL(
SELECT OC.*,
       OQ.CODIGO,
       LO.DESCRICAO DESCRICAO_LOCAL,
       TOQ.DESCRICAO DESCRICAO_TIPO
  FROM OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA OC
  JOIN OKTRA_PEC.OCORRENCIA_QUALIDADE OQ ON OQ.ID_OCORRENCIA_QUALIDADE = OC.ID_OCORRENCIA_QUALIDADE
  JOIN OKTRA_PEC.LOCAL_OCORRENCIA LO ON LO.ID_LOCAL_OCORRENCIA = OQ.ID_LOCAL_OCORRENCIA
  JOIN OKTRA_PEC.TIPO_OCORRENCIA_QUALIDADE TOQ ON TOQ.ID_TIPO_OCORRENCIA_QUALIDADE = OQ.ID_TIPO_OCORRENCIA_QUALIDADE
 WHERE OC.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
   AND OC.BANDA = :BANDA
)SQL"));
    Q_OcorrenciaGrid.setCachedUpdates(true);
    Q_OcorrenciaGrid.setUpdateSql({sql(R"SQL(
INSERT INTO OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA
  (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, ID_OCORRENCIA_QUALIDADE, BANDA)
VALUES
  (:ID_REGISTRO_ABATE_OCORRENCIA, :ID_REGISTRO_ABATE, :ID_OCORRENCIA_QUALIDADE, :BANDA)
)SQL"),
                                   QString(), sql(R"SQL(
DELETE FROM OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA
 WHERE ID_REGISTRO_ABATE_OCORRENCIA = :OLD_ID_REGISTRO_ABATE_OCORRENCIA
)SQL")});
    Q_OcorrenciaEstorno.setSql(Q_OcorrenciaGrid.sqlText());
    Q_OcorrenciaEstorno.setCachedUpdates(true);
    Q_OcorrenciaEstorno.setUpdateSql(Q_OcorrenciaGrid.updateSql());
}

void DIFStatements::definirClassificacao()
{
    // A carcass without weight takes the lightest class (the one holding 0.1 kg).
    Q_ClassifPeso.setSql(sql(R"SQL(
SELECT ID_CLASSIFICACAO_PESAGEM
  FROM OKTRA_PEC.CLASSIFICACAO_PESAGEM
 WHERE ATIVO = 1
   AND ID_ESPECIE_GADO = :ID_ESPECIE_GADO
   AND CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND DECODE(:PESO_TOTAL, 0, 0.1, :PESO_TOTAL) BETWEEN PESO_INICIAL AND PESO_FINAL
)SQL"));

    // The lot's weighed halves: how many (a carcass with both halves weighed
    // counts 2) and the highest number they carry. A half's number is the
    // greater of the two plus one: a half reversed out of the middle of the lot
    // lowers the count but not the highest number, whose label is already
    // printed; reversing the lot's latest half gives its number back.
    Q_TotalCarcaca.setSql(sql(R"SQL(
SELECT NVL(SUM(CASE WHEN RA.DATA_PESAGEM_BANDA_A IS NOT NULL THEN 1 ELSE 0 END), 0)
       + NVL(SUM(CASE WHEN RA.DATA_PESAGEM_BANDA_B IS NOT NULL THEN 1 ELSE 0 END), 0) QTDE,
       NVL(MAX(CASE WHEN RA.DATA_PESAGEM_BANDA_A IS NOT NULL THEN CP.CARCACA1 END), 0) MAIOR_NUMERO_A,
       NVL(MAX(CASE WHEN RA.DATA_PESAGEM_BANDA_B IS NOT NULL THEN CP.CARCACA2 END), 0) MAIOR_NUMERO_B
  FROM OKTRA_PEC.REGISTRO_ABATE RA
  LEFT OUTER JOIN OKTRA_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = RA.ID_CARCACA_PESAGEM
 WHERE RA.ID_LOTE_ABATE = :id_lote_abate
   AND (RA.DATA_PESAGEM_BANDA_A IS NOT NULL OR RA.DATA_PESAGEM_BANDA_B IS NOT NULL)
)SQL"));
}
