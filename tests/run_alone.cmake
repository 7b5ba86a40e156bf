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
