# Runs statements in the ERP's dialect through pesagem-sql on a new demo database
# and checks what it prints; a bad statement gives an error and a non-zero exit.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(db ${WORK}/planta.db)

execute_process(COMMAND ${CONSOLE} --db ${db} --demo -c "select OKTRA_PEC.SQ_CARCACA_PESAGEM.NEXTVAL N, TO_CHAR(TRUNC(SYSDATE), 'YYYY') Y from dual"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "N\\|Y\n[0-9]+\\|20[0-9][0-9]\n\\(1 rows\\)")
  message(FATAL_ERROR "select failed (${rc}): ${out} ${err}")
endif()

execute_process(COMMAND ${CONSOLE} --db ${db} -c "BEGIN OKTRA.PKG_OKTRA.SET_EMPRESA(7); END;"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "block failed (${rc}): ${out} ${err}")
endif()

execute_process(COMMAND ${CONSOLE} --db ${db} -c "select NAO_EXISTE from dual"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "error: .*NAO_EXISTE")
  message(FATAL_ERROR "bad statement not reported (${rc}): ${out} ${err}")
endif()

execute_process(COMMAND ${CONSOLE} --db ${WORK}/nao-existe.db -c "select 1 from dual"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "no host database")
  message(FATAL_ERROR "missing database not reported (${rc}): ${out} ${err}")
endif()
# The traceability sends the stations keep: one refused by the service listed
# with its reason, made pending again on request, listed as pending; a key that
# names no refused send is an error. Each line shows the attempts made.
execute_process(COMMAND ${CONSOLE} --db ${db} -c "INSERT INTO OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE (ID_ENVIO_RASTREABILIDADE, TIPO_ENVIO, CODIGO_EMPRESA, ID_REGISTRO_ABATE, BANDA, IDENTIFICADOR, JSON_ENVIO, SITUACAO, MOTIVO, TENTATIVAS, DATA_REGISTRO) VALUES (7, 'CLASSIFICACAO', 1, 1001, 'A', 'Lote 301-1', '{}', 'R', 'Lote fechado', 3, SYSDATE)"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
execute_process(COMMAND ${CONSOLE} --db ${db} --sends RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\n7\\|R\\|CLASSIFICACAO\\|1001\\|A\\|Lote 301-1\\|3\\|[^\n]*\\|Lote fechado\n\\(1 sends\\)")
  message(FATAL_ERROR "--sends did not list the refused send (${rc}): ${out} ${err}")
endif()
execute_process(COMMAND ${CONSOLE} --db ${db} --resend 7 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
execute_process(COMMAND ${CONSOLE} --db ${db} --sends RESULT_VARIABLE rc2 OUTPUT_VARIABLE out2 ERROR_VARIABLE err2)
if(NOT rc EQUAL 0 OR NOT out2 MATCHES "\n7\\|P\\|CLASSIFICACAO")
  message(FATAL_ERROR "--resend did not make the send pending (${rc}): ${out} ${err} ${out2}")
endif()
execute_process(COMMAND ${CONSOLE} --db ${db} --resend 7 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "no refused send 7")
  message(FATAL_ERROR "--resend of a send not refused not reported (${rc}): ${out} ${err}")
endif()
# A send whose request could not be made is listed as not sendable, with the
# reason and without a request text; it is not a refused send to resend.
execute_process(COMMAND ${CONSOLE} --db ${db} -c "INSERT INTO OKTRA_PEC.DIF_ENVIO_RASTREABILIDADE (ID_ENVIO_RASTREABILIDADE, TIPO_ENVIO, CODIGO_EMPRESA, ID_REGISTRO_ABATE, BANDA, IDENTIFICADOR, SITUACAO, MOTIVO, TENTATIVAS, DATA_REGISTRO) VALUES (8, 'CLASSIFICACAO', 1, 1004, 'A', 'Lote 401-1', 'N', 'NR is not a valid floating point value', 0, SYSDATE)"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
execute_process(COMMAND ${CONSOLE} --db ${db} --sends RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\n8\\|N\\|CLASSIFICACAO\\|1004\\|A\\|Lote 401-1\\|0\\|[^\n]*\\|NR is not a valid floating point value\n\\(2 sends\\)")
  message(FATAL_ERROR "--sends did not list the send not sendable (${rc}): ${out} ${err}")
endif()
execute_process(COMMAND ${CONSOLE} --db ${db} --resend 8 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "--resend took a send not sendable (${rc}): ${out} ${err}")
endif()

# The statements typed here reach the module's trace only when asked (--trace),
# and then masked like the module's own: the installation's role password.
set(trace "$ENV{PESAGEMDIF_LOG_DIR}/sql-trace.log")
execute_process(COMMAND ${CONSOLE} --db ${db} -c "select 'sem-trace-7781' X from dual"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(texto "")
if(EXISTS "${trace}")
  file(READ "${trace}" texto)
endif()
if(NOT rc EQUAL 0 OR texto MATCHES "sem-trace-7781")
  message(FATAL_ERROR "statement traced without --trace (${rc}): ${out} ${err}")
endif()
set(ENV{PESAGEMDIF_DATABASE_ROLE_PASSWORD} "Segredo-7781")
execute_process(COMMAND ${CONSOLE} --db ${db} --trace -c "select 'com-trace-7781', 'Segredo-7781' X from dual"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
unset(ENV{PESAGEMDIF_DATABASE_ROLE_PASSWORD})
file(READ "${trace}" texto)
if(NOT rc EQUAL 0 OR NOT texto MATCHES "com-trace-7781" OR texto MATCHES "Segredo-7781")
  message(FATAL_ERROR "--trace did not trace the statement, or showed the role password (${rc}): ${out} ${err}")
endif()

# The PostgreSQL host's plant database, when the cluster of scripts/pg-cluster.sh
# runs (folder PESAGEM_PG_DIR, port PESAGEM_PG_PORT, default 5432): password from
# its folder. When the test command declared the engine (PESAGEM_TEST_ENGINES) a
# cluster that is not there fails the test.
set(pg "$ENV{PESAGEM_PG_DIR}")
set(port "$ENV{PESAGEM_PG_PORT}")
if(NOT port)
  set(port 5432)
endif()
string(TOLOWER "$ENV{PESAGEM_TEST_ENGINES}" engines)
string(REPLACE "," ";" engines "${engines}")
list(TRANSFORM engines STRIP)
list(FIND engines postgresql declared)
if(declared GREATER -1)
  if(NOT pg OR NOT EXISTS "${pg}/password" OR NOT EXISTS "${pg}/.s.PGSQL.${port}")
    message(FATAL_ERROR "PostgreSQL declared in PESAGEM_TEST_ENGINES but no cluster at '${pg}' (port ${port})")
  endif()
endif()
if(pg AND EXISTS "${pg}/password" AND EXISTS "${pg}/.s.PGSQL.${port}")
  file(READ "${pg}/password" password)
  string(STRIP "${password}" password)
  set(ENV{PESAGEM_TEST_PG_PASSWORD} "${password}")
  execute_process(COMMAND ${CONSOLE} --driver QPSQL --host ${pg} --port ${port} --user pesagem
    --password-env PESAGEM_TEST_PG_PASSWORD --dbname planta -c "select TO_CHAR(TRUNC(SYSDATE), 'YYYY') Y, USER U from dual"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "Y\\|U\n20[0-9][0-9]\\|OKTRA\n\\(1 rows\\)")
    message(FATAL_ERROR "PostgreSQL select failed (${rc}): ${out} ${err}")
  endif()
  set(ENV{PESAGEM_TEST_PG_PASSWORD} "wrong")
  execute_process(COMMAND ${CONSOLE} --driver QPSQL --host ${pg} --port ${port} --user pesagem
    --password-env PESAGEM_TEST_PG_PASSWORD --dbname planta -c "select 1 from dual"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT err MATCHES "cannot open host database planta")
    message(FATAL_ERROR "wrong password not reported (${rc}): ${out} ${err}")
  endif()
  message(STATUS "pesagem-sql: 11 cases passed")
else()
  message(STATUS "pesagem-sql: 9 cases passed (PostgreSQL not declared in PESAGEM_TEST_ENGINES and no cluster)")
endif()
