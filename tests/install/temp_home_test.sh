#!/usr/bin/env bash
# No test reads or writes the user's home, and none leaves anything behind: every registered test
# runs through tests/support/in-temp-home.sh (as the build registers them), and the screen tests that
# open Qt's own file dialog, run through it from a user's home that has a file-dialog history
# of its own (QtProject.conf naming a folder of theirs) and a ~/.local, leave that home's
# ~/.config and ~/.local byte for byte as they were, pass, and leave nothing in the temporary
# folder. A test's temporary folder (TMPDIR, TMP and TEMP alike) is its own, within the caller's.
# Usage: temp_home_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
launcher="$source/tests/support/in-temp-home.sh"

# Every test ctest knows, as it would run it: its test files read with add_test taken down
# (ctest itself would write its log into the build while the suite runs).
cat > "$tmp/check.cmake" <<'CHECK'
set(count 0)
set(escaped "")
macro(add_test name)
  math(EXPR count "${count} + 1")
  set(command ${ARGN})
  list(LENGTH command length)
  if(length LESS 2)
    list(APPEND escaped "${name}")
  else()
    list(GET command 0 first)
    list(GET command 1 second)
    if(NOT first MATCHES "(^|/)sh$" OR NOT second STREQUAL "${launcher}")
      list(APPEND escaped "${name}")
    endif()
  endif()
endmacro()
macro(set_tests_properties)
endmacro()
macro(subdirs)
  foreach(dir ${ARGN})
    include("${CMAKE_CURRENT_LIST_DIR}/${dir}/CTestTestfile.cmake" OPTIONAL)
  endforeach()
endmacro()
include("${build}/CTestTestfile.cmake")
message("${count} ${escaped}")
CHECK
read -r count escaped < <(cmake -Dbuild="$build" -Dlauncher="$launcher" -P "$tmp/check.cmake" 2>&1)
[ "$count" -gt 100 ] || fail "the build registers $count tests"
[ -z "${escaped:-}" ] || fail "tests not run through $launcher: $escaped"

# A user's home with Qt's file-dialog history naming a folder of theirs, and their data.
home="$tmp/their home"
mkdir -p "$home/.config" "$home/.local/share/velk/Param" "$home/Études/notes"
for i in $(seq 1 40); do echo "$i" > "$home/Études/notes/a long name of a file of theirs $i.txt"; done
printf '[FileDialog]\nhistory=@Invalid()\nlastVisited=file://%s/Études/notes\nqtVersion=6.4.2\nshortcuts=file:, file://%s\nsidebarWidth=400\nviewMode=Detail\n' \
  "$home" "$home" > "$home/.config/QtProject.conf"
printf '"Example.prm"\r\n' > "$home/.local/share/velk/Param/Example.prm"
snapshot() { (cd "$home" && find .config .local -printf '%y %m %p\n' | LC_ALL=C sort &&
  find .config .local -type f -exec sha256sum {} + | LC_ALL=C sort); }
before=$(snapshot)
mkdir "$tmp/tmpdir"
for test in ui_screen_texts_test ui_plain_texts_test; do
  out=$(env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" TMPDIR="$tmp/tmpdir" \
    QT_QPA_PLATFORM=offscreen QTEST_FUNCTION_TIMEOUT=60000 sh "$launcher" "$build/bin/$test" 2>&1) ||
    fail "$test from a home with a file-dialog history of its own: $(tail -30 <<<"$out")"
done
after=$(snapshot)
[ "$after" = "$before" ] || fail "the user's home changed: $(diff <(echo "$before") <(echo "$after") | head -20)"

# The temporary folder is the test's own, whichever of its names a program reads, and within
# the caller's; what a test leaves there goes with it.
mkdir "$tmp/elsewhere"
folders=$(TMPDIR="$tmp/tmpdir" TMP="$tmp/elsewhere" TEMP="$tmp/elsewhere" sh "$launcher" sh -c \
  'mktemp -d >/dev/null && printf "%s\n" "$TMPDIR" "$TMP" "$TEMP" "$HOME"') || fail "a test that makes a temporary folder failed"
{ read -r tmpdir; read -r tmpvar; read -r tempvar; read -r testhome; } <<<"$folders"
[ "$tmpvar" = "$tmpdir" ] && [ "$tempvar" = "$tmpdir" ] || fail "TMPDIR, TMP and TEMP differ: $folders"
case "$tmpdir" in
  "$tmp/tmpdir/"*) ;;
  *) fail "the test's temporary folder is not within the caller's: $tmpdir" ;;
esac
[ "$tmpdir" != "$testhome" ] || fail "the test's temporary folder is its home: $tmpdir"
[ -z "$(ls -A "$tmp/elsewhere")" ] || fail "a test wrote into the caller's TMP: $(ls -A "$tmp/elsewhere")"
left=$(ls -A "$tmp/tmpdir")
[ -z "$left" ] || fail "left in the temporary folder: $left"
echo "$count tests run in a home of their own; the user's home and the temporary folder are as they were"
