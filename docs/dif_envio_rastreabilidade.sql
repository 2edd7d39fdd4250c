-- Pesagem DIF: the outbox of the traceability sends, for a plant's Oracle
-- database. Run once, as the owner of the schema OKTRA_PEC (or a DBA), before
-- the module's version with the outbox is installed on the workstations.
--
-- The DIF station records each request a registration makes for the
-- traceability service here, in the registration's own transaction; it then
-- sends it, or leaves it to the station's background resender while the
-- service is down or slow. A row is pending ('P') until the service takes it
-- (sent, 'E', kept [trace] outbox_keep_days days, 30 by default, then deleted
-- by the stations) or refuses it ('R', with the service's reason in MOTIVO,
-- sent again only when IT asks for it). A send whose request could not be
-- made from the weighing's data is recorded not sendable ('N', the reason in
-- MOTIVO, no request text) for IT to put right. A station claims a pending row
-- (RESERVA_ESTACAO, RESERVA_ATE) before each try, so with several stations
-- each send goes out once; TENTATIVAS counts the attempts made, and a try that
-- went out without an answer sets the row's next try (PROXIMA_TENTATIVA).
--
-- A database that already has the table of the module's earlier version:
-- instead of the CREATE TABLE below, run
--   ALTER TABLE OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE ADD (PROXIMA_TENTATIVA DATE);
--   ALTER TABLE OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE MODIFY (JSON_ENVIO NULL);
--   ALTER TABLE OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE DROP CONSTRAINT CK_DIF_ENVIO_RASTREAB_SITUACAO;
--   ALTER TABLE OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE ADD CONSTRAINT CK_DIF_ENVIO_RASTREAB_SITUACAO
--     CHECK (SITUACAO IN ('P', 'E', 'R', 'N'));
--
-- The module's database user (the role OKTRA_USER) needs SELECT, INSERT,
-- UPDATE and DELETE on the table and SELECT on the sequence (the grants at the
-- end).

CREATE TABLE OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE (
  ID_ENVIO_RASTREABILIDADE  NUMBER         NOT NULL,
  TIPO_ENVIO                VARCHAR2(20)   NOT NULL,  -- 'CLASSIFICACAO' / 'PESO_RESGATE'
  CODIGO_EMPRESA            NUMBER         NOT NULL,
  ID_REGISTRO_ABATE         NUMBER         NOT NULL,
  ID_LOTE_ABATE             NUMBER,
  BANDA                     VARCHAR2(2)    NOT NULL,  -- the half registered: 'A' / 'B'
  IDENTIFICADOR             VARCHAR2(400),            -- as the integration log names the send
  JSON_ENVIO                CLOB,                     -- the request text (none when not sendable)
  SITUACAO                  VARCHAR2(1)    NOT NULL,  -- 'P' pending, 'E' sent, 'R' refused, 'N' not sendable
  MOTIVO                    VARCHAR2(4000),           -- the last failure, the refusal, or why not sendable
  TENTATIVAS                NUMBER         NOT NULL,  -- the attempts made
  PROXIMA_TENTATIVA         DATE,                     -- not tried again before then
  DATA_REGISTRO             DATE           NOT NULL,
  DATA_ULTIMA_TENTATIVA     DATE,
  DATA_ENVIO                DATE,
  NOME_TERMINAL             VARCHAR2(100),            -- the station that registered the half
  RESERVA_ESTACAO           VARCHAR2(100),            -- the station sending it now ...
  RESERVA_ATE               DATE,                     -- ... until then
  CONSTRAINT PK_DIF_ENVIO_RASTREABILIDADE PRIMARY KEY (ID_ENVIO_RASTREABILIDADE),
  CONSTRAINT CK_DIF_ENVIO_RASTREAB_SITUACAO CHECK (SITUACAO IN ('P', 'E', 'R', 'N'))
);

-- The resenders read the pending rows oldest first; a reversal looks a half up.
CREATE INDEX OKTRA_PEC.IX_DIF_ENVIO_RASTREAB_SITUACAO
  ON OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE (SITUACAO, ID_ENVIO_RASTREABILIDADE);
CREATE INDEX OKTRA_PEC.IX_DIF_ENVIO_RASTREAB_REGISTRO
  ON OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE (ID_REGISTRO_ABATE, BANDA);

-- The order of the sends: NOCACHE ORDER keeps the keys in the order the
-- registrations took them, also on a RAC database.
CREATE SEQUENCE OKTRA_PEC.SQ_DIF_ENVIO_RASTREABILIDADE
  START WITH 1 INCREMENT BY 1 MINVALUE 1 NOCACHE ORDER;

GRANT SELECT, INSERT, UPDATE, DELETE ON OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE TO OKTRA_USER;
GRANT SELECT ON OKTRA_PEC.SQ_DIF_ENVIO_RASTREABILIDADE TO OKTRA_USER;

-- What waits, what the service refused and what could not be sent (with the reason):
--   SELECT ID_ENVIO_RASTREABILIDADE, SITUACAO, TIPO_ENVIO, ID_REGISTRO_ABATE, BANDA, IDENTIFICADOR,
--          TENTATIVAS, MOTIVO, NOME_TERMINAL, DATA_REGISTRO
--     FROM OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE
--    WHERE SITUACAO IN ('P', 'R', 'N')
--    ORDER BY ID_ENVIO_RASTREABILIDADE;
-- A refused send sent again (once the cause is put right at the service):
--   UPDATE OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE
--      SET SITUACAO = 'P', PROXIMA_TENTATIVA = NULL, RESERVA_ESTACAO = NULL, RESERVA_ATE = NULL
--    WHERE ID_ENVIO_RASTREABILIDADE = :id AND SITUACAO = 'R';
--   COMMIT;
