#include <gtest/gtest.h>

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
    for (Case c : {Case{0, 4}, Case{1, 4}, Case{3, 8}, Case{10, 1}, Case{10, 3}, Case{1000, 7}, Case{5, 0}}) {
        std::vector<std::atomic<int>> seen(c.count);
        std::atomic<int> ranges{0};
        RunInParts(c.count, c.parts, [&](size_t begin, size_t end) {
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
        RunInParts(8, 8, [&](size_t begin, size_t) {
            if (begin == 2 || begin == 6) throw std::runtime_error("range " + std::to_string(begin));
            ++finished;
        });
        ADD_FAILURE() << "no failure reported";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "range 2");
    }
    EXPECT_EQ(finished, 6);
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
