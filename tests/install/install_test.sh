#!/usr/bin/env bash
# Installs the build into a temporary prefix (with a blank in its path) and checks what a
# desktop needs: the programs, their read-only files, the desktop entry (its Exec line runs
# the installed program) and the icon; and that the program without a display says so in one
# line. Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/my prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/velk share/velk/VELK2.hlp share/applications/velk.desktop share/icons/hicolor/scalable/apps/velk.svg; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
done
# Every command-line tool (src/cli/*.cpp) is installed.
for src in "$source"/src/cli/*.cpp; do
  name=$(basename "$src" .cpp); name=${name//_/-}
  [ -x "$prefix/bin/$name" ] || fail "bin/$name not installed"
done
shipped=$(cd "$source/data/SampleData" && find . -type f | sort)
installed=$(cd "$prefix/share/velk/Sample Data" && find . -type f | sort)
[ "$shipped" = "$installed" ] || fail "share/velk/Sample Data differs from data/SampleData"

# The Exec line names the installed program.
desktop="$prefix/share/applications/velk.desktop"
grep -qx 'Icon=velk' "$desktop" || fail "no Icon=velk"
grep -qx 'Type=Application' "$desktop" || fail "no Type=Application"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
# A path with a blank stands in double quotes.
[ "$exec_line" = "\"$prefix/bin/velk\"" ] || fail "Exec=$exec_line does not name $prefix/bin/velk"
program="$prefix/bin/velk"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop"; fi

# No display: one line and a non-zero exit, whether nothing is set or the display cannot be reached.
for display in "" ":79"; do
  set +e
  out=$(timeout 20 env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share" "$program" 2>&1)
  rc=$?
  set -e
  [ "$rc" -ne 0 ] || fail "velk without a display exited 0"
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "velk without a display said more than one line: $out"
  case "$out" in velk:*display*) ;; *) fail "unexpected message: $out" ;; esac
done
echo "installed and checked under $prefix"
