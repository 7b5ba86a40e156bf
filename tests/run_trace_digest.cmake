# Runs one scenario on a fresh drive C: from a fixed machine date and compares the
# SHA-256 of its trace with the digest kept beside the script: the trace holds every
# serial byte, key, bell and tick-timed event with its machine time, so a change
# that moves any of them by a nanosecond fails here. With WRAP, gwpc is run by that
# program (nut_flood: gwpc with NUT clients flooding it), and the digest is the same.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/C)
execute_process(COMMAND ${WRAP} ${GWPC} --date 2026-12-24T00:00:00 --drive ${WORK}/C --script ${SCRIPT}
                        --trace ${WORK}/trace.txt
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scenario failed with status ${status} (trace: ${WORK}/trace.txt)")
endif()
file(SHA256 ${WORK}/trace.txt actual)
file(STRINGS ${DIGEST} expected LIMIT_COUNT 1)
string(STRIP "${expected}" expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "the trace changed: SHA-256 ${actual}, expected ${expected} (trace: ${WORK}/trace.txt)")
endif()
