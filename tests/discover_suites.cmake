# Lists the suites of a test binary and writes a ctest file with one test a group
# of suites: the suites whose names share their first word (up to the first _ or
# /) run in one process, as <prefix>.<word>_* (a group of one suite keeps the
# suite's name), since each start of the sanitizer binary costs a tenth of a
# second or more. gtest still reports each test, on the console and in an XML
# file a group under REPORTS (ups_all.xml for ups_*).
#
# The suites named in AT_ONCE (a suite, or its instantiations <suite>/...) spend
# their tests waiting on the host clock: each of their tests runs as a process of
# its own, all at once (run_at_once.sh), in one ctest test named after the suite,
# so that they hold one of ctest's slots for the longest of them rather than for
# their sum. That test starts first (COST); the groups follow by their number of
# tests, until ctest has timings of its own.
execute_process(COMMAND ${BINARY} --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${BINARY} --gtest_list_tests failed with status ${status}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(words "")
set(at_once_used "")
set(suite "")
foreach(line IN LISTS lines)
  # A suite line starts in the first column and ends with a dot (a type or value
  # parameter follows as a comment); its tests follow, indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(waits "")
    foreach(name IN LISTS AT_ONCE)
      if(suite STREQUAL name OR suite MATCHES "^${name}/")
        set(waits "${name}")
      endif()
    endforeach()
    if(waits)
      list(APPEND at_once_used "${waits}")
    else()
      string(REGEX MATCH "^[^_/]+" word "${suite}")
      list(APPEND words "${word}")
      list(APPEND suites_${word} "${suite}")
      if(NOT DEFINED tests_${word})
        set(tests_${word} 0)
      endif()
    endif()
  elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
    if(waits)
      list(APPEND tests_of_${waits} "${suite}.${CMAKE_MATCH_1}")
    else()
      math(EXPR tests_${word} "${tests_${word}} + 1")
    endif()
  endif()
endforeach()

set(out "")
macro(add_entry name cost command)
  string(APPEND out "add_test([=[${PREFIX}.${name}]=] ${command})\n"
                    "set_tests_properties([=[${PREFIX}.${name}]=] PROPERTIES TIMEOUT ${TIMEOUT} COST ${cost})\n")
endmacro()

list(REMOVE_DUPLICATES at_once_used)
foreach(name IN LISTS at_once_used)
  set(command "sh [=[${RUNNER}]=] [=[${BINARY}]=] [=[${REPORTS}]=]")
  foreach(test IN LISTS tests_of_${name})
    string(APPEND command " [=[${test}]=]")
  endforeach()
  add_entry("${name}" 1000 "${command}")
endforeach()

list(REMOVE_DUPLICATES words)
list(SORT words)
foreach(word IN LISTS words)
  list(REMOVE_DUPLICATES suites_${word})
  list(LENGTH suites_${word} count)
  if(count EQUAL 1)
    set(name "${suites_${word}}")
  else()
    set(name "${word}_*")
  endif()
  list(JOIN suites_${word} ".*:" filter)
  string(REPLACE "/" "_" file_name "${name}")
  string(REPLACE "*" "all" file_name "${file_name}")
  add_entry("${name}" ${tests_${word}}
            "[=[${BINARY}]=] [=[--gtest_filter=${filter}.*]=] [=[--gtest_output=xml:${REPORTS}/${file_name}.xml]=]")
endforeach()
file(WRITE ${OUTPUT} "${out}")
# Reports of the tests as they were listed before would be taken for this run's.
file(REMOVE_RECURSE ${REPORTS})
