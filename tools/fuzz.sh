#!/usr/bin/env bash
# Fuzzes every reader of the program's files: bash tools/fuzz.sh [SECONDS]  (default 20 each).
# Builds the libFuzzer targets of tests/fuzz with clang into build-fuzz/ (installing clang and
# the fuzzer runtime with apt-get when missing), seeds each from the shipped example data and
# runs it for SECONDS. Exits non-zero on any crash, sanitizer report or time-out.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/as-user.sh
as_user --fuzz tools/fuzz.sh "$@"
seconds="${1:-20}"
root="$(pwd)"
out="$root/build-fuzz"

bash tools/deps.sh --fuzz

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
mkdir -p "$out"
cmake -S tests/fuzz -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$out/configure.log" 2>&1 ||
  { cat "$out/configure.log"; exit 1; }
cmake --build "$out" -j "$jobs" > "$out/build.log" 2>&1 || { tail -50 "$out/build.log"; exit 1; }

# Seeds: the shipped example data, copied so that the fuzzer's finds stay out of the sources.
corpus="$out/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"/{project,subject,autosave,master,help,scored_row,serial_order,group_order,fileset_journal,param_journal}
cp tests/fuzz/corpus/project/* "$corpus/project/"
cp tests/fuzz/corpus/master/* "$corpus/master/"
cp tests/fuzz/corpus/help/* "$corpus/help/"
n=0
for f in data/SampleData/Sdata/*.dat; do
  n=$((n + 1)); [ $n -gt 4 ] && break
  id="$(basename "$f" .dat)"; id="${id#Example Sub#}"
  cp "$f" "$corpus/subject/$id.dat"
  cp "$f" "$corpus/scored_row/$id.dat"
  { printf '"Example.prm"\r\n"%s"\r\n' "$id"; tail -n +2 "$f"; } > "$corpus/autosave/$id.txt"
done
head -c 4000 data/VELK2.hlp > "$corpus/help/VELK2-head.hlp"
cp tests/fuzz/corpus/serial_order/* "$corpus/serial_order/"
cp tests/fuzz/corpus/group_order/* "$corpus/group_order/"
cp tests/fuzz/corpus/fileset_journal/* "$corpus/fileset_journal/"
cp tests/fuzz/corpus/param_journal/* "$corpus/param_journal/"

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The readers take files: their scratch files go to memory where it can be had (ten times faster).
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  TMPDIR="$(mktemp -d /dev/shm/velk-fuzz.XXXXXX)"
else
  TMPDIR="$(mktemp -d)"
fi
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
failed=()
for target in project subject autosave master help scored_row serial_order group_order fileset_journal param_journal; do
  bin="$out/fuzz_$target"
  echo "== fuzz_$target: ${seconds}s"
  mkdir -p "$out/crashes/$target"
  if ! "$bin" "$corpus/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$out/crashes/$target/" > "$out/$target.log" 2>&1; then
    failed+=("$target")
    tail -40 "$out/$target.log"
  else
    grep -E "^stat::number_of_executed_units|^Done" "$out/$target.log" | tail -2 || true
  fi
  rm -rf "$TMPDIR"/velk-fuzz-*
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]} (inputs in $out/crashes)"
  exit 1
fi
echo "fuzzing: no crash, sanitizer report or time-out in ${seconds}s per target"
