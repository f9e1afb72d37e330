/*
 * Checks how Scorer::Calculate counts recall by minute within each test, and how it builds a
 * cumulative curve of distinct studied items. The curve runs over all tests' minutes laid end to
 * end, with overall minute k = (t-1)*NumMinutes + m. An item raises the curve only in the first
 * overall minute it appears, and the tests expect lures never to raise it.
 */
#include <gtest/gtest.h>

#include "ScoringFixture.h"

namespace velk {
namespace {

using testing::MakeProject;
using testing::SetRecall;

std::vector<int> Curve(const AppState& s) {
    std::vector<int> v;
    // Reads every overall minute from 1 through NumMinutes*NumTests, so the vector holds one entry
    // per minute of every test.
    for (int k = 1; k <= s.params.NumMinutes * s.params.NumTests; ++k) v.push_back(s.results.CumulativeRecall(k));
    return v;
}

TEST(MinuteTest, WorkedExampleOfFourTests) {
    auto s = MakeProject({.tests = 4, .items = 10, .minutes = 3});
    SetRecall(*s, 1, {1, 2, 3}, {1, 1, 3});
    SetRecall(*s, 2, {2, 4, 1}, {1, 2, 2});
    SetRecall(*s, 3, {4, 5, 6}, {1, 3, 3});
    SetRecall(*s, 4, {5, 7}, {1, 2});
    Scorer(*s).Calculate();
    const MeasureResults& r = s->results;
    EXPECT_EQ(std::vector<int>({r.RecallByMin(1, 1), r.RecallByMin(1, 2), r.RecallByMin(1, 3)}),
              std::vector<int>({2, 0, 1}));
    EXPECT_EQ(std::vector<int>({r.RecallByMin(2, 1), r.RecallByMin(2, 2), r.RecallByMin(2, 3)}),
              std::vector<int>({1, 2, 0}));
    // Overall minute 9 is test 3 minute 3, where items 5 and 6 first appear. Overall minute 11 is
    // test 4 minute 2, where only 7 is new, since 5 came on test 3.
    EXPECT_EQ(s->scratch.NewByMinute(9), 2);
    EXPECT_EQ(s->scratch.NewByMinute(11), 1);
    EXPECT_EQ(Curve(*s), std::vector<int>({2, 2, 3, 3, 4, 4, 4, 4, 6, 6, 7, 7}));
}

TEST(MinuteTest, ShortRuns) {
    struct Case {
        int tests;
        std::vector<int> curve;
    };
    // Test 1: items 1, 2 in minutes 1, 2; test 2 adds 3 in minute 2.
    for (const Case& c : {Case{1, {1, 2}}, Case{2, {1, 2, 2, 3}}}) {
        auto s = MakeProject({.tests = c.tests, .items = 10, .minutes = 2});
        SetRecall(*s, 1, {1, 2}, {1, 2});
        if (c.tests > 1) SetRecall(*s, 2, {2, 3}, {1, 2});
        Scorer(*s).Calculate();
        EXPECT_EQ(Curve(*s), c.curve);
    }
}

TEST(MinuteTest, ItemNewOnTestThreeCountsOnce) {
    auto s = MakeProject({.tests = 4, .items = 10, .minutes = 2});
    SetRecall(*s, 1, {1}, {1});
    SetRecall(*s, 2, {1}, {1});
    // Item 9 first appears at test 3 minute 2, which is overall minute 6. Its repeat at test 4
    // minute 1, overall minute 7, leaves the curve at 2.
    SetRecall(*s, 3, {9}, {2});
    SetRecall(*s, 4, {9}, {1});
    Scorer(*s).Calculate();
    EXPECT_EQ(Curve(*s), std::vector<int>({1, 1, 1, 1, 1, 2, 2, 2}));
}

TEST(MinuteTest, LuresStayOffTheCurve) {
    auto s = MakeProject({.tests = 2, .items = 8, .perCat = 4, .minutes = 1, .falseMem = true});
    SetRecall(*s, 1, {1, 4}, {1, 1});
    SetRecall(*s, 2, {8, 2}, {1, 1});
    Scorer(*s).Calculate();
    // With four items per category, 4 and 8 are lures, so each test's minute count and the curve
    // take only items 1 and 2.
    EXPECT_EQ(s->results.RecallByMin(1, 1), 1);
    EXPECT_EQ(s->results.RecallByMin(2, 1), 1);
    EXPECT_EQ(Curve(*s), std::vector<int>({1, 2}));
}

TEST(MinuteTest, RecallWithoutMinuteOnLaterTestIsNotPlacedInAnEarlierTest) {
    // Hand-edited file: a blank minute on test 4 would land in the last minute of test 3.
    auto s = MakeProject({.tests = 4, .items = 10, .minutes = 2});
    SetRecall(*s, 1, {1}, {1});
    SetRecall(*s, 4, {5}, {0});
    Scorer(*s).Calculate();
    // Minute 0 on test 4 would give overall index (4-1)*2+0 = 6, yet the curve stays flat and item
    // 5 is counted in no minute.
    EXPECT_EQ(Curve(*s), std::vector<int>({1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(s->results.RecallByMin(4, 1) + s->results.RecallByMin(4, 2), 0);
}

}  // namespace
}  // namespace velk
