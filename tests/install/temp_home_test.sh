#!/usr/bin/env bash
# No test reads or writes the user's home, and none leaves anything behind: every registered test
# runs through tests/support/in-temp-home.sh (as ctest lists them), and the screen tests that
# open Qt's own file dialog, run through it from a user's home that has a file-dialog history
# of its own (QtProject.conf naming a folder of theirs) and a ~/.local, leave that home's
# ~/.config and ~/.local byte for byte as they were, pass, and leave nothing in the temporary
# folder. Usage: temp_home_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
launcher="$source/tests/support/in-temp-home.sh"

# Every test ctest knows, as it would run it.
ctest --test-dir "$build" --show-only=json-v1 > "$tmp/tests.json"
cat > "$tmp/check.cmake" <<'CHECK'
file(READ "${json}" text)
string(JSON count LENGTH "${text}" tests)
math(EXPR last "${count} - 1")
set(escaped "")
foreach(i RANGE ${last})
  string(JSON name GET "${text}" tests ${i} name)
  string(JSON first GET "${text}" tests ${i} command 0)
  string(JSON second GET "${text}" tests ${i} command 1)
  if(NOT first MATCHES "(^|/)sh$" OR NOT second STREQUAL "${launcher}")
    list(APPEND escaped "${name}")
  endif()
endforeach()
message("${count} ${escaped}")
CHECK
read -r count escaped < <(cmake -Djson="$tmp/tests.json" -Dlauncher="$launcher" -P "$tmp/check.cmake" 2>&1)
[ "$count" -gt 100 ] || fail "ctest lists $count tests"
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
left=$(ls -A "$tmp/tmpdir")
[ -z "$left" ] || fail "left in the temporary folder: $left"
echo "$count tests run in a home of their own; the user's home and the temporary folder are as they were"
