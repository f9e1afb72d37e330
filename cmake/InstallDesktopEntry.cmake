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
# Written in a folder of this install's own, not in build/: an install as root must leave
# nothing there that its owner's next install cannot replace.
set(tmp "$ENV{TMPDIR}")
if(NOT IS_DIRECTORY "${tmp}")
  set(tmp "/tmp")
endif()
string(RANDOM LENGTH 16 tag)
set(folder "${tmp}/velk-install-${tag}")
file(MAKE_DIRECTORY "${folder}")
configure_file("${VELK_DESKTOP_IN}" "${folder}/velk.desktop" @ONLY)
# Readable by everyone whatever the umask, which the copy above took.
file(INSTALL "${folder}/velk.desktop" DESTINATION "${CMAKE_INSTALL_PREFIX}/${VELK_DATADIR}/applications"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(REMOVE_RECURSE "${folder}")
