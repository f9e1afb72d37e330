#!/usr/bin/env bash
# Times `velk-master --measures all` over generated projects of 10,000 and 30,000 subjects
# against reading all of their subject files with cat, side by side: the medians of 7 runs
# of each, taken in turn. Prints the ratio per size and the peak memory of runs over 1,000,
# 10,000 and 30,000 subjects. Then, per size, a wide master (1,927 columns, 8 part files): the
# median time and peak memory of a run over the set the last run wrote, and of the first run
# over a copied set (its master and part files copied in place, as `cp -a` or a move to
# another disk leaves them: the record of what the last run placed no longer names them, so
# the parts are told by their content). Takes several minutes; not run by CI.
# Usage: bench/run_master_bench.sh [BUILD_DIR]
#   (VELK_BENCH_SIZES="N ..." and VELK_BENCH_RUNS=K change the sizes and the runs, for a quick look)
# Needs python3, which makes the projects, and /usr/bin/time, which measures the memory (both
# installed when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tool="$build/bin/velk-master"
[ -x "$tool" ] || { echo "no $tool: build it first (bash tools/run.sh)" >&2; exit 1; }
bash tools/deps.sh --bench
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
read -r -a sizes <<<"${VELK_BENCH_SIZES:-10000 30000}"
runs=${VELK_BENCH_RUNS:-7}

python3 bench/make_bench_project.py "$tmp/p1000" 1000
for n in "${sizes[@]}"; do python3 bench/make_bench_project.py "$tmp/p$n" "$n"; done

now() { date +%s.%N; }
wall() {  # wall time of one run of a command, in seconds
    local a b
    a=$(now); "$@" >/dev/null; b=$(now)
    awk -v a="$a" -v b="$b" 'BEGIN { printf "%.6f\n", b - a }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
read_all() { find "$1/Sdata" -name '*.dat' -exec cat {} + >/dev/null; }
rss() { /usr/bin/time -v "$tool" "$1/Bench.prm" --measures all 2>&1 >/dev/null | awk -F: '/Maximum resident/ {gsub(/ /, "", $2); print $2}'; }
sec() { printf '%.3f' "$1"; }
copy_set() {  # the master's set as new files with the same bytes and times
    local f
    for f in "$1"/BENCH\ Master*.txt; do cp -p "$f" "$f.copy" && mv "$f.copy" "$f"; done
}

for n in "${sizes[@]}"; do
    p="$tmp/p$n"
    read_all "$p"  # warm the cache
    "$tool" "$p/Bench.prm" --measures all >/dev/null
    cats=() masters=()
    for _ in $(seq "$runs"); do
        cats+=("$(wall read_all "$p")")
        masters+=("$(wall "$tool" "$p/Bench.prm" --measures all)")
    done
    cat_time=$(median "${cats[@]}")
    master_time=$(median "${masters[@]}")
    columns=$(head -1 "$p/BENCH Master.txt" | awk -F', ' '{print NF}')
    printf 'subjects: %d, master columns: %s\n' "$n" "$columns"
    printf '  cat of all subject files:    %.3f s (median of %d)\n' "$cat_time" "$runs"
    printf '  velk-master --measures all:  %.3f s (median of %d)\n' "$master_time" "$runs"
    printf '  ratio: %.2f (target <= 1.0)\n' "$(awk -v m="$master_time" -v c="$cat_time" 'BEGIN { print m / c }')"
done
printf 'max RSS: 1,000 subjects %s KB' "$(rss "$tmp/p1000")"
for n in "${sizes[@]}"; do printf ', %d subjects %s KB' "$n" "$(rss "$tmp/p$n")"; done
printf '\n'
for n in "${sizes[@]}"; do
    p="$tmp/w$n"
    python3 bench/make_bench_project.py "$p" "$n" 1 95
    "$tool" "$p/Bench.prm" --measures all >/dev/null
    again=() firsts=()
    for _ in $(seq "$runs"); do
        again+=("$(wall "$tool" "$p/Bench.prm" --measures all)")
        copy_set "$p"
        firsts+=("$(wall "$tool" "$p/Bench.prm" --measures all)")
    done
    again_rss=$(rss "$p")
    copy_set "$p"
    first_rss=$(rss "$p")
    printf 'wide master of %d subjects, %s columns, %d part files:\n' "$n" \
        "$(head -1 "$p/BENCH Master.txt" | awk -F', ' '{print NF}')" "$(find "$p" -maxdepth 1 -name 'BENCH Master?*.txt' | wc -l)"
    printf '  run over the set the last run wrote:  %s s (median of %d), max RSS %s KB\n' "$(sec "$(median "${again[@]}")")" "$runs" "$again_rss"
    printf '  first run over a copied set:          %s s (median of %d), max RSS %s KB\n' "$(sec "$(median "${firsts[@]}")")" "$runs" "$first_rss"
done
