-- Schema OKTRA_FIS: companies and accounting.

CREATE TABLE OKTRA_FIS.EMPRESA (
  CODIGO_EMPRESA  NUMBER NOT NULL PRIMARY KEY,
  RAZAO_SOCIAL    VARCHAR2(100) NOT NULL,
  NOME_FANTASIA   VARCHAR2(60),
  CGC             VARCHAR2(20),          -- CNPJ, usually written with dots, slash and hyphen
  SIF             VARCHAR2(10),          -- federal inspection number of the plant
  CIDADE          VARCHAR2(60),
  UF              VARCHAR2(2)
);

-- Inconsistencies of the online accounting posting, as the accounting
-- package records them for the operator's list.
CREATE TABLE OKTRA_FIS.INCONSISTENCIA_CONTABILIZACAO (
  CODIGO_EMPRESA  NUMBER,
  DATA            DATE,
  CHAVE           VARCHAR2(100),
  ESPECIE         VARCHAR2(30),
  DOCUMENTO       VARCHAR2(60),
  DESCRICAO_ERRO  VARCHAR2(4000)
);

-- Inconsistencies found by a posting that failed and not yet recorded:
-- PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA copies them into
-- INCONSISTENCIA_CONTABILIZACAO, ZERA_INCONSISTENCIA clears them.
CREATE TABLE OKTRA_FIS.INCONSISTENCIA_PENDENTE (
  CODIGO_EMPRESA  NUMBER,
  DATA            DATE,
  CHAVE           VARCHAR2(100),
  ESPECIE         VARCHAR2(30),
  DOCUMENTO       VARCHAR2(60),
  DESCRICAO_ERRO  VARCHAR2(4000)
);
