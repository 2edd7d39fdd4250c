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
# The PostgreSQL host's plant database, when the cluster of scripts/pg-cluster.sh
# runs (the test command exports PESAGEM_PG_DIR): password from the environment.
set(pg "$ENV{PESAGEM_PG_DIR}")
if(pg AND EXISTS "${pg}/password" AND EXISTS "${pg}/.s.PGSQL.5432")
  file(READ "${pg}/password" password)
  string(STRIP "${password}" password)
  set(ENV{PESAGEM_TEST_PG_PASSWORD} "${password}")
  execute_process(COMMAND ${CONSOLE} --driver QPSQL --host ${pg} --user pesagem --password-env PESAGEM_TEST_PG_PASSWORD
    --dbname planta -c "select TO_CHAR(TRUNC(SYSDATE), 'YYYY') Y, USER U from dual"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "Y\\|U\n20[0-9][0-9]\\|OKTRA\n\\(1 rows\\)")
    message(FATAL_ERROR "PostgreSQL select failed (${rc}): ${out} ${err}")
  endif()
  set(ENV{PESAGEM_TEST_PG_PASSWORD} "wrong")
  execute_process(COMMAND ${CONSOLE} --driver QPSQL --host ${pg} --user pesagem --password-env PESAGEM_TEST_PG_PASSWORD
    --dbname planta -c "select 1 from dual"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT err MATCHES "cannot open host database planta")
    message(FATAL_ERROR "wrong password not reported (${rc}): ${out} ${err}")
  endif()
  message(STATUS "pesagem-sql: 6 cases passed")
else()
  message(STATUS "pesagem-sql: 4 cases passed (no PostgreSQL cluster)")
endif()
