# Runs check_unity_names on the fixture pair (fixture/first.cpp and
# second.cpp, which repeat names of every kind, file-local or not, plus a
# generated source that does not exist) and fails unless it reports exactly
# what fixture/expected.txt says. Arguments: CHECKER, LIST, SOURCE, BUILD,
# EXPECTED.

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CHECKER} ${LIST} ${SOURCE} ${BUILD}
  OUTPUT_VARIABLE reported ERROR_VARIABLE errors RESULT_VARIABLE result)
file(READ ${EXPECTED} expected)
if(NOT result EQUAL 1 OR NOT reported STREQUAL expected)
  message(FATAL_ERROR "check_unity_names ended with ${result} (expected 1) ${errors}and reported:\n"
    "${reported}\nwhere it should have reported:\n${expected}")
endif()
