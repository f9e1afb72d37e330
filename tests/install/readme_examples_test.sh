#!/usr/bin/env bash
# Runs the command lines of README.md's section on the command-line tools as the README writes
# them (taken from README.md itself, so the two cannot drift): from a clone's folder, in a fresh
# home where the window never started, without a display. Each must succeed, and where the
# README shows its output (a block after a paragraph that starts with "Output"), the lines and
# cells it shows must be what is printed. A command block holds commands alone, so that it
# can be pasted: a "$ " prompt in one fails the test.
# Usage: readme_examples_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The section's indented lines, each command whole (continuations joined), as
# "CMD<tab>command", "OUT<tab>line" for the output the README shows after it, and
# "PROMPT<tab>line" for a line of a block that starts with a prompt.
examples=$(awk '
  /^## / { inside = ($0 ~ /^## Without a display/) ; next }
  !inside { next }
  /^    / {
    line = substr($0, 5)
    if (output) { print "OUT\t" line; next }
    if (line ~ /^\$ /) { print "PROMPT\t" line; next }
    if (cont != "") { sub(/^ +/, "", line); cmd = cont " " line }
    else if (line ~ /^\.\/build\/bin\//) { cmd = line }
    else next
    if (cmd ~ /\\$/) { sub(/ *\\$/, "", cmd); cont = cmd; next }
    cont = ""; print "CMD\t" cmd; next
  }
  /^$/ { next }
  /^Output/ { output = 1; next }
  { output = 0 }
' "$source/README.md")
! grep -q '^PROMPT' <<<"$examples" || fail "a prompt in a command block (it cannot be pasted): $(grep '^PROMPT' <<<"$examples")"
[ "$(grep -c '^OUT' <<<"$examples")" -ge 2 ] || fail "no output shown after a command in README.md: $examples"
[ "$(grep -c '^CMD' <<<"$examples")" -ge 2 ] || fail "fewer than two tool examples found in README.md: $examples"

# A clone's folder whose build/ is this build; a home with nothing of VELK's in it.
mkdir -p "$tmp/clone" "$tmp/home"
ln -s "$(cd "$build" && pwd)" "$tmp/clone/build"
run() {
  (cd "$tmp/clone" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_DATA_HOME -u XDG_CONFIG_HOME \
    HOME="$tmp/home" bash -c "$1")
}

check_output() {  # check_output COMMAND OUTPUT SHOWN: the README's SHOWN lines against OUTPUT
  local command=$1 output=$2 n=0 shown got
  while IFS= read -r shown; do
    n=$((n + 1))
    got=$(sed -n "${n}p" <<<"$output")
    # Shown cells stand apart by two blanks or more; "..." stands for the columns left out.
    local i=0 cell
    while IFS= read -r cell; do
      [ "$cell" = "..." ] && break
      i=$((i + 1))
      local actual
      actual=$(cut -f "$i" <<<"$got")
      [ "$actual" = "$cell" ] || fail "$command: line $n, cell $i is \"$actual\", the README shows \"$cell\""
    done < <(sed -E 's/ {2,}/\n/g' <<<"$shown")
  done < <(printf '%s' "$3")
  [ "$n" -eq "$(wc -l <<<"$output")" ] || fail "$command: $(wc -l <<<"$output") lines printed, the README shows $n"
}

command="" expected=""
finish() {
  [ -n "$command" ] || return 0
  local output
  output=$(run "$command") || fail "README example failed: $command"
  [ -z "$expected" ] || check_output "$command" "$output" "$expected"
  echo "ran: $command"
}
while IFS=$'\t' read -r kind text; do
  case "$kind" in
    CMD) finish; command=$text expected="" ;;
    OUT) expected+="$text"$'\n' ;;
  esac
done <<<"$examples"
finish
