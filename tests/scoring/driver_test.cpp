/*
 * Exercises the Scorer's driver steps: Filter and Unfilter of lures, Calculate over whole
 * protocols, SerialPosition tallies and InitializeMeasures between subjects. Helpers tick every
 * measure box, give each item its own serial position and check that every results table is zero.
 * The tests require that false-memory scoring sees only veridical items yet hands the recall lists
 * back as entered. They also require that per-subject values are cleared while the run totals
 * (problem lists and serial sums) carry over, and that random hand-edited protocols keep every
 * count within its list.
 */
#include <gtest/gtest.h>

#include <random>

#include "ScoringFixture.h"

namespace velk {
namespace {

using testing::ItemsOf;
using testing::MakeProject;
using testing::Padded;
using testing::ProjectSpec;
using testing::SetRecall;

// True when every table and value of the results is 0.
bool AllZero(const MeasureResults& r) {
    // zero1 walks a one-index table from 0 through Hi(), so index 0 is checked too; zero2 does the
    // same over both indices.
    auto zero1 = [](const auto& tab) {
        for (int i = 0; i <= tab.Hi(); ++i)
            if (tab(i) != 0) return false;
        return true;
    };
    auto zero2 = [](const auto& tab) {
        for (int i = 0; i <= tab.Hi1(); ++i)
            for (int j = 0; j <= tab.Hi2(); ++j)
                if (tab(i, j) != 0) return false;
        return true;
    };
    // Integer two-index tables come first, then the integer and float one-index tables; the six
    // first-to-last values are plain fields and are checked at the end.
    for (const auto* t : {&r.RecallByMin, &r.GainsByMin, &r.NewCatsByMin, &r.LureGainByMin, &r.FalseByMin,
                          &r.LureRecalled})
        if (!zero2(*t)) return false;
    for (const auto* t : {&r.CumulativeRecall, &r.FalseCumulative, &r.ItemsWithPattern, &r.LuresWithPattern,
                          &r.FalseNet, &r.CategoriesUsed, &r.RateAboveMedian, &r.RateBelowMedian, &r.RateAtMedian,
                          &r.Gains, &r.Losses, &r.LureGain, &r.LureLoss, &r.FalseAboveMid, &r.FalseBelowMid,
                          &r.FalseAtMid, &r.GainsAboveMedian, &r.GainsBelowMedian, &r.GainsAtMedian,
                          &r.FalseGainsAboveMid, &r.FalseGainsBelowMid, &r.FalseGainsAtMid})
        if (!zero1(*t)) return false;
    for (const auto* t : {&r.AvgItemsPerCat, &r.BiItr, &r.ItemsPreLure, &r.ItemsPostLure, &r.FalseRateAvg,
                          &r.ArcScore, &r.RatingSame, &r.RatingUp, &r.RatingDown, &r.RatingAvg, &r.FalseSame,
                          &r.FalseUp, &r.FalseDown})
        if (!zero1(*t)) return false;
    return r.FirstLastSame == 0 && r.FirstLastUp == 0 && r.FirstLastDown == 0 && r.FirstLastFalseSame == 0 &&
           r.FirstLastFalseUp == 0 && r.FirstLastFalseDown == 0;
}

void TickAll(MeasureSelection& sel) {
    sel.chkBasic = sel.chkBi = sel.chkIP = sel.chkCat = sel.chkRat = 1;
    sel.chkFBasic = sel.chkFPos = sel.chkFwhich = sel.chkFIP = 1;
    sel.chkMinNet = sel.chkMinCum = sel.chkMinCat = sel.chkMinGains = 1;
    sel.chkItemAnalysis = 1;
}

// Serial order 1..N by item, lures without a position.
void IdentityOrder(AppState& s) {
    // Item i gets position i, and the sums table is sized tests by items, so an item's tally lands
    // in the column of its own number.
    const int n = s.params.NumItems;
    s.serial.ItemOrder.Resize(n);
    for (int i = 1; i <= n; ++i) s.serial.ItemOrder(i) = static_cast<I16>(i);
    s.serial.PositionCount = static_cast<I16>(n);
    s.serial.SerialPositionSums.Resize(s.params.NumTests, n);
}

// Lures here are items 4, 8 and 12. Each minute and rating is derived from its item number, so the
// checks can tell whether it moved with its item when Filter closes up the list.
TEST(FilterTest, TakesEveryLureOutAndUnfilterPutsThemBack) {
    struct Case {
        std::vector<int> items;
        std::vector<int> veridical;
    };
    const Case cases[] = {
        {{1, 4, 2, 8, 5}, {1, 2, 5}},
        {{4, 8, 1}, {1}},          // two lures in a row, at the head
        {{1, 2, 3, 12}, {1, 2, 3}},  // lure in the last position
        {{4, 8, 12}, {}},          // lures only
        {{1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        auto s = MakeProject({.tests = 1, .items = 12, .perCat = 4, .minutes = 3, .rateMax = 5, .falseMem = true});
        std::vector<int> minutes, ratings;
        for (int x : c.items) {
            minutes.push_back(x % 3 + 1);
            ratings.push_back(x % 5 + 1);
        }
        SetRecall(*s, 1, c.items, minutes, ratings);
        Scorer sc(*s);
        sc.Filter();
        EXPECT_EQ(ItemsOf(*s, 1), Padded(c.veridical, 12));
        EXPECT_EQ(s->subject.RecallCount(1), static_cast<int>(c.veridical.size()));
        for (size_t k = 0; k < c.veridical.size(); ++k) {  // minutes and ratings move with their items
            const int x = c.veridical[k], p = static_cast<int>(k) + 1;
            EXPECT_EQ(s->subject.RecallMinute(1, p), x % 3 + 1);
            EXPECT_EQ(s->subject.RecallRating(1, p), x % 5 + 1);
        }
        sc.Unfilter();
        EXPECT_EQ(ItemsOf(*s, 1), Padded(c.items, 12));
        EXPECT_EQ(s->subject.RecallCount(1), static_cast<int>(c.items.size()));
        EXPECT_EQ(s->subject.RecallRating(1, 1), c.items[0] % 5 + 1);
        // After restoring, Unfilter leaves the saved copy at 0 in every position.
        for (int p = 1; p <= 12; ++p) EXPECT_EQ(s->scratch.SavedItem(1, p), 0);
    }
}

TEST(FilterTest, ListWithAGapEnds) {
    // A hand-edited file: the count says two filled positions, but a blank stands first.
    auto s = MakeProject({.tests = 1, .items = 12, .perCat = 4, .falseMem = true});
    // The count is 2 but position 1 is blank. Filter keeps nothing and sets the count to 0, yet
    // Unfilter writes back all three positions, blank included.
    SetRecall(*s, 1, {0, 4, 8}, {}, {}, 2);
    Scorer sc(*s);
    sc.Filter();
    EXPECT_EQ(ItemsOf(*s, 1), Padded({}, 12));
    EXPECT_EQ(s->subject.RecallCount(1), 0);
    sc.Unfilter();
    EXPECT_EQ(ItemsOf(*s, 1), Padded({0, 4, 8}, 12));
}

TEST(CalculateTest, FalseMemoryMeasuresSeeVeridicalRecallAndListsComeBack) {
    auto s = MakeProject({.tests = 1, .items = 12, .perCat = 4, .rateMax = 5, .falseMem = true});
    TickAll(s->selection);
    IdentityOrder(*s);
    SetRecall(*s, 1, {1, 4, 2, 8, 5}, {}, {5, 5, 1, 5, 3});
    // The veridical items 1, 2 and 5 are rated 5, 1 and 3 on a 1-5 scale: one above the middle,
    // one below and one at it. Items 4 and 8 get no serial tally, while item 5 adds 1 at position
    // 5.
    Scorer(*s).Calculate();
    // Rating split and serial tally ran on 1, 2, 5 only.
    EXPECT_EQ(s->results.RateAboveMedian(1), 1);
    EXPECT_EQ(s->results.RateBelowMedian(1), 1);
    EXPECT_EQ(s->results.RateAtMedian(1), 1);
    EXPECT_EQ(s->serial.SerialPositionSums(1, 4), 0.0f);
    EXPECT_EQ(s->serial.SerialPositionSums(1, 8), 0.0f);
    EXPECT_EQ(s->serial.SerialPositionSums(1, 5), 1.0f);
    // The lists hold every recall again; the count is the net one.
    EXPECT_EQ(ItemsOf(*s, 1), Padded({1, 4, 2, 8, 5}, 12));
    // The count ends at the veridical 3 while the list again holds all five entries, and FalseNet
    // holds the 2 lures.
    EXPECT_EQ(s->subject.RecallCount(1), 3);
    EXPECT_EQ(s->results.FalseNet(1), 2);
    // The last by-item view includes the lures.
    EXPECT_EQ(s->scratch.ByItem(1, 4), 4);
    EXPECT_EQ(s->scratch.ByItem(1, 8), 8);
}

TEST(CalculateTest, WithoutFalseMemoryListsAndCountsStayAsTheyCame) {
    auto s = MakeProject({.tests = 2, .items = 12, .perCat = 4});
    TickAll(s->selection);
    IdentityOrder(*s);
    SetRecall(*s, 1, {1, 4, 2});
    SetRecall(*s, 2, {4, 8});
    // Without false memory nothing is filtered, so the counts keep the raw 3 and 2, the lures stay
    // in ByItem, and FalseNet and LureRecalled stay 0.
    Scorer(*s).Calculate();
    EXPECT_EQ(ItemsOf(*s, 1), Padded({1, 4, 2}, 12));
    EXPECT_EQ(s->subject.RecallCount(1), 3);
    EXPECT_EQ(s->subject.RecallCount(2), 2);
    EXPECT_EQ(s->scratch.ByItem(1, 4), 4);
    EXPECT_EQ(s->results.FalseNet(1), 0);
    EXPECT_EQ(s->results.LureRecalled(1, 1), 0);
    EXPECT_EQ(s->results.Gains(2), 1);  // item 8 is an ordinary item here
}

TEST(CalculateTest, SingleTestLeavesPairMeasuresAtZero) {
    auto s = MakeProject({.tests = 1, .items = 10, .minutes = 2, .rateMax = 5});
    TickAll(s->selection);
    IdentityOrder(*s);
    SetRecall(*s, 1, {3, 1, 2}, {1, 1, 2}, {5, 4, 1});
    // With one test there is no pair, so gains, losses, ITR and pattern counts stay 0 and no ITR
    // problem is logged. CumulativeRecall(2) is 3 because items 3 and 1 come at minute 1 and item
    // 2 at minute 2.
    Scorer(*s).Calculate();
    EXPECT_EQ(s->results.Gains(1), 0);
    EXPECT_EQ(s->results.Losses(1), 0);
    EXPECT_EQ(s->results.BiItr(1), 0.0f);
    for (int x = 0; x <= 2; ++x) EXPECT_EQ(s->results.ItemsWithPattern(x), 0);
    EXPECT_EQ(s->master.ItrProblems, "");
    EXPECT_EQ(s->results.CumulativeRecall(2), 3);
}

// Item 7 sits at position 3 and item 2 at position 1, and each of the two subjects adds 1 to those
// cells. InitializeMeasures between subjects leaves the sums alone, so each cell reaches 2, while
// test 1 position 3 stays 0.
TEST(SerialPositionTest, SumsAddUpOverSubjects) {
    auto s = MakeProject({.tests = 2, .items = 10});
    s->selection.chkItemAnalysis = 1;
    s->serial.ItemOrder.Resize(10);
    s->serial.ItemOrder(7) = 3;
    s->serial.ItemOrder(2) = 1;
    s->serial.PositionCount = 10;
    s->serial.SerialPositionSums.Resize(2, 10);
    Scorer sc(*s);
    sc.InitializeMeasures();
    for (const char* id : {"A", "B"}) {
        s->subject.SubjectId = id;
        SetRecall(*s, 1, {2});
        SetRecall(*s, 2, {7, 2});
        sc.Calculate();
        sc.InitializeMeasures();
    }
    EXPECT_EQ(s->serial.SerialPositionSums(2, 3), 2.0f);
    EXPECT_EQ(s->serial.SerialPositionSums(2, 1), 2.0f);
    EXPECT_EQ(s->serial.SerialPositionSums(1, 1), 2.0f);
    EXPECT_EQ(s->serial.SerialPositionSums(1, 3), 0.0f);
}

TEST(SerialPositionTest, OrderOutsideItsTablesIsSkipped) {
    auto s = MakeProject({.tests = 1, .items = 10});
    s->serial.ItemOrder.Resize(5);  // shorter than the items
    s->serial.ItemOrder(1) = 99;    // position past the sums
    s->serial.ItemOrder(2) = 2;
    s->serial.SerialPositionSums.Resize(1, 5);
    SetRecall(*s, 1, {1, 2, 9});
    // Item 1 maps past the five-column sums and item 9 lies past the five-entry order; both are
    // skipped, and only item 2 is tallied at position 2.
    Scorer(*s).SerialPosition();
    EXPECT_EQ(s->serial.SerialPositionSums(1, 2), 1.0f);
}

TEST(InitializeMeasuresTest, ClearsProtocolAndMeasuresButNotRunTotals) {
    auto s = MakeProject(
        {.tests = 3, .items = 12, .perCat = 4, .minutes = 2, .rateMax = 5, .rated = "YYY", .falseMem = true});
    TickAll(s->selection);
    IdentityOrder(*s);
    s->subject.SubjectId = "S1";
    SetRecall(*s, 1, {1, 4, 2, 8}, {1, 1, 2, 2}, {5, 4, 3, 2});
    SetRecall(*s, 2, {}, {}, {});
    SetRecall(*s, 3, {4, 1, 2, 12}, {1, 1, 2, 2}, {2, 5, 3, 1});
    for (int t = 1; t <= 3; ++t)
        for (int i = 1; i <= 12; ++i) {
            s->entry.ScratchItem(t, i) = static_cast<I16>(i);
            s->entry.ScratchMinute(t, i) = 1;
            s->entry.ScratchRating(t, i) = 4;
        }
    for (int x = 0; x <= 8; ++x) s->master.PatternLabels(x) = "CNC";
    Scorer sc(*s);
    sc.Calculate();
    // Every kind of data is filled first and checked nonzero, so the later zeros show that
    // InitializeMeasures cleared them. The blank test 2 makes both problem lists nonempty, and
    // item 1 at position 1 of test 1 gives a serial sum of 1.
    ASSERT_FALSE(AllZero(s->results));
    ASSERT_NE(s->results.ItemsWithPattern(0), 0);
    const std::string itr = s->master.ItrProblems, arc = s->master.ArcProblems;
    ASSERT_NE(itr, "");
    ASSERT_NE(arc, "");
    const float sum = s->serial.SerialPositionSums(1, 1);
    ASSERT_EQ(sum, 1.0f);

    // After clearing, the results, recall lists, counts, by-item views, scratch items and minutes,
    // and pattern labels go to 0 or empty. The scratch ratings, both problem lists and the serial
    // sums keep their values.
    sc.InitializeMeasures();
    EXPECT_TRUE(AllZero(s->results));
    for (int t = 1; t <= 3; ++t) {
        EXPECT_EQ(s->subject.RecallCount(t), 0);
        EXPECT_EQ(ItemsOf(*s, t), Padded({}, 12));
        for (int i = 1; i <= 12; ++i) {
            EXPECT_EQ(s->scratch.ByItem(t, i), 0);
            EXPECT_EQ(s->subject.RecallRating(t, i), 0);
            EXPECT_EQ(s->entry.ScratchItem(t, i), 0);
            EXPECT_EQ(s->entry.ScratchMinute(t, i), 0);
            EXPECT_EQ(s->entry.ScratchRating(t, i), 4);  // the pool's ratings stay
        }
    }
    EXPECT_EQ(s->scratch.FirstLastRepeated, 0);
    EXPECT_EQ(s->scratch.FirstLastLureRepeated, 0);
    EXPECT_EQ(s->scratch.RatingSum(1), 0);
    EXPECT_EQ(s->scratch.ItrFailed(2), 0);
    for (int x = 0; x <= 8; ++x) EXPECT_EQ(s->master.PatternLabels(x), "");
    EXPECT_EQ(s->master.ItrProblems, itr);
    EXPECT_EQ(s->master.ArcProblems, arc);
    EXPECT_EQ(s->serial.SerialPositionSums(1, 1), sum);
}

TEST(InitializeMeasuresTest, SecondSubjectGetsItsOwnCounts) {
    auto s = MakeProject({.tests = 2, .items = 10, .minutes = 2, .rateMax = 5});
    TickAll(s->selection);
    IdentityOrder(*s);
    Scorer sc(*s);
    sc.InitializeMeasures();
    // Both rounds enter the same protocol and expect the same values, so any count carried over
    // from round 1 would show. Test 2 gains items 3 and 4, and pattern 0 holds the 6 of 10 items
    // recalled on neither test. Item 2 goes from rating 1 to 5, so RatingUp is 1 of 1, and
    // cumulative distinct items reach 4 by test 2's last minute.
    for (int round = 0; round < 2; ++round) {
        SetRecall(*s, 1, {1, 2}, {1, 2}, {5, 1});
        SetRecall(*s, 2, {2, 3, 4}, {1, 1, 2}, {5, 5, 5});
        sc.Calculate();
        EXPECT_EQ(s->results.Gains(2), 2);
        EXPECT_EQ(s->results.ItemsWithPattern(0), 6);
        EXPECT_EQ(s->results.CumulativeRecall(4), 4);
        EXPECT_EQ(s->results.RatingAvg(2), 5.0f);
        EXPECT_EQ(s->results.RatingUp(2), 1.0f);
        sc.InitializeMeasures();
    }
}

// Protocols a hand-edited file can hold: duplicates, gaps, blank minutes, large ratings.
// Calculate must stay within its tables, give the lists back unchanged, and keep every
// count within the list.
TEST(CalculateTest, OddProtocolsStayInBoundsAndKeepTheirLists) {
    // A fixed seed keeps the 300 rounds repeatable. Each round varies the tests (1-5), items per
    // category (1-4) and categories (2-4), and alternates false memory on and off.
    std::mt19937 gen(12345);
    for (int round = 0; round < 300; ++round) {
        const bool falseMem = round % 2 == 0;
        const int T = 1 + round % 5, perCat = 1 + round % 4, N = perCat * (2 + round % 3);
        auto s = MakeProject({.tests = T, .items = N, .perCat = perCat, .minutes = 1 + round % 3, .rateMax = 6,
                              .falseMem = falseMem});
        for (int t = 1; t <= T; ++t) s->params.TestRated(t) = (round + t) % 3 == 0 ? "N" : "Y";
        TickAll(s->selection);
        IdentityOrder(*s);
        s->subject.SubjectId = "R" + std::to_string(round);
        // Item 0 and minute 0 are blanks, so lists get gaps; repeated draws give duplicates;
        // ratings run up to the largest I16 value.
        std::uniform_int_distribution<int> item(0, N), minute(0, s->params.NumMinutes), rating(0, 32767),
            len(0, N);
        std::vector<std::vector<int>> before(static_cast<size_t>(T) + 1);
        for (int t = 1; t <= T; ++t) {
            const int n = len(gen);
            std::vector<int> items, minutes, ratings;
            for (int k = 0; k < n; ++k) {
                items.push_back(item(gen));
                minutes.push_back(minute(gen));
                ratings.push_back(rating(gen));
            }
            // The count skips blanks while the blanks keep their positions, so the count and the
            // last filled position can differ.
            int filled = 0;
            for (int x : items) filled += x > 0 ? 1 : 0;
            SetRecall(*s, t, items, minutes, ratings, filled);
            before[static_cast<size_t>(t)] = ItemsOf(*s, t);
        }
        Scorer sc(*s);
        sc.Calculate();
        int patterns = 0;
        // Each of the 2^T recall patterns is tallied separately for items and for lures. With two
        // or more tests, every item must fall into exactly one cell, so the totals sum to N.
        for (int x = 0; x < (1 << T); ++x) patterns += s->results.ItemsWithPattern(x) + s->results.LuresWithPattern(x);
        if (T > 1) EXPECT_EQ(patterns, N);
        for (int t = 1; t <= T; ++t) {
            // The comparison is against the lists as entered, before Calculate filtered them.
            EXPECT_EQ(ItemsOf(*s, t), before[static_cast<size_t>(t)]);
            EXPECT_GE(s->subject.RecallCount(t), 0);
            EXPECT_LE(s->subject.RecallCount(t), N);
            EXPECT_GE(s->scratch.ItrObserved(t), 0);
            EXPECT_LE(s->scratch.ItrObserved(t), N);
            EXPECT_GE(s->scratch.PreLureTotal(t), 0);
            EXPECT_LE(s->scratch.PreLureTotal(t), N);
        }
        sc.InitializeMeasures();
        EXPECT_TRUE(AllZero(s->results));
    }
}

}  // namespace
}  // namespace velk
