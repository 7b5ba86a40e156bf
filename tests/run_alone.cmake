# gwpc copied alone into an empty directory, run from there on a drive C: that
# does not exist yet: it must boot it with nothing of the source or build tree.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/bin)
file(COPY ${GWPC} DESTINATION ${WORK}/bin)
get_filename_component(name ${GWPC} NAME)
execute_process(COMMAND ${WORK}/bin/${name} --drive ${WORK}/new/C --script ${SCRIPT}
  WORKING_DIRECTORY ${WORK}/bin RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gwpc alone failed with status ${status}: ${err}")
endif()
if(NOT err MATCHES "drive C: is the new directory ${WORK}/new/C")
  message(FATAL_ERROR "the first boot did not say where drive C: is: ${err}")
endif()

# Without a display (and without a script) it falls back to the terminal, and
# says so in one line before anything else can go wrong with the terminal.
execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY ${WORK}/bin/${name} --drive ${WORK}/new/C
  WORKING_DIRECTORY ${WORK}/bin INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT err MATCHES "gwpc: no display \\(DISPLAY is not set\\); using the terminal\n")
  message(FATAL_ERROR "the fallback to the terminal was not told: ${err}")
endif()
