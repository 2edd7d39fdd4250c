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
message(STATUS "pesagem-sql: 4 cases passed")
