#!/bin/sh
# Every test runs through this (tests/CMakeLists.txt): in a home of its own, so that no test
# reads or writes the user's home, Qt's own files (its file-dialog history) included, and
# removed with all it holds when the test ends. The XDG folders are unset so that they follow
# HOME, here and for a tool a test starts in a home of the test's own; the runtime folder, which
# has no default, is one of the test's. Root's system tools are found whatever root's PATH.
# Usage: in-temp-home.sh PROGRAM [ARGS...]
# The program takes this process's place, so its status is the launcher's, a crash included
# (ctest shows the signal). The home goes once the last process holding fd 9 ends, however it
# ends: ctest's time limit ends a test with SIGKILL, which no trap sees. A watcher holding the
# test's output until then makes ctest wait for that removal.
base=$(mktemp -d "${TMPDIR:-/tmp}/velk-test-home.XXXXXX") || exit 1
if ! { mkdir "$base/home" "$base/runtime" && chmod 700 "$base/runtime" && mkfifo "$base/running"; }; then
  rm -rf "$base"
  exit 1
fi
(
  trap '' HUP INT TERM
  cat "$base/running" >/dev/null 2>&1
  chmod -R u+rwx "$base" 2>/dev/null
  rm -rf "$base"
) </dev/null &
exec 9>"$base/running"
HOME="$base/home"
XDG_RUNTIME_DIR="$base/runtime"
export HOME XDG_RUNTIME_DIR
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
. "$(dirname "$0")/../../tools/sbin-path.sh"
exec "$@"
