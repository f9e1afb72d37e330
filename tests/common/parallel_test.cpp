/*
 * Tests three helpers that split work across threads. RunInParts cuts indexes 0 to count into
 * consecutive ranges for a callback and raises the failure of the lowest failing range only after
 * every range has ended. RunInOrder has workers make items into a ring of window slots while a
 * single take step consumes them strictly in item order; its return is where the run ended.
 * PartsFor picks a part count from a job size and a second figure, and the checks give it one part
 * below that figure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Parallel.h"

namespace velk {
namespace {

TEST(RunInParts, EveryIndexOnceInConsecutiveRanges) {
    struct Case {
        size_t count, parts;
    };
    // The cases cover no items, fewer items than parts, and zero parts, which the range bound
    // below treats as one part.
    for (Case c : {Case{0, 4}, Case{1, 4}, Case{3, 8}, Case{10, 1}, Case{10, 3}, Case{1000, 7}, Case{5, 0}}) {
        // Atomic counters are used because ranges may run on different threads at once; each index
        // must end at exactly one, so both overlap and gaps show.
        std::vector<std::atomic<int>> seen(c.count);
        std::atomic<int> ranges{0};
        RunInParts(c.count, c.parts, [&](size_t begin, size_t end) {
            // No range may be empty, so 3 items in 8 parts can give at most 3 calls.
            EXPECT_LT(begin, end);
            ++ranges;
            for (size_t i = begin; i < end; ++i) ++seen[i];
        });
        for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(seen[i], 1) << c.count << " in " << c.parts << ": " << i;
        EXPECT_LE(static_cast<size_t>(ranges), std::max<size_t>(c.parts, 1));
    }
}

TEST(RunInParts, TheFirstFailingRangeIsReportedAfterAllHaveEnded) {
    std::atomic<int> finished{0};
    try {
        // With 8 items in 8 parts, ranges beginning at 2 and 6 both throw and the other six
        // finish. The expected message names range 2 even if range 6 threw first in time.
        RunInParts(8, 8, [&](size_t begin, size_t) {
            if (begin == 2 || begin == 6) throw std::runtime_error("range " + std::to_string(begin));
            ++finished;
        });
        ADD_FAILURE() << "no failure reported";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "range 2");
    }
    // All six ranges that did not fail ran to their end, so a failure does not cut the other
    // ranges short.
    EXPECT_EQ(finished, 6);
}

// Items are taken in order, each once, each from the slot it was made into, and never more
// than the window ahead of the last one taken.
TEST(RunInOrder, TakesEveryItemInOrderWithinTheWindow) {
    struct Case {
        size_t count, workers, window;
    };
    for (Case c : {Case{0, 4, 4}, Case{1, 4, 4}, Case{500, 1, 3}, Case{500, 4, 1}, Case{500, 3, 5}, Case{2000, 8, 32}}) {
        // The slots are filled with an all-ones value, which no item number in these cases
        // reaches, so a slot that was never written can't match a taken item.
        std::vector<size_t> slots(std::max<size_t>(c.window, 1), ~size_t(0));
        std::atomic<size_t> taken{0};
        std::atomic<bool> ahead{false}, workerOutOfRange{false};
        std::vector<size_t> order;
        const size_t end = RunInOrder(
            c.count, c.workers, c.window,
            [&](size_t item, size_t worker, size_t slot) {
                // taken is one past the last item taken. With window 3 and item 4 just taken,
                // taken is 5, so items 5 to 7 may be made and making 8 would mean running ahead.
                if (item >= taken + c.window) ahead = true;
                // Zero workers is checked as if one worker were asked for.
                if (worker >= std::max<size_t>(c.workers, 1)) workerOutOfRange = true;
                slots[slot] = item;
            },
            [&](size_t item, size_t slot) {
                // take must find in its slot exactly what make stored there for the same item.
                EXPECT_EQ(slots[slot], item);
                order.push_back(item);
                taken = item + 1;
                return true;
            });
        // When every take returns true, the run ends at count.
        EXPECT_EQ(end, c.count);
        EXPECT_FALSE(ahead) << c.count << "/" << c.workers << "/" << c.window;
        EXPECT_FALSE(workerOutOfRange);
        ASSERT_EQ(order.size(), c.count);
        for (size_t i = 0; i < c.count; ++i) ASSERT_EQ(order[i], i);
    }
}

// A take that says stop ends the run at that item: nothing later is taken and its slot keeps
// what was made for it; a failure of make comes out at its item's turn, after those before it.
TEST(RunInOrder, StopsAtTheItemThatSaysSoOrFailed) {
    for (size_t workers : {1, 4}) {
        std::vector<size_t> slots(8);
        std::vector<size_t> order;
        const size_t end = RunInOrder(
            1000, workers, 8, [&](size_t item, size_t, size_t slot) { slots[slot] = item; },
            [&](size_t item, size_t slot) {
                order.push_back(item);
                // The stop is returned only if slot 4 really holds 300. Item 300 is still taken,
                // so 301 takes happen and the returned end is 300.
                return !(item == 300 && slots[slot] == 300);
            });
        EXPECT_EQ(end, 300u);
        EXPECT_EQ(order.size(), 301u);
        // Item 308 would reuse slot 4, so this check shows nothing was made past the window once
        // the run stopped.
        EXPECT_EQ(slots[300 % 8], 300u);

        order.clear();
        try {
            RunInOrder(
                1000, workers, 8,
                [&](size_t item, size_t, size_t) {
                    // With four workers, item 500 may throw before item 77 does. Only 77's failure
                    // comes out, after items 0 to 76 have been taken.
                    if (item == 77 || item == 500) throw std::runtime_error("item " + std::to_string(item));
                },
                [&](size_t item, size_t) {
                    order.push_back(item);
                    return true;
                });
            ADD_FAILURE() << "no failure reported";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "item 77");
        }
        EXPECT_EQ(order.size(), 77u);
    }
}

TEST(PartsFor, SmallJobsStayWhole) {
    EXPECT_EQ(PartsFor(0, 100), 1u);
    EXPECT_EQ(PartsFor(99, 100), 1u);
    EXPECT_GE(PartsFor(100000, 100), 1u);
    EXPECT_LE(PartsFor(100000, 100), 8u);
    EXPECT_LE(PartsFor(250, 100), 2u);
}

}  // namespace
}  // namespace velk
