# Runs one scenario on a fresh drive C: of its own.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/C)
execute_process(COMMAND ${GWPC} --drive ${WORK}/C --script ${SCRIPT} --trace ${WORK}/trace.txt
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scenario failed with status ${status} (trace: ${WORK}/trace.txt)")
endif()
