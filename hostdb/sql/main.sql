-- Bookkeeping of the host database stand-in (schema main).
-- The six ERP schemas are attached next to it; these tables hold what an
-- Oracle server keeps in its dictionary: stored routines and the per-user
-- rights the ERP's security package answers from. Sequences live in the file
-- of their own schema (sequences.sql).

CREATE TABLE main.HOSTDB_ROUTINE (
  NAME  TEXT PRIMARY KEY,   -- upper case, dotted: 'OKTRA_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO'
  KIND  TEXT NOT NULL CHECK (KIND IN ('F', 'P')),   -- F function, P procedure
  ARGS  INTEGER NOT NULL CHECK (ARGS >= 0),
  BODY  TEXT NOT NULL       -- SQLite statements separated by ';', arguments ?1..?n;
                            -- a function returns column 1 of row 1 of its last statement
);

-- One row per database user whose rights are restricted; a user without a row
-- (and a null flag) may insert, update and delete.
CREATE TABLE main.HOSTDB_USER_RIGHTS (
  USER_NAME  TEXT PRIMARY KEY,   -- compared in upper case with HOSTDB_SESSION_USER()
  NO_INSERT  INTEGER,
  NO_UPDATE  INTEGER,
  NO_DELETE  INTEGER
);
