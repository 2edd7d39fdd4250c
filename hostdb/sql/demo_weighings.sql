-- DIF weighings already made today at the demo station (loaded on top of the
-- demo plant when asked for: HostDb::create(path, true, true)). Lot 16 (402),
-- carcasses 2109..2112, badges 0109..0112, sequence 49..52; the times are
-- minutes before now, so anything weighed afterwards is the station's last.
--   0109  banda A weighed at the DIF (118.5 kg), one occurrence on A: the badge
--         without a half letter weighs banda B
--   0110  both halves weighed at the DIF, two occurrences on B: refused for B
--         ("... no DIF para Banda B.") and for A ("... no DIF.")
--   0111  entered the DIF (DIF row with entry weights, no exit): movement 'E', accepted
--   0112  banda A weighed at the DIF by 'estacao-demo' (lower case): in the day
--         grid of ESTACAO-DEMO, never its last weighing to reverse
INSERT INTO OKTRA_PEC.REGISTRO_ABATE (
  ID_REGISTRO_ABATE, CODIGO_EMPRESA, DATA_ABATE, ID_LOTE_ABATE, CRACHA, SEQUENCIA_ABATE,
  ID_ESPECIE, SEXO, ID_IDADE, ID_RACA, ID_CARCACA_PESAGEM,
  CLASSIFICADO, CLASSIFICADO_DIF, CLASSIFICADO_BANDA_B, CLASSIFICADO_DIF_BANDA_B,
  USUARIO_CLASSIFICACAO, DATA_CLASSIFICACAO, USUARIO_CLASS_BANDA_B, DATA_CLASS_BANDA_B,
  ID_TIPIFICACAO, ID_QUALIDADE, ID_TIPIFICACAO_B, ID_QUALIDADE_B, ID_TIPIFICACAO_CARCACA,
  DATA_PESAGEM_BANDA_A, DATA_PESAGEM_BANDA_B, ID_ENDERECO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO_B,
  ULTIMO_PONTO_ATUALIZADO, ULTIMA_BANDA_CLASSIFICADA, PROCEDENCIA_CLASSFINAL, NUMERO_BRINCO, IMPRIMIU, SEGUNDA_VIA)
VALUES
  (2109, 1, datetime('now', 'localtime', 'start of day'), 402, '0109', 49, 1, 'M', 2, 1, 90001,
   1, 1, 0, NULL, 'OKTRA', datetime('now', 'localtime', '-50 minutes'), NULL, NULL,
   2, 3, NULL, NULL, 2, datetime('now', 'localtime', '-50 minutes'), NULL, 1, NULL, 'DIF', 'A', 'NR', '105500001230109', 0, 0),
  (2110, 1, datetime('now', 'localtime', 'start of day'), 402, '0110', 50, 2, 'F', 3, 1, 90002,
   1, 1, 1, 1, 'OKTRA', datetime('now', 'localtime', '-40 minutes'), 'OKTRA', datetime('now', 'localtime', '-35 minutes'),
   3, 3, 2, 2, 3, datetime('now', 'localtime', '-40 minutes'), datetime('now', 'localtime', '-35 minutes'), 2, 2, 'DIF', 'B', 'NR', '105500001230110', 0, 0),
  (2111, 1, datetime('now', 'localtime', 'start of day'), 402, '0111', 51, 1, 'M', 2, 1, NULL,
   0, NULL, 0, NULL, NULL, NULL, NULL, NULL,
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'NR', '105500001230111', 0, 0),
  (2112, 1, datetime('now', 'localtime', 'start of day'), 402, '0112', 52, 4, 'M', 2, 1, 90003,
   1, 1, 0, NULL, 'OKTRA', datetime('now', 'localtime', '-45 minutes'), NULL, NULL,
   2, 4, NULL, NULL, 1, datetime('now', 'localtime', '-45 minutes'), NULL, 1, NULL, 'DIF', 'A', 'NR', '105500001230112', 0, 0);

INSERT INTO OKTRA_PEC.CARCACA_PESAGEM (
  ID_CARCACA_PESAGEM, CARCACA1, PESO1, CARCACA2, PESO2, SEQUENCIA1, SEQUENCIA2, ID_ESPECIE_GADO,
  ID_CLASSIFICACAO_PESAGEM, ID_QUALIDADE_CARCACA, ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_CARCACA, ID_LOTE_ABATE,
  IMPRESSO, CODIGO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO, TARA, NOME_TERMINAL, PERCENTUAL_DESCONTO_PESO,
  ID_RACA, ID_IDADE, ID_DESTINO_ABATE, ID_QUALIDADE_CARCACA_B, ID_TIPIFICACAO_GADO_B, ID_ENDERECO_ALMOXARIFADO_B,
  LOCAL_PESAGEM_DIF)
VALUES
  (90001, 1, 118.5, NULL, 0, 49, NULL, 1, 11, 3, 2, 2, 402, 0, 10, 1, 2.5, 'ESTACAO-DEMO', 0, 1, 2, 1, NULL, NULL, NULL, 'D'),
  (90002, 3, 104.0, 4, 101.5, 50, 50, 2, 22, 3, 3, 3, 402, 0, 10, 2, 2.5, 'ESTACAO-DEMO', 0, 1, 3, 1, 2, 2, 2, 'D'),
  (90003, 2, 131.0, NULL, 0, 52, NULL, 4, 41, 4, 2, 1, 402, 0, 10, 1, 2.5, 'estacao-demo', 0, 1, 2, 1, NULL, NULL, NULL, 'D');

INSERT INTO OKTRA_PEC.REGISTRO_ABATE_DIF (
  ID_REGISTRO_ABATE_DIF, ID_REGISTRO_ABATE, ID_TIPIFICACAO, ID_MOTIVO_ENTRADA_DIF,
  MUTILACAO, ID_GRAU_MUTILACAO, ID_QUARTO_MUTILACAO, CONTUSAO, ID_GRAU_CONTUSAO, ID_QUARTO_CONTUSAO,
  PESO_BANDA1_ENTRADA, PESO_BANDA2_ENTRADA, PESO_BANDA1_SAIDA, PESO_BANDA2_SAIDA)
VALUES
  (90001, 2109, 2, 1, 0, NULL, NULL, 1, 1, 3, 121.0, 0, 118.5, NULL),
  (90002, 2110, 3, 2, 1, 2, 1, 0, NULL, NULL, 106.0, 103.0, 104.0, 101.5),
  (90003, 2111, 1, 6, 0, NULL, NULL, 0, NULL, NULL, 125.0, 0, NULL, NULL),
  (90004, 2112, 2, 3, 0, NULL, NULL, 0, NULL, NULL, 133.0, 0, 131.0, NULL);

INSERT INTO OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, ID_OCORRENCIA_QUALIDADE, BANDA) VALUES
  (90001, 2109, 1, 'A'),
  (90002, 2110, 2, 'B'),
  (90003, 2110, 6, 'B');

-- Which station weighed each of those halves (keys below the sequence's: the
-- station's own weighings come after them).
INSERT INTO OKTRA_PEC.DIF_PESAGEM_ESTACAO (ID_PESAGEM_ESTACAO, ID_REGISTRO_ABATE, BANDA, ID_CARCACA_PESAGEM, NOME_TERMINAL, DATA_ABATE, DATA_PESAGEM) VALUES
  (-4, 2109, 'A', 90001, 'ESTACAO-DEMO', datetime('now', 'localtime', 'start of day'), datetime('now', 'localtime', '-50 minutes')),
  (-3, 2112, 'A', 90003, 'estacao-demo', datetime('now', 'localtime', 'start of day'), datetime('now', 'localtime', '-45 minutes')),
  (-2, 2110, 'A', 90002, 'ESTACAO-DEMO', datetime('now', 'localtime', 'start of day'), datetime('now', 'localtime', '-40 minutes')),
  (-1, 2110, 'B', 90002, 'ESTACAO-DEMO', datetime('now', 'localtime', 'start of day'), datetime('now', 'localtime', '-35 minutes'));
