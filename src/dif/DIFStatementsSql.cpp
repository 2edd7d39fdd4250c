/*
 * Fills the datasets of the class with their SQL: the methods named definir assign the select
 * texts and, for sets whose rows are edited, the insert, update and delete texts that go with
 * them. Small local helpers turn literals into QStrings and build UPDATE statements from column
 * lists. The methods share state through the datasets, so their order matters:
 * definirRegistroAbateDIF comes before definirRegistroAbateDIFCarcaca, which takes over its update
 * texts, and defineBandaGravada comes after the methods that define the three sets it narrows to
 * one half. Writes that need no dataset come from sqlEscrita as plain text for the caller to bind.
 */
#include "DIFStatements.h"

#include <QStringList>
#include <initializer_list>

// The statement texts of the DIF screen's datasets, with their update
// statements. They are written in the ERP's dialect with ANSI joins; the
// SQLite host runs them through its registered functions.

namespace {

// The text is decoded as UTF-8 because quoted field names such as "Espécie" carry accents, so this
// source has to stay saved in UTF-8. Trimming drops the line breaks a raw literal has just inside
// its delimiters. Only the ends are trimmed, so text joined to the result must bring its own
// comma, space or line break, or two words run together.
QString sql(const char *text)
{
    return QString::fromUtf8(text).trimmed();
}

// "UPDATE table SET column = :parameter, ... WHERE key = :OLD_key", one
// column a line; a column's parameter is its own name unless given.
struct Coluna {
    // Column name, pasted as it stands on the left of the equals sign.
    const char *nome;
    // When given, it is used exactly as written, so it must carry its own colon and any quotes, as
    // in :"Peso". Left null, the helper puts a colon before nome, so PESO2 is set from :PESO2.
    const char *parametro = nullptr;
};

// Table T, columns {X} and {Y, :"Z"} and key K give UPDATE T SET X = :X, Y = :"Z" WHERE K =
// :OLD_K. A column left out of the list keeps what the table holds, which is what makes saving a
// single half possible. The list needs at least one column, since an empty one leaves SET without
// an assignment. All names are pasted into the text and not bound, so pass constants only.
QString atualiza(const char *tabela, std::initializer_list<Coluna> colunas, const char *chave)
{
    // The assignments are collected first so that join puts a comma between them and none after
    // the last.
    QStringList sets;
    for (const Coluna &c : colunas)
        sets << QStringLiteral("%1 = %2").arg(QString::fromUtf8(c.nome),
                                              c.parametro ? QString::fromUtf8(c.parametro)
                                                          : QLatin1Char(':') + QString::fromUtf8(c.nome));
    // One arg call replaces the three markers in a single pass, so a percent sign inside a pasted
    // name is not taken for a marker. %3 is filled in twice, as the key column and as the tail of
    // its OLD_ parameter.
    return QStringLiteral("UPDATE %1\n   SET %2\n WHERE %3 = :OLD_%3")
        .arg(QString::fromUtf8(tabela), sets.join(QStringLiteral(",\n       ")), QString::fromUtf8(chave));
}

// The columns of a DIF row, as both its lists read them.
const QString kColunasRegistroAbateDIF = sql(R"SQL(
RAD.ID_REGISTRO_ABATE_DIF,
       RAD.ID_REGISTRO_ABATE,
       RAD.ID_TIPIFICACAO,
       RAD.ID_MOTIVO_ENTRADA_DIF,
       RAD.MUTILACAO,
       RAD.ID_GRAU_MUTILACAO,
       RAD.ID_QUARTO_MUTILACAO,
       RAD.CONTUSAO,
       RAD.ID_GRAU_CONTUSAO,
       RAD.ID_QUARTO_CONTUSAO,
       RAD.PESO_BANDA1_ENTRADA,
       RAD.PESO_BANDA2_ENTRADA,
       RAD.PESO_BANDA1_SAIDA,
       RAD.PESO_BANDA2_SAIDA
)SQL");

} // namespace

// ---- lists ---------------------------------------------------------------------

void DIFStatements::definirListas()
{
    // Both flags must be exactly 1; a row with NULL in either one is left out. Rows with the
    // higher PADRAO come first and the description only orders rows that share it. The bracketed
    // clause notes are part of the text sent to the database.
    Q_SiglaTipificacao.setSql(sql(R"SQL(
SELECT ID_TIPIFICACAO_GADO, DESCRICAO, DESCONTO, SIGLA, GRAXARIA, PESAGEM_CARCACA_DIF
  FROM OKTRA_PEC.TIPIFICACAO_GADO
/* Clausula WHERE */
 WHERE CONDENACAO = 1
   AND ATIVO = 1
/* Clausula ORDER BY */
 ORDER BY PADRAO DESC, DESCRICAO
)SQL"));

    // There is no ORDER BY, so the row order is up to the database and must not be relied on.
    Q_TipificacaoCarcaca.setSql(sql(R"SQL(
SELECT ID_TIPIFICACAO_CARCACA, DESCRICAO
  FROM OKTRA_PEC.TIPIFICACAO_CARCACA
 WHERE ATIVO = 1
)SQL"));

    // No ATIVO test here, so the whole table is listed. PADRAO takes part in the sort without
    // being selected, so it cannot be read as a field of this set.
    Q_QualidadeCarcaca.setSql(sql(R"SQL(
SELECT ID_QUALIDADE_CARCACA, DESCRICAO, ID_CLASSIFICACAO
  FROM OKTRA_PEC.QUALIDADE_CARCACA
 ORDER BY PADRAO DESC, DESCRICAO
)SQL"));

    // Neither filtered nor sorted: every reason can be found by its key, including one that only
    // old DIF rows still use.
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
    // storage location in use whose chamber has a capacity at all.
    Q_Endereco.setSql(sql(R"SQL(
SELECT DISTINCT EA.id_endereco_almoxarifado, EA.CODIGO_ALMOXARIFADO, EA.DESCRICAO DESCRICAO, EA.BUSCA BUSCA
  FROM OKTRA_MAT.ENDERECO_ALMOXARIFADO EA
  JOIN OKTRA_PCP.LINHA_PRODUCAO LP ON LP.CODIGO_ALMOXARIFADO_PRODUCAO = EA.CODIGO_ALMOXARIFADO
  JOIN OKTRA_MAT.CAMARA CA ON CA.ID_CAMARA = EA.ID_CAMARA
 WHERE EA.ATIVO = 1
   AND LP.ATIVA = 1
   AND LP.CODIGO_EMPRESA = :codigo_empresa
   AND CA.TIPO_CAMARA = 'S'
   AND CA.ATIVO = 1
   AND CA.CAPACIDADE - (SELECT COUNT(*)
                          FROM OKTRA_PEC.CARCACA_PESAGEM CP
                          JOIN OKTRA_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = CP.ID_LOTE_ABATE
                          JOIN OKTRA_PEC.ORDEM_COMPRA_GADO OCG ON OCG.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO
                         WHERE CP.ID_ENDERECO_ALMOXARIFADO = EA.ID_ENDERECO_ALMOXARIFADO
                           AND LA.DATA = TRUNC(SYSDATE)) > 0
UNION
SELECT DISTINCT EA.id_endereco_almoxarifado, EA.CODIGO_ALMOXARIFADO, EA.DESCRICAO DESCRICAO, EA.BUSCA BUSCA
  FROM OKTRA_MAT.ENDERECO_ALMOXARIFADO EA
  JOIN OKTRA_PCP.LINHA_PRODUCAO LP ON LP.CODIGO_ALMOXARIFADO_PRODUCAO = EA.CODIGO_ALMOXARIFADO
  JOIN OKTRA_MAT.CAMARA CA ON CA.ID_CAMARA = EA.ID_CAMARA
 WHERE EA.ATIVO = 1
   AND LP.ATIVA = 1
   AND LP.CODIGO_EMPRESA = :codigo_empresa
   AND CA.TIPO_CAMARA = 'S'
   AND EA.CODIGO_ALMOXARIFADO IN (SELECT VA.CODIGO_ALMOXARIFADO FROM OKTRA_MAT.V_ALMOXARIFADO VA)
   AND CA.CAPACIDADE > 0
 ORDER BY DESCRICAO, BUSCA
)SQL"));
}

// ---- parameter sets ------------------------------------------------------------

void DIFStatements::definirParametros()
{
    // The outer join keeps the company's row when it has no API chosen; an inner join would return
    // nothing and the company would look as if it had no parameters. P.* follows the table, so a
    // column added there appears in this set without a change here.
    Q_ParametroCompraGado.setSql(sql(R"SQL(
SELECT P.*, IA.NOME DESC_API_CLASS_AUTO_CARCACA
  FROM OKTRA_PEC.PARAMETROS P
  LEFT OUTER JOIN OKTRA_MAT.INTEGRACAO_API IA ON IA.ID_INTEGRACAO_API = P.ID_API_CLASS_AUTO_CARCACA
 WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA
)SQL"));

    // Reads the same table as the set above, but by named columns, with
    // EXIBIR_MEDIA_PESAGEM_CARCACA renamed to MEDIA. NVL turns a missing flag into 0 for the last
    // two fields only; the others can still arrive as NULL. LAYOUT_ATIVO is 0 both when the layout
    // is inactive and when the outer join finds no layout at all, so the two cases look alike to
    // the reader.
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

    // The tare depends on the species group and the company together. A pair that is not
    // registered gives an empty set, not a tare of 0, so the reader has to handle the case of no
    // row.
    qryTaraGrupoEspecie.setSql(sql(R"SQL(
SELECT TARA
  FROM oktra_pec.tara_grupo_especie
 WHERE id_grupo_especie = :id_grupo_especie
   AND codigo_empresa = :codigo_empresa
)SQL"));

    // The name is compared as a fixed literal, so an entry spelled or cased differently is not
    // found. The answer lies in whether a row comes back; the id it carries identifies the
    // integration.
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
    // TIPO_MOVIMENTO tells how far the carcass has come: 'N' has no DIF row, 'E' has one without
    // exit weight, 'S' has an exit weight. NVL lets one half suffice: NULL and 118.5 add up to
    // 118.5, giving 'S', while NULL and 0 add up to 0, giving 'E'. Without NVL the first sum would
    // be NULL. The outer join to the DIF table is what keeps carcasses of type 'N' in the result.
    // :BANDA is only echoed back as a field and filters nothing.
    const QString c = sql(colunas);
    // Both branches are always in the statement and TIPO_LEITURA switches one of them off: 'C'
    // leaves the badge search, 'R' the search by id, and another value gives no rows. The badge is
    // trimmed and cut to four characters, so '01234' is found by '0123' and never by '01234'; the
    // caller must not bind more than four. UNION also folds identical rows, such as those of a
    // carcass with two DIF rows in the same state. The fragments begin with a line break because
    // the shared text ends without one.
    Q_RegistroAbate.setSql(c +
                           QStringLiteral("\n   AND :TIPO_LEITURA = 'C'"
                                          "\n   AND SUBSTR(TRIM(RA.CRACHA), 1, 4) = TRIM(:CRACHA)"
                                          "\nUNION\n") +
                           c +
                           QStringLiteral("\n   AND :TIPO_LEITURA = 'R'"
                                          "\n   AND RA.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE"));
    // The select is a union of joins, so an edited row cannot be written back through it; the
    // update text names the one table to change. Edits to joined fields such as NUMERO_LOTE or
    // PECUARISTAS are not stored.
    Q_RegistroAbate.setCachedUpdates(true);
    // Only the middle text, the modification, is filled in; insert and delete stay empty, as
    // carcasses are neither created nor removed through this set. This statement writes the
    // columns of both halves at once, so it also puts back the other half's values as they were
    // read. defineBandaGravada replaces it with one that covers a single half.
    Q_RegistroAbate.setUpdateSql({QString(), sql(R"SQL(
UPDATE OKTRA_PEC.REGISTRO_ABATE
   SET ID_TIPIFICACAO_CARCACA = :ID_TIPIFICACAO_CARCACA,
       CLASSIFICADO = :CLASSIFICADO,
       CLASSIFICADO_DIF = :CLASSIFICADO_DIF,
       USUARIO_CLASSIFICACAO = :USUARIO_CLASSIFICACAO,
       DATA_CLASSIFICACAO = :DATA_CLASSIFICACAO,
       SEQUENCIA_CLASSIFICACAO = :SEQUENCIA_CLASSIFICACAO,
       ID_TIPIFICACAO = :ID_TIPIFICACAO,
       ID_QUALIDADE = :ID_QUALIDADE,
       CLASSIFICADO_BANDA_B = :CLASSIFICADO_BANDA_B,
       USUARIO_CLASS_BANDA_B = :USUARIO_CLASS_BANDA_B,
       DATA_CLASS_BANDA_B = :DATA_CLASS_BANDA_B,
       ID_TIPIFICACAO_B = :ID_TIPIFICACAO_B,
       ID_QUALIDADE_B = :ID_QUALIDADE_B,
       CLASSIFICADO_DIF_BANDA_B = :CLASSIFICADO_DIF_BANDA_B,
       ULTIMO_PONTO_ATUALIZADO = :ULTIMO_PONTO_ATUALIZADO,
       ULTIMA_BANDA_CLASSIFICADA = :ULTIMA_BANDA_CLASSIFICADA,
       ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM,
       DATA_PESAGEM_BANDA_A = :DATA_PESAGEM_BANDA_A,
       DATA_PESAGEM_BANDA_B = :DATA_PESAGEM_BANDA_B,
       ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO_ALMOXARIFADO,
       ID_ENDERECO_ALMOXARIFADO_B = :ID_ENDERECO_ALMOXARIFADO_B
 WHERE ID_REGISTRO_ABATE = :OLD_ID_REGISTRO_ABATE
)SQL"),
                                  QString()});
}

// Sets up the day's list of DIF rows. The lot, destination and reason are inner-joined, so a row
// lacking one of them does not show; the degrees and quarters of mutilation and bruising are
// outer-joined because a row may have none.
void DIFStatements::definirRegistroAbateDIF()
{
    // The shared column text ends without a comma, so the literal that follows opens with one.
    // POSSUI_DUAS_BANDAS is 2 when both halves have a weighing date and 0 otherwise; Q_UltimoPeso
    // has a field of the same name that gives 1 instead of 0, so the values are not
    // interchangeable.
    Q_RegistroAbateDIF.setSql(QStringLiteral("SELECT ") + kColunasRegistroAbateDIF + sql(R"SQL(,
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
    // The texts below write REGISTRO_ABATE_DIF alone. The descriptions, the lot number and the
    // sequence come from joins and are for display, so a change to them in the row reaches no
    // table.
    Q_RegistroAbateDIF.setCachedUpdates(true);
    // The entry weights are written when the row is made, never by a modification.
    Q_RegistroAbateDIF.setUpdateSql({sql(R"SQL(
INSERT INTO OKTRA_PEC.REGISTRO_ABATE_DIF
  (ID_REGISTRO_ABATE_DIF, ID_REGISTRO_ABATE, ID_TIPIFICACAO, ID_MOTIVO_ENTRADA_DIF,
   MUTILACAO, ID_GRAU_MUTILACAO, ID_QUARTO_MUTILACAO,
   CONTUSAO, ID_GRAU_CONTUSAO, ID_QUARTO_CONTUSAO,
   PESO_BANDA1_ENTRADA, PESO_BANDA2_ENTRADA, PESO_BANDA1_SAIDA, PESO_BANDA2_SAIDA)
VALUES
  (:ID_REGISTRO_ABATE_DIF, :ID_REGISTRO_ABATE, :ID_TIPIFICACAO, :ID_MOTIVO_ENTRADA_DIF,
   :MUTILACAO, :ID_GRAU_MUTILACAO, :ID_QUARTO_MUTILACAO,
   :CONTUSAO, :ID_GRAU_CONTUSAO, :ID_QUARTO_CONTUSAO,
   :PESO_BANDA1_ENTRADA, :PESO_BANDA2_ENTRADA, :PESO_BANDA1_SAIDA, :PESO_BANDA2_SAIDA)
)SQL"),
                                     sql(R"SQL(
UPDATE OKTRA_PEC.REGISTRO_ABATE_DIF
   SET ID_TIPIFICACAO = :ID_TIPIFICACAO,
       ID_MOTIVO_ENTRADA_DIF = :ID_MOTIVO_ENTRADA_DIF,
       MUTILACAO = :MUTILACAO,
       ID_GRAU_MUTILACAO = :ID_GRAU_MUTILACAO,
       ID_QUARTO_MUTILACAO = :ID_QUARTO_MUTILACAO,
       CONTUSAO = :CONTUSAO,
       ID_GRAU_CONTUSAO = :ID_GRAU_CONTUSAO,
       ID_QUARTO_CONTUSAO = :ID_QUARTO_CONTUSAO,
       PESO_BANDA1_SAIDA = :PESO_BANDA1_SAIDA,
       PESO_BANDA2_SAIDA = :PESO_BANDA2_SAIDA
 WHERE ID_REGISTRO_ABATE_DIF = :OLD_ID_REGISTRO_ABATE_DIF
)SQL"),
                                     QString()});
}

// The carcass's DIF row alone, without the joins of the day's list: a row
// that a join would hide must still be found, or the carcass gets a second one.
void DIFStatements::definirRegistroAbateDIFCarcaca()
{
    // The explicit line break is needed because sql() trims the one before FROM; without it the
    // last column name and FROM would become one word. If a carcass has several DIF rows, they all
    // come back, lowest id first.
    Q_RegistroAbateDIFCarcaca.setSql(QStringLiteral("SELECT ") + kColunasRegistroAbateDIF + QLatin1Char('\n') +
                                     sql(R"SQL(
  FROM OKTRA_PEC.REGISTRO_ABATE_DIF RAD
 WHERE RAD.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
 ORDER BY RAD.ID_REGISTRO_ABATE_DIF
)SQL"));
    // The select reads one table, but the narrowing done by defineBandaGravada works on the update
    // text, so this set needs one of its own to be narrowed.
    Q_RegistroAbateDIFCarcaca.setCachedUpdates(true);
    // Takes the texts as they are at this moment. If definirRegistroAbateDIF has not run yet,
    // there is nothing to take over. The fit depends on kColunasRegistroAbateDIF: both selects
    // supply the same field names, so the same parameters can be filled from either.
    Q_RegistroAbateDIFCarcaca.setUpdateSql(Q_RegistroAbateDIF.updateSql());
}

// Narrows the modify statements of the carcass, its DIF row and its weighing record to the half
// being saved. The other half's columns are left out of SET, so values stored for it since the row
// was read are not overwritten with old ones. The choice stays in force until the next call, so
// call it before each save whose half may differ. Running one of the definir methods again brings
// back the statement for both halves.
void DIFStatements::defineBandaGravada(const QString &banda)
{
    // The comparison is exact: "A" means the first half and everything else, including "a" and an
    // empty string, is treated as the second.
    const bool a = banda == QLatin1String("A");
    // The current texts are fetched and only modifySql is replaced, so the insert and delete texts
    // go back as they were. The same is done for the other two sets.
    db::UpdateSql ra = Q_RegistroAbate.updateSql();
    // Four columns are in both lists because they belong to the whole carcass:
    // ID_TIPIFICACAO_CARCACA, ULTIMO_PONTO_ATUALIZADO, ULTIMA_BANDA_CLASSIFICADA and
    // ID_CARCACA_PESAGEM. For these the last save wins, whichever half it was for.
    // SEQUENCIA_CLASSIFICACAO is in neither list, so a narrowed save leaves it alone.
    ra.modifySql = a ? atualiza("OKTRA_PEC.REGISTRO_ABATE",
                                {{"ID_TIPIFICACAO_CARCACA"},
                                 {"CLASSIFICADO"},
                                 {"CLASSIFICADO_DIF"},
                                 {"USUARIO_CLASSIFICACAO"},
                                 {"DATA_CLASSIFICACAO"},
                                 {"ID_TIPIFICACAO"},
                                 {"ID_QUALIDADE"},
                                 {"ULTIMO_PONTO_ATUALIZADO"},
                                 {"ULTIMA_BANDA_CLASSIFICADA"},
                                 {"ID_CARCACA_PESAGEM"},
                                 {"DATA_PESAGEM_BANDA_A"},
                                 {"ID_ENDERECO_ALMOXARIFADO"}},
                                "ID_REGISTRO_ABATE")
                     : atualiza("OKTRA_PEC.REGISTRO_ABATE",
                                {{"ID_TIPIFICACAO_CARCACA"},
                                 {"CLASSIFICADO_BANDA_B"},
                                 {"USUARIO_CLASS_BANDA_B"},
                                 {"DATA_CLASS_BANDA_B"},
                                 {"ID_TIPIFICACAO_B"},
                                 {"ID_QUALIDADE_B"},
                                 {"CLASSIFICADO_DIF_BANDA_B"},
                                 {"ULTIMO_PONTO_ATUALIZADO"},
                                 {"ULTIMA_BANDA_CLASSIFICADA"},
                                 {"ID_CARCACA_PESAGEM"},
                                 {"DATA_PESAGEM_BANDA_B"},
                                 {"ID_ENDERECO_ALMOXARIFADO_B"}},
                                "ID_REGISTRO_ABATE");
    // From here on, a field edited in this set but missing from the chosen list is not stored.
    Q_RegistroAbate.setUpdateSql(ra);

    // Only the single-carcass set is narrowed; the day's list is not given the new text. The
    // findings on mutilation and bruising, the reason and the destination are held once for both
    // halves, so just the exit weight depends on the half. Entry weights stay out here as well.
    db::UpdateSql dif = Q_RegistroAbateDIFCarcaca.updateSql();
    dif.modifySql = atualiza("OKTRA_PEC.REGISTRO_ABATE_DIF",
                             {{"ID_TIPIFICACAO"},
                              {"ID_MOTIVO_ENTRADA_DIF"},
                              {"MUTILACAO"},
                              {"ID_GRAU_MUTILACAO"},
                              {"ID_QUARTO_MUTILACAO"},
                              {"CONTUSAO"},
                              {"ID_GRAU_CONTUSAO"},
                              {"ID_QUARTO_CONTUSAO"},
                              {a ? "PESO_BANDA1_SAIDA" : "PESO_BANDA2_SAIDA"}},
                             "ID_REGISTRO_ABATE_DIF");
    Q_RegistroAbateDIFCarcaca.setUpdateSql(dif);

    // Parameters are named after the fields of the select, not after the table columns. PESO1 is
    // therefore filled from "Peso", while PESO2 is selected under its own name and needs no second
    // entry. The select also returns a plain PESO1 field, but setting that one changes nothing in
    // the table; the weight of the first half has to be put in "Peso".
    db::UpdateSql gp = Q_GravaPesagem.updateSql();
    // The weight class, the carcass typing and the discount percentage are in both lists, since
    // the record has one of each. Tare, terminal, species and the printed mark are in neither, so
    // a narrowed save keeps what is stored for them.
    gp.modifySql = a ? atualiza("OKTRA_PEC.CARCACA_PESAGEM",
                                {{"CARCACA1", ":\"Número Carcaça1\""},
                                 {"PESO1", ":\"Peso\""},
                                 {"SEQUENCIA1"},
                                 {"ID_QUALIDADE_CARCACA"},
                                 {"ID_TIPIFICACAO_GADO"},
                                 {"ID_ENDERECO_ALMOXARIFADO"},
                                 {"ID_CLASSIFICACAO_PESAGEM"},
                                 {"ID_TIPIFICACAO_CARCACA"},
                                 {"PERCENTUAL_DESCONTO_PESO"}},
                                "ID_CARCACA_PESAGEM")
                     : atualiza("OKTRA_PEC.CARCACA_PESAGEM",
                                {{"CARCACA2", ":\"Número Carcaça2\""},
                                 {"PESO2"},
                                 {"SEQUENCIA2"},
                                 {"ID_QUALIDADE_CARCACA_B"},
                                 {"ID_TIPIFICACAO_GADO_B"},
                                 {"ID_ENDERECO_ALMOXARIFADO_B"},
                                 {"ID_CLASSIFICACAO_PESAGEM"},
                                 {"ID_TIPIFICACAO_CARCACA"},
                                 {"PERCENTUAL_DESCONTO_PESO"}},
                                "ID_CARCACA_PESAGEM");
    Q_GravaPesagem.setUpdateSql(gp);
}

// ---- the lot's lock ----------------------------------------------------------------

void DIFStatements::definirTravas()
{
    // FOR UPDATE holds the lot's row until the transaction ends, so a second terminal asking for
    // the same lot waits. It has to run inside the transaction that does the writing, otherwise
    // the lock is gone before it is of use. A lot id that does not exist gives no row and
    // therefore no lock.
    Q_TravaLote.setSql(sql(R"SQL(
SELECT ID_LOTE_ABATE
  FROM OKTRA_PEC.LOTE_ABATE
 WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE
   FOR UPDATE
)SQL"));
    // Locks the same row when only the carcass id is known. The carcass is looked up in a subquery
    // and not in a join, because FOR UPDATE on a join would lock the carcass row as well. Both
    // statements end up on the lot's row, so they exclude each other.
    Q_TravaLoteRegistro.setSql(sql(R"SQL(
SELECT LA.ID_LOTE_ABATE
  FROM OKTRA_PEC.LOTE_ABATE LA
 WHERE LA.ID_LOTE_ABATE = (SELECT RA.ID_LOTE_ABATE
                             FROM OKTRA_PEC.REGISTRO_ABATE RA
                            WHERE RA.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE)
   FOR UPDATE
)SQL"));
    // Reads the classification marks and the link to the weighing straight from the table, to
    // compare with a row that was loaded earlier. It takes no lock itself; the values stay true
    // only against writers that ask for the lot's lock first.
    Q_CarcacaAtual.setSql(sql(R"SQL(
SELECT CLASSIFICADO,
       CLASSIFICADO_DIF,
       CLASSIFICADO_BANDA_B,
       CLASSIFICADO_DIF_BANDA_B,
       ID_CARCACA_PESAGEM
  FROM OKTRA_PEC.REGISTRO_ABATE
 WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE
)SQL"));
    // COUNT returns one row in every case, so test QTDE and not whether the set is empty. A NULL
    // key counts 0.
    Q_ExistePesagem.setSql(sql(R"SQL(
SELECT COUNT(*) QTDE
  FROM OKTRA_PEC.CARCACA_PESAGEM
 WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
)SQL"));
}

// ---- the weighing ----------------------------------------------------------------

void DIFStatements::definirGravaPesagem()
{
    // Reads one weighing record by its key, through the carcass that points to it: the inner join
    // to REGISTRO_ABATE means a record no carcass refers to is not returned. BANDA is fixed to 'A'
    // and "Peso" and DATA_PESAGEM belong to the first half, also when the second one is being
    // saved. "Total" is NULL as soon as one weight is NULL, so the empty half needs 0: 118.5 + 0
    // gives 118.5. Quoted names must be used with the same accents and capitals.
    Q_GravaPesagem.setSql(sql(R"SQL(
SELECT EG.DESCRICAO "Espécie",
       C.CARCACA1 "Número Carcaça1",
       C.CARCACA2 "Número Carcaça2",
       C.PESO1 "Peso",
       'A' BANDA,
       R.DATA_PESAGEM_BANDA_A DATA_PESAGEM,
       C.PESO1 + C.PESO2 "Total",
       TG.SIGLA,
       TG.DESCRICAO "Tipificação",
       QC.DESCRICAO "Qualidade",
       CP.DESCRICAO "Classificação",
       C.ID_CARCACA_PESAGEM,
       C.ID_CLASSIFICACAO_PESAGEM,
       C.ID_QUALIDADE_CARCACA,
       C.ID_TIPIFICACAO_GADO,
       C.ID_LOTE_ABATE,
       C.ID_ESPECIE_GADO,
       C.SEQUENCIA1,
       C.SEQUENCIA2,
       EG.PESAGEM PESAGEM_UNICA,
       C.IMPRESSO,
       C.CODIGO_ALMOXARIFADO,
       C.ID_ENDERECO_ALMOXARIFADO,
       C.ID_TIPIFICACAO_CARCACA,
       R.SEXO,
       C.TARA,
       C.NOME_TERMINAL,
       C.PERCENTUAL_DESCONTO_PESO,
       R.SEQUENCIA_ABATE "Rastreabilidade",
       C.ID_RACA,
       C.ID_IDADE,
       C.ID_DESTINO_ABATE,
       C.ID_OCORRENCIA_ABATE,
       C.ID_ENDERECO_ALMOXARIFADO_B,
       DECODE(TG.GERA_QUARTEIO_VIRTUAL, 1, 1, 0) GERA_QUARTEIO_VIRTUAL,
       LA.NUMERO_LOTE,
       EN.NOME NOME_PECUARISTA,
       C.PESO1,
       C.PESO2,
       C.ID_QUALIDADE_CARCACA_B,
       C.ID_TIPIFICACAO_GADO_B,
       EG.PESO_MINIMO,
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
    // The lot, the store CODIGO_ALMOXARIFADO and LOCAL_PESAGEM_DIF are written by the insert only;
    // a later modification cannot move the record to another lot. Both weights are inserted
    // together, so the half not yet weighed needs its value set in the new row too. The delete
    // finds the record by the OLD_ key, like the update.
    Q_GravaPesagem.setUpdateSql({sql(R"SQL(
INSERT INTO OKTRA_PEC.CARCACA_PESAGEM
  (CARCACA1, PESO1, CARCACA2, PESO2,
   ID_CARCACA_PESAGEM, ID_CLASSIFICACAO_PESAGEM, ID_QUALIDADE_CARCACA, ID_TIPIFICACAO_GADO,
   ID_TIPIFICACAO_CARCACA, ID_LOTE_ABATE, ID_ESPECIE_GADO, SEQUENCIA1, SEQUENCIA2, IMPRESSO,
   CODIGO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO, TARA, NOME_TERMINAL, PERCENTUAL_DESCONTO_PESO,
   ID_RACA, ID_IDADE, ID_DESTINO_ABATE, ID_OCORRENCIA_ABATE, ID_QUALIDADE_CARCACA_B,
   ID_TIPIFICACAO_GADO_B, LOCAL_PESAGEM_DIF, ID_ENDERECO_ALMOXARIFADO_B)
VALUES
  (:"Número Carcaça1", :"Peso", :"Número Carcaça2", :PESO2,
   :ID_CARCACA_PESAGEM, :ID_CLASSIFICACAO_PESAGEM, :ID_QUALIDADE_CARCACA, :ID_TIPIFICACAO_GADO,
   :ID_TIPIFICACAO_CARCACA, :ID_LOTE_ABATE, :ID_ESPECIE_GADO, :SEQUENCIA1, :SEQUENCIA2, :IMPRESSO,
   :CODIGO_ALMOXARIFADO, :ID_ENDERECO_ALMOXARIFADO, :TARA, :NOME_TERMINAL, :PERCENTUAL_DESCONTO_PESO,
   :ID_RACA, :ID_IDADE, :ID_DESTINO_ABATE, :ID_OCORRENCIA_ABATE, :ID_QUALIDADE_CARCACA_B,
   :ID_TIPIFICACAO_GADO_B, :LOCAL_PESAGEM_DIF, :ID_ENDERECO_ALMOXARIFADO_B)
)SQL"),
                                 sql(R"SQL(
UPDATE OKTRA_PEC.CARCACA_PESAGEM
   SET CARCACA1 = :"Número Carcaça1",
       PESO1 = :"Peso",
       CARCACA2 = :"Número Carcaça2",
       PESO2 = :PESO2,
       ID_CLASSIFICACAO_PESAGEM = :ID_CLASSIFICACAO_PESAGEM,
       ID_QUALIDADE_CARCACA = :ID_QUALIDADE_CARCACA,
       ID_TIPIFICACAO_GADO = :ID_TIPIFICACAO_GADO,
       ID_TIPIFICACAO_CARCACA = :ID_TIPIFICACAO_CARCACA,
       ID_ESPECIE_GADO = :ID_ESPECIE_GADO,
       SEQUENCIA1 = :SEQUENCIA1,
       SEQUENCIA2 = :SEQUENCIA2,
       IMPRESSO = :IMPRESSO,
       ID_ENDERECO_ALMOXARIFADO = :ID_ENDERECO_ALMOXARIFADO,
       TARA = :TARA,
       NOME_TERMINAL = :NOME_TERMINAL,
       PERCENTUAL_DESCONTO_PESO = :PERCENTUAL_DESCONTO_PESO,
       ID_RACA = :ID_RACA,
       ID_IDADE = :ID_IDADE,
       ID_DESTINO_ABATE = :ID_DESTINO_ABATE,
       ID_OCORRENCIA_ABATE = :ID_OCORRENCIA_ABATE,
       ID_QUALIDADE_CARCACA_B = :ID_QUALIDADE_CARCACA_B,
       ID_TIPIFICACAO_GADO_B = :ID_TIPIFICACAO_GADO_B,
       ID_ENDERECO_ALMOXARIFADO_B = :ID_ENDERECO_ALMOXARIFADO_B
 WHERE ID_CARCACA_PESAGEM = :OLD_ID_CARCACA_PESAGEM
)SQL"),
                                 sql(R"SQL(
DELETE FROM OKTRA_PEC.CARCACA_PESAGEM
 WHERE ID_CARCACA_PESAGEM = :OLD_ID_CARCACA_PESAGEM
)SQL")});
}

// ---- the terminal's day and last weighing -------------------------------------------

void DIFStatements::definirGridPrincipal()
{
    // One branch per half; the banda B branch takes the half's own quality and
    // destination when it has them.
    static const char *ramo = R"SQL(
SELECT EG.DESCRICAO "Espécie",
       C.CARCACA1 "Número Carcaça1",
       C.CARCACA2 "Número Carcaça2",
       C.%1 "Peso",
       '%2' BANDA,
       R.%3 DATA_PESAGEM,
       C.PESO1 + C.PESO2 "Total",
       TG.SIGLA,
       TG.DESCRICAO "Tipificação",
       QC.DESCRICAO "Qualidade",
       CP.DESCRICAO "Classificação",
       C.ID_CARCACA_PESAGEM,
       C.ID_CLASSIFICACAO_PESAGEM,
       C.ID_QUALIDADE_CARCACA,
       C.ID_TIPIFICACAO_GADO,
       C.ID_LOTE_ABATE,
       C.ID_ESPECIE_GADO,
       C.SEQUENCIA1,
       C.SEQUENCIA2,
       EG.PESAGEM PESAGEM_UNICA,
       C.IMPRESSO,
       C.CODIGO_ALMOXARIFADO,
       C.ID_ENDERECO_ALMOXARIFADO,
       C.ID_TIPIFICACAO_CARCACA,
       R.SEXO,
       C.TARA,
       C.NOME_TERMINAL,
       C.PERCENTUAL_DESCONTO_PESO,
       R.SEQUENCIA_ABATE "Rastreabilidade",
       C.ID_RACA,
       C.ID_IDADE,
       C.ID_DESTINO_ABATE,
       C.ID_OCORRENCIA_ABATE,
       C.ID_ENDERECO_ALMOXARIFADO_B,
       DECODE(TG.GERA_QUARTEIO_VIRTUAL, 1, 1, 0) GERA_QUARTEIO_VIRTUAL,
       LA.NUMERO_LOTE,
       EN.NOME NOME_PECUARISTA,
       C.PESO1,
       C.PESO2,
       C.ID_QUALIDADE_CARCACA_B,
       C.ID_TIPIFICACAO_GADO_B,
       EG.PESO_MINIMO,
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
    // The six markers are the weight column, the half's letter, its weighing date, the keys for
    // quality and destination, and the flag that the half was classified in the DIF. %2 and %3
    // occur more than once and are filled everywhere by the same call. The template must not gain
    // a percent sign followed by a digit for another purpose, such as a LIKE pattern, or it would
    // be taken for a marker.
    const QString a = sql(ramo).arg(QStringLiteral("PESO1"), QStringLiteral("A"),
                                    QStringLiteral("DATA_PESAGEM_BANDA_A"), QStringLiteral("C.ID_QUALIDADE_CARCACA"),
                                    QStringLiteral("C.ID_TIPIFICACAO_GADO"), QStringLiteral("CLASSIFICADO_DIF"));
    // With quality 3 for the carcass and NULL for the second half, NVL gives 3; with 5 for the
    // half it gives 5. The expression goes into the join condition, so the description shown
    // follows the same choice. The ID_QUALIDADE_CARCACA field still holds the first half's value
    // in this branch.
    const QString b =
        sql(ramo).arg(QStringLiteral("PESO2"), QStringLiteral("B"), QStringLiteral("DATA_PESAGEM_BANDA_B"),
                      QStringLiteral("NVL(C.ID_QUALIDADE_CARCACA_B, C.ID_QUALIDADE_CARCACA)"),
                      QStringLiteral("NVL(C.ID_TIPIFICACAO_GADO_B, C.ID_TIPIFICACAO_GADO)"),
                      QStringLiteral("CLASSIFICADO_DIF_BANDA_B"));
    // A carcass with both halves done gives two rows, told apart by BANDA, and UNION ALL keeps
    // them without a search for duplicates. The ORDER BY after the second branch sorts the whole
    // result, newest weighing first. Both branches come from one template, which keeps their
    // columns equal in number and order, as a union requires.
    Q_GridPrincipal.setSql(a + QStringLiteral("\nUNION ALL\n") + b + QStringLiteral("\n ORDER BY DATA_PESAGEM DESC"));
    // Formats are attached by field name, and a union takes its field names from the first branch,
    // so each call covers the rows of both halves. A renamed alias in the template has to be
    // renamed here too.
    Q_GridPrincipal.setDisplayFormat(QStringLiteral("Total"), kFormatoPeso);
    Q_GridPrincipal.setDisplayFormat(QStringLiteral("Peso"), kFormatoPeso);
    Q_GridPrincipal.setDisplayFormat(QStringLiteral("PESO2"), kFormatoPeso);
}

// Lists the halves this terminal weighed on the given day with the newest first, so the first row
// is the last weighing. All of the day's halves are in the set, not just that one; the reader
// takes the top row.
void DIFStatements::definirUltimoPeso()
{
    // If half A is weighed at 10:02 and half B at 10:05, the first row is B with its own PESO, and
    // both rows carry the same PESO_TOTAL and POSSUI_DUAS_BANDAS = 2. With one half weighed it is
    // 1. A half whose date or DIF mark was cleared by a reversal drops out, and the weighing
    // before it moves to the top.
    Q_UltimoPeso.setSql(sql(R"SQL(
SELECT R.DATA_PESAGEM_BANDA_A DATA_PESAGEM,
       'A' BANDA,
       CP.ID_CARCACA_PESAGEM,
       CP.PESO1 PESO,
       CP.PESO1 + CP.PESO2 PESO_TOTAL,
       CP.ID_ESPECIE_GADO,
       R.ID_REGISTRO_ABATE,
       CASE WHEN R.DATA_PESAGEM_BANDA_A IS NOT NULL AND R.DATA_PESAGEM_BANDA_B IS NOT NULL THEN 2
            ELSE 1
       END POSSUI_DUAS_BANDAS
  FROM OKTRA_PEC.CARCACA_PESAGEM CP
  JOIN OKTRA_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM
 WHERE R.DATA_ABATE = :data_abate
   AND CP.NOME_TERMINAL = :nome_terminal
   AND R.DATA_PESAGEM_BANDA_A IS NOT NULL
   AND NVL(R.CLASSIFICADO_DIF, 0) = 1
UNION ALL
SELECT R.DATA_PESAGEM_BANDA_B DATA_PESAGEM,
       'B' BANDA,
       CP.ID_CARCACA_PESAGEM,
       CP.PESO2 PESO,
       CP.PESO1 + CP.PESO2 PESO_TOTAL,
       CP.ID_ESPECIE_GADO,
       R.ID_REGISTRO_ABATE,
       CASE WHEN R.DATA_PESAGEM_BANDA_A IS NOT NULL AND R.DATA_PESAGEM_BANDA_B IS NOT NULL THEN 2
            ELSE 1
       END POSSUI_DUAS_BANDAS
  FROM OKTRA_PEC.CARCACA_PESAGEM CP
  JOIN OKTRA_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM
 WHERE R.DATA_ABATE = :data_abate
   AND CP.NOME_TERMINAL = :nome_terminal
   AND R.DATA_PESAGEM_BANDA_B IS NOT NULL
   AND NVL(R.CLASSIFICADO_DIF_BANDA_B, 0) = 1
 ORDER BY DATA_PESAGEM DESC
)SQL"));
}

// ---- occurrences, weight class, lot count --------------------------------------------

void DIFStatements::definirOcorrenciaGrid()
{
    // Shows the occurrences of one half of one carcass; BANDA is compared with the exact letter
    // bound. OC.* supplies the key that the delete below needs, while CODIGO and the two
    // descriptions are joined in for display.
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
    // The middle text is empty: an occurrence is added or removed here, not edited. Its carcass
    // and half can be set afterwards through the CompletaOcorrencia write.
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
}

// BETWEEN includes both ends, so classes 0 to 180 and 180 to 240 would both answer for 180, and a
// weight in a gap between classes gives no row. DECODE replaces a total of 0 by 0.1, but a NULL
// total stays NULL and finds no class. In the count of halves, UNION ALL is essential: plain UNION
// would fold all the rows of 1 into a single one and the sum would never pass 1.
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

    // Halves, not carcasses: a carcass with both halves weighed counts 2. No
    // half weighed gives an empty QTDE.
    Q_TotalCarcaca.setSql(sql(R"SQL(
SELECT SUM(METADES.QTDE) QTDE
  FROM (SELECT 1 QTDE
          FROM OKTRA_PEC.REGISTRO_ABATE RA
         WHERE RA.ID_LOTE_ABATE = :id_lote_abate
           AND RA.DATA_PESAGEM_BANDA_A IS NOT NULL
        UNION ALL
        SELECT 1 QTDE
          FROM OKTRA_PEC.REGISTRO_ABATE RB
         WHERE RB.ID_LOTE_ABATE = :id_lote_abate
           AND RB.DATA_PESAGEM_BANDA_B IS NOT NULL) METADES
)SQL"));
}

// ---- traceability sets -----------------------------------------------------------------

void DIFStatements::definirRastreabilidade()
{
    // The cross join makes a row for each half; :banda keeps one, and only if that half is
    // classified, so an unclassified half gives an empty set. With :dif = 1 the weight is sent as
    // -1. Bind the carcass's lot to both id_lote_abate_1 and id_lote_abate_2: the first finds the
    // lowest sequence, the second the head count. Lowest 101 with 20 head gives a final sequence
    // of 101 + 20 - 1 = 120. Id 4711 becomes the bar code R0000000004711; LPAD would cut an id
    // longer than 13 digits.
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

    // Returns both halves of a carcass, one row each, with CARCACA 1 taking PESO1 and 2 taking
    // PESO2. The weighing is inner-joined, so a carcass without a record gives no rows, but a half
    // not weighed still has its row. The lot must be the carcass's own, or nothing is found.
    // ID_LOTE_ECOTRACE joins order and lot sequence, 5321 and 2 giving 5321-2, and must stay built
    // like nr_lote_abate above so that both sets name the lot alike.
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

// ---- writes by key ---------------------------------------------------------------

QString DIFStatements::sqlEscrita(Escrita e)
{
    // Each case returns a complete statement whose parameters are named after the columns; here
    // the key has no OLD_ prefix, as no dataset row is involved. There is no default label, so a
    // compiler that checks enum switches can report a value added without a statement.
    switch (e) {
    // Removes the whole row with the data of both halves. The carcass then reads as 'N' in
    // Q_RegistroAbate, provided it has no other DIF row.
    case Escrita::ExcluiRegistroDIF:
        return sql(R"SQL(
DELETE FROM OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE_DIF = :ID_REGISTRO_ABATE_DIF
)SQL");
    // Takes back the exit weight of the first half and keeps the rest of the row. With 118.5 and
    // NULL stored, the sum in Q_RegistroAbate falls to 0 and the carcass goes from 'S' back to
    // 'E'; with a weight on the other half it stays 'S'.
    case Escrita::LimpaSaidaBanda1:
        return sql(R"SQL(
UPDATE OKTRA_PEC.REGISTRO_ABATE_DIF SET PESO_BANDA1_SAIDA = NULL WHERE ID_REGISTRO_ABATE_DIF = :ID_REGISTRO_ABATE_DIF
)SQL");
    // Counterpart for the second half; the entry weights are untouched in both.
    case Escrita::LimpaSaidaBanda2:
        return sql(R"SQL(
UPDATE OKTRA_PEC.REGISTRO_ABATE_DIF SET PESO_BANDA2_SAIDA = NULL WHERE ID_REGISTRO_ABATE_DIF = :ID_REGISTRO_ABATE_DIF
)SQL");
    // Finds the carcass by its weighing record, so the link must still be in place when this runs.
    // The link itself is not cleared, because the other half may depend on the same record.
    // Without date and DIF mark, the half leaves Q_GridPrincipal, Q_UltimoPeso and the lot's count
    // of halves.
    case Escrita::LimpaBandaA:
        return sql(R"SQL(
UPDATE OKTRA_PEC.REGISTRO_ABATE
   SET DATA_PESAGEM_BANDA_A = NULL, CLASSIFICADO = 0, CLASSIFICADO_DIF = NULL,
       USUARIO_CLASSIFICACAO = NULL, ID_TIPIFICACAO = NULL
 WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
)SQL");
    // Works like the first half's statement, on the columns of the second. CLASSIFICADO_BANDA_B
    // becomes 0 and not NULL, and Q_EnviaClassificacaoAbate then returns nothing for this half.
    case Escrita::LimpaBandaB:
        return sql(R"SQL(
UPDATE OKTRA_PEC.REGISTRO_ABATE
   SET DATA_PESAGEM_BANDA_B = NULL, CLASSIFICADO_BANDA_B = 0,
       USUARIO_CLASS_BANDA_B = NULL, DATA_CLASS_BANDA_B = NULL,
       ID_TIPIFICACAO_B = NULL, CLASSIFICADO_DIF_BANDA_B = NULL
 WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
)SQL");
    // The weight becomes 0 and not NULL so that PESO1 + PESO2 still gives the other half's weight:
    // 118.5 + 121.0 turns into 0 + 121.0. The class belongs to the total, so the caller has to
    // bind the one for what remains; the statement does not work it out.
    case Escrita::ZeraPesagemBanda1:
        return sql(R"SQL(
UPDATE OKTRA_PEC.CARCACA_PESAGEM
   SET PESO1 = 0, SEQUENCIAL_CONTA_CORRENTE1 = NULL,
       ID_CLASSIFICACAO_PESAGEM = :ID_CLASSIFICACAO_PESAGEM
 WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
)SQL");
    // Same rule for the second half: 118.5 + 121.0 turns into 118.5 + 0, and the class has to be
    // bound to suit.
    case Escrita::ZeraPesagemBanda2:
        return sql(R"SQL(
UPDATE OKTRA_PEC.CARCACA_PESAGEM
   SET PESO2 = 0, SEQUENCIAL_CONTA_CORRENTE2 = NULL,
       ID_CLASSIFICACAO_PESAGEM = :ID_CLASSIFICACAO_PESAGEM
 WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
)SQL");
    // Deletes the record for both halves, whatever weights it holds, so the caller must know that
    // neither is needed. The statement does not touch the link in REGISTRO_ABATE; Q_ExistePesagem
    // tells whether a link still has a record behind it.
    case Escrita::ExcluiPesagem:
        return sql(R"SQL(
DELETE FROM OKTRA_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM
)SQL");
    // Ties an occurrence that is already stored to its carcass and half. Q_OcorrenciaGrid finds it
    // under the new pair from then on, provided the set is read again.
    case Escrita::CompletaOcorrencia:
        return sql(R"SQL(
UPDATE OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA
   SET ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE, BANDA = :BANDA
 WHERE ID_REGISTRO_ABATE_OCORRENCIA = :ID_REGISTRO_ABATE_OCORRENCIA
)SQL");
    }
    // Reached only by a value without a case above. The caller gets an empty text, so it should
    // not be run without a check.
    return {};
}
