# What the build proves about the layers (docs/layers.md), beside the include
# views every library is compiled against.

# No include spells "..", which would climb out of an include view.
add_test(NAME layers.no_include_spells_dotdot
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DBUILD=${CMAKE_BINARY_DIR}
          -P ${CMAKE_SOURCE_DIR}/tests/no_dotdot_includes.cmake)

# No library uses a symbol that only a library it does not stand on defines: the
# libraries' symbol tables against the gw_layer graph.
get_property(layers GLOBAL PROPERTY GW_LAYERS)
set(manifest "")
foreach(layer ${layers})
  get_target_property(below ${layer} GW_BELOW)
  if(NOT below)
    set(below "")
  endif()
  list(JOIN below " " below)
  string(APPEND manifest "${layer} $<TARGET_FILE:${layer}> ${below}\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/layers.txt CONTENT "${manifest}")
add_test(NAME layers.no_library_uses_one_it_does_not_stand_on
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/layer_symbols.sh ${CMAKE_NM} ${CMAKE_CURRENT_BINARY_DIR}/layers.txt)

# The programs include only the PC's services.
add_test(NAME layers.programs_reach_the_pc_only_through_its_services
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/tests/program_includes.cmake)

# The PC names none of its programs nor their files.
add_test(NAME layers.the_pc_names_no_program
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/tests/pc_names_no_program.cmake)
