/*
 * Loads the SELECT texts and write texts into the query members of DIFStatements; no query is
 * opened here. The definir methods each fill a group of queries, from the selectors' lists through
 * the carcass lookup to the terminal's grid. Where a statement has two branches, their common part
 * is built once and joined by UNION or UNION ALL, so both branches keep the same column list.
 * Order matters in one place: definirRegistroAbateDIF has to run before
 * definirRegistroAbateDIFCarcaca, which takes over its write texts. The update texts set here for
 * a carcass and its DIF row are later narrowed to one half by defineBandaGravada.
 */
#include "DIFStatements.h"
#include "DIFStatementsSql.h"

// The statement texts of the DIF screen's lists and lookups: the selectors'
// lists, the parameter sets, the carcass a badge names and the day's DIF rows,
// the terminal's day grid.
// They are written in the ERP's dialect with ANSI joins; the SQLite host runs
// them through its registered functions.

using namespace dif::sqltexto;

// ---- lists ---------------------------------------------------------------------

void DIFStatements::definirListas()
{
    // Only active destinations flagged as condemnation are offered. PADRAO DESC brings the flagged
    // default ahead of the alphabetical rest, so the first row can differ from the first by
    // description.
    Q_SiglaTipificacao.setSql(sql(R"SQL(
SELECT ID_TIPIFICACAO_GADO, DESCRICAO, DESCONTO, SIGLA, GRAXARIA, PESAGEM_CARCACA_DIF
  FROM OKTRA_PEC.TIPIFICACAO_GADO
/* Clausula WHERE */
 WHERE CONDENACAO = 1
   AND ATIVO = 1
/* Clausula ORDER BY */
 ORDER BY PADRAO DESC, DESCRICAO
)SQL"));

    Q_TipificacaoCarcaca.setSql(sql(R"SQL(
SELECT ID_TIPIFICACAO_CARCACA, DESCRICAO
  FROM OKTRA_PEC.TIPIFICACAO_CARCACA
 WHERE ATIVO = 1
)SQL"));

    // There is no ATIVO filter here, unlike the two lists above, so every quality row is offered.
    // ID_CLASSIFICACAO travels with the row and needs no second lookup.
    Q_QualidadeCarcaca.setSql(sql(R"SQL(
SELECT ID_QUALIDADE_CARCACA, DESCRICAO, ID_CLASSIFICACAO
  FROM OKTRA_PEC.QUALIDADE_CARCACA
 ORDER BY PADRAO DESC, DESCRICAO
)SQL"));

    Q_MotivoDIF.setSql(sql(R"SQL(
SELECT ID_MOTIVO_ENTRADA_DIF, CODIGO_MOTIVO_ENTRADA_DIF, DESCRICAO_MOTIVO_ENTRADA_DIF
  FROM OKTRA_PEC.MOTIVO_ENTRADA_DIF
)SQL"));

    Q_Ocorrencia.setSql(sql(R"SQL(
SELECT ID_OCORRENCIA_QUALIDADE, CODIGO
  FROM OKTRA_PEC.OCORRENCIA_QUALIDADE
 ORDER BY CODIGO
)SQL"));

    // Active addresses of the company's production storage in a seizure chamber:
    // those of an active chamber that still has room today, and those of a
    // storage location in use whose chamber has a capacity at all. Both
    // branches start alike; they differ in the chamber's room.
    static const char *enderecos = R"SQL(
SELECT DISTINCT EA.id_endereco_almoxarifado, EA.CODIGO_ALMOXARIFADO, EA.DESCRICAO DESCRICAO, EA.BUSCA BUSCA
  FROM OKTRA_MAT.ENDERECO_ALMOXARIFADO EA
  JOIN OKTRA_PCP.LINHA_PRODUCAO LP ON LP.CODIGO_ALMOXARIFADO_PRODUCAO = EA.CODIGO_ALMOXARIFADO
  JOIN OKTRA_MAT.CAMARA CA ON CA.ID_CAMARA = EA.ID_CAMARA
 WHERE EA.ATIVO = 1
   AND LP.ATIVA = 1
   AND LP.CODIGO_EMPRESA = :codigo_empresa
   AND CA.TIPO_CAMARA = 'S')SQL";
    // The shared text ends inside its WHERE clause, so whatever is appended must begin with a line
    // break and AND. It is used twice, so :codigo_empresa occurs in both branches and stands for
    // the same company.
    const QString e = sql(enderecos);
    // Room is the chamber's capacity less the weighing records placed at the address in lots dated
    // today: capacity 50 with 49 records leaves 1 and passes, with 50 it leaves 0 and fails. The
    // second branch does not count, so a full address can still be listed through it. UNION, not
    // UNION ALL, keeps an address that meets both conditions from appearing twice. The final ORDER
    // BY sorts the whole union and therefore uses the output names.
    Q_Endereco.setSql(e + QString::fromUtf8(R"SQL(
   AND CA.ATIVO = 1
   AND CA.CAPACIDADE - (SELECT COUNT(*)
                          FROM OKTRA_PEC.CARCACA_PESAGEM CP
                          JOIN OKTRA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = CP.ID_LOTE_ABATE
                          JOIN OKTRA_PEC.ORDEM_COMPRA_GADO OCG ON OCG.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO
                         WHERE CP.ID_ENDERECO_ALMOXARIFADO = EA.ID_ENDERECO_ALMOXARIFADO
                           AND LA.DATA = TRUNC(SYSDATE)) > 0
UNION
)SQL") + e + QString::fromUtf8(R"SQL(
   AND EA.CODIGO_ALMOXARIFADO IN (SELECT VA.CODIGO_ALMOXARIFADO FROM OKTRA_MAT.V_ALMOXARIFADO VA)
   AND CA.CAPACIDADE > 0
 ORDER BY DESCRICAO, BUSCA)SQL"));
}

// ---- parameter sets ------------------------------------------------------------

void DIFStatements::definirParametros()
{
    // The outer join keeps the company's parameter row when no integration is configured;
    // DESC_API_CLASS_AUTO_CARCACA is then null. With an inner join the whole parameter set would
    // vanish.
    Q_ParametroCompraGado.setSql(sql(R"SQL(
SELECT P.*, IA.NOME DESC_API_CLASS_AUTO_CARCACA
  FROM OKTRA_PEC.PARAMETROS P
  LEFT OUTER JOIN OKTRA_MAT.INTEGRACAO_API IA ON IA.ID_INTEGRACAO_API = P.ID_API_CLASS_AUTO_CARCACA
 WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA
)SQL"));

    // Only the last two columns are guarded against null. LAYOUT_ATIVO is 0 both for an inactive
    // layout and for one that is not set or not found, because the outer join then yields a null
    // ATIVO. The other columns reach the caller as stored, nulls included.
    Q_Parametro.setSql(sql(R"SQL(
SELECT P.EXIBIR_MEDIA_PESAGEM_CARCACA MEDIA,
       P.TARA_PESAGEM_CARCACA,
       P.CODIGO_ALMOXARIFADO_PADRAO,
       P.CODIGO_TIPO_MOVIMENTACAO,
       P.UTILIZA_END_CLASS_FINAL,
       P.GRAVA_DADOS_PORTA,
       P.IMPRIME_ROMANEIO_FINAL,
       P.AGUARDA_ESTABILIZACAO,
       P.ETQ_ABATE_SEM_RASTREABILIDADE,
       P.PORTA_IMPRESSAO_ETQ_ABATE,
       P.ID_LAYOUT_ETQ_ABATE,
       P.QUANDO_IMP_ETQ_CARCACA_ABATE,
       P.PERC_DESCONTO_ACERTO_PRECO,
       P.UTILIZA_DESCONTO_DEFAULT_PRECO,
       P.MODO_CLASSIFICACAO_FINAL,
       P.EXIBIR_RESUMO_ABATE_LOTE,
       P.EXIBIR_RESUMO_ABATE_PECUARISTA,
       P.EXIBIR_RESUMO_ABATE_ESPECIE,
       P.EXIBIR_RESUMO_ABATE_TIPIFICACAO,
       P.EXIBIR_RESUMO_ABATE_QUALIDADE,
       P.LOCAL_IMP_ETQ_RASTREABILIDADE,
       P.LAYOUT_ETIQUETA_CLASSIFICACAO,
       P.UTILIZA_ETIQUETAS_SIMULTANEAS,
       P.IMPRIMIR_P1_BANDA_A,
       P.IMPRIMIR_P1_BANDA_B,
       P.IMPRIMIR_P1_CARCACA,
       P.IMPRIMIR_P2_BANDA_A,
       P.IMPRIMIR_P2_BANDA_B,
       P.IMPRIMIR_P2_CARCACA,
       P.UTILIZA_DESCLASSIFICACAO_BANDA,
       P.EXIBIR_CARCACA_FORA_SEQUENCIA,
       NVL(P.UTILIZA_CLASS_AUTO_CARCACA, 0) UTILIZA_CLASS_AUTO_CARCACA,
       NVL(LE.ATIVO, 0) LAYOUT_ATIVO
  FROM OKTRA_PEC.PARAMETROS P
  LEFT OUTER JOIN OKTRA_VEN.LAYOUT_EXP LE ON LE.ID_LAYOUT_EXP = P.LAYOUT_ETIQUETA_CLASSIFICACAO
 WHERE P.CODIGO_EMPRESA = :codigo_empresa
)SQL"));

    // The tare depends on species group and company together; the group is the ID_GRUPO_ESPECIE
    // that Q_RegistroAbate returns. A pair without an entry gives no row, which is not the same as
    // a tare of 0.
    qryTaraGrupoEspecie.setSql(sql(R"SQL(
SELECT TARA
  FROM oktra_pec.tara_grupo_especie
 WHERE id_grupo_especie = :id_grupo_especie
   AND codigo_empresa = :codigo_empresa
)SQL"));

    // Takes no parameters: the presence of a row tells that the integration is registered under
    // exactly this name, and an empty result that it is not.
    Q_TestaMetodo.setSql(sql(R"SQL(
SELECT ID_INTEGRACAO_API
  FROM OKTRA_MAT.INTEGRACAO_API
 WHERE NOME = 'ECOTRACE'
)SQL"));
}

// ---- the carcass lookup ----------------------------------------------------------

void DIFStatements::definirRegistroAbate()
{
    // Both branches read the same columns over the same joins; only the way the
    // carcass is named differs (badge or traceability label).
    static const char *colunas = R"SQL(
SELECT RA.ID_REGISTRO_ABATE,
       LA.SEQUENCIA,
       RA.SEQUENCIA_ABATE,
       RA.ID_ESPECIE ID_ESPECIE_GADO,
       LA.NUMERO_LOTE,
       EG.DESCRICAO DESCRICAO_ESPECIE,
       RA.CRACHA,
       EG.PESAGEM,
       CASE WHEN DIF.ID_REGISTRO_ABATE_DIF IS NULL THEN 'N'
            WHEN NVL(DIF.PESO_BANDA1_SAIDA, 0) + NVL(DIF.PESO_BANDA2_SAIDA, 0) = 0 THEN 'E'
            ELSE 'S'
       END TIPO_MOVIMENTO,
       RA.ID_TIPIFICACAO_CARCACA,
       RA.CLASSIFICADO,
       RA.CLASSIFICADO_DIF,
       RA.USUARIO_CLASSIFICACAO,
       RA.SEQUENCIA_CLASSIFICACAO,
       RA.DATA_CLASSIFICACAO,
       RA.ID_TIPIFICACAO,
       RA.ID_QUALIDADE,
       RA.CLASSIFICADO_BANDA_B,
       RA.USUARIO_CLASS_BANDA_B,
       RA.DATA_CLASS_BANDA_B,
       RA.ID_TIPIFICACAO_B,
       RA.ID_QUALIDADE_B,
       RA.CLASSIFICADO_DIF_BANDA_B,
       RA.ULTIMO_PONTO_ATUALIZADO,
       RA.ULTIMA_BANDA_CLASSIFICADA,
       RA.ID_CARCACA_PESAGEM,
       :BANDA BANDA,
       EN.NOME PECUARISTAS,
       RA.SEXO,
       EG.PESO_MINIMO,
       EG.ID_GRUPO_ESPECIE,
       RA.ID_LOTE_ABATE,
       RA.ID_IDADE,
       RA.DATA_PESAGEM_BANDA_A,
       RA.DATA_PESAGEM_BANDA_B,
       RA.ID_ENDERECO_ALMOXARIFADO,
       RA.ID_ENDERECO_ALMOXARIFADO_B,
       RA.ID_CLASSIFICACAO_AUTO,
       RA.ID_CLASSIFICACAO_AUTO_B
  FROM OKTRA_PEC.REGISTRO_ABATE RA
  LEFT OUTER JOIN OKTRA_PEC.REGISTRO_ABATE_DIF DIF ON DIF.ID_REGISTRO_ABATE = RA.ID_REGISTRO_ABATE
  JOIN OKTRA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = RA.ID_LOTE_ABATE
  LEFT OUTER JOIN OKTRA_PEC.ESPECIE_GADO EG ON EG.ID_ESPECIE_GADO = RA.ID_ESPECIE
  JOIN OKTRA_PEC.ORDEM_COMPRA_GADO OCG ON OCG.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO
  JOIN OKTRA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = OCG.ID_ENTIDADE_PROPRIETARIO
 WHERE RA.CODIGO_EMPRESA = :CODIGO_EMPRESA
   AND RA.DATA_ABATE = :DATA_ABATE)SQL";
    // TIPO_MOVIMENTO is derived from the DIF row: 'N' without one, 'E' while the exit weights add
    // up to 0, 'S' afterwards. Exit weights of null and 112.5 give 'S'; clearing the 112.5 through
    // sqlEscrita brings back 'E'. The DIF join must stay outer, or a carcass not yet in the DIF
    // could not be found.
    const QString c = sql(colunas);
    // :TIPO_LEITURA switches one branch on and the other off, and any value but 'C' or 'R' finds
    // nothing. A badge is compared by its first four characters after trimming: a stored '0123-7'
    // is found by '0123', but not by '123' or '01237'. UNION also merges identical rows, so two
    // DIF rows of one carcass show as a single row when their TIPO_MOVIMENTO agrees.
    Q_RegistroAbate.setSql(c +
                           QStringLiteral("\n   AND :TIPO_LEITURA = 'C'"
                                          "\n   AND SUBSTR(TRIM(RA.CRACHA), 1, 4) = TRIM(:CRACHA)"
                                          "\nUNION\n") +
                           c +
                           QStringLiteral("\n   AND :TIPO_LEITURA = 'R'"
                                          "\n   AND RA.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE"));
    Q_RegistroAbate.setCachedUpdates(true);
    // The set reads from many tables but writes only to REGISTRO_ABATE, by its key. The insert and
    // delete slots stay empty, as a carcass is neither created nor removed through this lookup.
    // Calling this method again after defineBandaGravada would bring back the whole-row update in
    // place of the half's.
    Q_RegistroAbate.setUpdateSql(
        {QString(), atualizaLinha("OKTRA_PEC.REGISTRO_ABATE", kRegistroAbate, "ID_REGISTRO_ABATE"), QString()});
}

void DIFStatements::definirRegistroAbateDIF()
{
    // The destination and entry reason are inner-joined, so a DIF row lacking either is left out
    // of the day's list; degrees and quarters are outer-joined and may be null. POSSUI_DUAS_BANDAS
    // is 2 or 0 here, while the last-weighing statement gives 2 or 1.
    Q_RegistroAbateDIF.setSql(QStringLiteral("SELECT ") + colunasRegistroAbateDIF() + sql(R"SQL(,
       RA.SEQUENCIA_ABATE,
       LA.NUMERO_LOTE,
       MED.DESCRICAO_MOTIVO_ENTRADA_DIF,
       TG.DESCRICAO DESCRICAO_DESTINO,
       GM.DESCRICAO DESC_GRAU_MUTILACAO,
       QM.DESCRICAO DESC_QUARTO_MUTILACAO,
       GC.DESCRICAO DESC_GRAU_CONTUSAO,
       QC.DESCRICAO DESC_QUARTO_CONTUSAO,
       DECODE(RAD.MUTILACAO, 0, 'Ausenta', 'Presente') DESCRICAO_MUTILACAO,
       DECODE(RAD.CONTUSAO, 0, 'Ausenta', 'Presente') DESCRICAO_CONTUSAO,
       CASE WHEN RA.DATA_PESAGEM_BANDA_A IS NOT NULL AND RA.DATA_PESAGEM_BANDA_B IS NOT NULL THEN 2
            ELSE 0
       END POSSUI_DUAS_BANDAS
  FROM OKTRA_PEC.REGISTRO_ABATE_DIF RAD
  JOIN OKTRA_PEC.REGISTRO_ABATE RA ON RA.ID_REGISTRO_ABATE = RAD.ID_REGISTRO_ABATE
  JOIN OKTRA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = RA.ID_LOTE_ABATE
  JOIN OKTRA_PEC.TIPIFICACAO_GADO TG ON TG.ID_TIPIFICACAO_GADO = RAD.ID_TIPIFICACAO
  JOIN OKTRA_PEC.MOTIVO_ENTRADA_DIF MED ON MED.ID_MOTIVO_ENTRADA_DIF = RAD.ID_MOTIVO_ENTRADA_DIF
  LEFT OUTER JOIN OKTRA_PEC.GRAU_MULTILACAO_CONTUSAO GM ON GM.ID_GRAU_MULTILACAO_CONTUSAO = RAD.ID_GRAU_MUTILACAO
  LEFT OUTER JOIN OKTRA_PEC.QUARTO_MULTILACAO_CONTUSAO QM ON QM.ID_QUARTO_MULTILACAO_CONTUSAO = RAD.ID_QUARTO_MUTILACAO
  LEFT OUTER JOIN OKTRA_PEC.GRAU_MULTILACAO_CONTUSAO GC ON GC.ID_GRAU_MULTILACAO_CONTUSAO = RAD.ID_GRAU_CONTUSAO
  LEFT OUTER JOIN OKTRA_PEC.QUARTO_MULTILACAO_CONTUSAO QC ON QC.ID_QUARTO_MULTILACAO_CONTUSAO = RAD.ID_QUARTO_CONTUSAO
 WHERE RA.DATA_ABATE = :DATA_ABATE
 ORDER BY RAD.ID_REGISTRO_ABATE_DIF
)SQL"));
    Q_RegistroAbateDIF.setCachedUpdates(true);
    // Rows can be added and changed through this set; the empty third slot is the delete, which
    // goes by key through sqlEscrita instead.
    Q_RegistroAbateDIF.setUpdateSql(
        {insere("OKTRA_PEC.REGISTRO_ABATE_DIF", kRegistroAbateDIF),
         atualizaLinha("OKTRA_PEC.REGISTRO_ABATE_DIF", kRegistroAbateDIF, "ID_REGISTRO_ABATE_DIF"), QString()});
}

// The carcass's DIF row alone, without the joins of the day's list: a row
// that a join would hide must still be found, or the carcass gets a second one.
void DIFStatements::definirRegistroAbateDIFCarcaca()
{
    // Lowest key first, so if a carcass has several DIF rows the earliest key is the one read
    // first.
    Q_RegistroAbateDIFCarcaca.setSql(QStringLiteral("SELECT ") + colunasRegistroAbateDIF() + QLatin1Char('\n') +
                                     sql(R"SQL(
  FROM OKTRA_PEC.REGISTRO_ABATE_DIF RAD
 WHERE RAD.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
 ORDER BY RAD.ID_REGISTRO_ABATE_DIF
)SQL"));
    Q_RegistroAbateDIFCarcaca.setCachedUpdates(true);
    // Takes the texts as they stand now, so definirRegistroAbateDIF must already have set them.
    // defineBandaGravada later replaces only the modify text of this set, and the insert stays as
    // it is here.
    Q_RegistroAbateDIFCarcaca.setUpdateSql(Q_RegistroAbateDIF.updateSql());
}

// ---- the terminal's day -------------------------------------------

void DIFStatements::definirGridPrincipal()
{
    // One branch per half (%1 the record's columns for it, %2 the half, %3 its
    // weighing date's column); the banda B branch takes the half's own quality
    // and destination when it has them.
    static const char *ramo = R"SQL(
SELECT %1,
       MED.DESCRICAO_MOTIVO_ENTRADA_DIF,
       (SELECT COUNT(*)
          FROM OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA RAO
         WHERE RAO.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE
           AND RAO.BANDA = '%2') QUANTIDADE_OCORRENCIA
  FROM OKTRA_PEC.CARCACA_PESAGEM C
  JOIN OKTRA_PEC.REGISTRO_ABATE R ON C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM
  JOIN OKTRA_PEC.ESPECIE_GADO EG ON EG.ID_ESPECIE_GADO = C.ID_ESPECIE_GADO
  JOIN OKTRA_PEC.CLASSIFICACAO_PESAGEM CP ON CP.ID_CLASSIFICACAO_PESAGEM = C.ID_CLASSIFICACAO_PESAGEM
  JOIN OKTRA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = C.ID_LOTE_ABATE
  JOIN OKTRA_PEC.ORDEM_COMPRA_GADO OCG ON OCG.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO
  JOIN OKTRA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = OCG.ID_ENTIDADE_PROPRIETARIO
  JOIN OKTRA_PEC.REGISTRO_ABATE_DIF RAD ON RAD.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE
  JOIN OKTRA_PEC.MOTIVO_ENTRADA_DIF MED ON MED.ID_MOTIVO_ENTRADA_DIF = RAD.ID_MOTIVO_ENTRADA_DIF
  LEFT OUTER JOIN OKTRA_PEC.QUALIDADE_CARCACA QC ON QC.ID_QUALIDADE_CARCACA = %4
  LEFT OUTER JOIN OKTRA_PEC.TIPIFICACAO_GADO TG ON TG.ID_TIPIFICACAO_GADO = %5
 WHERE R.DATA_ABATE = :DATA_ABATE
   AND UPPER(C.NOME_TERMINAL) = UPPER(:NOME_TERMINAL)
   AND R.%6 = 1
   AND R.%3 IS NOT NULL)SQL";
    // %4 and %5 are the keys for quality and destination, %6 the half's DIF flag. All six values
    // go into a single arg() call, so a percent sign within an inserted text is not taken for a
    // placeholder. The DIF row is inner-joined: a second one for the same carcass would list its
    // half twice.
    const QString a = sql(ramo).arg(colunasCarcacaPesagem(true), QStringLiteral("A"),
                                    QStringLiteral("DATA_PESAGEM_BANDA_A"), QStringLiteral("C.ID_QUALIDADE_CARCACA"),
                                    QStringLiteral("C.ID_TIPIFICACAO_GADO"), QStringLiteral("CLASSIFICADO_DIF"));
    // NVL falls back to the carcass's value: with quality 3 and no banda B quality the row shows
    // 3, with a banda B quality of 5 it shows 5. LimpaBandaB nulls both the flag and the date
    // tested here, so a reversed half leaves the grid.
    const QString b =
        sql(ramo).arg(colunasCarcacaPesagem(false), QStringLiteral("B"), QStringLiteral("DATA_PESAGEM_BANDA_B"),
                      QStringLiteral("NVL(C.ID_QUALIDADE_CARCACA_B, C.ID_QUALIDADE_CARCACA)"),
                      QStringLiteral("NVL(C.ID_TIPIFICACAO_GADO_B, C.ID_TIPIFICACAO_GADO)"),
                      QStringLiteral("CLASSIFICADO_DIF_BANDA_B"));
    // DATA_PESAGEM must be an output name of colunasCarcacaPesagem, since no other column of the
    // branch supplies it and the sort covers both halves together.
    Q_GridPrincipal.setSql(a + QStringLiteral("\nUNION ALL\n") + b + QStringLiteral("\n ORDER BY DATA_PESAGEM DESC"));
    // Formats are attached by column name, so renaming one of these aliases in
    // colunasCarcacaPesagem means changing it here too.
    Q_GridPrincipal.setDisplayFormat(QStringLiteral("Total"), kFormatoPeso);
    Q_GridPrincipal.setDisplayFormat(QStringLiteral("Peso"), kFormatoPeso);
    Q_GridPrincipal.setDisplayFormat(QStringLiteral("PESO2"), kFormatoPeso);
}
