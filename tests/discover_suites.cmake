# Lists the suites of a test binary and writes a ctest file with one test a suite:
# one process runs all of a suite's tests (the sanitizer binary starts once, not
# once a test), and gtest still reports each test, on the console and in
# <suite>.xml beside the binary.
execute_process(COMMAND ${BINARY} --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${BINARY} --gtest_list_tests failed with status ${status}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # A suite line starts in the first column and ends with a dot (a type or value
  # parameter follows as a comment).
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)
set(out "")
foreach(suite IN LISTS suites)
  string(REPLACE "/" "_" file_name "${suite}")
  string(APPEND out "add_test([=[${PREFIX}.${suite}]=] \"${BINARY}\" [=[--gtest_filter=${suite}.*]=]"
                    " [=[--gtest_output=xml:${REPORTS}/${file_name}.xml]=])\n"
                    "set_tests_properties([=[${PREFIX}.${suite}]=] PROPERTIES TIMEOUT ${TIMEOUT})\n")
endforeach()
file(WRITE ${OUTPUT} "${out}")
