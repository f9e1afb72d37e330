#!/usr/bin/env bash
# Installing packages where apt's package lists are empty, as on a fresh container image: the
# README's line that installs git (taken from README.md itself), tools/deps.sh as root, and the
# line deps.sh gives a user to run as root all update the lists before they install. apt-get is
# stood in for by one that cannot find a package until the lists were updated.
# Usage: empty_lists_test.sh SOURCE_DIR
set -euo pipefail
source=$1
source "$(dirname "$0")/../support/temp-exec.sh"
if ! why=$(temp_exec_refusal); then
  echo "skipped: $why: the stand-in for apt-get cannot be started there"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
bin="$tmp/bin"
mkdir "$bin"
cat > "$bin/apt-get" <<APT
#!/bin/bash
echo "apt-get \$*" >> "$tmp/calls"
case " \$* " in
  *" update "*) touch "$tmp/lists"; exit 0 ;;
  *" install "*)
    [ -e "$tmp/lists" ] && exit 0
    echo "E: Unable to locate package \${*: -1}" >&2
    exit 100 ;;
esac
exit 1
APT
printf '#!/bin/bash\necho 0\n' > "$bin/id"
printf '#!/bin/bash\necho "unknown ok not-installed"\n' > "$bin/dpkg-query"
chmod +x "$bin"/*
fresh() { rm -f "$tmp/lists" "$tmp/calls"; }
runs() {  # runs NAME COMMAND...: succeeds on empty lists
  local name=$1 out
  shift
  fresh
  out=$(PATH="$bin:$PATH" "$@" 2>&1) || fail "$name: on empty package lists: $out"
  grep -q " install " "$tmp/calls" || fail "$name: installed nothing: $(cat "$tmp/calls")"
}

# The README's line, as a root shell runs it.
line=$(sed -n '/^## What you need/,/^## /p' "$source/README.md" | tr '\n' ' ' |
  sed -n 's/.*on a minimal system, as root: *`\([^`]*\)`.*/\1/p')
case "$line" in *"apt-get install git"*) ;; *) fail "no line that installs git in README.md's 'What you need': '$line'" ;; esac
runs "README: $line" bash -c "$line"

runs "tools/deps.sh as root" bash "$source/tools/deps.sh"

# The line that deps.sh gives a user whom sudo refuses, run as root.
printf '#!/bin/bash\necho 1000\n' > "$bin/id"
printf '#!/bin/bash\nexit 1\n' > "$bin/sudo"
chmod +x "$bin/sudo"
fresh
set +e
advice=$(PATH="$bin:$PATH" bash "$source/tools/deps.sh" 2>&1 >/dev/null)
set -e
given=$(sed -n '/as root/{n;s/^ *//p;}' <<<"$advice")
[ -n "$given" ] || fail "deps.sh gives no line to run as root: $advice"
runs "deps.sh's advice: $given" bash -c "$given"
echo "every install updates the lists first"
