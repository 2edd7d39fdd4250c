# pesagem_add_test(NAME name LABEL subsystem SOURCES a.cpp ... LIBS lib ...)
# A Qt Test executable registered in CTest. Every test runs headless and writes
# its logs (the SQL trace among them) into one folder of the build tree, which
# the dialect check reads at the end of the run.
set(PESAGEM_TEST_LOG_DIR ${CMAKE_BINARY_DIR}/test-logs)
function(pesagem_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABEL}"
    TIMEOUT ${T_TIMEOUT}
    FIXTURES_REQUIRED sqltrace
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PESAGEMDIF_LOG_DIR=${PESAGEM_TEST_LOG_DIR};QT_LOGGING_RULES=qt.qpa.*=false")
endfunction()
