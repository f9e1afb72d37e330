# Runs at install time: writes the desktop entry with the program's full path under the
# install prefix (cmake --install --prefix decides it then) and installs it.
set(exec "${CMAKE_INSTALL_PREFIX}/${VELK_BINDIR}/velk")
if(NOT IS_ABSOLUTE "${exec}")
  get_filename_component(exec "${exec}" ABSOLUTE)
endif()
# A path with reserved characters goes in double quotes, with " ` $ and \ escaped; the
# entry's own string escaping then doubles every backslash, and % is written %%.
if(exec MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
endif()
string(REPLACE "%" "%%" exec "${exec}")
set(VELK_EXEC "${exec}")
configure_file("${VELK_DESKTOP_IN}" "${VELK_DESKTOP_OUT}" @ONLY)
file(INSTALL "${VELK_DESKTOP_OUT}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${VELK_DATADIR}/applications")
