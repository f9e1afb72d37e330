#!/usr/bin/env python3
"""Writes the example project's subject files into data/SampleData/Sdata (the example project's primary directory is "Sample Data").

The example project ("Example.prm", written by the program at its first run) has three tests
of 66 items in 6 categories of 11, the last item of each category a critical lure (11, 22, ...,
66), 7 minutes per test, ratings 1..6 on test 3 only, and two variables: Experimenter (Qib,
Vrel) and Interval (24 Hours, 1 Week, 2 Weeks). Four subjects per combination of levels.

Deterministic: the same files on every run (a fixed linear congruential generator).
Standard library only.
"""

import os
import sys

TESTS = 3
ITEMS = 66
CATEGORIES = 6
PER_CATEGORY = 11
MINUTES = 7
RATE_MAX = 6
RATED_TEST = 3
PREFIX = "Example"
VARIABLES = (("Experimenter", 2), ("Interval", 3))
PER_CELL = 4
HEADER_COLUMNS = "n, Item #(recall order), Min(recall order), Rating(recall order)"


class Lcg:
    """A small generator of our own, so the output never depends on the Python version."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (1664525 * self.state + 1013904223) & 0xFFFFFFFF
        return self.state >> 8

    def below(self, n):
        return self.next() % n

    def chance(self, percent):
        return self.below(100) < percent

    def shuffle(self, values):
        for i in range(len(values) - 1, 0, -1):
            j = self.below(i + 1)
            values[i], values[j] = values[j], values[i]


def category_of(item):
    return (item - 1) // PER_CATEGORY + 1


def lure_of(category):
    return category * PER_CATEGORY


STUDIED = [i for i in range(1, ITEMS + 1) if i % PER_CATEGORY != 0]


def recall_order(rng, studied, lures):
    """Recalled items clustered by category (categories in random order), lure inside its run."""
    by_category = {}
    for item in sorted(studied | lures):
        by_category.setdefault(category_of(item), []).append(item)
    categories = list(by_category)
    rng.shuffle(categories)
    order = []
    for c in categories:
        run = by_category[c]
        rng.shuffle(run)
        order.extend(run)
    # A few switches between neighbours so that clustering is not perfect.
    for _ in range(len(order) // 6):
        if len(order) > 1:
            i = rng.below(len(order) - 1)
            order[i], order[i + 1] = order[i + 1], order[i]
    return order


def minutes_for(rng, count):
    """Non-decreasing minutes 1..7, recall thinning out as the test goes on."""
    minutes = [1 + min(rng.below(MINUTES), rng.below(MINUTES)) for _ in range(count)]
    return sorted(minutes)


def subject_protocol(rng, ability):
    tests = []
    studied = set()
    lures = set()
    for t in range(1, TESTS + 1):
        if t == 1:
            pool = list(STUDIED)
            rng.shuffle(pool)
            studied = set(pool[:ability])
        else:
            kept = {i for i in studied if not rng.chance(15)}
            missing = [i for i in STUDIED if i not in studied]
            rng.shuffle(missing)
            studied = kept | set(missing[: 2 + rng.below(4)])
        new_lures = set()
        for c in range(1, CATEGORIES + 1):
            associates = sum(1 for i in studied if category_of(i) == c)
            if lure_of(c) in lures:
                keep = rng.chance(70)
            else:
                keep = associates >= 3 and rng.chance(20)
            if keep:
                new_lures.add(lure_of(c))
        lures = new_lures
        order = recall_order(rng, studied, lures)
        minutes = minutes_for(rng, len(order))
        if t == RATED_TEST:
            ratings = []
            for item in order:
                low = 1 if item in lures else 2
                ratings.append(low + rng.below(RATE_MAX - low + 1))
        else:
            ratings = [0] * len(order)
        tests.append(list(zip(order, minutes, ratings)))
    return tests


def quoted(text):
    return '"' + text + '"'


def subject_file(subject_id, levels, tests):
    lines = [",".join([quoted("Subject#"), quoted(subject_id), quoted(HEADER_COLUMNS), quoted("*")])]
    for (name, _), level in zip(VARIABLES, levels):
        lines.append(quoted(name) + "," + str(level))
    for recalls in tests:
        for position in range(1, ITEMS + 1):
            if position <= len(recalls):
                item, minute, rating = recalls[position - 1]
            else:
                item, minute, rating = 0, 0, 0
            lines.append(",".join(str(v) for v in (position, item, minute, rating)))
    return "".join(line + "\r\n" for line in lines)


def check(all_tests):
    """The protocol rules the program enforces, and enough variety for every measure."""
    lures_seen = gains = losses = 0
    for tests in all_tests:
        for recalls in tests:
            items = [r[0] for r in recalls]
            assert len(set(items)) == len(items), "duplicate item"
            minutes = [r[1] for r in recalls]
            assert minutes == sorted(minutes) and all(1 <= m <= MINUTES for m in minutes)
            lures_seen += sum(1 for i in items if i % PER_CATEGORY == 0)
        for before, after in zip(tests, tests[1:]):
            a = {r[0] for r in before}
            b = {r[0] for r in after}
            gains += len(b - a)
            losses += len(a - b)
    assert lures_seen and gains and losses


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(root, "data", "SampleData", "Sdata")
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        if name.startswith(PREFIX) and name.endswith(".dat"):
            os.remove(os.path.join(folder, name))

    rng = Lcg(20240611)
    all_tests = []
    number = 101
    for experimenter in range(1, VARIABLES[0][1] + 1):
        for interval in range(1, VARIABLES[1][1] + 1):
            for _ in range(PER_CELL):
                ability = 12 + rng.below(14)
                tests = subject_protocol(rng, ability)
                all_tests.append(tests)
                subject_id = str(number)
                number += 1
                path = os.path.join(folder, PREFIX + " Sub#" + subject_id + ".dat")
                with open(path, "w", newline="", encoding="ascii") as f:
                    f.write(subject_file(subject_id, (experimenter, interval), tests))
    check(all_tests)
    print("wrote %d subjects to %s" % (len(all_tests), folder))
    return 0


if __name__ == "__main__":
    sys.exit(main())
