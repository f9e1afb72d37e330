#!/usr/bin/env bash
# bench/run_master_bench.sh runs to its end on what tools/test.sh installs, without bc (which a
# fresh Debian lacks; a stand-in that fails is put first on PATH), at small sizes: one timed run
# over 40 subjects, and the peak memory, of the bench project and of its wide master. Usage: bench_script_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source=$1 build=$2
for need in python3 /usr/bin/time; do
  command -v "$need" >/dev/null || { echo "skipped: no $need here (bash tools/test.sh installs it)"; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
printf '#!/bin/sh\necho "bc: command not found" >&2\nexit 127\n' > "$tmp/bc"
chmod +x "$tmp/bc"
out=$(PATH="$tmp:$PATH" VELK_BENCH_SIZES=40 VELK_BENCH_RUNS=1 bash "$source/bench/run_master_bench.sh" "$build" 2>&1) ||
  fail "the benchmark stopped: $out"
grep -Eq '^  ratio: [0-9]+\.[0-9]{2} ' <<<"$out" || fail "no ratio: $out"
grep -Eq '^max RSS: 1,000 subjects [0-9]+ KB, 40 subjects [0-9]+ KB$' <<<"$out" || fail "no peak memory: $out"
grep -Eq '^wide master of 40 subjects, 1927 columns, 8 part files:$' <<<"$out" || fail "no wide master: $out"
grep -Eq '^  first run over a copied set: +[0-9]+\.[0-9]{3} s \(median of 1\), max RSS [0-9]+ KB$' <<<"$out" ||
  fail "no first run over a copied set: $out"
echo "$out"
