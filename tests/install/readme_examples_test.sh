#!/usr/bin/env bash
# Runs the command lines of README.md's section on the command-line tools as the README writes
# them (taken from README.md itself, so the two cannot drift): from a clone's folder, in a fresh
# home where the window never started, without a display. Each must succeed, and where the
# README shows output after a "$ " prompt, the lines and cells it shows must be what is printed.
# Usage: readme_examples_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The section's indented lines, each command whole (continuations joined), as
# "CMD<tab>command" and "OUT<tab>line" for the output the README shows after a prompt.
examples=$(awk '
  /^## / { inside = ($0 ~ /^## Without a display/) ; next }
  !inside { prompt = 0; next }
  /^    / {
    line = substr($0, 5)
    if (cont != "") { sub(/^ +/, "", line); cmd = cont " " line }
    else if (line ~ /^\$ \.\/build\/bin\//) { cmd = substr(line, 3); prompt = 1 }
    else if (line ~ /^\.\/build\/bin\//) { cmd = line; prompt = 0 }
    else { if (prompt) print "OUT\t" line; next }
    if (cmd ~ /\\$/) { sub(/ *\\$/, "", cmd); cont = cmd; next }
    cont = ""; print "CMD\t" cmd; next
  }
  { prompt = 0 }
' "$source/README.md")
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
