# What the build proves about the layers (docs/layers.md), beside the include
# views every library is compiled against.

# The tests compile against include views too. A folder's tests (a unit's tests
# beside it, and tests/NAME for the folder pc/NAME or NAME) see what the folder's
# library sees, and what every test stands on: a PC put together (pc/boot and
# below), the services a program has on it (crt, gfx, kit), the configuration
# record the support writes (common), the tests' own helpers and the benchmarks'
# scenario makers. So a test of link cannot include shell, nor a test of the PC
# a program. Test folders named otherwise say here which folder they test.
set(GW_TESTS_OF_tests_data gwpc)         # the program directory's own files
set(GW_TESTS_OF_tests_host gwpc)         # gwpc as the host sees it
set(GW_TESTS_OF_tests_mouse pc/drivers)  # the INT 33h mouse driver
set(GW_TESTS_OF_tests_tsr pc/dos)        # terminate and stay resident
set(GW_TESTS_OF_fuzz_system analysis)    # the system's parsers, under the sanitizers

# The layer the tests in `folder` (relative to the tree) compile against, into `out`.
function(gw_tests_layer folder out)
  string(REPLACE "/" "_" key ${folder})
  if(DEFINED GW_TESTS_OF_${key})
    set(candidates ${GW_TESTS_OF_${key}})
  elseif(folder MATCHES "^tests/(.+)$")
    set(candidates pc/${CMAKE_MATCH_1} ${CMAKE_MATCH_1})
  else()
    set(candidates ${folder})
  endif()
  foreach(candidate ${candidates})
    string(REPLACE "/" "_" at ${candidate})
    get_property(layer GLOBAL PROPERTY GW_LAYER_AT_${at})
    if(layer)
      set(${out} ${layer} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "the tests in ${folder} test no folder of a layer: name it in tests/layers.cmake")
endfunction()

# Gives `target` the include view of the tests of `layer`, and of the folders
# the tests themselves are in.
function(gw_tests_view target layer)
  set(folders tests bench ${ARGN})
  foreach(lib ${layer} gw_boot gw_kit gw_common)
    get_target_property(seen ${lib} GW_FOLDERS)
    list(APPEND folders ${seen})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  gw_view_of_folders(${target} ${folders})
endfunction()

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
