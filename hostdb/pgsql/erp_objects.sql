-- The ERP's routines and session objects on the PostgreSQL host, and the host's
-- own helpers (schema hostdb). A package is a schema "schema__pkg"; its
-- variables are per-session settings "hostdb_pkg.<n>" (their names hashed, as a
-- setting's name is at most 63 characters). Statements end with a line holding
-- only "/".

CREATE OR REPLACE FUNCTION hostdb.sysdate() RETURNS oracle.date
LANGUAGE sql STABLE AS $$
  SELECT (localtimestamp(0) + make_interval(secs => COALESCE((SELECT offset_seconds FROM hostdb.hostdb_clock LIMIT 1), 0)))::oracle.date
$$
/
CREATE OR REPLACE FUNCTION hostdb.session_user() RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT upper(COALESCE(NULLIF(current_setting('hostdb.erp_user', true), ''), session_user))
$$
/
CREATE OR REPLACE FUNCTION hostdb.pkgvar_setting(p_name text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT 'hostdb_pkg.v' || md5(upper(p_name))
$$
/
CREATE OR REPLACE FUNCTION hostdb.pkgvar(p_name text) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT NULLIF(current_setting(hostdb.pkgvar_setting(p_name), true), '')
$$
/
CREATE OR REPLACE FUNCTION hostdb.set_pkgvar(p_name text, p_value text) RETURNS void
LANGUAGE sql AS $$
  SELECT set_config(hostdb.pkgvar_setting(p_name), COALESCE(p_value, ''), false);
  SELECT NULL::void
$$
/
CREATE OR REPLACE FUNCTION hostdb.set_role(p_role text, p_password text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v_password text;
BEGIN
  SELECT password INTO v_password FROM hostdb.hostdb_role WHERE role_name = upper(p_role);
  -- a role without a stored password takes any
  IF FOUND AND v_password IS DISTINCT FROM p_password THEN
    RAISE EXCEPTION 'ORA-01979: missing or invalid password for role';
  END IF;
END
$$
/
CREATE SCHEMA IF NOT EXISTS oktra__pkg_oktra
/
CREATE OR REPLACE FUNCTION oktra__pkg_oktra.set_empresa(p_empresa numeric) RETURNS void
LANGUAGE sql AS $$
  SELECT set_config('hostdb.empresa', COALESCE(p_empresa::text, ''), false);
  SELECT NULL::void
$$
/
CREATE OR REPLACE FUNCTION oktra__pkg_oktra.get_empresa() RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT NULLIF(current_setting('hostdb.empresa', true), '')::numeric
$$
/
CREATE OR REPLACE FUNCTION oktra__pkg_oktra.get_no_insert() RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT (SELECT r.no_insert FROM hostdb.hostdb_user_rights r WHERE upper(r.user_name) = hostdb.session_user())
$$
/
CREATE OR REPLACE FUNCTION oktra__pkg_oktra.get_no_update() RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT (SELECT r.no_update FROM hostdb.hostdb_user_rights r WHERE upper(r.user_name) = hostdb.session_user())
$$
/
CREATE OR REPLACE FUNCTION oktra__pkg_oktra.get_no_delete() RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT (SELECT r.no_delete FROM hostdb.hostdb_user_rights r WHERE upper(r.user_name) = hostdb.session_user())
$$
/
CREATE OR REPLACE FUNCTION oktra.set_nls_parameters() RETURNS void
LANGUAGE sql AS $$ SELECT NULL::void $$
/
CREATE SCHEMA IF NOT EXISTS oktra__pkg_erro
/
-- The operator's wording of a database error (Oracle's, SQLite's and this
-- server's wording of the same faults).
CREATE OR REPLACE FUNCTION oktra__pkg_erro.mensagem_erro(p_raw text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  m text[];
BEGIN
  m := regexp_match(p_raw, 'UNIQUE constraint failed: (\S+)');
  IF m IS NULL THEN m := regexp_match(p_raw, 'ORA-00001: [^(]*\(([^)]*)\)'); END IF;
  IF m IS NULL THEN m := regexp_match(p_raw, 'duplicate key value violates unique constraint "([^"]+)"'); END IF;
  IF m IS NOT NULL THEN
    RETURN 'Registro já cadastrado: chave duplicada (' || m[1] || ').';
  END IF;
  m := regexp_match(p_raw, 'NOT NULL constraint failed: (\S+)');
  IF m IS NULL THEN m := regexp_match(p_raw, 'ORA-01400: [^(]*\(([^)]*)\)'); END IF;
  IF m IS NULL THEN m := regexp_match(p_raw, 'null value in column "([^"]+)"'); END IF;
  IF m IS NOT NULL THEN
    RETURN 'O campo ' || upper(regexp_replace(replace(m[1], '"', ''), '^.*\.', '')) || ' é obrigatório e não foi informado.';
  END IF;
  IF p_raw ~ 'FOREIGN KEY constraint failed|ORA-02291|ORA-02292|violates foreign key constraint' THEN
    RETURN 'Registro relacionado não encontrado ou em uso por outro cadastro.';
  END IF;
  RETURN p_raw;
END
$$
/
CREATE SCHEMA IF NOT EXISTS oktra_fis__pkg_inconsistencia_contabil
/
CREATE OR REPLACE FUNCTION oktra_fis__pkg_inconsistencia_contabil.grava_inconsistencia() RETURNS void
LANGUAGE sql AS $$
  INSERT INTO oktra_fis.inconsistencia_contabilizacao
         (codigo_empresa, data, chave, especie, documento, descricao_erro)
  SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
    FROM oktra_fis.inconsistencia_pendente
   ORDER BY ctid;
  SELECT NULL::void
$$
/
CREATE OR REPLACE FUNCTION oktra_fis__pkg_inconsistencia_contabil.zera_inconsistencia() RETURNS void
LANGUAGE sql AS $$
  DELETE FROM oktra_fis.inconsistencia_pendente;
  SELECT NULL::void
$$
/
CREATE SCHEMA IF NOT EXISTS oktra_ven__pkg_layout_exp
/
CREATE OR REPLACE FUNCTION oktra_ven__pkg_layout_exp.setar_data_utilizacao(p_id numeric) RETURNS void
LANGUAGE sql AS $$
  UPDATE oktra_ven.layout_exp SET data_utilizacao = hostdb.sysdate() WHERE id_layout_exp = p_id;
  SELECT NULL::void
$$
/
CREATE SCHEMA IF NOT EXISTS oktra_mat__pkg_integracao_log
/
-- id_integracao_recurso, datahora ('dd/mm/yyyy  hh:mm:ss'), identificador, chave,
-- situacao, json_envio, json_retorno, mensagem_retorno.
CREATE OR REPLACE FUNCTION oktra_mat__pkg_integracao_log.inserir_log_ecotrace(
    p_recurso numeric, p_datahora text, p_identificador text, p_chave numeric, p_situacao text,
    p_json_envio text, p_json_retorno text, p_mensagem text) RETURNS void
LANGUAGE sql AS $$
  INSERT INTO oktra_mat.integracao_log
         (id_integracao_log, id_integracao_recurso, data_hora, datahora_texto, identificador,
          chave, situacao, json_envio, json_retorno, mensagem_retorno, data_criacao, usuario_criacao)
  VALUES (nextval('oktra_mat.sq_integracao_log'), p_recurso,
          CASE WHEN p_datahora ~ '^\d\d/\d\d/\d{4}.*\d\d:\d\d:\d\d$'
               THEN (substr(p_datahora, 7, 4) || '-' || substr(p_datahora, 4, 2) || '-' || substr(p_datahora, 1, 2)
                     || ' ' || right(p_datahora, 8))::oracle.date
          END,
          p_datahora, p_identificador, p_chave, p_situacao, p_json_envio, p_json_retorno, NULLIF(p_mensagem, ''),
          hostdb.sysdate(), hostdb.session_user());
  SELECT NULL::void
$$
/
CREATE SCHEMA IF NOT EXISTS oktra_pcp__pkg_conta_corrente_lote
/
-- Lot stock ledger entry, arguments in the order the label job passes them.
CREATE OR REPLACE FUNCTION oktra_pcp__pkg_conta_corrente_lote.incluir(
    p_lote numeric, p_tabela numeric, p_item numeric, p_ordem_venda numeric, p_sequencial_pedido numeric,
    p_pallet numeric, p_produto numeric, p_almoxarifado numeric, p_caixa text, p_data_producao oracle.date,
    p_peso numeric, p_documento numeric, p_tipo numeric, p_especie text, p_observacao text, p_entrada_saida text,
    p_quantidade numeric) RETURNS void
LANGUAGE sql AS $$
  INSERT INTO oktra_pcp.conta_corrente_lote
         (id_conta_corrente_lote, id_lote_entrada, id_tabela_pcp, id_item_tabela_pcp, id_ordem_venda,
          sequencial_pedido, id_pallet, sequencial_produto, codigo_almoxarifado, numero_caixa,
          data_producao, peso, id_documento, tipo_movimento, especie_movimento, observacao,
          entrada_saida, quantidade, data_criacao, usuario_criacao)
  VALUES (nextval('oktra_pcp.sq_conta_corrente_lote'), p_lote, p_tabela, p_item, p_ordem_venda,
          p_sequencial_pedido, p_pallet, p_produto, p_almoxarifado, p_caixa, p_data_producao, p_peso,
          p_documento, p_tipo, p_especie, p_observacao, p_entrada_saida, p_quantidade,
          hostdb.sysdate(), hostdb.session_user());
  SELECT NULL::void
$$
/
CREATE SCHEMA IF NOT EXISTS oktra_pcp__pkg_historico_horas_tabela_pcp
/
-- State text of a production order ('Iniciada' when started); null when unknown.
CREATE OR REPLACE FUNCTION oktra_pcp__pkg_historico_horas_tabela_pcp.situacao_tabela_pcp(p_id numeric) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT (SELECT t.situacao::text FROM oktra_pcp.tabela_pcp t WHERE t.id_tabela_pcp = p_id)
$$
/
-- Package variables the module sets, with their declared types: a read of
-- "schema.pkg.name" without parentheses calls these.
CREATE SCHEMA IF NOT EXISTS oktra_pcp__pkg_lote_entrada
/
CREATE OR REPLACE FUNCTION oktra_pcp__pkg_lote_entrada.v_cancelando_impressao() RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT hostdb.pkgvar('OKTRA_PCP.PKG_LOTE_ENTRADA.V_CANCELANDO_IMPRESSAO')::numeric
$$
/
CREATE OR REPLACE FUNCTION oktra_pcp__pkg_lote_entrada.v_motivo_nao_impressao() RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT hostdb.pkgvar('OKTRA_PCP.PKG_LOTE_ENTRADA.V_MOTIVO_NAO_IMPRESSAO')
$$
/
-- Oracle's data dictionary as far as the module looks at it (the station check
-- asks whether the sequences, packages and routines it calls exist): the ERP
-- schemas' tables, views and sequences, a schema "schema__pkg" as a package,
-- its functions as the package's members, and a function of an ERP schema as a
-- stand-alone routine. Names in capitals, as Oracle keeps them.
CREATE OR REPLACE VIEW hostdb.all_objects AS
SELECT upper(n.nspname)::text AS owner, upper(c.relname)::text AS object_name,
       CASE c.relkind WHEN 'S' THEN 'SEQUENCE' WHEN 'v' THEN 'VIEW' ELSE 'TABLE' END::text AS object_type
  FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
 WHERE c.relkind IN ('r', 'p', 'v', 'S') AND n.nspname LIKE 'oktra%' AND strpos(n.nspname, '__') = 0
UNION ALL
SELECT upper(split_part(n.nspname, '__', 1)), upper(split_part(n.nspname, '__', 2)), 'PACKAGE'
  FROM pg_catalog.pg_namespace n
 WHERE n.nspname LIKE 'oktra%' AND strpos(n.nspname, '__') > 0
UNION ALL
SELECT upper(n.nspname), upper(p.proname), 'PROCEDURE'
  FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
 WHERE n.nspname LIKE 'oktra%' AND strpos(n.nspname, '__') = 0
/
CREATE OR REPLACE VIEW hostdb.all_procedures AS
SELECT DISTINCT upper(split_part(n.nspname, '__', 1))::text AS owner,
       upper(split_part(n.nspname, '__', 2))::text AS object_name, upper(p.proname)::text AS procedure_name
  FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
 WHERE n.nspname LIKE 'oktra%' AND strpos(n.nspname, '__') > 0
/
