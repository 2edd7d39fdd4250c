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

#
# PER_ENGINE: a long program whose rows run on both host engines is registered
# as two tests, NAME_sqlite and NAME_postgresql, each keeping the rows of its
# engine (PESAGEM_TEST_ONLY_ENGINE), so that ctest runs them side by side; each
# holds the resource lock "host_<engine>" given in LOCK_PER_ENGINE, if any.
function(pesagem_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 T "PER_ENGINE" "NAME;LABEL;TIMEOUT;LOCK_PER_ENGINE" "SOURCES;LIBS")
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  # The Qt headers precompiled once for every test program (tests/CMakeLists.txt).
  # Not for the file of moc's output that AUTOMOC adds (empty: the tests include
  # their own), which would only pay for loading the header.
  if(TARGET pesagem_test_pch)
    target_precompile_headers(${T_NAME} REUSE_FROM pesagem_test_pch)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_PER_ENGINE)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    pesagem_test_environment(env ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES
      LABELS "${T_LABEL}"
      TIMEOUT ${T_TIMEOUT}
      FIXTURES_REQUIRED sqltrace
      ENVIRONMENT "${env}")
    return()
  endif()
  foreach(engine sqlite postgresql)
    add_test(NAME ${T_NAME}_${engine} COMMAND ${T_NAME})
    pesagem_test_environment(env ${T_NAME}_${engine})
    set_tests_properties(${T_NAME}_${engine} PROPERTIES
      LABELS "${T_LABEL}"
      TIMEOUT ${T_TIMEOUT}
      FIXTURES_REQUIRED sqltrace
      ENVIRONMENT "${env};PESAGEM_TEST_ONLY_ENGINE=${engine}")
    if(T_LOCK_PER_ENGINE)
      set_tests_properties(${T_NAME}_${engine} PROPERTIES RESOURCE_LOCK ${T_LOCK_PER_ENGINE}_${engine})
    endif()
  endforeach()
endfunction()
