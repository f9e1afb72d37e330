# Runs at install time, twice. VELK_UNINSTALL_STEP "begin" (before anything is installed)
# notes the folders this install is about to make; "end" (after everything) writes
# VELK_UNINSTALLER, a shell script that removes every installed file and then those folders
# when they are empty. It stands on its own: build/ may be gone when it runs. A reinstall
# keeps what the earlier install noted, so that the folders it made still go.
get_filename_component(_velk_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(_velk_root "$ENV{DESTDIR}${_velk_prefix}")
set(_velk_script "${_velk_root}/${VELK_UNINSTALLER}")

# The lines of a block of the earlier script (between <<'NAME' and NAME), less DESTDIR.
function(velk_earlier_block name out)
  set(lines "")
  if(EXISTS "${_velk_script}")
    file(STRINGS "${_velk_script}" all)
    set(inside FALSE)
    foreach(line IN LISTS all)
      if(line STREQUAL "${name}")
        set(inside FALSE)
      elseif(inside)
        list(APPEND lines "${line}")
      elseif(line MATCHES "<<'${name}'$")
        set(inside TRUE)
      endif()
    endforeach()
  endif()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

if(VELK_UNINSTALL_STEP STREQUAL "begin")
  set(VELK_MADE_DIRS "")
  foreach(rel IN LISTS VELK_INSTALL_DIRS)
    set(dir "${_velk_prefix}/${rel}")
    while(NOT dir STREQUAL "/" AND NOT dir STREQUAL "" AND NOT IS_DIRECTORY "$ENV{DESTDIR}${dir}")
      list(APPEND VELK_MADE_DIRS "${dir}")
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
  endforeach()
  velk_earlier_block(VELK_FOLDERS earlier_dirs)
  velk_earlier_block(VELK_FILES VELK_EARLIER_FILES)
  list(APPEND VELK_MADE_DIRS ${earlier_dirs})
  return()
endif()

# Every folder below a made folder that holds an installed file was made too.
set(files "${VELK_EARLIER_FILES}")
set(dirs "${VELK_MADE_DIRS}")
string(LENGTH "$ENV{DESTDIR}" _velk_destdir_length)
foreach(f IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  string(SUBSTRING "${f}" ${_velk_destdir_length} -1 f)
  list(APPEND files "${f}")
  get_filename_component(dir "${f}" DIRECTORY)
  list(FIND VELK_MADE_DIRS "${dir}" made)
  while(made EQUAL -1 AND NOT dir STREQUAL _velk_prefix AND NOT dir STREQUAL "/")
    get_filename_component(dir "${dir}" DIRECTORY)
    list(FIND VELK_MADE_DIRS "${dir}" made)
  endwhile()
  if(NOT made EQUAL -1)
    get_filename_component(sub "${f}" DIRECTORY)
    while(NOT sub STREQUAL dir)
      list(APPEND dirs "${sub}")
      get_filename_component(sub "${sub}" DIRECTORY)
    endwhile()
  endif()
endforeach()
list(APPEND files "${_velk_prefix}/${VELK_UNINSTALLER}")
list(REMOVE_DUPLICATES files)
list(REMOVE_DUPLICATES dirs)
# Deepest first: a folder sorts after every folder that holds it.
list(SORT dirs)
list(REVERSE dirs)
# An install for everyone (by root) is read by everyone, whatever umask root works under: the
# folders it made are opened to all (the files take their modes from the install rules, never
# from the umask). Folders that were there before are not its own and keep their modes; a
# user's install for themself keeps the modes their umask gives.
execute_process(COMMAND id -u OUTPUT_VARIABLE _velk_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(_velk_uid STREQUAL "0")
  foreach(dir IN LISTS dirs)
    if(IS_DIRECTORY "$ENV{DESTDIR}${dir}")
      file(CHMOD "$ENV{DESTDIR}${dir}" DIRECTORY_PERMISSIONS
           OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
endif()
string(REPLACE ";" "\n" files_text "${files}")
string(REPLACE ";" "\n" dirs_text "${dirs}")
# Written beside its place and renamed over it: a broken-off install leaves the earlier script.
file(WRITE "${_velk_script}.new" "#!/bin/sh
# Removes VELK from ${_velk_prefix}: every file its install put there, then the folders
# that install made, when they are empty. Written by cmake --install; needs nothing else.
status=0
while IFS= read -r f; do
  if [ -e \"$f\" ] || [ -L \"$f\" ]; then rm -f -- \"$f\" || status=1; fi
done <<'VELK_FILES'
${files_text}
VELK_FILES
while IFS= read -r d; do
  if [ -d \"$d\" ]; then rmdir -- \"$d\" 2>/dev/null || true; fi
done <<'VELK_FOLDERS'
${dirs_text}
VELK_FOLDERS
[ $status -eq 0 ] && echo \"VELK removed.\"
exit $status
")
file(CHMOD "${_velk_script}.new" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
file(RENAME "${_velk_script}.new" "${_velk_script}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_velk_script}")
message(STATUS "Installing: ${_velk_script}")
# CMake writes its own list into build/ next; one left there by an install as root would stop
# an install by its owner. The list above is the one that counts.
file(REMOVE "${VELK_BINARY_DIR}/install_manifest.txt")
