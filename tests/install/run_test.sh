#!/usr/bin/env bash
# tools/run.sh after a build that succeeded: without a display it says so, says how to start
# the program in a desktop session and exits 0 without starting it; with one it starts it.
# The build and the program are stood in for in a copy of tools/. And what tools/build.sh builds:
# for run.sh the program alone (the target velk_program, which this build has), for test.sh
# everything, in the same build/. Usage: run_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source=$1 build=$2
source "$(dirname "$0")/../support/temp-exec.sh"
if ! why=$(temp_exec_refusal); then
  echo "skipped: $why: the stand-ins for the build and the program cannot be started there"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
clone="$tmp/clone"
mkdir -p "$clone/build/bin"
cp -r "$source/tools" "$clone/tools"
printf '#!/bin/bash\nexit 0\n' > "$clone/tools/build.sh"
printf '#!/bin/bash\necho started > "%s/started"\n' "$tmp" > "$clone/build/bin/velk"
chmod +x "$clone/build/bin/velk"

set +e
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u SUDO_USER bash "$clone/tools/run.sh" 2>&1)
status=$?
set -e
[ "$status" = 0 ] || fail "without a display: exit $status: $out"
for says in "The build succeeded" "no graphical display" "desktop session" "./build/bin/velk"; do
  case "$out" in *"$says"*) ;; *) fail "without a display, does not say '$says': $out" ;; esac
done
[ ! -e "$tmp/started" ] || fail "the program was started without a display"

env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u SUDO_USER DISPLAY=:0 bash "$clone/tools/run.sh" >/dev/null 2>&1 ||
  fail "with a display: run.sh failed"
[ -e "$tmp/started" ] || fail "with a display the program was not started"

# build.sh with its packages step and CMake stood in for: the calls CMake gets.
builder="$tmp/builder"
mkdir -p "$builder/fake"
cp -r "$source/tools" "$builder/tools"
printf '#!/bin/bash\nexit 0\n' > "$builder/tools/deps.sh"
printf '#!/bin/bash\necho "cmake $*" >> "%s/cmake.calls"\n' "$tmp" > "$builder/fake/cmake"
chmod +x "$builder/fake/cmake"
builds() { rm -f "$tmp/cmake.calls"; PATH="$builder/fake:$PATH" bash "$builder/tools/build.sh" "$@"; grep -- --build "$tmp/cmake.calls"; }
case "$(builds)" in *"--build build "*"--target velk_program") ;; *) fail "run.sh's build: $(builds)" ;; esac
case "$(builds --test)" in *--target*) fail "test.sh's build is not everything: $(builds --test)" ;; esac
# The target is there in a build configured with the tests.
cmake --build "$build" --target help | grep -w velk_program >/dev/null || fail "no target velk_program in $build"
echo "run.sh: as expected"
