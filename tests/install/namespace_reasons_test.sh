#!/usr/bin/env bash
# Why a private mount namespace cannot be had, as the tests that need one say when they skip:
# each case of this machine stood in for by an id and an unshare of the test's own, and by a
# mountinfo that has a mount at / (a machine, a container) or none (a chroot).
# Usage: namespace_reasons_test.sh SOURCE_DIR
set -euo pipefail
source "$1/tools/mount-namespace.sh"
source "$(dirname "$0")/../support/temp-exec.sh"
if ! why=$(temp_exec_refusal); then
  echo "skipped: $why: the stand-ins for id and unshare cannot be started there"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir "$tmp/bin"
printf '#!/bin/sh\necho "$FAKE_UID"\n' > "$tmp/bin/id"
# unshare: FAKE_UNSHARE says which propagations succeed ("private unchanged", "unchanged", "").
printf '#!/bin/sh\ncase " $FAKE_UNSHARE " in *" $3 "*) exit 0 ;; esac\necho "unshare: failed" >&2\nexit 1\n' \
  > "$tmp/bin/unshare"
chmod 755 "$tmp/bin/id" "$tmp/bin/unshare"
printf '22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n' > "$tmp/machine"
printf '30 29 0:5 / /dev rw - devtmpfs udev rw\n31 29 0:22 / /proc rw - proc proc rw\n' > "$tmp/chroot"

while IFS='|' read -r name uid unshare mountinfo says; do
  set +e
  out=$(PATH="$tmp/bin:$PATH" FAKE_UID=$uid FAKE_UNSHARE=$unshare private_namespace_refusal "$tmp/$mountinfo")
  status=$?
  set -e
  if [ -z "$says" ]; then
    [ "$status" = 0 ] && [ -z "$out" ] || fail "$name: status $status, says: $out"
  else
    [ "$status" = 1 ] || fail "$name: status $status"
    case "$out" in *"$says"*) ;; *) fail "$name: says '$out', not '$says'" ;; esac
  fi
done <<'CASES'
an ordinary user|1000|private unchanged|machine|needs root
root on a machine|0|private unchanged|machine|
root in a chroot bind-mounted on itself|0|private unchanged|chroot|
root without mount namespaces (a container)|0||machine|this machine gives no mount namespace (unshare -m failed)
root in a plain chroot|0|unchanged|chroot|/ is no mount point here (a chroot, say)
root where / is a mount point that cannot be made private|0|unchanged|machine|cannot make / private here
CASES
echo "every case as expected"
