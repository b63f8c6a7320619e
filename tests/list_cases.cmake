# cmake -DPROGRAM=... -DNAME=... -DOUTPUT=... [-DWINE=scripts/wine] -DRUN_CASE=... -P list_cases.cmake
# (WINE: the command that runs a Windows program, its words separated by |)
# Run after a GoogleTest program is built: reads its cases (--gtest_list_tests, under Wine with
# the prefix's server up, its CR LF line ends stripped) and writes OUTPUT, which CTest includes:
# one test per case, NAME.Suite.Case, each in a process of its own through RUN_CASE, which passes
# only when the program exits with 0 after running exactly that one case.
if(WINE)
  string(REPLACE "|" ";" WINE "${WINE}")
  execute_process(COMMAND ${WINE} --server warm RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NAME}: the Wine prefix's server could not be started")
  endif()
  set(runner ${WINE})
else()
  set(runner)
endif()
execute_process(COMMAND ${runner} ${PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NAME} --gtest_list_tests failed (${rc}): ${errors}")
endif()
string(REPLACE "\r" "" listing "${listing}")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(cases "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "  *#.*$" "" line "${line}") # the parameter shown behind a case
  if(line MATCHES "^([A-Za-z_0-9/]+)\\.$")
    set(suite ${CMAKE_MATCH_1})
  elseif(line MATCHES "^  ([A-Za-z_0-9/]+)$" AND suite)
    list(APPEND cases "${suite}.${CMAKE_MATCH_1}")
  endif() # anything else is the main's own greeting

endforeach()
list(LENGTH cases count)
if(count EQUAL 0)
  message(FATAL_ERROR "${NAME} lists no case")
endif()
set(text "# The cases of ${NAME}, written by tests/list_cases.cmake after its build.\n")
foreach(c IN LISTS cases)
  string(APPEND text "add_test([=[${NAME}.${c}]=] ${RUN_CASE} ${runner} ${PROGRAM} [=[--gtest_filter=${c}]=])\n")
  if(WINE)
    string(APPEND text "set_tests_properties([=[${NAME}.${c}]=] PROPERTIES FIXTURES_REQUIRED wine_server)\n")
  endif()
endforeach()
file(WRITE ${OUTPUT} "${text}")
