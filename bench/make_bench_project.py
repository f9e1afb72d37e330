#!/usr/bin/env python3
"""Writes a benchmark project: three tests of 66 items in six categories (the last item of
each a critical lure), five minutes per test, ratings 1..7 on every test, two variables,
and N subject files with random but valid protocols. MINUTES minutes per test instead make a
wide master (95 minutes: 1,927 columns, in 8 part files).

usage: make_bench_project.py FOLDER [N] [SEED] [MINUTES]
The project file FOLDER/Bench.prm names FOLDER as its primary data directory."""
import os
import random
import sys

TESTS, ITEMS, CATS, PER_CAT, MINUTES, RATE_MAX = 3, 66, 6, 11, 5, 7
VARS = [("Sex", ["Male", "Female"]), ("Condition", ["Alone", "Pairs", "Fours"])]
ABBR = "BENCH"


def project_text(folder):
    line1 = [str(TESTS), str(ITEMS), "1", str(CATS), str(PER_CAT), "1", str(MINUTES), "", "", "1",
             str(RATE_MAX), "", str(len(VARS)), f'"{ABBR}"', f'"{folder}"', '"(none)"', '"Bench.prm"', "1", "",
             '"VB Version"']
    lines = [",".join(line1)]
    lines += [str(len(levels)) for _, levels in VARS]
    for name, levels in VARS:
        lines.append(f'"{name}"')
        lines += [f'"{level}"' for level in levels]
    lines += ['"Y"'] * TESTS
    return "\r\n".join(lines) + "\r\n"


def subject_text(rng, sid):
    out = [f'"Subject#","{sid}","n, Item #(recall order), Min(recall order), Rating(recall order)","*"']
    for name, levels in VARS:
        out.append(f'"{name}",{rng.randint(1, len(levels))}')
    studied = [i for i in range(1, ITEMS + 1) if i % PER_CAT != 0]
    lures = [i for i in range(1, ITEMS + 1) if i % PER_CAT == 0]
    for _ in range(TESTS):
        items = rng.sample(studied, rng.randint(5, 35)) + rng.sample(lures, rng.randint(0, 3))
        rng.shuffle(items)
        minutes = sorted(rng.randint(1, MINUTES) for _ in items)
        for p in range(1, ITEMS + 1):
            if p <= len(items):
                out.append(f"{p},{items[p - 1]},{minutes[p - 1]},{rng.randint(1, RATE_MAX)}")
            else:
                out.append(f"{p},0,0,0")
    return "\r\n".join(out) + "\r\n"


def main():
    global MINUTES
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if len(sys.argv) > 4:
        MINUTES = int(sys.argv[4])
    folder = os.path.abspath(sys.argv[1])
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    sdata = os.path.join(folder, "Sdata")
    os.makedirs(sdata, exist_ok=True)
    with open(os.path.join(folder, "Bench.prm"), "w", newline="") as f:
        f.write(project_text(folder))
    for k in range(1, n + 1):
        with open(os.path.join(sdata, f"{ABBR} Sub#{k}.dat"), "w", newline="") as f:
            f.write(subject_text(rng, k))


if __name__ == "__main__":
    main()
