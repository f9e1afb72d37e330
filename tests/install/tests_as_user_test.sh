#!/usr/bin/env bash
# The tests that meet the system's permissions, run by ctest as an ordinary user of its own, for
# whom root's privileges do not hold: every core test, the screen tests of the Param folder,
# backups, masters, saves and drive lists, and the set-up scripts' test without root. The user
# reaches this build in a clean system (tools/clean-system.sh) that holds the clone at its own
# path, in a mount namespace of the test's own, so that folders closed to others above the clone
# (root's home, say) do not matter; ctest's log goes to memory there, the build stays as it was.
# Needs root, useradd, runuser and a private mount namespace (skipped, status 77, saying why,
# otherwise). Usage: tests_as_user_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
if [ "$(id -u)" -ne 0 ] || ! command -v useradd >/dev/null || ! command -v runuser >/dev/null; then
  echo "skipped: needs root, useradd and runuser"
  exit 77
fi
source "$source/tools/mount-namespace.sh"
if ! why=$(private_namespace_refusal); then
  echo "skipped: $why"
  exit 77
fi
user="velku$$"
useradd -M -d "/home/$user" -s /bin/bash "$user"
trap 'userdel "$user" 2>/dev/null || true' EXIT
[ -d "$build/Testing" ] || mkdir "$build/Testing"

core='^(ui_|install_|bench_|readme_)'
screens='^(ui_(shell_paramloc|backup|create_master|entry_save|drive_lists|first_start_after_tools)_test|install_deps_without_root)$'
unshare -m --propagation private bash -euc '
  source "$1/tools/clean-system.sh"
  sys=$(mktemp -d)
  # Its mounts go with the namespace; the folder they hide is on the machine'"'"'s /tmp.
  trap '"'"'umount -Rl "$sys" && rmdir "$sys"'"'"' EXIT
  clean_system "$sys"
  for d in "$1" "$2"; do
    [ -d "$sys$d" ] && continue
    mkdir -p "$sys$d"
    mount --bind "$d" "$sys$d"
    # The folders above it that the memory system holds (root'"'"'s home, say) let the user through.
    p=$d
    while [ "$p" != / ]; do
      p=$(dirname "$p")
      [ "$(stat -c %m "$sys$p")" != "$sys" ] || chmod a+rx "$sys$p"
    done
  done
  mount -t tmpfs -o mode=1777 velk-testing "$sys$2/Testing"
  install -d -o "$3" -g "$(id -g "$3")" "$sys/home/$3"
  chroot "$sys" runuser -u "$3" -- env HOME="/home/$3" TMPDIR=/tmp bash -euc "
    ctest --test-dir \"\$1\" -j 2 --output-on-failure -E \"\$2\"
    ctest --test-dir \"\$1\" -j 2 --output-on-failure -R \"\$3\"
  " _ "$2" "$4" "$5"
' _ "$source" "$build" "$user" "$core" "$screens"
