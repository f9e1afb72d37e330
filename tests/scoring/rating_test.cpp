/*
 * Checks how one test's ratings split about the midpoint of the 1..rateMax scale, along with their
 * sum and their average, which is cut to two decimals rather than rounded.
 */
#include <gtest/gtest.h>

#include "ScoringFixture.h"

namespace velk {
namespace {

using testing::MakeProject;
using testing::SetRecall;

TEST(RatingTest, SplitAndAverage) {
    struct Case {
        int rateMax;
        const char* rated;
        std::vector<int> ratings;
        int above, below, at;
        int sum;
        float average;
    };
    // With rateMax 5 the midpoint is 3, so {5,3,1,4} gives two above, one below and one at, with
    // average 13/4 = 3.25. {1,2,2} gives 5/3 = 1.666…, kept as 1.66.
    const Case cases[] = {
        {5, "Y", {5, 3, 1, 4}, 2, 1, 1, 13, 3.25f},
        {5, "Y", {1, 1, 2}, 0, 3, 0, 4, 1.33f},
        {5, "Y", {1, 2, 2}, 0, 3, 0, 5, 1.66f},  // cut, not rounded
        {6, "Y", {3, 4}, 1, 1, 0, 7, 3.5f},      // no rating at 3.5
        {5, "N", {0, 0}, 0, 2, 0, 0, 0.0f},      // unrated: blank ratings below, no average
        {5, "y", {4, 4}, 2, 0, 0, 8, 4.0f},      // the letter's case does not matter here
        {5, "Y", {}, 0, 0, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        auto s = MakeProject({.tests = 1, .items = 10, .rateMax = c.rateMax});
        s->params.TestRated(1) = c.rated;
        std::vector<int> items;
        // Numbers the items 1..n so each rating belongs to a different item. The empty case
        // recalls nothing, and its expected average of 0 comes without a division by zero.
        for (size_t k = 0; k < c.ratings.size(); ++k) items.push_back(static_cast<int>(k) + 1);
        SetRecall(*s, 1, items, {}, c.ratings);
        Scorer(*s).Calculate();
        EXPECT_EQ(s->results.RateAboveMedian(1), c.above);
        EXPECT_EQ(s->results.RateBelowMedian(1), c.below);
        EXPECT_EQ(s->results.RateAtMedian(1), c.at);
        EXPECT_EQ(s->scratch.RatingSum(1), c.sum);
        EXPECT_EQ(s->results.RatingAvg(1), c.average);
    }
}

TEST(RatingTest, LargeRatingsDoNotOverflow) {
    auto s = MakeProject({.tests = 1, .items = 40, .rateMax = 1000});
    std::vector<int> items, ratings(40, 1000);
    for (int i = 1; i <= 40; ++i) items.push_back(i);
    SetRecall(*s, 1, items, {}, ratings);
    Scorer(*s).Calculate();
    // 40 × 1000 = 40000 is above 32767, the largest 16-bit signed value, so the sum must be kept
    // in a wider type for the average to come out at 1000.
    EXPECT_EQ(s->scratch.RatingSum(1), 40000);
    EXPECT_EQ(s->results.RatingAvg(1), 1000.0f);
}

}  // namespace
}  // namespace velk
