# The programs reach the PC only through its services, as a DOS program would:
# the C runtime, the kit, the graphics library, BIOS definitions (the data area,
# key words), DOS's program base and the PSP's layout. The layer views let them
# see deeper headers (the runtime's own headers need them), so this check names
# what they may include.
set(allowed "^pc/(crt|kit|gfx|bios)/|^pc/dos/(program|psp)\\.h$")
set(found "")
foreach(folder common link shell analysis monitor resident macro)
  file(GLOB_RECURSE files ${SOURCE}/${folder}/*.cpp ${SOURCE}/${folder}/*.h)
  foreach(f ${files})
    if(f MATCHES "_test\\.cpp$")
      continue()
    endif()
    file(STRINGS ${f} includes REGEX "^#include \"pc/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      if(NOT header MATCHES "${allowed}")
        string(APPEND found "  ${f}: ${header}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "programs reaching past the PC's services:\n${found}")
endif()
