# gwpc and a png: printer's folder: a missing one is made with its parents at
# start; one that cannot be made stops gwpc before it boots, with one line that
# says why and exit status 2.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/C)
file(WRITE ${WORK}/plain "a file where a folder should be")
file(WRITE ${WORK}/quit.gws "wait-prompt\nquit\n")

execute_process(COMMAND ${GWPC} --drive ${WORK}/C --script ${WORK}/quit.gws --lpt1 png:${WORK}/new/a/pages
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT IS_DIRECTORY ${WORK}/new/a/pages)
  message(FATAL_ERROR "a missing folder was not made (status ${status}): ${err}")
endif()

execute_process(COMMAND ${GWPC} --drive ${WORK}/C --script ${WORK}/quit.gws --lpt2 png:${WORK}/plain/pages
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "a folder that cannot be made gave status ${status}: ${err}")
endif()
if(NOT err STREQUAL "gwpc: LPT2: cannot make the folder ${WORK}/plain/pages: Not a directory\n")
  message(FATAL_ERROR "not the one line that says why: ${err}")
endif()
