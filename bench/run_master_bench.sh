#!/usr/bin/env bash
# Times `velk-master --measures all` over a generated project of 10,000 subjects against
# reading all of its subject files with cat, and compares the peak memory of runs over
# 1,000 and 10,000 subjects. Usage: bench/run_master_bench.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tool="$build/bench/velk-master"
[ -x "$tool" ] || { echo "build $tool first" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 bench/make_bench_project.py "$tmp/p1k" 1000
python3 bench/make_bench_project.py "$tmp/p10k" 10000

now() { date +%s.%N; }
best_of() {  # best_of N command...: the shortest wall time of N runs, in seconds
    local n=$1; shift
    local best=""
    for _ in $(seq "$n"); do
        local a b t
        a=$(now); "$@" >/dev/null; b=$(now)
        t=$(echo "$b - $a" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    echo "$best"
}
read_all() { find "$1/Sdata" -name '*.dat' -exec cat {} + >/dev/null; }

read_all "$tmp/p10k"  # warm the cache
cat_time=$(best_of 5 read_all "$tmp/p10k")
master_time=$(best_of 5 "$tool" "$tmp/p10k/Bench.prm" --measures all)
ratio=$(echo "$master_time / $cat_time" | bc -l)

rss() { /usr/bin/time -v "$tool" "$1/Bench.prm" --measures all 2>&1 >/dev/null | awk -F: '/Maximum resident/ {gsub(/ /, "", $2); print $2}'; }
rss1k=$(rss "$tmp/p1k")
rss10k=$(rss "$tmp/p10k")
columns=$(head -1 "$tmp/p10k/BENCH Master.txt" | awk -F', ' '{print NF}')

printf 'subjects: 10000, master columns: %s\n' "$columns"
printf 'cat of all subject files: %.3f s\n' "$cat_time"
printf 'velk-master --measures all: %.3f s\n' "$master_time"
printf 'ratio: %.2f (target <= 2)\n' "$ratio"
printf 'max RSS: 1,000 subjects %s KB, 10,000 subjects %s KB\n' "$rss1k" "$rss10k"
