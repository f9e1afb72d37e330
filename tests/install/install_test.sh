#!/usr/bin/env bash
# The per-user install as the README gives it, into ~/.local of a temporary home (with a blank
# in its path) where the user already has data: the programs, their read-only files in a folder
# of their own, the desktop entry (its Exec line runs the installed program) and the icon; the
# program without a display says so in one line; installing again and uninstalling leave the
# user's data byte for byte, and uninstalling (which needs nothing from build/) leaves the home
# as it was before the install. Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
source "$(dirname "$0")/../support/temp-exec.sh"
if ! why=$(temp_exec_refusal); then
  echo "skipped: $why: the programs of an install there cannot be started"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
home="$tmp/my home"
prefix="$home/.local"
fail() { echo "FAIL: $*" >&2; exit 1; }
# Every file and folder under the home, with the bytes of each file.
snapshot() { (cd "$home" && find . -printf '%y %p\n' | LC_ALL=C sort && find . -type f -exec sha256sum {} + | LC_ALL=C sort); }

# The user's data: the Param folder and their copy of the example's data, one subject changed.
data="$prefix/share/velk"
mkdir -p "$data/Param" "$prefix/bin"
cp -r "$source/data/SampleData" "$data/Sample Data"
printf '"Example.prm"\r\n' > "$data/Param/Example.prm"
printf 'changed by the user\r\n' >> "$data/Sample Data/Sdata/Example Sub#101.dat"
before=$(snapshot)
user_data() { (cd "$data" && find . -type f -exec sha256sum {} + | LC_ALL=C sort); }
mine=$(user_data)

cmake --install "$build" --prefix "$prefix" >/dev/null
[ "$(user_data)" = "$mine" ] || fail "the install changed the user's data in $data"

shipped_dir="$prefix/share/velk-program"
for f in bin/velk share/velk-program/VELK2.hlp share/applications/velk.desktop share/icons/hicolor/scalable/apps/velk.svg; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
done
# Every command-line tool (src/cli/*.cpp) is installed.
for src in "$source"/src/cli/velk_*.cpp; do
  name=$(basename "$src" .cpp); name=${name//_/-}
  [ -x "$prefix/bin/$name" ] || fail "bin/$name not installed"
done
shipped=$(cd "$source/data/SampleData" && find . -type f | sort)
installed=$(cd "$shipped_dir/Sample Data" && find . -type f | sort)
[ "$shipped" = "$installed" ] || fail "share/velk-program/Sample Data differs from data/SampleData"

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
  out=$(timeout 20 env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_DATA_HOME -u XDG_CONFIG_HOME DISPLAY="$display" HOME="$home" "$program" 2>&1)
  rc=$?
  set -e
  [ "$rc" -ne 0 ] || fail "velk without a display exited 0"
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "velk without a display said more than one line: $out"
  case "$out" in velk:*display*) ;; *) fail "unexpected message: $out" ;; esac
done

# The installed tool finds the shipped data in its own folder and the user's data where it was.
out=$(env -u DISPLAY -u XDG_DATA_HOME HOME="$home" "$prefix/bin/velk-master" --help)
case "$out" in *"$data/Param/Example.prm"*) ;; *) fail "velk-master --help does not name the example: $out" ;; esac

# The installed tool reads none of the switches its test build takes: set all at once (each would
# kill, fail, hold or stop that build's run, or blind it to its folder), it makes the example in a
# fresh home and writes every master; the names are nowhere in it, as they are in the test build.
fresh="$tmp/fresh home"
mkdir "$fresh"
switches=(VELK_MASTER_KILL_AFTER=1 VELK_MASTER_KILL_AFTER_FILE=0 VELK_MASTER_FAIL_AFTER_FILE=0
          VELK_MASTER_HOLD_AFTER_FILE=0 VELK_MASTER_HOLD_FD=0 VELK_MASTER_HOLD_BEFORE_SET=1 VELK_MASTER_STOP_BEFORE_GROUPS=1
          VELK_MASTER_NO_PROC=1)
example="$fresh/.local/share/velk/Param/Example.prm"
out=$(env -u DISPLAY -u XDG_DATA_HOME HOME="$fresh" "${switches[@]}" "$prefix/bin/velk-master" "$example" \
      --measures all --combine 2 </dev/null 2>&1) || fail "the installed velk-master with the test switches set: $out"
case "$out" in *held*) fail "the installed velk-master held: $out" ;; esac
for master in "Example Master.txt" "Example Combined Master.txt"; do
  [ -s "$fresh/.local/share/velk/Sample Data/$master" ] || fail "no $master: $out"
done
for switch in "${switches[@]}"; do
  name=${switch%%=*}
  if grep -qF "$name" "$prefix/bin/velk-master"; then fail "the installed velk-master names $name"; fi
  grep -qF "$name" "$build/bin/velk-master-testhooks" || fail "the test build does not name $name"
done

# Installing again changes no file of the user's.
cmake --install "$build" --prefix "$prefix" >/dev/null
[ "$(user_data)" = "$mine" ] || fail "a reinstall changed the user's data in $data"

# The uninstall script stands on its own and leaves the home as it was before the install.
uninstall="$shipped_dir/uninstall.sh"
[ -f "$uninstall" ] || fail "no uninstall script"
if grep -qF "$build" "$uninstall"; then fail "the uninstall script needs $build"; fi
( cd / && env -i PATH=/usr/bin:/bin sh "$uninstall" >/dev/null ) || fail "the uninstall script failed"
after=$(snapshot)
[ "$after" = "$before" ] || fail "the uninstall left the home changed: $(diff <(echo "$before") <(echo "$after") | head -20)"
echo "installed, reinstalled and removed under $prefix"
