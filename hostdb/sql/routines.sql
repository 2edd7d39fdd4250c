-- Stored functions and procedures of the ERP that the module calls, written as
-- SQLite statements over the attached schemas. Arguments are ?1..?n; a function
-- returns the first column of the first row of its last statement.
-- HOSTDB_SYSDATE(), HOSTDB_SESSION_USER(), HOSTDB_NEXTVAL(), HOSTDB_GET_EMPRESA()
-- and HOSTDB_PKGVAR() are registered on the connection by the loader.

-- Security package: 1 when the session's user may not insert / update / delete;
-- null (no row) means allowed.
INSERT INTO main.HOSTDB_ROUTINE (NAME, KIND, ARGS, BODY) VALUES
('OKTRA.PKG_OKTRA.GET_NO_INSERT', 'F', 0,
 'SELECT (SELECT R.NO_INSERT FROM main.HOSTDB_USER_RIGHTS R WHERE UPPER(R.USER_NAME) = UPPER(HOSTDB_SESSION_USER()))');
INSERT INTO main.HOSTDB_ROUTINE (NAME, KIND, ARGS, BODY) VALUES
('OKTRA.PKG_OKTRA.GET_NO_UPDATE', 'F', 0,
 'SELECT (SELECT R.NO_UPDATE FROM main.HOSTDB_USER_RIGHTS R WHERE UPPER(R.USER_NAME) = UPPER(HOSTDB_SESSION_USER()))');
INSERT INTO main.HOSTDB_ROUTINE (NAME, KIND, ARGS, BODY) VALUES
('OKTRA.PKG_OKTRA.GET_NO_DELETE', 'F', 0,
 'SELECT (SELECT R.NO_DELETE FROM main.HOSTDB_USER_RIGHTS R WHERE UPPER(R.USER_NAME) = UPPER(HOSTDB_SESSION_USER()))');

-- Accounting inconsistencies: the failed posting leaves them pending; record
-- them for the operator's list, then reset the pending ones.
INSERT INTO main.HOSTDB_ROUTINE (NAME, KIND, ARGS, BODY) VALUES
('OKTRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA', 'P', 0,
 'INSERT INTO OKTRA_FIS.INCONSISTENCIA_CONTABILIZACAO
         (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO)
  SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO
    FROM OKTRA_FIS.INCONSISTENCIA_PENDENTE
   ORDER BY rowid');
INSERT INTO main.HOSTDB_ROUTINE (NAME, KIND, ARGS, BODY) VALUES
('OKTRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA', 'P', 0,
 'DELETE FROM OKTRA_FIS.INCONSISTENCIA_PENDENTE');

-- Last use of a label layout.
INSERT INTO main.HOSTDB_ROUTINE (NAME, KIND, ARGS, BODY) VALUES
('OKTRA_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO', 'P', 1,
 'UPDATE OKTRA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = HOSTDB_SYSDATE() WHERE ID_LAYOUT_EXP = ?1');

-- Integration log entry: id_integracao_recurso, datahora (''dd/mm/yyyy  hh:mm:ss''),
-- identificador, chave, situacao, json_envio, json_retorno, mensagem_retorno.
INSERT INTO main.HOSTDB_ROUTINE (NAME, KIND, ARGS, BODY) VALUES
('OKTRA_MAT.PKG_INTEGRACAO_LOG.INSERIR_LOG_ECOTRACE', 'P', 8,
 'INSERT INTO OKTRA_MAT.INTEGRACAO_LOG
         (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, DATA_HORA, DATAHORA_TEXTO, IDENTIFICADOR,
          CHAVE, SITUACAO, JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO, DATA_CRIACAO, USUARIO_CRIACAO)
  VALUES (HOSTDB_NEXTVAL(''OKTRA_MAT.SQ_INTEGRACAO_LOG''), ?1,
          CASE WHEN ?2 GLOB ''[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]*[0-9][0-9]:[0-9][0-9]:[0-9][0-9]''
               THEN substr(?2, 7, 4) || ''-'' || substr(?2, 4, 2) || ''-'' || substr(?2, 1, 2) || '' '' || substr(?2, -8)
          END,
          ?2, ?3, ?4, ?5, ?6, ?7, ?8, HOSTDB_SYSDATE(), HOSTDB_SESSION_USER())');

-- Lot stock ledger entry. Arguments in the order the label job passes them:
-- lot id, five optional references (order, order item, sales order, order line,
-- pallet), product, warehouse, box number, production date, weight, document id,
-- movement type, movement kind, remark, entry/exit (''E''/''S''), quantity.
INSERT INTO main.HOSTDB_ROUTINE (NAME, KIND, ARGS, BODY) VALUES
('OKTRA_PCP.PKG_CONTA_CORRENTE_LOTE.INCLUIR', 'P', 17,
 'INSERT INTO OKTRA_PCP.CONTA_CORRENTE_LOTE
         (ID_CONTA_CORRENTE_LOTE, ID_LOTE_ENTRADA, ID_TABELA_PCP, ID_ITEM_TABELA_PCP, ID_ORDEM_VENDA,
          SEQUENCIAL_PEDIDO, ID_PALLET, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, NUMERO_CAIXA,
          DATA_PRODUCAO, PESO, ID_DOCUMENTO, TIPO_MOVIMENTO, ESPECIE_MOVIMENTO, OBSERVACAO,
          ENTRADA_SAIDA, QUANTIDADE, DATA_CRIACAO, USUARIO_CRIACAO)
  VALUES (HOSTDB_NEXTVAL(''OKTRA_PCP.SQ_CONTA_CORRENTE_LOTE''), ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9,
          ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, HOSTDB_SYSDATE(), HOSTDB_SESSION_USER())');

-- State text of a production order ('Iniciada' when started); null when unknown.
INSERT INTO main.HOSTDB_ROUTINE (NAME, KIND, ARGS, BODY) VALUES
('OKTRA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.SITUACAO_TABELA_PCP', 'F', 1,
 'SELECT (SELECT T.SITUACAO FROM OKTRA_PCP.TABELA_PCP T WHERE T.ID_TABELA_PCP = ?1)');
