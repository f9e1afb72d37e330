#!/bin/sh
# Every test runs through this (tests/CMakeLists.txt): in a home of its own, so that no test
# reads or writes the user's home, Qt's own files (its file-dialog history) included, and
# removed with all it holds when the test ends. The XDG folders are unset so that they follow
# HOME, here and for a tool a test starts in a home of the test's own; the runtime folder, which
# has no default, is one of the test's, and so is the temporary folder (TMPDIR, TMP and TEMP, as
# programs differ in which they read), on the caller's. Root's system tools are found whatever
# root's PATH.
# Usage: in-temp-home.sh PROGRAM [ARGS...]
# The program takes this process's place, so its status is the launcher's, a crash included
# (ctest shows the signal). The home goes once the last process holding fd 9 ends, however it
# ends. At its time limit ctest stops and kills the test's whole tree (each process whose parent
# is in it), which no trap sees. So the watcher that removes the home is out of that tree (the
# subshell that starts it ends at once) and, with setsid, in a session of its own, which no
# signal to the test's process group reaches. Holding the test's output until it is done, it
# makes ctest wait for the removal when a test ends by itself.
base=$(mktemp -d "${TMPDIR:-/tmp}/velk-test-home.XXXXXX") || exit 1
# The temporary folder is open to all, as the system's is: tests run programs as other users there.
if ! { mkdir "$base/home" "$base/runtime" "$base/tmp" && chmod 711 "$base" && chmod 700 "$base/runtime" &&
       chmod 1777 "$base/tmp" && mkfifo "$base/running"; }; then
  rm -rf "$base"
  exit 1
fi
watch='cat "$1/running" >/dev/null 2>&1; chmod -R u+rwx "$1" 2>/dev/null; rm -rf "$1"'
(
  trap '' HUP INT TERM
  if command -v setsid >/dev/null 2>&1; then
    setsid sh -c "$watch" sh "$base" &
  else
    sh -c "$watch" sh "$base" &
  fi
) </dev/null
exec 9>"$base/running"
HOME="$base/home"
XDG_RUNTIME_DIR="$base/runtime"
TMPDIR="$base/tmp"
TMP="$base/tmp"
TEMP="$base/tmp"
export HOME XDG_RUNTIME_DIR TMPDIR TMP TEMP
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
. "$(dirname "$0")/../../tools/sbin-path.sh"
exec "$@"
