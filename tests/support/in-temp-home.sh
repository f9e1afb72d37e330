#!/bin/sh
# Every test runs through this (tests/CMakeLists.txt): in a home of its own, so that no test
# reads or writes the user's home, Qt's own files (its file-dialog history) included, and
# removed with all it holds when the test ends. The XDG folders are unset so that they follow
# HOME, here and for a tool a test starts in a home of the test's own; the runtime folder, which
# has no default, is one of the test's. Root's system tools are found whatever root's PATH.
# Usage: in-temp-home.sh PROGRAM [ARGS...]   (exits with the program's status)
base=$(mktemp -d "${TMPDIR:-/tmp}/velk-test-home.XXXXXX") || exit 1
trap 'chmod -R u+rwx "$base" 2>/dev/null; rm -rf "$base"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir "$base/home" "$base/runtime" || exit 1
chmod 700 "$base/runtime"
HOME="$base/home"
XDG_RUNTIME_DIR="$base/runtime"
export HOME XDG_RUNTIME_DIR
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
. "$(dirname "$0")/../../tools/sbin-path.sh"
"$@"
exit $?
