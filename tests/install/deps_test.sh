#!/usr/bin/env bash
# tools/deps.sh as a user without root meets it: packages missing and sudo not installed, or
# sudo refused, or apt-get failing: it names the packages and the one command that installs
# them as root, and fails. With nothing missing it asks for nothing; as root it installs.
# The system's tools are stood in for on a PATH of their own. Usage: deps_test.sh SOURCE_DIR
set -euo pipefail
source=$1
source "$(dirname "$0")/../support/temp-exec.sh"
if ! why=$(temp_exec_refusal); then
  echo "skipped: $why: the stand-ins for the system's tools cannot be started there"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# fakes UID MISSING SUDO APT: a PATH where id says UID, dpkg-query reports the packages in
# MISSING as not installed, sudo is absent ("none"), refuses ("refuses") or runs its command
# ("works"), and apt-get succeeds ("works") or fails ("fails"); calls are logged.
fakes() {
  local bin="$tmp/bin"
  rm -rf "$bin" && mkdir -p "$bin"
  : > "$tmp/calls"
  printf '#!/bin/bash\necho "%s"\n' "$1" > "$bin/id"
  printf '#!/bin/bash\nfor m in %s; do [ "${@: -1}" = "$m" ] && { echo "unknown ok not-installed"; exit 0; }; done\necho "install ok installed"\n' "$2" > "$bin/dpkg-query"
  case "$3" in
    refuses) printf '#!/bin/bash\necho "sudo $*" >> "%s"\necho "Sorry, user nobody may not run sudo on this host." >&2\nexit 1\n' "$tmp/calls" > "$bin/sudo" ;;
    works) printf '#!/bin/bash\necho "sudo $*" >> "%s"\n[ "$1" = -v ] && exit 0\nexec "$@"\n' "$tmp/calls" > "$bin/sudo" ;;
  esac
  local rc=0; [ "$4" = fails ] && rc=100
  printf '#!/bin/bash\necho "apt-get $*" >> "%s"\nexit %d\n' "$tmp/calls" "$rc" > "$bin/apt-get"
  # Only the stand-ins made here change mode: chmod on the links below would reach the
  # system's own tools, which an ordinary user may not change.
  chmod +x "$bin"/*
  for tool in grep env cat; do ln -s "$(command -v $tool)" "$bin/$tool"; done
}

run() {  # run ARGS...: deps.sh on the fake PATH; sets status, err
  set +e
  err=$(PATH="$tmp/bin" "$BASH" "$source/tools/deps.sh" "$@" 2>&1 >/dev/null)
  status=$?
  set -e
}

# case: uid, missing, sudo, apt, option, expected status, what stderr says ("" = nothing)
while IFS='|' read -r name uid missing sudo apt option want says; do
  fakes "$uid" "$missing" "$sudo" "$apt"
  run $option
  [ "$status" = "$want" ] || fail "$name: exit $status, not $want: $err"
  if [ -n "$says" ]; then
    case "$err" in *"$says"*) ;; *) fail "$name: does not say '$says': $err" ;; esac
  fi
  if [ "$want" != 0 ]; then
    case "$err" in *"apt-get update && apt-get install -y $missing"*) ;;
      *) fail "$name: no command that installs $missing: $err" ;; esac
  fi
done <<'CASES'
no sudo|1000|qt6-base-dev|none|works||1|sudo is not installed
sudo refused|1000|cmake qt6-base-dev|refuses|works||1|sudo refused
apt-get fails|1000|libgtest-dev|works|fails|--test|1|apt-get update failed
test packages, no sudo|1000|libgtest-dev libbenchmark-dev|none|works|--test|1|libgtest-dev libbenchmark-dev
nothing missing|1000||none|works||0|
as root|0|qt6-base-dev|none|works||0|
as root, apt-get fails|0|cmake|none|fails||1|Install them, then run this again
CASES

# Without root the user installs as root and builds as themself again, never as root (a build
# as root leaves a build/ its user cannot write).
fakes 1000 cmake none works
run
case "$err" in *"then leave the root shell and run this again as yourself."*) ;;
  *) fail "without root: does not say to build as the user again: $err" ;; esac

# Nothing missing: no sudo, no apt-get.
fakes 1000 "" works works
run
[ ! -s "$tmp/calls" ] || fail "nothing missing, yet called: $(cat "$tmp/calls")"
# As root, or with sudo at hand: the missing package is installed, and only it.
fakes 0 qt6-base-dev none works
run
grep -qx "apt-get install -y -q qt6-base-dev" "$tmp/calls" || fail "as root: $(cat "$tmp/calls")"
fakes 1000 "cmake" works works
run
[ "$status" = 0 ] || fail "with sudo: exit $status: $err"
grep -qx "sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q cmake" "$tmp/calls" ||
  fail "with sudo: $(cat "$tmp/calls")"
echo "deps.sh: every case as expected"
