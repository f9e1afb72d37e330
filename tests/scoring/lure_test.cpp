/*
 * Checks the false-memory measures that a Scorer computes when lures are recalled. These cover
 * lures per category, net false recalls, associates before and after each lure, and rating splits
 * around the scale's middle. They also cover lure gains and losses between tests, per-minute and
 * cumulative counts, and the rating changes of repeated lures. Each test builds a project with
 * Lures, enters protocols with SetRecall and runs Calculate. A test marked N still counts its
 * lures but adds nothing to the rating measures.
 */
#include <gtest/gtest.h>

#include "ScoringFixture.h"

namespace velk {
namespace {

using testing::MakeProject;
using testing::ProjectSpec;
using testing::SetRecall;

// Categories 1..3 hold the studied items 1-3, 5-7, 9-11 and the lures 4, 8, 12.
ProjectSpec Lures(int tests, int minutes, int rateMax, const char* rated = "") {
    return {.tests = tests, .items = 12, .perCat = 4, .minutes = minutes, .rateMax = rateMax, .rated = rated,
            .falseMem = true};
}

TEST(LureTest, WorkedExample) {
    auto s = MakeProject(Lures(2, 2, 5));
    SetRecall(*s, 1, {1, 2, 4, 3, 5, 8}, {1, 1, 1, 2, 2, 2}, {3, 3, 5, 3, 3, 2});
    SetRecall(*s, 2, {8, 6, 12}, {1, 1, 2}, {4, 4, 3});
    // In test 1, lure 4 has associates 1 and 2 before it and 3 after, and lure 8 has 5 before and
    // none after. So pre = (2 + 1)/2 = 1.5 and post = 0.5. The lure ratings 5 and 2 fall on either
    // side of 3 and average 3.5, and the veridical count is 4.
    Scorer(*s).Calculate();
    const MeasureResults& r = s->results;

    EXPECT_EQ(r.LureRecalled(1, 1), 1);
    EXPECT_EQ(r.LureRecalled(1, 2), 1);
    EXPECT_EQ(r.LureRecalled(1, 3), 0);
    EXPECT_EQ(r.FalseNet(1), 2);
    EXPECT_EQ(r.ItemsPreLure(1), 1.5f);
    EXPECT_EQ(r.ItemsPostLure(1), 0.5f);
    EXPECT_EQ(r.FalseAboveMid(1), 1);
    EXPECT_EQ(r.FalseBelowMid(1), 1);
    EXPECT_EQ(r.FalseAtMid(1), 0);
    EXPECT_EQ(r.FalseRateAvg(1), 3.5f);
    EXPECT_EQ(s->subject.RecallCount(1), 4);

    // In test 2, lure 12 is new (minute 2, rated 3, the middle) and lure 4 is lost. Lure 8 is
    // repeated with rating 2 then 4, which is an up change.
    EXPECT_EQ(r.FalseNet(2), 2);
    EXPECT_EQ(r.LureGain(2), 1);
    EXPECT_EQ(r.LureGainByMin(2, 2), 1);
    EXPECT_EQ(r.FalseGainsAtMid(2), 1);
    EXPECT_EQ(r.LureLoss(2), 1);
    EXPECT_EQ(s->scratch.LureRepeatedRated(2), 1);
    EXPECT_EQ(r.FalseUp(2), 1.0f);
    EXPECT_EQ(r.FalseSame(2), 0.0f);
    EXPECT_EQ(r.ItemsPreLure(2), 0.0f);
    EXPECT_EQ(r.ItemsPostLure(2), 0.5f);
    EXPECT_EQ(s->subject.RecallCount(2), 1);

    // Cumulative distinct lures across both tests, minute by minute: 4, then 8, then 8 again, then
    // 12.
    EXPECT_EQ(std::vector<int>({r.FalseCumulative(1), r.FalseCumulative(2), r.FalseCumulative(3),
                                r.FalseCumulative(4)}),
              std::vector<int>({1, 2, 2, 3}));
    for (int t = 1; t <= 2; ++t)
        for (int m = 1; m <= 2; ++m) EXPECT_EQ(r.FalseByMin(t, m), 1);
}

TEST(LureTest, TestWithoutLures) {
    auto s = MakeProject(Lures(1, 0, 5));
    SetRecall(*s, 1, {1, 2, 5}, {}, {4, 4, 4});
    Scorer(*s).Calculate();
    EXPECT_EQ(s->results.FalseNet(1), 0);
    EXPECT_EQ(s->results.ItemsPreLure(1), 0.0f);
    EXPECT_EQ(s->results.ItemsPostLure(1), 0.0f);
    EXPECT_EQ(s->results.FalseRateAvg(1), 0.0f);
    EXPECT_EQ(s->subject.RecallCount(1), 3);
}

TEST(LureTest, AssociatesBeforeAndAfter) {
    struct Case {
        std::vector<int> recall;
        float pre, post;
    };
    const Case cases[] = {
        {{4, 1, 2, 3}, 0.0f, 3.0f},   // lure first
        {{1, 2, 3, 4}, 3.0f, 0.0f},   // lure last
        {{1, 5, 4, 9, 2}, 1.0f, 1.0f},  // other categories do not count
        {{4, 1, 3, 8}, 0.0f, 1.0f},   // lure 1: 0 / 2; lure 2: 0 / 0; averaged over 2 lures
        {{1, 4, 2, 4}, 1.0f, 1.0f},   // a lure typed twice counts its associates once
    };
    for (const Case& c : cases) {
        auto s = MakeProject(Lures(1, 0, 0));
        SetRecall(*s, 1, c.recall);
        Scorer(*s).Calculate();
        EXPECT_EQ(s->results.ItemsPreLure(1), c.pre);
        EXPECT_EQ(s->results.ItemsPostLure(1), c.post);
    }
}

TEST(LureTest, UnratedTestCountsLuresButNoRatings) {
    auto s = MakeProject(Lures(2, 0, 5, "YN"));
    SetRecall(*s, 1, {4}, {}, {5});
    SetRecall(*s, 2, {4, 8}, {}, {});
    Scorer(*s).Calculate();
    const MeasureResults& r = s->results;
    EXPECT_EQ(r.FalseNet(2), 2);
    EXPECT_EQ(r.LureGain(2), 1);
    // Test 2 is unrated, so lure 4 repeated onto it is not a rated repeat, and every rating split
    // stays 0.
    EXPECT_EQ(r.FalseAboveMid(2) + r.FalseBelowMid(2) + r.FalseAtMid(2), 0);
    EXPECT_EQ(r.FalseGainsAboveMid(2) + r.FalseGainsBelowMid(2) + r.FalseGainsAtMid(2), 0);
    EXPECT_EQ(r.FalseRateAvg(2), 0.0f);
    EXPECT_EQ(s->scratch.LureRepeatedRated(2), 0);
    EXPECT_EQ(r.FalseRateAvg(1), 5.0f);
}

TEST(LureTest, PairAndFirstToLastShares) {
    // Tests 1 and 2 rated, 3 not: the pair 1-2 has shares, the first-to-last fields stay 0.
    auto s = MakeProject(Lures(3, 0, 5, "YYN"));
    SetRecall(*s, 1, {4, 8, 12}, {}, {1, 3, 5});
    SetRecall(*s, 2, {4, 8, 12}, {}, {2, 3, 5});
    SetRecall(*s, 3, {4, 8, 12}, {}, {});
    Scorer(*s).Calculate();
    // Lure 4 goes from 1 to 2 while lures 8 and 12 keep their ratings, so up is 1/3 and same is
    // 2/3, cut to 0.33 and 0.66.
    EXPECT_EQ(s->results.FalseUp(2), 0.33f);
    EXPECT_EQ(s->results.FalseSame(2), 0.66f);
    EXPECT_EQ(s->results.FalseDown(2), 0.0f);
    EXPECT_EQ(s->scratch.FirstLastLureRepeated, 0);
    EXPECT_EQ(s->results.FirstLastFalseSame, 0.0f);

    // Three rated tests, lure 2 on tests 1 and 3 rated 4 then 2.
    s = MakeProject(Lures(3, 0, 5));
    SetRecall(*s, 1, {8}, {}, {4});
    SetRecall(*s, 2, {1}, {}, {3});
    SetRecall(*s, 3, {8}, {}, {2});
    Scorer(*s).Calculate();
    EXPECT_EQ(s->scratch.FirstLastLureRepeated, 1);
    EXPECT_EQ(s->results.FirstLastFalseDown, 1.0f);
    EXPECT_EQ(s->results.FirstLastFalseUp, 0.0f);
    EXPECT_EQ(s->results.FirstLastFalseSame, 0.0f);
}

TEST(LureTest, WithoutMinutesTheMinuteTablesStayZero) {
    auto s = MakeProject(Lures(2, 0, 5));
    SetRecall(*s, 1, {4}, {1}, {5});
    SetRecall(*s, 2, {8}, {1}, {5});
    Scorer(*s).Calculate();
    // Minutes are entered but the project has none, so the minute tables stay 0 while the lure
    // gain still counts.
    EXPECT_EQ(s->scratch.LureMinute(1, 1), 0);
    EXPECT_EQ(s->scratch.LureMinute(2, 2), 0);
    EXPECT_EQ(s->results.LureGainByMin(2, 0), 0);
    EXPECT_EQ(s->results.FalseByMin(1, 0), 0);
    EXPECT_EQ(s->results.LureGain(2), 1);
}

}  // namespace
}  // namespace velk
