#!/usr/bin/env bash
# The drive lists and Create Master(s) where files are bind-mounted on files, as a container
# mounts /etc/hosts, /etc/hostname and /etc/resolv.conf: the screen tests run in a mount
# namespace of their own, so the machine's mounts stay as they are. Needs root and a private
# mount namespace (skipped, status 77, saying why, otherwise). Usage: file_mounts_test.sh BIN_DIR
set -euo pipefail
bin=$1
source "$(dirname "$0")/../../tools/mount-namespace.sh"
if ! why=$(private_namespace_refusal); then
  echo "skipped: $why"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/etc"
printf '127.0.0.1\tlocalhost\n' > "$tmp/hosts"
printf 'nameserver 127.0.0.1\n' > "$tmp/resolv.conf"
: > "$tmp/etc/hosts" && : > "$tmp/etc/resolv.conf"
export QT_QPA_PLATFORM=offscreen QTEST_FUNCTION_TIMEOUT=60000 VELK_FILE_MOUNT="$tmp/etc/hosts"
unshare -m --propagation private bash -euc '
  mount --bind "$1/hosts" "$1/etc/hosts"
  mount --bind "$1/resolv.conf" "$1/etc/resolv.conf"
  "$2/ui_drive_lists_test"
  "$2/ui_create_master_test"
' _ "$tmp" "$bin"
