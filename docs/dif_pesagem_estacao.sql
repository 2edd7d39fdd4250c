-- Pesagem DIF: which station weighed which carcass half, for a plant's Oracle
-- database. Run once, as the owner of the schema OKTRA_PEC (or a DBA).
--
-- The DIF station writes a row here for each half it registers, in the
-- registration's own transaction, and its "Estornar" deletes the row of the
-- half it reverses. A station reverses only the halves it weighed itself,
-- newest first, also when another station made the carcass's weighing record
-- (OKTRA_PEC.CARCACA_PESAGEM.NOME_TERMINAL names only the station that weighed
-- the carcass's first half).
--
-- Until the table is installed the stations keep working as before: a
-- registration writes no row here, and "Estornar" takes the last weighing
-- record made by the station (CARCACA_PESAGEM.NOME_TERMINAL), which, when two
-- stations weigh the two halves of one carcass, can be the other station's
-- half; the confirmation names the half (lot, sequence, half, weight) before
-- anything changes. The stations see the table at the next opening of the
-- DIF screen.
--
-- The module's database user (the role OKTRA_USER) needs SELECT, INSERT and
-- DELETE on the table and SELECT on the sequence (the grants at the end).

CREATE TABLE OKTRA_PEC.DIF_PESAGEM_ESTACAO (
  ID_PESAGEM_ESTACAO  NUMBER         NOT NULL,
  ID_REGISTRO_ABATE   NUMBER         NOT NULL,
  BANDA               VARCHAR2(1)    NOT NULL,  -- 'A' / 'B'
  ID_CARCACA_PESAGEM  NUMBER         NOT NULL,
  NOME_TERMINAL       VARCHAR2(100)  NOT NULL,  -- the station that weighed the half
  DATA_ABATE          DATE           NOT NULL,
  DATA_PESAGEM        DATE           NOT NULL,
  CONSTRAINT PK_DIF_PESAGEM_ESTACAO PRIMARY KEY (ID_PESAGEM_ESTACAO),
  CONSTRAINT CK_DIF_PESAGEM_ESTACAO_BANDA CHECK (BANDA IN ('A', 'B'))
);

-- A station's last weighings of the day, newest first; a half's row.
CREATE INDEX OKTRA_PEC.IX_DIF_PESAGEM_ESTACAO_TERMINAL
  ON OKTRA_PEC.DIF_PESAGEM_ESTACAO (NOME_TERMINAL, DATA_ABATE, ID_PESAGEM_ESTACAO);
CREATE INDEX OKTRA_PEC.IX_DIF_PESAGEM_ESTACAO_BANDA
  ON OKTRA_PEC.DIF_PESAGEM_ESTACAO (ID_REGISTRO_ABATE, BANDA);

-- The order of the weighings: NOCACHE ORDER keeps the keys in the order the
-- registrations took them, also on a RAC database.
CREATE SEQUENCE OKTRA_PEC.SQ_DIF_PESAGEM_ESTACAO
  START WITH 1 INCREMENT BY 1 MINVALUE 1 NOCACHE ORDER;

GRANT SELECT, INSERT, DELETE ON OKTRA_PEC.DIF_PESAGEM_ESTACAO TO OKTRA_USER;
GRANT SELECT ON OKTRA_PEC.SQ_DIF_PESAGEM_ESTACAO TO OKTRA_USER;

-- The halves a station weighed on a day, newest first:
--   SELECT E.ID_PESAGEM_ESTACAO, E.ID_REGISTRO_ABATE, E.BANDA, E.ID_CARCACA_PESAGEM, E.DATA_PESAGEM
--     FROM OKTRA_PEC.DIF_PESAGEM_ESTACAO E
--    WHERE E.NOME_TERMINAL = :terminal AND E.DATA_ABATE = :data_abate
--    ORDER BY E.ID_PESAGEM_ESTACAO DESC;
