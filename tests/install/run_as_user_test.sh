#!/usr/bin/env bash
# tools/run.sh run through sudo by a user, and tools/build.sh run by a user, where an earlier
# build as root left build/: the packages step alone runs as root, the rest as the user, who is
# told why nothing is built and how to mend it; and a folder the user cannot write is refused.
# Needs root and useradd for a user of its own (skipped, status 77, otherwise); sudo is stood in
# for by runuser. Usage: run_as_user_test.sh SOURCE_DIR
set -euo pipefail
source=$1
if [ "$(id -u)" -ne 0 ] || ! command -v useradd >/dev/null || ! command -v runuser >/dev/null; then
  echo "skipped: needs root, useradd and runuser"
  exit 77
fi
tmp=$(mktemp -d)
user="velkt$$"
useradd -M -d "$tmp/nohome" -s /bin/bash "$user"
trap 'userdel "$user" 2>/dev/null || true; rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
fail() { echo "FAIL: $*" >&2; exit 1; }

# sudo -H -u USER -- COMMAND..., as runuser does it.
mkdir "$tmp/fake"
cat > "$tmp/fake/sudo" <<'SUDO'
#!/bin/bash
[ "$1" = -H ] && shift
[ "$1" = -u ] || exit 1
user=$2; shift 2; [ "$1" = -- ] && shift
exec runuser -u "$user" -- "$@"
SUDO
chmod 755 "$tmp/fake/sudo"

clone="$tmp/clone"
mkdir -p "$clone/build/bin"
cp -r "$source/tools" "$clone/tools"
chown -R "$user" "$clone/tools"
chown "$user" "$clone"
touch "$clone/build/CMakeCache.txt"  # the earlier build's, root's

expect() {  # expect NAME STATUS TEXT COMMAND...
  local name=$1 want=$2 says=$3 out status
  shift 3
  set +e
  out=$("$@" 2>&1)
  status=$?
  set -e
  [ "$status" = "$want" ] || fail "$name: exit $status, not $want: $out"
  case "$out" in *"$says"*) ;; *) fail "$name: does not say '$says': $out" ;; esac
}
expect "sudo bash tools/run.sh" 1 "sudo rm -rf '$clone/build'" \
  env SUDO_USER="$user" PATH="$tmp/fake:$PATH" bash "$clone/tools/run.sh"
expect "bash tools/build.sh" 1 "belongs to root" runuser -u "$user" -- bash "$clone/tools/build.sh"
[ -z "$(find "$clone/build" -newer "$clone/build/CMakeCache.txt" -print -quit)" ] || fail "something was built"

# What an install as root leaves in the user's build/ stops nothing: the build goes on (to CMake,
# which finds no project in this stand-in clone).
chown -R "$user" "$clone/build"
rm "$clone/build/CMakeCache.txt"
touch "$clone/build/install_manifest.txt"
expect "after sudo cmake --install" 1 "does not appear to contain CMakeLists.txt" \
  runuser -u "$user" -- bash "$clone/tools/build.sh"

rm -rf "$clone/build"
chown root "$clone"
expect "a folder the user cannot write" 1 "cannot write $clone" runuser -u "$user" -- bash "$clone/tools/build.sh"
[ ! -e "$clone/build" ] || fail "build/ was made"
echo "every case as expected"
