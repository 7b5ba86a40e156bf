# One static library per folder, and each sees only the folders below it.
#
#   gw_layer(NAME FOLDER DEPENDS lib... [SOURCES extra...] [EXCLUDE file...])
#
# Its sources are the folder's .cpp files but tests (*_test.cpp), a main.cpp and
# the files named in EXCLUDE (compiled elsewhere, their objects in SOURCES).
# A library is compiled against an include view of its own: a directory under
# build/layers/NAME holding links to its own folder and to the folders of every
# library it depends on, directly or not. An include of a folder above it does not
# resolve, so the build refuses it ("No such file or directory"). What a view
# cannot stop, the tests in tests/layers.cmake do: an include that climbs out of
# it with "..", and a call through a bare declaration into a library above, which
# the whole program would link (they read the libraries' symbol tables).

set(GW_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)

# Gives `target` the include view of `folder` and of the folders of `deps`.
function(gw_view target folder)
  set(folders ${folder})
  foreach(dep ${ARGN})
    if(TARGET ${dep})
      get_target_property(below ${dep} GW_FOLDERS)
      if(below)
        list(APPEND folders ${below})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set_target_properties(${target} PROPERTIES GW_FOLDERS "${folders}")
  gw_view_of_folders(${target} ${folders})
endfunction()

# Gives `target` an include view of exactly the folders named (a folder inside
# another named one comes with it).
function(gw_view_of_folders target)
  set(view ${GW_LAYER_ROOT}/${target})
  file(REMOVE_RECURSE ${view})
  set(tops ${ARGN})
  foreach(f ${ARGN})
    foreach(other ${ARGN})
      string(FIND "${f}" "${other}/" at)
      if(at EQUAL 0)
        list(REMOVE_ITEM tops ${f})
      endif()
    endforeach()
  endforeach()
  foreach(f ${tops})
    get_filename_component(parent ${view}/${f} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${f} ${view}/${f} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${view})
endfunction()

# The layers below `target`, directly or not, as GW_BELOW; and `target` in the
# list of layers (GW_LAYERS), which the tests read to check the libraries'
# symbols against the graph.
function(gw_below target)
  set(below "")
  foreach(dep ${ARGN})
    if(TARGET ${dep})
      get_target_property(deeper ${dep} GW_BELOW)
      list(APPEND below ${dep})
      if(deeper)
        list(APPEND below ${deeper})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES below)
  set_target_properties(${target} PROPERTIES GW_BELOW "${below}")
  set_property(GLOBAL APPEND PROPERTY GW_LAYERS ${target})
endfunction()

# With GW_PCH the standard library's headers that most files include, directly or
# through ours, are parsed once for the whole build: `target` is compiled with
# them precompiled (no header of ours: it would stand in for an include; the
# name lookup of each file is its own, as without). They are precompiled with the
# libraries' options, so only a target compiled with those may take them, or
# (PLAIN) one without the libraries' coverage, while that coverage marks edges
# only (the fuzzer's full coverage is part of the language the headers were
# parsed in). With clang only: g++ refuses them to a file with a macro of its
# own on the command line (SDL's _REENTRANT) and parses the headers anyway.
set(GW_STD_HEADERS <algorithm> <array> <cerrno> <chrono> <climits> <cstddef> <cstdint> <cstdio>
  <cstdlib> <cstring> <ctime> <deque> <functional> <map> <memory> <sstream> <string> <string_view>
  <unordered_map> <utility> <vector>)
function(gw_std_headers target)
  cmake_parse_arguments(ARG "PLAIN" "" "" ${ARGN})
  if(NOT GW_PCH OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang"
     OR (ARG_PLAIN AND "${GW_COVERAGE_OPTIONS}" MATCHES "-fsanitize="))
    return()
  endif()
  if(NOT TARGET gw_std_headers)
    # The precompiled headers' own target, which every other one waits for: a
    # file of nothing, so that it is ready at once.
    set(empty ${CMAKE_BINARY_DIR}/generated/std_headers.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "// The standard library's headers, precompiled for the libraries (GW_PCH).\n")
    endif()
    add_library(gw_std_headers OBJECT ${empty})
    target_compile_options(gw_std_headers PRIVATE ${GW_COVERAGE_OPTIONS})
    gw_precompile_headers(gw_std_headers ${GW_STD_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM gw_std_headers)
endfunction()

# Precompiles `headers` for `target` (and those that reuse them). The same
# headers make the same file, with no time stamp in it, which a compiler cache can
# tell.
function(gw_precompile_headers target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()

# A library's files are compiled one by one, in every build: in a unit of
# several files a name of one file's anonymous namespace can hide, without a
# word, a name that a using-directive in the next file means (a printer's ESC
# byte for the Esc key), and the tests would try other code than users run. With
# GW_FUZZ the libraries carry the fuzzer's coverage (GW_COVERAGE_OPTIONS, set by
# the top-level file).
function(gw_layer name folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SOURCES;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "(_test|/main)\\.cpp$")
  foreach(file ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${folder}/${file})
  endforeach()
  add_library(${name} STATIC ${sources} ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  target_compile_options(${name} PRIVATE ${GW_COVERAGE_OPTIONS})
  gw_std_headers(${name})
  gw_view(${name} ${folder} ${ARG_DEPENDS})
  gw_below(${name} ${ARG_DEPENDS})
  # Which layer a folder is, for its tests' view (tests/layers.cmake).
  string(REPLACE "/" "_" key ${folder})
  set_property(GLOBAL PROPERTY GW_LAYER_AT_${key} ${name})
endfunction()

# An executable whose main.cpp lives in `folder`, on top of `DEPENDS`.
function(gw_executable name folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  add_executable(${name} ${CMAKE_SOURCE_DIR}/${folder}/main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  gw_std_headers(${name} PLAIN)
  gw_view(${name} ${folder} ${ARG_DEPENDS})
endfunction()
