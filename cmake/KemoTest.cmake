# kemo_add_test(NAME SOURCES a.cpp b.cpp LIBS erp ... [LABELS l] [TIMEOUT s])
# Every test runs offscreen, with HOME and the XDG folders pointed at a
# folder of its own under the build tree, so no test reads or writes the
# developer's real settings. The test itself clears that folder per case.
#
# A test program's own code is compiled without optimisation: optimising it
# took a third of a build's time and changes nothing it checks. The
# libraries under test (and the support libraries) keep the preset's flags.
# In the default (release) build it also gets line tables only, enough for a
# failure's backtrace; the debug preset keeps full debug information.
set(KEMO_TEST_FLAGS -O0 $<$<CONFIG:RelWithDebInfo>:-g1>)

function(kemo_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${KEMO_TEST_FLAGS})
  kemo_use_pch(${name} test)
  # moc reads only the test's own file (cmake/moc.sh.in).
  set_target_properties(${name} PROPERTIES KEMO_MOC_OWN ON)
  # The test's moc output is included by its own source; the file AUTOMOC
  # adds beside it is empty and need not load the precompiled header.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  add_test(NAME ${name} COMMAND ${name})
  set(home ${CMAKE_CURRENT_BINARY_DIR}/${name}.home)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_CACHE_HOME=${home}/.cache;KEMO_TEST_OUTPUT=${PROJECT_BINARY_DIR}/test-output")
endfunction()
