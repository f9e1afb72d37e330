#!/usr/bin/env bash
# tools/run.sh, tools/test.sh and tools/fuzz.sh run as root in a user's clone (through sudo, or
# in a root shell opened with 'sudo -i', 'su -' or plain 'su', whose PATH lacks the sbin folders):
# the packages step alone runs as root, the build as the clone's owner; root's own clone is built
# as root. tools/build.sh run by a user where an earlier build as root left build/: the user is
# told why nothing is built and how to mend it, with advice that works whether sudo is there or
# not; a folder the user cannot write is refused.
# Needs root and useradd for a user of its own (skipped, status 77, otherwise).
# Usage: run_as_user_test.sh SOURCE_DIR
set -euo pipefail
source=$1
if [ "$(id -u)" -ne 0 ] || ! command -v useradd >/dev/null || ! command -v runuser >/dev/null; then
  echo "skipped: needs root, useradd and runuser"
  exit 77
fi
tmp=$(mktemp -d)
user="velkt$$"
useradd -M -d "$tmp/nohome" -s /bin/bash "$user"
trap 'userdel "$user" 2>/dev/null || true; rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
fail() { echo "FAIL: $*" >&2; exit 1; }
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u SUDO_USER)

# A sudo that is there: it only records that it was asked.
mkdir "$tmp/fake"
printf '#!/bin/bash\necho "sudo $*" >> "%s/sudo.calls"\nexit 1\n' "$tmp" > "$tmp/fake/sudo"
chmod 755 "$tmp/fake/sudo"

expect() {  # expect NAME STATUS TEXT COMMAND...
  local name=$1 want=$2 says=$3 out status
  shift 3
  set +e
  out=$("$@" 2>&1)
  status=$?
  set -e
  [ "$status" = "$want" ] || fail "$name: exit $status, not $want: $out"
  case "$out" in *"$says"*) ;; *) fail "$name: does not say '$says': $out" ;; esac
}

# Who builds: clones whose packages step and build are stood in for; the build says who runs it.
stand_in() {  # stand_in CLONE OWNER
  mkdir -p "$1"
  cp -r "$source/tools" "$1/tools"
  printf '#!/bin/bash\nexit 0\n' > "$1/tools/deps.sh"
  printf '#!/bin/bash\necho "built as $(id -un) $*"\n[ "$1" = --test ] && exit 1\nexit 0\n' > "$1/tools/build.sh"
  chown -R "$2" "$1"
}
stand_in "$tmp/users" "$user"
stand_in "$tmp/roots" root
expect "sudo bash tools/run.sh" 0 "built as $user" \
  "${nodisplay[@]}" SUDO_USER="$user" bash "$tmp/users/tools/run.sh"
expect "su -, then bash tools/run.sh in the user's clone" 0 "built as $user" \
  "${nodisplay[@]}" bash "$tmp/users/tools/run.sh"
expect "sudo bash tools/test.sh" 1 "built as $user --test" \
  "${nodisplay[@]}" SUDO_USER="$user" bash "$tmp/users/tools/test.sh"
# A root shell opened with plain 'su' keeps the user's PATH, without the sbin folders.
expect "su, then bash tools/run.sh in the user's clone" 0 "built as $user" \
  "${nodisplay[@]}" PATH=/usr/local/bin:/usr/bin:/bin bash "$tmp/users/tools/run.sh"
expect "su, then bash tools/test.sh in the user's clone" 1 "built as $user --test" \
  "${nodisplay[@]}" PATH=/usr/local/bin:/usr/bin:/bin bash "$tmp/users/tools/test.sh"
expect "sudo -i, then bash tools/run.sh in root's own clone" 0 "built as root" \
  "${nodisplay[@]}" SUDO_USER="$user" bash "$tmp/roots/tools/run.sh"
# The fuzz build too (it stops at CMake, which finds no fuzz targets here): build-fuzz/ is the user's.
expect "sudo bash tools/fuzz.sh" 1 "building as $user" "${nodisplay[@]}" SUDO_USER="$user" bash "$tmp/users/tools/fuzz.sh" 1
[ "$(stat -c %U "$tmp/users/build-fuzz")" = "$user" ] || fail "build-fuzz/ is not the user's"

# A build/ left by root: nothing is built, and the advice fits the system.
clone="$tmp/clone"
mkdir -p "$clone/build/bin"
cp -r "$source/tools" "$clone/tools"
chown -R "$user" "$clone/tools"
chown "$user" "$clone"
touch "$clone/build/CMakeCache.txt"  # the earlier build's, root's
# The steps in the order they are done: first the removal, as whom, then the build again.
if command -v sudo >/dev/null; then
  advice="First remove build/:
    sudo rm -rf '$clone/build'
then run this again."
else
  advice="First remove build/ as root (for example in a root shell opened with 'su -'):
    rm -rf '$clone/build'
then leave the root shell and run this again as yourself."
fi
expect "sudo bash tools/run.sh" 1 "$advice" "${nodisplay[@]}" SUDO_USER="$user" bash "$clone/tools/run.sh"
expect "bash tools/build.sh" 1 "belongs to root" runuser -u "$user" -- bash "$clone/tools/build.sh"
expect "bash tools/build.sh, sudo there" 1 "First remove build/:
    sudo rm -rf '$clone/build'
then run this again." \
  runuser -u "$user" -- env PATH="$tmp/fake:$PATH" bash "$clone/tools/build.sh"
[ ! -e "$tmp/sudo.calls" ] || fail "sudo was called: $(cat "$tmp/sudo.calls")"
[ -z "$(find "$clone/build" -newer "$clone/build/CMakeCache.txt" -print -quit)" ] || fail "something was built"

# What an install as root leaves in the user's build/ stops nothing: the build goes on (to CMake,
# which finds no project in this stand-in clone).
chown -R "$user" "$clone/build"
rm "$clone/build/CMakeCache.txt"
touch "$clone/build/install_manifest.txt"
expect "after sudo cmake --install" 1 "does not appear to contain CMakeLists.txt" \
  runuser -u "$user" -- bash "$clone/tools/build.sh"

rm -rf "$clone/build"
chown root "$clone"
expect "a folder the user cannot write" 1 "cannot write $clone" runuser -u "$user" -- bash "$clone/tools/build.sh"
[ ! -e "$clone/build" ] || fail "build/ was made"
echo "every case as expected"
