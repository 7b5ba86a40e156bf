# Run by `cmake --install`: writes gridward.service with the path gwpc is being
# installed at. GW_UNIT_IN, GW_UNIT and GW_BINDIR are set by the install rules.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
if(IS_ABSOLUTE "${GW_BINDIR}")
  set(exec "${GW_BINDIR}/gwpc")
else()
  set(exec "${prefix}/${GW_BINDIR}/gwpc")
endif()
# In a unit file % starts a specifier and a backslash an escape; a path with a
# blank or a quote in it is one word only in quotes.
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
if(exec MATCHES "[ \t\"']")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
set(GWPC_EXEC "${exec}")
configure_file("${GW_UNIT_IN}" "${GW_UNIT}" @ONLY)
