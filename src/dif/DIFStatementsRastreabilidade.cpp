/*
 * Builds the two SELECT texts that turn a registered carcass into rows for traceability, one row
 * per half. Both cross-join the carcass with a two-row table numbering the halves 1 and 2, then
 * pick each half's own columns by that number. The first describes the classification of one
 * chosen half, the second the weights of both.
 */
#include "DIFStatements.h"
#include "DIFStatementsSql.h"

// The statement texts of the traceability sets sent after a registration.
// They are written in the ERP's dialect with ANSI joins; the SQLite host runs
// them through its registered functions.

using namespace dif::sqltexto;

// ---- traceability sets -----------------------------------------------------------------

void DIFStatements::definirRastreabilidade()
{
    // :banda keeps one of the two rows, and only if that half is classified; otherwise the result
    // is empty. With :dif = 1 the weight is sent as -1 and in_dif as 'S'. The lot's last number is
    // its lowest sequence plus its head count less one: 101 with 40 head gives 140. Both lot
    // parameters must carry the carcass's own lot, one for the lowest sequence and one for the
    // head count. The bar code pads the key to 13 digits, so 4821 becomes R0000000004821.
    Q_EnviaClassificacaoAbate.setSql(sql(R"SQL(
SELECT R.ID_QUALIDADE id_acabamento,
       R.ID_TIPIFICACAO_CARCACA id_conformacao,
       CASE WHEN EXISTS (SELECT 1
                           FROM OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA O
                          WHERE O.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE
                            AND DECODE(O.BANDA, 'A', 1, 'AB', 1, 'B', 2, 0) = B.NR_BANDA) THEN 1
            ELSE 0
       END id_contusao,
       R.DATA_ABATE data_abate,
       R.ID_TIPIFICACAO id_destino_abate,
       DECODE(:banda, 1, R.PROCEDENCIA_CLASSFINAL, NVL(R.PROCEDENCIA_CLASSFINAL_B, R.PROCEDENCIA_CLASSFINAL)) id_destino_mercado,
       CASE WHEN R.SEXO = 'F' THEN 'F'
            WHEN INSTR(UPPER(EG.DESCRICAO), 'INT') > 0 THEN 'MI'
            ELSE 'MC'
       END st_genero_animal,
       NVL(PR.CNPJ_PROPRIEDADE, EN.CPF_CNPJ) st_forn_cpf_cnpj,
       LA.SEQUENCIA id_escala_abate,
       OCG.CODIGO_EMPRESA id_empresa_abate,
       NVL(PR.INSCRICAO_PRODUTOR, EN.RG_INSCRICAO) st_forn_ie,
       0 id_status_integracao,
       B.NR_BANDA nr_banda,
       R.ID_IDADE id_maturidade,
       OCG.ID_ORDEM_COMPRA_GADO || '-' || LA.SEQUENCIA nr_lote_abate,
       R.ID_RACA id_raca,
       R.SEQUENCIA_ABATE nr_sequencial,
       LT.MENOR_SEQUENCIA + LT.CABECAS - 1 nr_sequencial_final,
       R.NUMERO_BRINCO st_sisbov,
       R.TAG_RFID st_chip,
       R.ID_REGISTRO_ABATE id_registro_abate,
       R.ID_LOTE_ABATE id_lote_abate,
       DECODE(:dif, 1, 'S', 'N') in_dif,
       CASE WHEN :dif = 1 THEN -1
            WHEN B.NR_BANDA = 1 THEN CP.PESO1
            WHEN B.NR_BANDA = 2 THEN CP.PESO2
            ELSE 0
       END peso,
       'R' || LPAD(R.ID_REGISTRO_ABATE, 13, '0') cod_barra_ind
  FROM OKTRA_PEC.REGISTRO_ABATE R
 CROSS JOIN (SELECT 1 NR_BANDA FROM DUAL
             UNION ALL
             SELECT 2 NR_BANDA FROM DUAL) B
  JOIN OKTRA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = R.ID_LOTE_ABATE
  JOIN OKTRA_PEC.ORDEM_COMPRA_GADO OCG ON OCG.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO
  JOIN OKTRA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = OCG.ID_ENTIDADE_PROPRIETARIO
  LEFT OUTER JOIN OKTRA_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = OCG.ID_PROPRIEDADE_RURAL
  LEFT OUTER JOIN OKTRA_PEC.ESPECIE_GADO EG ON EG.ID_ESPECIE_GADO = R.ID_ESPECIE
  LEFT OUTER JOIN OKTRA_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM
  JOIN (SELECT RL.ID_LOTE_ABATE,
               MIN(RL.SEQUENCIA_ABATE) MENOR_SEQUENCIA,
               (SELECT SUM(LAC.QUANTIDADE)
                  FROM OKTRA_PEC.LOTE_ABATE_CURRAL LAC
                 WHERE LAC.ID_LOTE_ABATE = :id_lote_abate_2) CABECAS
          FROM OKTRA_PEC.REGISTRO_ABATE RL
         WHERE RL.ID_LOTE_ABATE = :id_lote_abate_1
         GROUP BY RL.ID_LOTE_ABATE) LT ON LT.ID_LOTE_ABATE = R.ID_LOTE_ABATE
 WHERE NVL(DECODE(B.NR_BANDA, 1, R.CLASSIFICADO, R.CLASSIFICADO_BANDA_B), 0) = 1
   AND R.ID_REGISTRO_ABATE = :id_registro_abate
   AND B.NR_BANDA = :banda
 ORDER BY nr_banda
)SQL"));

    // No parameter selects a half, so a carcass with a weighing record gives two rows, and a half
    // that ZeraPesagemBanda1 or ZeraPesagemBanda2 has reset comes with weight 0. Without a
    // weighing record the inner join gives none. The carcass must also belong to the lot passed
    // in. ID_LOTE_ECOTRACE is composed like nr_lote_abate above, order 812 and sequence 3 giving
    // 812-3, so the two sets name a lot alike.
    Q_EnviaPesoResgate.setSql(sql(R"SQL(
SELECT R.SEQUENCIA_ABATE sequencia,
       LA.NUMERO_LOTE numero_lote,
       B.CARCACA carcaca,
       R.DATA_ABATE data_abate,
       DECODE(B.CARCACA, 1, CP.PESO1, CP.PESO2) peso,
       R.ID_REGISTRO_ABATE id_registro_abate,
       OCG.ID_ORDEM_COMPRA_GADO || '-' || LA.SEQUENCIA ID_LOTE_ECOTRACE
  FROM OKTRA_PEC.REGISTRO_ABATE R
 CROSS JOIN (SELECT 1 CARCACA FROM DUAL
             UNION ALL
             SELECT 2 CARCACA FROM DUAL) B
  JOIN OKTRA_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM
  JOIN OKTRA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = R.ID_LOTE_ABATE
  JOIN OKTRA_PEC.ORDEM_COMPRA_GADO OCG ON OCG.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO
 WHERE R.ID_LOTE_ABATE = :id_lote_abate
   AND LA.ID_LOTE_ABATE = :id_lote_abate
   AND R.ID_REGISTRO_ABATE = :id_registro_abate
 ORDER BY carcaca
)SQL"));
}
