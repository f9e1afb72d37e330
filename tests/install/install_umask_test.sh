#!/usr/bin/env bash
# An install for everyone made by root under a strict umask (027, 077), used by another user:
# every file it puts in place is readable by everyone and every folder it makes is open to
# everyone, so the other user's velk-master makes the example with its data and writes its
# master, and velk-means reads it. Where the example's data that comes with VELK is closed to
# the user (an install made before this was so), velk-master says that it made the project
# without the data, names the folder, and does not claim the data.
# Needs root, useradd, runuser and a temporary folder whose programs can be started (skipped,
# status 77, otherwise). Usage: install_umask_test.sh BUILD_DIR
set -euo pipefail
build=$1
if [ "$(id -u)" -ne 0 ] || ! command -v useradd >/dev/null || ! command -v runuser >/dev/null; then
  echo "skipped: needs root, useradd and runuser"
  exit 77
fi
source "$(dirname "$0")/../support/temp-exec.sh"
if ! why=$(temp_exec_refusal); then
  echo "skipped: $why: the programs of an install there cannot be started"
  exit 77
fi
tmp=$(mktemp -d)
user="velkm$$"
useradd -M -d "$tmp/nohome" -s /bin/bash "$user"
trap 'userdel "$user" 2>/dev/null || true; rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
fail() { echo "FAIL: $*" >&2; exit 1; }
as_user() {  # as_user HOME COMMAND...: the user in a home of their own, without a display
  install -d -o "$user" "$1"
  local home=$1
  shift
  runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$home" "$@"
}

for mask in 027 077; do
  prefix="$tmp/prefix $mask"
  (umask "$mask" && cmake --install "$build" --prefix "$prefix" >/dev/null)
  closed=$(find "$prefix" ! -perm -o+r -printf '%M %p\n'; find "$prefix" -type d ! -perm -o+x -printf '%M %p\n')
  [ -z "$closed" ] || fail "umask $mask: closed to other users: $closed"

  home="$tmp/home $mask"
  example="$home/.local/share/velk/Param/Example.prm"
  data="$home/.local/share/velk/Sample Data"
  err=$(as_user "$home" "$prefix/bin/velk-master" "$example" --measures all 2>&1 >/dev/null) ||
    fail "umask $mask: velk-master as another user: $err"
  case "$err" in *"made the example project $example and its data in $data"*) ;;
    *) fail "umask $mask: velk-master said: $err" ;; esac
  out=$(as_user "$home" "$prefix/bin/velk-means" "$example" "$data/Example Master.txt" --by 10) ||
    fail "umask $mask: velk-means as another user failed"
  [ "$(grep -c '^All' <<<"$out")" = 2 ] || fail "umask $mask: velk-means printed: $out"
done

# The example's data closed to the user, as an earlier install under umask 027 left it.
chmod 750 "$prefix/share/velk-program"
home="$tmp/home closed"
example="$home/.local/share/velk/Param/Example.prm"
data="$home/.local/share/velk/Sample Data"
set +e
err=$(as_user "$home" "$prefix/bin/velk-master" "$example" 2>&1 >/dev/null)
status=$?
set -e
[ "$status" = 1 ] || fail "closed data: velk-master exit $status: $err"
says="made the example project $example, but not its data: the example's data that comes with VELK, \
$prefix/share/velk-program/Sample Data, cannot be read (it is closed to you), so its data folder $data holds no subjects"
case "$err" in *"$says"*) ;; *) fail "closed data: velk-master said: $err" ;; esac
case "$err" in *"and its data in"*) fail "closed data: velk-master claims the data: $err" ;; esac
[ -f "$example" ] || fail "closed data: the example project was not made"
echo "an install under umask 027 and 077 serves another user"
