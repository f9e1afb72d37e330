/*
 * Checks what Scorer computes from one test to the next: items gained and lost, gains split by
 * minute and by rating about the midpoint, and the shares of items rated on both tests whose
 * rating stays, rises or falls. The same shares are also checked from the first test to the last.
 * It also checks the tally of the eight recall patterns across three tests for items and lures.
 * Most cases call Calculate; the lure case runs the filter, the by-item index and the pattern
 * tally on their own.
 */
#include <gtest/gtest.h>

#include "ScoringFixture.h"

namespace velk {
namespace {

using testing::MakeProject;
using testing::SetRecall;

// Three tests, ten items, every test rated on 1..5, minutes kept.
class WorkedExample : public ::testing::Test {
protected:
    void SetUp() override {
        s = MakeProject({.tests = 3, .items = 10, .minutes = 3, .rateMax = 5});
        SetRecall(*s, 1, {1, 2, 3}, {1, 1, 1}, {5, 3, 1});
        SetRecall(*s, 2, {2, 4, 1}, {1, 2, 2}, {4, 3, 5});
        SetRecall(*s, 3, {4, 5}, {1, 3}, {4, 2});
    }
    std::unique_ptr<AppState> s;
};

TEST_F(WorkedExample, GainsLossesAndRatingChanges) {
    Scorer(*s).Calculate();
    const MeasureResults& r = s->results;
    // Test 2 gains item 4 (minute 2, rating 3, at the midpoint) and loses item 3. Items 2 (3 to 4)
    // and 1 (5 to 5) are rated on both tests, so half rise and half stay.
    EXPECT_EQ(r.Gains(2), 1);
    EXPECT_EQ(r.GainsByMin(2, 2), 1);
    EXPECT_EQ(r.GainsAtMedian(2), 1);
    EXPECT_EQ(r.GainsAboveMedian(2), 0);
    EXPECT_EQ(r.Losses(2), 1);
    EXPECT_EQ(s->scratch.RepeatedRated(2), 2);
    EXPECT_EQ(r.RatingSame(2), 0.5f);
    EXPECT_EQ(r.RatingUp(2), 0.5f);
    EXPECT_EQ(r.RatingDown(2), 0.0f);

    // Test 3 gains item 5 (minute 3, rating 2, below the midpoint) and loses items 1 and 2. Only
    // item 4 repeats, rising from 3 to 4.
    EXPECT_EQ(r.Gains(3), 1);
    EXPECT_EQ(r.GainsByMin(3, 3), 1);
    EXPECT_EQ(r.GainsBelowMedian(3), 1);
    EXPECT_EQ(r.Losses(3), 2);
    EXPECT_EQ(r.RatingUp(3), 1.0f);
    EXPECT_EQ(r.RatingSame(3), 0.0f);

    // Tests 1 and 3 share no item, so the first-to-last shares stay zero rather than dividing by
    // zero.
    EXPECT_EQ(s->scratch.FirstLastRepeated, 0);
    EXPECT_EQ(r.FirstLastSame, 0.0f);
    EXPECT_EQ(r.FirstLastUp, 0.0f);
    EXPECT_EQ(r.FirstLastDown, 0.0f);
    // No box ticked: no pattern tally.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(r.ItemsWithPattern(x), 0);
}

TEST_F(WorkedExample, RecallPatterns) {
    for (int box = 0; box < 2; ++box) {  // either pattern box makes both tallies
        // Calling SetUp again makes a fresh project, so the second box is not scored on top of the
        // first run's results.
        SetUp();
        s->selection.chkIP = box == 0;
        s->selection.chkFIP = box == 1;
        Scorer(*s).Calculate();
        // A pattern counts test 1 as 4, test 2 as 2 and test 3 as 1. Items 1 and 2 are CCN = 6,
        // item 3 is CNN = 4, item 4 is NCC = 3, item 5 is NNC = 1, and items 6–10 are 0.
        const int expected[8] = {5, 1, 0, 1, 1, 0, 2, 0};
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(s->results.ItemsWithPattern(x), expected[x]) << "pattern " << x;
            EXPECT_EQ(s->results.LuresWithPattern(x), 0);
        }
    }
}

TEST(TestToTest, FirstToLastShares) {
    auto s = MakeProject({.tests = 3, .items = 10, .rateMax = 5});
    SetRecall(*s, 1, {1, 2, 3}, {}, {5, 3, 1});
    SetRecall(*s, 2, {9}, {}, {1});
    SetRecall(*s, 3, {1, 2, 3}, {}, {4, 3, 2});
    Scorer(*s).Calculate();
    EXPECT_EQ(s->scratch.FirstLastRepeated, 3);
    // From test 1 to test 3, items 1, 2 and 3 go 5→4, 3→3 and 1→2, so each share is 1/3, cut to
    // 0.33.
    EXPECT_EQ(s->results.FirstLastSame, 0.33f);
    EXPECT_EQ(s->results.FirstLastUp, 0.33f);
    EXPECT_EQ(s->results.FirstLastDown, 0.33f);
}

TEST(TestToTest, SharesAreCutNotRounded) {
    auto s = MakeProject({.tests = 2, .items = 10, .rateMax = 5});
    SetRecall(*s, 1, {1, 2, 3}, {}, {1, 1, 5});
    SetRecall(*s, 2, {1, 2, 3}, {}, {2, 2, 5});
    Scorer(*s).Calculate();
    // Two of three items rise, giving 2/3 = 0.666…, kept as 0.66 and not rounded to 0.67.
    EXPECT_EQ(s->results.RatingUp(2), 0.66f);
    EXPECT_EQ(s->results.RatingSame(2), 0.33f);
}

TEST(TestToTest, FirstToLastNeedsThreeTestsBothEndsRated) {
    struct Case {
        int tests;
        const char* rated;
    };
    for (const Case c : {Case{2, "YY"}, Case{3, "YYN"}, Case{3, "NYY"}}) {
        auto s = MakeProject({.tests = c.tests, .items = 10, .rateMax = 5, .rated = c.rated});
        // Item 1's rating changes on every test, so any first-to-last pair that was counted would
        // show up as a change.
        for (int t = 1; t <= c.tests; ++t) SetRecall(*s, t, {1, 2}, {}, {t, 3});
        Scorer(*s).Calculate();
        EXPECT_EQ(s->scratch.FirstLastRepeated, 0) << c.rated;
        EXPECT_EQ(s->results.FirstLastUp, 0.0f);
        EXPECT_EQ(s->results.FirstLastSame, 0.0f);
    }
}

TEST(TestToTest, RatedTestAfterUnratedOne) {
    auto s = MakeProject({.tests = 2, .items = 10, .rateMax = 5, .rated = "NY"});
    SetRecall(*s, 1, {1, 2});
    SetRecall(*s, 2, {1, 2, 3, 4}, {}, {4, 4, 5, 1});
    Scorer(*s).Calculate();
    // Item 3 (rating 5) lands above the midpoint and item 4 (rating 1) below it even though test 1
    // is unrated. With no ratings on test 1, no repeated item counts.
    EXPECT_EQ(s->results.GainsAboveMedian(2), 1);
    EXPECT_EQ(s->results.GainsBelowMedian(2), 1);
    EXPECT_EQ(s->scratch.RepeatedRated(2), 0);
    EXPECT_EQ(s->results.RatingSame(2), 0.0f);
    EXPECT_EQ(s->results.RatingUp(2), 0.0f);
}

TEST(TestToTest, NoRatingsNoSplit) {
    auto s = MakeProject({.tests = 2, .items = 10});
    SetRecall(*s, 1, {1, 2});
    SetRecall(*s, 2, {1, 3});
    Scorer(*s).Calculate();
    EXPECT_EQ(s->results.Gains(2), 1);
    EXPECT_EQ(s->results.GainsAboveMedian(2) + s->results.GainsBelowMedian(2) + s->results.GainsAtMedian(2), 0);
    EXPECT_EQ(s->scratch.RepeatedRated(2), 0);
    EXPECT_EQ(s->results.RatingSame(2), 0.0f);
}

TEST(TestToTest, LurePatternsInFalseMemoryProject) {
    auto s = MakeProject({.tests = 3, .items = 12, .perCat = 4, .falseMem = true});
    s->selection.chkFIP = 1;
    SetRecall(*s, 1, {1});
    SetRecall(*s, 2, {8, 1});
    SetRecall(*s, 3, {1, 2});
    Scorer sc(*s);
    // Runs only these three steps, in this order, instead of Calculate.
    sc.Filter();
    sc.IndexByItem();
    sc.NCCN();
    EXPECT_EQ(s->results.LuresWithPattern(2), 1);   // lure 8: NCN
    EXPECT_EQ(s->results.LuresWithPattern(0), 2);   // lures 4 and 12
    EXPECT_EQ(s->results.ItemsWithPattern(7), 1);   // item 1: CCC
    EXPECT_EQ(s->results.ItemsWithPattern(1), 1);   // item 2: NNC
    // Three of the twelve items are lures, so of the nine studied items, all but items 1 and 2 are
    // NNN, which gives 7.
    EXPECT_EQ(s->results.ItemsWithPattern(0), 7);
    EXPECT_EQ(s->results.Gains(2), 0);              // the lure is no gain
    EXPECT_EQ(s->results.Losses(3), 0);
    // Afterwards the lists and the view are veridical again.
    EXPECT_EQ(s->scratch.ByItem(2, 8), 0);
    EXPECT_EQ(s->subject.RecallItem(2, 1), 1);
    EXPECT_EQ(s->subject.RecallCount(2), 1);
}

}  // namespace
}  // namespace velk
