#!/usr/bin/env bash
# The tests that plant a device or start a program in a temporary folder, run by ctest with the
# temporary folder on a file system mounted nodev, then noexec, as a container's or a hardened
# system's /tmp may be: each passes, and tools/skips.sh names each row or test that cannot run
# there with that mount option as its reason. The file systems are mounted in a mount namespace
# of the test's own; ctest's log goes to memory there, the build stays as it was.
# Needs root and a private mount namespace (skipped, status 77, saying why, otherwise).
# Usage: temp_mounts_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
source "$source/tools/mount-namespace.sh"
if ! why=$(private_namespace_refusal); then
  echo "skipped: $why"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Other users reach the temporary folder, as they reach the system's.
chmod 711 "$tmp"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -d "$build/Testing" ] || mkdir "$build/Testing"

# listing OPTION REGEX: tools/skips.sh's output for the tests REGEX names, the temporary folder
# on a file system mounted OPTION; its status is ctest's.
listing() {
  mkdir -p "$tmp/temp"
  unshare -m --propagation private bash -euc '
    mount -t tmpfs -o mode=1777 velk-testing "$2/Testing"
    mount -t tmpfs -o "$3,mode=1777" velk-temp "$4"
    cd "$2"
    source "$1/tools/skips.sh"
    TMPDIR="$4" ctest_listing_skips -j "$(nproc)" --output-on-failure -R "$5"
  ' _ "$source" "$build" "$1" "$tmp/temp" "$2"
}
expect_listed() {  # expect_listed OUTPUT LINE...
  local out=$1 line
  shift
  for line in "$@"; do
    grep -Fxq "  $line" <<<"$out" || fail "tools/skips.sh does not name \"$line\": $out"
  done
}

out=$(listing nodev '^SharedFolder\.') || fail "the temporary folder mounted nodev: $out"
expect_listed "$out" \
  "SharedFolder.NoFileAtTheLocksNameIsNamedWithWhoseItIs, a device of another member's: the temporary folder is mounted nodev"

scripts='install_(layout|deps_without_root|run_without_display|empty_package_lists|mount_namespace_reasons|strict_umask)|probe_test_results'
out=$(listing noexec "^(SharedFolder\.|VelkTools\.FindTheirFolderWithoutProc\$|($scripts)\$)") ||
  fail "the temporary folder mounted noexec: $out"
noexec="the temporary folder is mounted noexec"
expect_listed "$out" \
  "VelkTools.FindTheirFolderWithoutProc, a full path: $noexec" \
  "install_layout: $noexec: the programs of an install there cannot be started" \
  "install_deps_without_root: $noexec: the stand-ins for the system's tools cannot be started there" \
  "install_run_without_display: $noexec: the stand-ins for the build and the program cannot be started there" \
  "install_empty_package_lists: $noexec: the stand-in for apt-get cannot be started there" \
  "install_mount_namespace_reasons: $noexec: the stand-ins for id and unshare cannot be started there" \
  "install_strict_umask: $noexec: the programs of an install there cannot be started" \
  "probe_test_results: $noexec: the probe's programs cannot be built and started there"
echo "every test passes where the temporary folder is mounted nodev or noexec; what cannot run there is named"
