cmake_minimum_required(VERSION 3.22)
# No include spells "..": a header is named from the top of the tree, so the
# include views decide what a folder can see (an include of "../monitor/x.h"
# would go around them).
set(found "")
file(GLOB_RECURSE files ${SOURCE}/*.cpp ${SOURCE}/*.h ${SOURCE}/*.c ${SOURCE}/*.cc ${SOURCE}/*.hpp ${SOURCE}/*.inc)
foreach(f ${files})
  if(f MATCHES "^${SOURCE}/build/" OR (BUILD AND f MATCHES "^${BUILD}/"))
    continue()
  endif()
  file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]*\\.\\.")
  foreach(line ${includes})
    string(APPEND found "  ${f}: ${line}\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes that climb out of the include views:\n${found}")
endif()
