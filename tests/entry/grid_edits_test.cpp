// Insert, Delete and the Minute Bump on the protocol of one test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/GridEdits.h"
#include "entry/ProjectTables.h"

namespace velk {
namespace {

// Two tests of N items with 9 minutes; ratings on test 1 only.
struct Fixture {
    AppState s;
    explicit Fixture(int items = 20, int minYes = 1) {
        ProjectParams& p = s.params;
        p.NumTests = 2;
        p.NumItems = static_cast<I16>(items);
        p.MinYes = static_cast<I16>(minYes);
        p.NumMinutes = minYes ? 9 : 0;
        p.RateYes = 1;
        p.RateMax = 5;
        p.TestRated(1) = "Y";
        p.TestRated(2) = "N";
        p.PrmFile = "Edits.prm";
        ReDimArrays(s);
    }
    SubjectData& sd() { return s.subject; }
    // Recalls in rows 1..n of test t: item 10 + r, minute r, rating (r % 5) + 1.
    void Fill(int t, int n) {
        for (int r = 1; r <= n; ++r) {
            sd().RecallItem(t, r) = static_cast<I16>(10 + r);
            sd().RecallMinute(t, r) = static_cast<I16>(r);
            sd().RecallRating(t, r) = static_cast<I16>(r % 5 + 1);
        }
    }
    std::vector<int> Items(int t) {
        std::vector<int> v;
        for (int r = 1; r <= s.params.NumItems; ++r) v.push_back(sd().RecallItem(t, r));
        return v;
    }
    std::vector<int> Minutes(int t) {
        std::vector<int> v;
        for (int r = 1; r <= s.params.NumItems; ++r) v.push_back(sd().RecallMinute(t, r));
        return v;
    }
    std::vector<int> Ratings(int t) {
        std::vector<int> v;
        for (int r = 1; r <= s.params.NumItems; ++r) v.push_back(sd().RecallRating(t, r));
        return v;
    }
};

std::vector<int> Padded(std::vector<int> v, size_t n) {
    v.resize(n, 0);
    return v;
}

TEST(Insert, OpensBlankRowsAndPushesTheRestDown) {
    Fixture f;
    f.Fill(1, 5);
    const GridSelection two{3, 1, 4, 3};
    EXPECT_EQ(InsertLosses(f.s.params, f.sd(), 1, two), "");
    InsertBlankRows(f.s.params, f.sd(), f.s.entry, 1, two);
    EXPECT_EQ(f.Items(1), Padded({11, 12, 0, 0, 13, 14, 15}, 20));
    EXPECT_EQ(f.Minutes(1), Padded({1, 2, 0, 0, 3, 4, 5}, 20));
    EXPECT_EQ(f.Ratings(1), Padded({2, 3, 0, 0, 4, 5, 1}, 20));

    // Only the selected columns move.
    Fixture g;
    g.Fill(1, 5);
    InsertBlankRows(g.s.params, g.sd(), g.s.entry, 1, {2, 1, 2, 2});
    EXPECT_EQ(g.Items(1), Padded({11, 0, 12, 13, 14, 15}, 20));
    EXPECT_EQ(g.Minutes(1), Padded({1, 0, 2, 3, 4, 5}, 20));
    EXPECT_EQ(g.Ratings(1), Padded({2, 3, 4, 5, 1}, 20));
}

TEST(Insert, NamesTheColumnsThatWouldLoseData) {
    struct Case {
        GridSelection sel;
        int test;
        bool ratingInLastRecall;
        std::string losses;
    };
    // The last recall sits in row N - 1 = 9 of 10; three rows inserted at row 1.
    const std::vector<Case> cases = {
        {{1, 1, 3, 1}, 1, false, "item"},
        {{1, 1, 3, 1}, 1, true, "item"},  // the Rating column is not selected
        {{1, 1, 3, 3}, 1, false, "item and minute"},
        {{1, 1, 3, 3}, 1, true, "item, minute and rating"},
        {{1, 2, 3, 3}, 1, true, "minute and rating"},
        {{1, 3, 3, 3}, 1, true, "rating"},
        {{1, 1, 1, 3}, 1, true, ""},  // one row fits the one blank row below
        {{1, 1, 3, 3}, 2, true, "item and minute"},  // test 2 has no ratings to lose
    };
    for (const Case& c : cases) {
        Fixture f(10);
        for (int r = 1; r <= 9; ++r) {
            f.sd().RecallItem(c.test, r) = static_cast<I16>(r);
            f.sd().RecallMinute(c.test, r) = 1;
        }
        if (c.ratingInLastRecall) f.sd().RecallRating(c.test, 9) = 2;
        EXPECT_EQ(InsertLosses(f.s.params, f.sd(), c.test, c.sel), c.losses)
            << "rows " << c.sel.r1 << ".." << c.sel.r2 << " columns " << c.sel.c1 << ".." << c.sel.c2;
    }
    Fixture f(10);
    f.sd().RecallItem(1, 9) = 7;
    f.sd().RecallRating(1, 9) = 2;
    EXPECT_EQ(InsertLosses(f.s.params, f.sd(), 1, {1, 1, 3, 3}), "item and rating");
    InsertBlankRows(f.s.params, f.sd(), f.s.entry, 1, {1, 1, 3, 3});
    EXPECT_EQ(f.Items(1), Padded({}, 10));  // the recall of row 9 went off the list

    // Recalls inside a selection at the bottom would go off the list too: they are named.
    Fixture b(10);
    b.sd().RecallItem(1, 9) = 4;
    b.sd().RecallMinute(1, 10) = 2;
    EXPECT_EQ(InsertLosses(b.s.params, b.sd(), 1, {9, 1, 10, 2}), "item and minute");
    EXPECT_EQ(InsertLosses(b.s.params, b.sd(), 1, {10, 1, 10, 2}), "minute");
    EXPECT_EQ(InsertLosses(b.s.params, b.sd(), 1, {8, 1, 8, 3}), "minute");
}

TEST(Insert, UnratedTestAndProjectWithoutMinutesKeepThoseColumns) {
    Fixture f(10, 0);
    f.Fill(2, 3);
    InsertBlankRows(f.s.params, f.sd(), f.s.entry, 2, {1, 1, 1, 3});
    EXPECT_EQ(f.Items(2), Padded({0, 11, 12, 13}, 10));
    EXPECT_EQ(f.Minutes(2), Padded({1, 2, 3}, 10));
    EXPECT_EQ(f.Ratings(2), Padded({2, 3, 4}, 10));
}

TEST(Delete, PullsTheRowsBelowUp) {
    Fixture f(10);
    f.Fill(1, 10);
    DeleteCells(f.s.params, f.sd(), 1, {2, 1, 3, 3});
    EXPECT_EQ(f.Items(1), (std::vector<int>{11, 14, 15, 16, 17, 18, 19, 20, 0, 0}));
    EXPECT_EQ(f.Minutes(1), (std::vector<int>{1, 4, 5, 6, 7, 8, 9, 10, 0, 0}));
    EXPECT_EQ(f.Ratings(1), (std::vector<int>{2, 5, 1, 2, 3, 4, 5, 1, 0, 0}));

    // Test 2 is not rated: its Rating column stays as it is.
    f.Fill(2, 4);
    DeleteCells(f.s.params, f.sd(), 2, {1, 1, 1, 3});
    EXPECT_EQ(f.Items(2), Padded({12, 13, 14}, 10));
    EXPECT_EQ(f.Ratings(2), Padded({2, 3, 4, 5}, 10));

    EXPECT_TRUE(DeleteNeedsQuestion({1, 1, 11, 3}));   // 33 cells
    EXPECT_FALSE(DeleteNeedsQuestion({1, 1, 10, 3}));  // 30 cells
    EXPECT_TRUE(DeleteNeedsQuestion({1, 1, 31, 1}));
}

TEST(MinuteBump, PlusOnOneCellAndOnSeveralRows) {
    // Every recall timed: +1 from the row to the last recall, never beyond NumMinutes.
    Fixture f(10);
    const std::vector<int> timed = {1, 2, 2, 8, 9, 9};
    for (int r = 1; r <= 6; ++r) {
        f.sd().RecallItem(1, r) = static_cast<I16>(r);
        f.sd().RecallMinute(1, r) = static_cast<I16>(timed[static_cast<size_t>(r - 1)]);
    }
    EXPECT_TRUE(MinuteBumpUp(f.s.params, f.sd(), 1, {3, 2, 3, 2}));
    EXPECT_EQ(f.Minutes(1), Padded({1, 2, 3, 9, 9, 9}, 10));

    // No recall timed yet: "+" on row 4 marks the boundary between minutes 1 and 2.
    Fixture g(10);
    for (int r = 1; r <= 6; ++r) g.sd().RecallItem(1, r) = static_cast<I16>(r);
    EXPECT_TRUE(MinuteBumpUp(g.s.params, g.sd(), 1, {4, 2, 4, 2}));
    EXPECT_EQ(g.Minutes(1), Padded({1, 1, 1, 2, 2, 2}, 10));
    // On row 1 every recall gets minute 1; below the last recall nothing changes.
    for (int r = 1; r <= 6; ++r) g.sd().RecallMinute(1, r) = 0;
    MinuteBumpUp(g.s.params, g.sd(), 1, {1, 2, 1, 2});
    EXPECT_EQ(g.Minutes(1), Padded({1, 1, 1, 1, 1, 1}, 10));
    g.sd().RecallMinute(1, 6) = 0;
    MinuteBumpUp(g.s.params, g.sd(), 1, {8, 2, 8, 2});
    EXPECT_EQ(g.Minutes(1), Padded({1, 1, 1, 1, 1, 0}, 10));

    // Several rows: each of them, blanks included, up to NumMinutes.
    Fixture h(10);
    h.sd().RecallMinute(1, 2) = 9;
    h.sd().RecallMinute(1, 3) = 4;
    MinuteBumpUp(h.s.params, h.sd(), 1, {1, 2, 3, 2});
    EXPECT_EQ(h.Minutes(1), Padded({1, 9, 5}, 10));
}

TEST(MinuteBump, BoundaryInAProjectOfOneMinuteStaysInRange) {
    Fixture f(6);
    f.s.params.NumMinutes = 1;
    for (int r = 1; r <= 4; ++r) f.sd().RecallItem(1, r) = static_cast<I16>(r);
    MinuteBumpUp(f.s.params, f.sd(), 1, {3, 2, 3, 2});
    EXPECT_EQ(f.Minutes(1), Padded({1, 1, 1, 1}, 6));
}

TEST(MinuteBump, MinusAndTheColumnRule) {
    Fixture f(8);
    f.Fill(1, 4);
    f.sd().RecallMinute(1, 7) = 3;  // a minute in a row without an item
    // One cell: every minute from that row to row N that is above 0.
    EXPECT_TRUE(MinuteBumpDown(f.s.params, f.sd(), 1, {2, 2, 2, 2}));
    EXPECT_EQ(f.Minutes(1), (std::vector<int>{1, 1, 2, 3, 0, 0, 2, 0}));
    // Several rows: those rows only.
    EXPECT_TRUE(MinuteBumpDown(f.s.params, f.sd(), 1, {1, 2, 2, 2}));
    EXPECT_EQ(f.Minutes(1), (std::vector<int>{0, 0, 2, 3, 0, 0, 2, 0}));

    const std::vector<int> before = f.Minutes(1);
    for (GridSelection sel : {GridSelection{1, 1, 1, 2}, GridSelection{1, 2, 2, 3}, GridSelection{1, 3, 1, 3}}) {
        EXPECT_FALSE(MinuteBumpUp(f.s.params, f.sd(), 1, sel));
        EXPECT_FALSE(MinuteBumpDown(f.s.params, f.sd(), 1, sel));
    }
    EXPECT_EQ(f.Minutes(1), before);
}

}  // namespace
}  // namespace velk
