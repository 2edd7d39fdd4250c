-- Schema OKTRA_PEC: livestock purchase, slaughter registry, DIF and weighing.
-- Flags are numbers 0/1; weights kilograms; dates text 'YYYY-MM-DD HH:MM:SS'.

-- Species and gender class of the animal ("Gênero" on the DIF screen).
CREATE TABLE OKTRA_PEC.ESPECIE_GADO (
  ID_ESPECIE_GADO   NUMBER NOT NULL PRIMARY KEY,
  DESCRICAO         VARCHAR2(60) NOT NULL,
  SEXO              VARCHAR2(1),             -- 'M' or 'F'
  PESAGEM           VARCHAR2(1),             -- 'N': the halves are weighed separately
  PESO_MINIMO       NUMBER(10,3),            -- kg; lower weights do not register
  ID_GRUPO_ESPECIE  NUMBER,                  -- tare group (TARA_GRUPO_ESPECIE)
  ATIVO             NUMBER(1) DEFAULT 1
);

-- Tare of the hook/trolley per species group and company.
CREATE TABLE OKTRA_PEC.TARA_GRUPO_ESPECIE (
  ID_GRUPO_ESPECIE  NUMBER NOT NULL,
  CODIGO_EMPRESA    NUMBER NOT NULL,
  TARA              NUMBER(10,3) NOT NULL,
  PRIMARY KEY (ID_GRUPO_ESPECIE, CODIGO_EMPRESA)
);

-- Destinations of a carcass (the screen's "Destino").
CREATE TABLE OKTRA_PEC.TIPIFICACAO_GADO (
  ID_TIPIFICACAO_GADO    NUMBER NOT NULL PRIMARY KEY,
  DESCRICAO              VARCHAR2(60) NOT NULL,
  SIGLA                  VARCHAR2(10),
  DESCONTO               NUMBER(10,4),
  GRAXARIA               NUMBER(1) DEFAULT 0,
  PESAGEM_CARCACA_DIF    NUMBER(1) DEFAULT 0,   -- not 0: recorded without weighing
  CONDENACAO             NUMBER(1) DEFAULT 0,   -- 1: offered at the DIF
  ATIVO                  NUMBER(1) DEFAULT 1,
  PADRAO                 NUMBER(1) DEFAULT 0,
  GERA_QUARTEIO_VIRTUAL  NUMBER(1) DEFAULT 0
);

-- Carcass typification ("Tipificação").
CREATE TABLE OKTRA_PEC.TIPIFICACAO_CARCACA (
  ID_TIPIFICACAO_CARCACA  NUMBER NOT NULL PRIMARY KEY,
  DESCRICAO               VARCHAR2(60) NOT NULL,
  ATIVO                   NUMBER(1) DEFAULT 1
);

-- Carcass quality ("Qualidade"); ID_CLASSIFICACAO is the grade number of the
-- automatic grading service.
CREATE TABLE OKTRA_PEC.QUALIDADE_CARCACA (
  ID_QUALIDADE_CARCACA  NUMBER NOT NULL PRIMARY KEY,
  DESCRICAO             VARCHAR2(60) NOT NULL,
  ID_CLASSIFICACAO      NUMBER,
  PADRAO                NUMBER(1) DEFAULT 0
);

CREATE TABLE OKTRA_PEC.MOTIVO_ENTRADA_DIF (
  ID_MOTIVO_ENTRADA_DIF         NUMBER NOT NULL PRIMARY KEY,
  CODIGO_MOTIVO_ENTRADA_DIF     VARCHAR2(10),
  DESCRICAO_MOTIVO_ENTRADA_DIF  VARCHAR2(100) NOT NULL
);

CREATE TABLE OKTRA_PEC.LOCAL_OCORRENCIA (
  ID_LOCAL_OCORRENCIA  NUMBER NOT NULL PRIMARY KEY,
  DESCRICAO            VARCHAR2(60) NOT NULL
);

CREATE TABLE OKTRA_PEC.TIPO_OCORRENCIA_QUALIDADE (
  ID_TIPO_OCORRENCIA_QUALIDADE  NUMBER NOT NULL PRIMARY KEY,
  DESCRICAO                     VARCHAR2(60) NOT NULL
);

CREATE TABLE OKTRA_PEC.OCORRENCIA_QUALIDADE (
  ID_OCORRENCIA_QUALIDADE       NUMBER NOT NULL PRIMARY KEY,
  CODIGO                        VARCHAR2(20) NOT NULL,
  DESCRICAO                     VARCHAR2(100),
  ID_LOCAL_OCORRENCIA           NUMBER REFERENCES LOCAL_OCORRENCIA (ID_LOCAL_OCORRENCIA),
  ID_TIPO_OCORRENCIA_QUALIDADE  NUMBER REFERENCES TIPO_OCORRENCIA_QUALIDADE (ID_TIPO_OCORRENCIA_QUALIDADE)
);

-- Degree and quarter of a mutilation or bruise (the ERP spells them MULTILACAO).
CREATE TABLE OKTRA_PEC.GRAU_MULTILACAO_CONTUSAO (
  ID_GRAU_MULTILACAO_CONTUSAO  NUMBER NOT NULL PRIMARY KEY,
  DESCRICAO                    VARCHAR2(60) NOT NULL
);

CREATE TABLE OKTRA_PEC.QUARTO_MULTILACAO_CONTUSAO (
  ID_QUARTO_MULTILACAO_CONTUSAO  NUMBER NOT NULL PRIMARY KEY,
  DESCRICAO                      VARCHAR2(60) NOT NULL
);

-- Weight classes per company and species; PESO_INICIAL..PESO_FINAL both included.
CREATE TABLE OKTRA_PEC.CLASSIFICACAO_PESAGEM (
  ID_CLASSIFICACAO_PESAGEM  NUMBER NOT NULL PRIMARY KEY,
  DESCRICAO                 VARCHAR2(60) NOT NULL,
  PESO_INICIAL              NUMBER(10,3) NOT NULL,
  PESO_FINAL                NUMBER(10,3) NOT NULL,
  CODIGO_EMPRESA            NUMBER NOT NULL,
  ID_ESPECIE_GADO           NUMBER NOT NULL,
  RENEGOCIAR                NUMBER(1) DEFAULT 0,
  ATIVO                     NUMBER(1) DEFAULT 1
);
CREATE INDEX OKTRA_PEC.IX_CLASSIFICACAO_PESAGEM ON CLASSIFICACAO_PESAGEM (CODIGO_EMPRESA, ID_ESPECIE_GADO);

-- Destination of a slaughter lot or a carcass in the traceability model.
CREATE TABLE OKTRA_PEC.DESTINO_ABATE (
  ID_DESTINO_ABATE         NUMBER NOT NULL PRIMARY KEY,
  DESCRICAO                VARCHAR2(60) NOT NULL,
  MODELO_RASTREABILIDADE   VARCHAR2(1),     -- 'N', 'S' or 'B'
  MERCADO_INTERNO          NUMBER(1) DEFAULT 0,
  TIPO_DESTINO             VARCHAR2(1),     -- 'D' among others
  ATIVO                    NUMBER(1) DEFAULT 1
);

CREATE TABLE OKTRA_PEC.PROPRIEDADE_RURAL (
  ID_PROPRIEDADE_RURAL  NUMBER NOT NULL PRIMARY KEY,
  NOME                  VARCHAR2(100),
  CNPJ_PROPRIEDADE      VARCHAR2(20),
  INSCRICAO_PRODUTOR    VARCHAR2(20),
  MUNICIPIO             VARCHAR2(60),
  UF                    VARCHAR2(2)
);

-- Cattle purchase order; owner is an OKTRA_VEN.ENTIDADE.
CREATE TABLE OKTRA_PEC.ORDEM_COMPRA_GADO (
  ID_ORDEM_COMPRA_GADO      NUMBER NOT NULL PRIMARY KEY,
  CODIGO_EMPRESA            NUMBER NOT NULL,
  ID_ENTIDADE_PROPRIETARIO  NUMBER NOT NULL,
  ID_PROPRIEDADE_RURAL      NUMBER,
  DATA_COMPRA               DATE,
  DATA_ABATE                DATE,
  QUANTIDADE_CABECAS        NUMBER
);

CREATE TABLE OKTRA_PEC.LOTE_ABATE (
  ID_LOTE_ABATE         NUMBER NOT NULL PRIMARY KEY,
  ID_ORDEM_COMPRA_GADO  NUMBER NOT NULL,
  NUMERO_LOTE           NUMBER NOT NULL,
  SEQUENCIA             NUMBER,               -- slaughter schedule position of the lot
  DATA                  DATE NOT NULL,        -- slaughter day (start of day)
  ID_DESTINO_ABATE      NUMBER
);

-- Head count of a lot per pen.
CREATE TABLE OKTRA_PEC.LOTE_ABATE_CURRAL (
  ID_LOTE_ABATE_CURRAL  NUMBER NOT NULL PRIMARY KEY,
  ID_LOTE_ABATE         NUMBER NOT NULL,
  NUMERO_CURRAL         VARCHAR2(10),
  QUANTIDADE            NUMBER NOT NULL
);
CREATE INDEX OKTRA_PEC.IX_LOTE_ABATE_CURRAL ON LOTE_ABATE_CURRAL (ID_LOTE_ABATE);

-- The weighing of a carcass: columns ending in 1 are banda A, in 2 banda B,
-- in _B the banda B classification.
CREATE TABLE OKTRA_PEC.CARCACA_PESAGEM (
  ID_CARCACA_PESAGEM          NUMBER NOT NULL PRIMARY KEY,
  CARCACA1                    NUMBER,
  PESO1                       NUMBER(10,3),
  CARCACA2                    NUMBER,
  PESO2                       NUMBER(10,3),
  SEQUENCIA1                  NUMBER,
  SEQUENCIA2                  NUMBER,
  ID_ESPECIE_GADO             NUMBER,
  ID_CLASSIFICACAO_PESAGEM    NUMBER,
  ID_QUALIDADE_CARCACA        NUMBER,
  ID_TIPIFICACAO_GADO         NUMBER,
  ID_TIPIFICACAO_CARCACA      NUMBER,
  ID_LOTE_ABATE               NUMBER,
  IMPRESSO                    NUMBER(1) DEFAULT 0,
  CODIGO_ALMOXARIFADO         NUMBER,
  ID_ENDERECO_ALMOXARIFADO    NUMBER,
  TARA                        NUMBER(10,3),
  NOME_TERMINAL               VARCHAR2(60),
  PERCENTUAL_DESCONTO_PESO    NUMBER(10,4),
  ID_RACA                     NUMBER,
  ID_IDADE                    NUMBER,
  ID_DESTINO_ABATE            NUMBER,
  ID_OCORRENCIA_ABATE         NUMBER,
  ID_QUALIDADE_CARCACA_B      NUMBER,
  ID_TIPIFICACAO_GADO_B       NUMBER,
  ID_ENDERECO_ALMOXARIFADO_B  NUMBER,
  LOCAL_PESAGEM_DIF           VARCHAR2(1),     -- 'D': weighed at the DIF
  SEQUENCIAL_CONTA_CORRENTE1  NUMBER,
  SEQUENCIAL_CONTA_CORRENTE2  NUMBER,
  DATA_PESAGEM                DATE
);
CREATE INDEX OKTRA_PEC.IX_CARCACA_PESAGEM_LOTE ON CARCACA_PESAGEM (ID_LOTE_ABATE);
CREATE INDEX OKTRA_PEC.IX_CARCACA_PESAGEM_ENDERECO ON CARCACA_PESAGEM (ID_ENDERECO_ALMOXARIFADO);

-- The slaughter registry: one row per carcass.
CREATE TABLE OKTRA_PEC.REGISTRO_ABATE (
  ID_REGISTRO_ABATE            NUMBER NOT NULL PRIMARY KEY,
  CODIGO_EMPRESA               NUMBER NOT NULL,
  DATA_ABATE                   DATE NOT NULL,      -- slaughter day (start of day)
  ID_LOTE_ABATE                NUMBER NOT NULL,
  CRACHA                       VARCHAR2(20),       -- badge; its first four characters identify the carcass
  SEQUENCIA_ABATE              NUMBER,
  ID_ESPECIE                   NUMBER,
  SEXO                         VARCHAR2(1),
  ID_IDADE                     NUMBER,
  ID_RACA                      NUMBER,
  ID_CARCACA_PESAGEM           NUMBER,
  -- banda A
  CLASSIFICADO                 NUMBER(1) DEFAULT 0,
  CLASSIFICADO_DIF             NUMBER(1),
  USUARIO_CLASSIFICACAO        VARCHAR2(30),
  SEQUENCIA_CLASSIFICACAO      NUMBER,
  DATA_CLASSIFICACAO           DATE,
  ID_TIPIFICACAO               NUMBER,
  ID_QUALIDADE                 NUMBER,
  DATA_PESAGEM_BANDA_A         DATE,
  ID_ENDERECO_ALMOXARIFADO     NUMBER,
  ID_CLASSIFICACAO_AUTO        NUMBER,
  -- banda B
  CLASSIFICADO_BANDA_B         NUMBER(1) DEFAULT 0,
  USUARIO_CLASS_BANDA_B        VARCHAR2(30),
  DATA_CLASS_BANDA_B           DATE,
  ID_TIPIFICACAO_B             NUMBER,
  ID_QUALIDADE_B               NUMBER,
  CLASSIFICADO_DIF_BANDA_B     NUMBER(1),
  DATA_PESAGEM_BANDA_B         DATE,
  ID_ENDERECO_ALMOXARIFADO_B   NUMBER,
  ID_CLASSIFICACAO_AUTO_B      NUMBER,
  -- both halves
  ID_TIPIFICACAO_CARCACA       NUMBER,
  ULTIMO_PONTO_ATUALIZADO      VARCHAR2(10),       -- 'DIF' after a DIF weighing
  ULTIMA_BANDA_CLASSIFICADA    VARCHAR2(2),
  -- traceability
  PROCEDENCIA_CLASSFINAL       VARCHAR2(10),       -- market destination / classification result ('EX', 'NR', ...)
  PROCEDENCIA_CLASSFINAL_B     VARCHAR2(10),
  NUMERO_BRINCO                VARCHAR2(20),       -- SISBOV ear tag
  TAG_RFID                     VARCHAR2(30),
  -- label printing
  IMPRIMIU                     NUMBER(1) DEFAULT 0,
  SEGUNDA_VIA                  NUMBER(1) DEFAULT 0,
  USUARIO_SEGUNDA_VIA          VARCHAR2(30)
);
CREATE INDEX OKTRA_PEC.IX_REGISTRO_ABATE_DATA ON REGISTRO_ABATE (CODIGO_EMPRESA, DATA_ABATE);
CREATE INDEX OKTRA_PEC.IX_REGISTRO_ABATE_LOTE ON REGISTRO_ABATE (ID_LOTE_ABATE);
CREATE INDEX OKTRA_PEC.IX_REGISTRO_ABATE_PESAGEM ON REGISTRO_ABATE (ID_CARCACA_PESAGEM);

-- One row per carcass that passed the DIF.
CREATE TABLE OKTRA_PEC.REGISTRO_ABATE_DIF (
  ID_REGISTRO_ABATE_DIF  NUMBER NOT NULL PRIMARY KEY,
  ID_REGISTRO_ABATE      NUMBER NOT NULL,
  ID_TIPIFICACAO         NUMBER,               -- destination (TIPIFICACAO_GADO)
  ID_MOTIVO_ENTRADA_DIF  NUMBER,
  MUTILACAO              NUMBER(1) DEFAULT 0,
  ID_GRAU_MUTILACAO      NUMBER,
  ID_QUARTO_MUTILACAO    NUMBER,
  CONTUSAO               NUMBER(1) DEFAULT 0,
  ID_GRAU_CONTUSAO       NUMBER,
  ID_QUARTO_CONTUSAO     NUMBER,
  PESO_BANDA1_ENTRADA    NUMBER(10,3),
  PESO_BANDA2_ENTRADA    NUMBER(10,3),
  PESO_BANDA1_SAIDA      NUMBER(10,3),
  PESO_BANDA2_SAIDA      NUMBER(10,3)
);
CREATE INDEX OKTRA_PEC.IX_REGISTRO_ABATE_DIF_RA ON REGISTRO_ABATE_DIF (ID_REGISTRO_ABATE);

-- Quality occurrences per carcass half (BANDA 'A', 'B' or 'AB').
CREATE TABLE OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA (
  ID_REGISTRO_ABATE_OCORRENCIA  NUMBER NOT NULL PRIMARY KEY,
  ID_REGISTRO_ABATE             NUMBER,
  ID_OCORRENCIA_QUALIDADE       NUMBER NOT NULL,
  BANDA                         VARCHAR2(2)
);
CREATE INDEX OKTRA_PEC.IX_REGISTRO_ABATE_OCORRENCIA ON REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE, BANDA);

-- Livestock module parameters, one row per company.
CREATE TABLE OKTRA_PEC.PARAMETROS (
  CODIGO_EMPRESA                  NUMBER NOT NULL PRIMARY KEY,
  TARA_PESAGEM_CARCACA            NUMBER(10,3) DEFAULT 0,
  EXIBIR_MEDIA_PESAGEM_CARCACA    NUMBER(1) DEFAULT 0,
  CODIGO_ALMOXARIFADO_PADRAO      NUMBER,
  CODIGO_TIPO_MOVIMENTACAO        NUMBER,
  UTILIZA_END_CLASS_FINAL         NUMBER(1) DEFAULT 0,
  GRAVA_DADOS_PORTA               NUMBER(1) DEFAULT 0,
  IMPRIME_ROMANEIO_FINAL          NUMBER(1) DEFAULT 0,
  AGUARDA_ESTABILIZACAO           NUMBER(1) DEFAULT 1,
  ETQ_ABATE_SEM_RASTREABILIDADE   NUMBER(1) DEFAULT 0,
  PORTA_IMPRESSAO_ETQ_ABATE       VARCHAR2(200),     -- printer port of the slaughter label
  ID_LAYOUT_ETQ_ABATE             NUMBER,            -- OKTRA_VEN.LAYOUT_EXP
  QUANDO_IMP_ETQ_CARCACA_ABATE    NUMBER(1) DEFAULT 0,
  PERC_DESCONTO_ACERTO_PRECO      NUMBER(10,4) DEFAULT 0,
  UTILIZA_DESCONTO_DEFAULT_PRECO  NUMBER(1) DEFAULT 0,
  MODO_CLASSIFICACAO_FINAL        NUMBER(1) DEFAULT 1, -- 2: rescue weights are sent
  EXIBIR_RESUMO_ABATE_LOTE        NUMBER(1) DEFAULT 0,
  EXIBIR_RESUMO_ABATE_PECUARISTA  NUMBER(1) DEFAULT 0,
  EXIBIR_RESUMO_ABATE_ESPECIE     NUMBER(1) DEFAULT 0,
  EXIBIR_RESUMO_ABATE_TIPIFICACAO NUMBER(1) DEFAULT 0,
  EXIBIR_RESUMO_ABATE_QUALIDADE   NUMBER(1) DEFAULT 0,
  LOCAL_IMP_ETQ_RASTREABILIDADE   NUMBER(1) DEFAULT 0, -- 1: the DIF screen prints the half's label
  LAYOUT_ETIQUETA_CLASSIFICACAO   NUMBER,              -- OKTRA_VEN.LAYOUT_EXP
  UTILIZA_ETIQUETAS_SIMULTANEAS   NUMBER(1) DEFAULT 0,
  IMPRIMIR_P1_BANDA_A             NUMBER(1) DEFAULT 0,
  IMPRIMIR_P1_BANDA_B             NUMBER(1) DEFAULT 0,
  IMPRIMIR_P1_CARCACA             NUMBER(1) DEFAULT 0,
  IMPRIMIR_P2_BANDA_A             NUMBER(1) DEFAULT 0,
  IMPRIMIR_P2_BANDA_B             NUMBER(1) DEFAULT 0,
  IMPRIMIR_P2_CARCACA             NUMBER(1) DEFAULT 0,
  UTILIZA_DESCLASSIFICACAO_BANDA  NUMBER(1) DEFAULT 0,
  EXIBIR_CARCACA_FORA_SEQUENCIA   NUMBER(1) DEFAULT 0,
  UTILIZA_CLASS_AUTO_CARCACA      NUMBER(1) DEFAULT 0, -- 0 manual, 1 from the carcass, 2 grading service
  ID_API_CLASS_AUTO_CARCACA       NUMBER               -- OKTRA_MAT.INTEGRACAO_API
);

-- Weighing discount factor; the first row is used.
CREATE TABLE OKTRA_PEC.PARAMETRO_PESAGEM (
  ID_PARAMETRO_PESAGEM  NUMBER NOT NULL PRIMARY KEY,
  TIPO_FATOR            VARCHAR2(1),       -- 'K' kg, 'P' percentage, 'A' percentage by sex
  FATOR                 NUMBER(10,4),
  K                     NUMBER(10,4),
  FATOR_MACHO           NUMBER(10,4),
  FATOR_FEMEA           NUMBER(10,4)
);

-- Barcodes issued by the traceability service for a carcass weighing.
CREATE TABLE OKTRA_PEC.CARCACA_PESAGEM_ECOTRACE (
  ID_CARCACA_PESAGEM_ECOTRACE  INTEGER PRIMARY KEY,    -- filled by SQLite when not given
  ID_CARCACA_PESAGEM           NUMBER NOT NULL,
  CODIGO_BARRA                 VARCHAR2(100) NOT NULL,
  DATA_ABATE                   VARCHAR2(10),           -- 'dd/mm/yyyy' as the client writes it
  SEQUENCIAL                   VARCHAR2(20),
  NUMERO_LOTE_ABATE            VARCHAR2(30),
  TIPO_SELO                    VARCHAR2(20),
  PESO_VIVO                    VARCHAR2(20),
  PESO_CARCACA                 VARCHAR2(20),
  PESO_PAGADORIA               VARCHAR2(20),
  NUMERO_LADO                  VARCHAR2(5)
);

-- The DIF station's outbox of traceability sends (the module's own table, not
-- the ERP's; docs/dif_envio_rastreabilidade.sql installs it on a plant's Oracle
-- database). One row per request a registration makes: recorded pending in the
-- registration's transaction (or recorded not sendable, with the reason its
-- request could not be made), then sent, or refused by the service with its
-- reason; claimed by one station at a time while it sends; a try that found no
-- answer puts the row's next try later.
CREATE TABLE OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE (
  ID_ENVIO_RASTREABILIDADE  NUMBER NOT NULL PRIMARY KEY,  -- SQ_DIF_ENVIO_RASTREABILIDADE: the order of the sends
  TIPO_ENVIO                VARCHAR2(20) NOT NULL,        -- 'CLASSIFICACAO' / 'PESO_RESGATE'
  CODIGO_EMPRESA            NUMBER NOT NULL,
  ID_REGISTRO_ABATE         NUMBER NOT NULL,
  ID_LOTE_ABATE             NUMBER,
  BANDA                     VARCHAR2(2) NOT NULL,         -- the half registered: 'A' / 'B'
  IDENTIFICADOR             VARCHAR2(400),                -- as the integration log names the send
  JSON_ENVIO                CLOB,                         -- the request text (none when not sendable)
  SITUACAO                  VARCHAR2(1) NOT NULL,         -- 'P' pending, 'E' sent, 'R' refused, 'N' not sendable
  MOTIVO                    VARCHAR2(4000),               -- the last failure, the service's refusal, or why not sendable
  TENTATIVAS                NUMBER NOT NULL,              -- the attempts made (each a login and a request)
  PROXIMA_TENTATIVA         DATE,                         -- not tried again before then
  DATA_REGISTRO             DATE NOT NULL,
  DATA_ULTIMA_TENTATIVA     DATE,
  DATA_ENVIO                DATE,
  NOME_TERMINAL             VARCHAR2(100),                -- the station that registered the half
  RESERVA_ESTACAO           VARCHAR2(100),                -- the station sending it now ...
  RESERVA_ATE               DATE                          -- ... until then
);
CREATE INDEX OKTRA_PEC.IX_DIF_ENVIO_RASTREAB_SITUACAO ON DIF_ENVIO_RASTREABILIDADE (SITUACAO, ID_ENVIO_RASTREABILIDADE);
CREATE INDEX OKTRA_PEC.IX_DIF_ENVIO_RASTREAB_REGISTRO ON DIF_ENVIO_RASTREABILIDADE (ID_REGISTRO_ABATE, BANDA);

-- Which DIF station weighed which half (the module's own table, not the ERP's;
-- docs/dif_pesagem_estacao.sql installs it on a plant's Oracle database). One
-- row per half weighed at the DIF, written in the registration's transaction
-- and deleted by the half's reversal: a station reverses only what it weighed,
-- newest first (the key's order), whoever made the carcass's weighing record.
CREATE TABLE OKTRA_PEC.DIF_PESAGEM_ESTACAO (
  ID_PESAGEM_ESTACAO  NUMBER NOT NULL PRIMARY KEY,  -- SQ_DIF_PESAGEM_ESTACAO: the order of the weighings
  ID_REGISTRO_ABATE   NUMBER NOT NULL,
  BANDA               VARCHAR2(1) NOT NULL,         -- 'A' / 'B'
  ID_CARCACA_PESAGEM  NUMBER NOT NULL,
  NOME_TERMINAL       VARCHAR2(100) NOT NULL,       -- the station that weighed the half
  DATA_ABATE          DATE NOT NULL,
  DATA_PESAGEM        DATE NOT NULL
);
CREATE INDEX OKTRA_PEC.IX_DIF_PESAGEM_ESTACAO_TERMINAL ON DIF_PESAGEM_ESTACAO (NOME_TERMINAL, DATA_ABATE, ID_PESAGEM_ESTACAO);
CREATE INDEX OKTRA_PEC.IX_DIF_PESAGEM_ESTACAO_BANDA ON DIF_PESAGEM_ESTACAO (ID_REGISTRO_ABATE, BANDA);

-- Deboning weighings (input of the deboning production orders).
CREATE TABLE OKTRA_PEC.PESAGEM_DESOSSA (
  ID_PESAGEM_DESOSSA  NUMBER NOT NULL PRIMARY KEY,
  ID_ORDEM_PRODUCAO   NUMBER,
  ID_TABELA_PCP       NUMBER,
  SEQUENCIAL_PRODUTO  NUMBER,
  QUANTIDADE          NUMBER,          -- head count / pieces weighed
  PESO                NUMBER(12,3),
  DATA_PESAGEM        DATE,
  CODIGO_EMPRESA      NUMBER
);

-- Raw material returned to stock from the deboning.
CREATE TABLE OKTRA_PEC.ENTRADA_DESOSSA_RETORNO (
  ID_ENTRADA_DESOSSA_RETORNO  NUMBER NOT NULL PRIMARY KEY,
  ID_TABELA_PCP               NUMBER,
  ID_ORDEM_PRODUCAO           NUMBER,
  ID_LOTE_ENTRADA             NUMBER,
  SEQUENCIAL_PRODUTO          NUMBER,
  PESO_RETORNO                NUMBER(12,3),
  DATA_RETORNO                DATE
);
