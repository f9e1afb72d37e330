#!/usr/bin/env bash
# The drive lists and Create Master(s) where files are bind-mounted on files, as a container
# mounts /etc/hosts, /etc/hostname and /etc/resolv.conf: the screen tests run in a mount
# namespace of their own, so the machine's mounts stay as they are. Needs root and unshare
# (skipped, status 77, otherwise). Usage: file_mounts_test.sh BIN_DIR
set -euo pipefail
bin=$1
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
  echo "skipped: a mount namespace needs root and unshare"
  exit 77
fi
if ! unshare -m --propagation private true 2>/dev/null; then
  echo "skipped: this machine gives no mount namespace (unshare -m failed)"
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
