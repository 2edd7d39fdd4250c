# pesagem_add_test(NAME name LABEL subsystem SOURCES a.cpp ... LIBS lib ...)
# A Qt Test executable registered in CTest. Every test runs headless and writes
# its logs (the SQL trace among them) into a folder of its own under test-logs/,
# so that tests running side by side never read each other's trace; the dialect
# check reads every one of them at the end of the run.
set(PESAGEM_TEST_LOG_DIR ${CMAKE_BINARY_DIR}/test-logs)
# The installation settings the tests run with: the machine's own file (a station's
# or a developer's) never reaches them.
set(PESAGEM_TEST_CONFIG ${CMAKE_BINARY_DIR}/test-config/pesagemdif.ini)
file(WRITE ${PESAGEM_TEST_CONFIG} "[log]\nsql_trace=true\n")

# The environment of a test that writes its logs into the folder of the given name.
function(pesagem_test_environment out name)
  set(${out}
    "QT_QPA_PLATFORM=offscreen;PESAGEMDIF_CONFIG=${PESAGEM_TEST_CONFIG};PESAGEMDIF_LOG_DIR=${PESAGEM_TEST_LOG_DIR}/${name};PESAGEMDIF_LOG_SQL_TRACE=true;QT_LOGGING_RULES=qt.qpa.*=false"
    PARENT_SCOPE)
endfunction()

# Starts every run with no trace left from an earlier one.
add_test(NAME tst_sql_trace_reset COMMAND ${CMAKE_COMMAND} -E rm -rf ${PESAGEM_TEST_LOG_DIR})
set_tests_properties(tst_sql_trace_reset PROPERTIES LABELS "db" FIXTURES_SETUP sqltrace)

function(pesagem_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  pesagem_test_environment(env ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABEL}"
    TIMEOUT ${T_TIMEOUT}
    FIXTURES_REQUIRED sqltrace
    ENVIRONMENT "${env}")
endfunction()
