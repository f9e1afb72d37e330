// Whole protocols worked out by hand from the measure definitions, and the last-digit rules of
// truncation (which value is cut: the stored single or the double quotient).
#include <gtest/gtest.h>

#include "ScoringFixture.h"

namespace velk {
namespace {

using testing::ItemsOf;
using testing::MakeProject;
using testing::Padded;
using testing::SetRecall;

// Tests 1..NumTests of a per-test table.
template <class Tab>
auto PerTest(const AppState& s, const Tab& tab) {
    std::vector<std::decay_t<decltype(tab(0))>> v;
    for (int t = 1; t <= s.params.NumTests; ++t) v.push_back(tab(t));
    return v;
}

// Minutes 1..NumMinutes of test t.
template <class Tab>
std::vector<int> ByMinute(const AppState& s, const Tab& tab, int t) {
    std::vector<int> v;
    for (int m = 1; m <= s.params.NumMinutes; ++m) v.push_back(tab(t, m));
    return v;
}

template <class Tab>
std::vector<int> Overall(const AppState& s, const Tab& tab) {
    std::vector<int> v;
    for (int k = 1; k <= s.params.NumMinutes * s.params.NumTests; ++k) v.push_back(tab(k));
    return v;
}

using Ints = std::vector<int>;
using I16s = std::vector<I16>;
using Floats = std::vector<float>;

// Three tests; categories 1..3 hold the studied items 1-3, 5-7, 9-11 and the lures 4, 8, 12;
// two minutes; ratings 1..5 (midpoint 3) on tests 1 and 3 only.
//   test 1: 1 2 [4] 5 9 3         minutes 1 1 1 2 2 2     ratings 5 4 2 3 2 4
//   test 2: 2 1 [8] 6 5 10        minutes 1 1 1 2 2 2     (not rated)
//   test 3: 5 6 [4] 1 7 2 [12]    minutes 1 1 1 2 2 2 2   ratings 3 4 1 5 5 5 2
// Veridical lists: 1 2 5 9 3 / 2 1 6 5 10 / 5 6 1 7 2.
class HandScoredProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        s = MakeProject({.tests = 3, .items = 12, .perCat = 4, .minutes = 2, .rateMax = 5, .rated = "YNY",
                         .falseMem = true});
        s->selection.chkIP = 1;
        s->selection.chkItemAnalysis = 1;
        s->serial.ItemOrder.Resize(12);
        const int order[13] = {0, 3, 7, 1, 0, 9, 2, 5, 0, 4, 8, 6, 0};
        for (int i = 1; i <= 12; ++i) s->serial.ItemOrder(i) = static_cast<I16>(order[i]);
        s->serial.PositionCount = 9;
        s->serial.SerialPositionSums.Resize(3, 12);
    }
    void Fill() {
        s->subject.SubjectId = "P1";
        SetRecall(*s, 1, {1, 2, 4, 5, 9, 3}, {1, 1, 1, 2, 2, 2}, {5, 4, 2, 3, 2, 4});
        SetRecall(*s, 2, {2, 1, 8, 6, 5, 10}, {1, 1, 1, 2, 2, 2});
        SetRecall(*s, 3, {5, 6, 4, 1, 7, 2, 12}, {1, 1, 1, 2, 2, 2, 2}, {3, 4, 1, 5, 5, 5, 2});
    }
    void ExpectEveryMeasure() const {
        const MeasureResults& r = s->results;
        const MeasureScratch& x = s->scratch;

        // Net counts; the lists hold every recall again.
        EXPECT_EQ(PerTest(*s, s->subject.RecallCount), (I16s{5, 5, 5}));
        EXPECT_EQ(ItemsOf(*s, 3), Padded({5, 6, 4, 1, 7, 2, 12}, 12));
        EXPECT_EQ(s->subject.RecallRating(3, 7), 2);

        // Test to test: 6 and 10 gained on test 2 (minute 2), 3 and 9 lost; 7 gained on test 3
        // (minute 2, rating 5), 10 lost. Test 2 is unrated: no split, no pair shares.
        EXPECT_EQ(PerTest(*s, r.Gains), (I16s{0, 2, 1}));
        EXPECT_EQ(PerTest(*s, r.Losses), (I16s{0, 2, 1}));
        EXPECT_EQ(ByMinute(*s, r.GainsByMin, 2), (Ints{0, 2}));
        EXPECT_EQ(ByMinute(*s, r.GainsByMin, 3), (Ints{0, 1}));
        EXPECT_EQ(PerTest(*s, r.GainsAboveMedian), (I16s{0, 0, 1}));
        EXPECT_EQ(PerTest(*s, r.GainsBelowMedian), (I16s{0, 0, 0}));
        EXPECT_EQ(PerTest(*s, r.GainsAtMedian), (I16s{0, 0, 0}));
        EXPECT_EQ(PerTest(*s, x.RepeatedRated), (I16s{0, 0, 0}));
        EXPECT_EQ(PerTest(*s, r.RatingSame), (Floats{0, 0, 0}));
        EXPECT_EQ(PerTest(*s, r.RatingUp), (Floats{0, 0, 0}));
        EXPECT_EQ(PerTest(*s, r.RatingDown), (Floats{0, 0, 0}));
        // Items 1, 2, 5 on tests 1 and 3: 5->5, 4->5, 3->3.
        EXPECT_EQ(x.FirstLastRepeated, 3);
        EXPECT_EQ(r.FirstLastSame, 0.66f);
        EXPECT_EQ(r.FirstLastUp, 0.33f);
        EXPECT_EQ(r.FirstLastDown, 0.0f);

        // Patterns, lures included: 1 2 5 CCC; 3 9 CNN; 6 NCC; 10 NCN; 7 NNC; 11 NNN;
        // lures 4 CNC, 8 NCN, 12 NNC.
        EXPECT_EQ(PerTest(*s, r.ItemsWithPattern), (I16s{1, 1, 1}));  // patterns 1..3
        EXPECT_EQ(r.ItemsWithPattern(0), 1);
        EXPECT_EQ(r.ItemsWithPattern(4), 2);
        EXPECT_EQ(r.ItemsWithPattern(5), 0);
        EXPECT_EQ(r.ItemsWithPattern(6), 0);
        EXPECT_EQ(r.ItemsWithPattern(7), 3);
        const I16s lures{r.LuresWithPattern(0), r.LuresWithPattern(1), r.LuresWithPattern(2), r.LuresWithPattern(3),
                         r.LuresWithPattern(4), r.LuresWithPattern(5), r.LuresWithPattern(6), r.LuresWithPattern(7)};
        EXPECT_EQ(lures, (I16s{0, 1, 1, 0, 0, 1, 0, 0}));

        // ITR: pair 1-2 repeats on test 2; 1-6 and 6-5 repeat on test 3. Chance 12/25 and 24/25;
        // the scores 13/25 and 26/25 are cut exactly (a binary cut would lose a unit).
        EXPECT_EQ(PerTest(*s, x.ItrObserved), (I16s{0, 1, 2}));
        EXPECT_EQ(PerTest(*s, x.CommonItems), (I16s{0, 3, 4}));
        EXPECT_EQ(PerTest(*s, x.ItrExpected), (Floats{0, 0.48f, 0.96f}));
        EXPECT_EQ(PerTest(*s, r.BiItr), (Floats{0, 0.52f, 1.04f}));
        EXPECT_EQ(s->master.ItrProblems, "");

        // Minutes.
        EXPECT_EQ(ByMinute(*s, r.RecallByMin, 1), (Ints{2, 3}));
        EXPECT_EQ(ByMinute(*s, r.RecallByMin, 2), (Ints{2, 3}));
        EXPECT_EQ(ByMinute(*s, r.RecallByMin, 3), (Ints{2, 3}));
        EXPECT_EQ(Overall(*s, x.NewByMinute), (Ints{0, 0, 0, 0, 0, 1}));
        EXPECT_EQ(Overall(*s, r.CumulativeRecall), (Ints{2, 5, 5, 7, 7, 8}));

        // Categories: counts 3,1,1 / 2,2,1 / 2,3,0; R = 1, 2, 1; E(R) = 11/5-1, 9/5-1, 13/5-1 as singles.
        EXPECT_EQ(PerTest(*s, r.CategoriesUsed), (I16s{3, 3, 2}));
        EXPECT_EQ(ByMinute(*s, r.NewCatsByMin, 1), (Ints{1, 2}));
        EXPECT_EQ(ByMinute(*s, r.NewCatsByMin, 2), (Ints{1, 2}));
        EXPECT_EQ(ByMinute(*s, r.NewCatsByMin, 3), (Ints{1, 1}));
        EXPECT_EQ(PerTest(*s, x.ArcRepetitions), (I16s{1, 2, 1}));
        EXPECT_EQ(PerTest(*s, x.ArcSumSquares), (std::vector<int32_t>{11, 9, 13}));
        EXPECT_EQ(PerTest(*s, x.ArcExpected), (Floats{1.2f, 0.8f, 1.6f}));
        EXPECT_EQ(PerTest(*s, x.ArcMaxR), (I16s{2, 2, 3}));
        // Exactly -0.25 stays; -3/7 lies truly below -.428.
        EXPECT_EQ(PerTest(*s, r.ArcScore), (Floats{-0.25f, 1.0f, -0.429f}));
        EXPECT_EQ(PerTest(*s, r.AvgItemsPerCat), (Floats{1.66f, 1.66f, 2.5f}));
        EXPECT_EQ(s->master.ArcProblems, "");

        // Ratings of the veridical recall; the unrated test's blanks lie below the midpoint.
        EXPECT_EQ(PerTest(*s, r.RateAboveMedian), (I16s{3, 0, 4}));
        EXPECT_EQ(PerTest(*s, r.RateBelowMedian), (I16s{1, 5, 0}));
        EXPECT_EQ(PerTest(*s, r.RateAtMedian), (I16s{1, 0, 1}));
        EXPECT_EQ(PerTest(*s, x.RatingSum), (std::vector<int32_t>{18, 0, 22}));
        EXPECT_EQ(PerTest(*s, r.RatingAvg), (Floats{3.6f, 0, 4.4f}));  // 18/5 exactly

        // Lures.
        EXPECT_EQ(PerTest(*s, r.FalseNet), (I16s{1, 1, 2}));
        for (int t = 1; t <= 3; ++t) {
            const int expected[4][4] = {{}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 1}};
            for (int L = 1; L <= 3; ++L) EXPECT_EQ(r.LureRecalled(t, L), expected[t][L]) << t << " " << L;
        }
        EXPECT_EQ(PerTest(*s, r.ItemsPreLure), (Floats{2, 0, 0}));
        EXPECT_EQ(PerTest(*s, r.ItemsPostLure), (Floats{1, 2, 1}));
        EXPECT_EQ(PerTest(*s, r.FalseAboveMid), (I16s{0, 0, 0}));
        EXPECT_EQ(PerTest(*s, r.FalseBelowMid), (I16s{1, 0, 2}));
        EXPECT_EQ(PerTest(*s, r.FalseAtMid), (I16s{0, 0, 0}));
        EXPECT_EQ(PerTest(*s, x.LureRatingSum), (std::vector<int32_t>{2, 0, 3}));
        EXPECT_EQ(PerTest(*s, r.FalseRateAvg), (Floats{2, 0, 1.5f}));
        EXPECT_EQ(PerTest(*s, r.LureGain), (I16s{0, 1, 2}));
        EXPECT_EQ(PerTest(*s, r.LureLoss), (I16s{0, 1, 1}));
        EXPECT_EQ(ByMinute(*s, r.LureGainByMin, 2), (Ints{1, 0}));
        EXPECT_EQ(ByMinute(*s, r.LureGainByMin, 3), (Ints{1, 1}));
        EXPECT_EQ(PerTest(*s, r.FalseGainsAboveMid), (I16s{0, 0, 0}));
        EXPECT_EQ(PerTest(*s, r.FalseGainsBelowMid), (I16s{0, 0, 2}));
        EXPECT_EQ(PerTest(*s, r.FalseGainsAtMid), (I16s{0, 0, 0}));
        EXPECT_EQ(PerTest(*s, x.LureRepeatedRated), (I16s{0, 0, 0}));
        EXPECT_EQ(PerTest(*s, r.FalseSame), (Floats{0, 0, 0}));
        EXPECT_EQ(PerTest(*s, r.FalseUp), (Floats{0, 0, 0}));
        EXPECT_EQ(PerTest(*s, r.FalseDown), (Floats{0, 0, 0}));
        EXPECT_EQ(x.FirstLastLureRepeated, 1);  // lure 1: 2 -> 1
        EXPECT_EQ(r.FirstLastFalseSame, 0.0f);
        EXPECT_EQ(r.FirstLastFalseUp, 0.0f);
        EXPECT_EQ(r.FirstLastFalseDown, 1.0f);
        EXPECT_EQ(ByMinute(*s, r.FalseByMin, 1), (Ints{1, 0}));
        EXPECT_EQ(ByMinute(*s, r.FalseByMin, 2), (Ints{1, 0}));
        EXPECT_EQ(ByMinute(*s, r.FalseByMin, 3), (Ints{1, 1}));
        EXPECT_EQ(Overall(*s, r.FalseCumulative), (Ints{1, 1, 2, 2, 2, 3}));
    }
    std::unique_ptr<AppState> s;
};

TEST_F(HandScoredProtocol, EveryMeasure) {
    Fill();
    Scorer(*s).Calculate();
    ExpectEveryMeasure();
    // Serial positions of the veridical recall only; lures have none.
    const float sums[4][10] = {{},
                               {0, 1, 0, 1, 1, 0, 0, 1, 0, 1},
                               {0, 0, 1, 1, 0, 0, 0, 1, 1, 1},
                               {0, 0, 1, 1, 0, 1, 0, 1, 0, 1}};
    for (int t = 1; t <= 3; ++t)
        for (int p = 0; p <= 9; ++p) EXPECT_EQ(s->serial.SerialPositionSums(t, p), sums[t][p]) << t << " " << p;
}

TEST_F(HandScoredProtocol, SameProtocolAgainAfterTheReset) {
    Scorer sc(*s);
    sc.InitializeMeasures();
    for (int round = 1; round <= 3; ++round) {
        Fill();
        sc.Calculate();
        ExpectEveryMeasure();
        sc.InitializeMeasures();
    }
    EXPECT_EQ(s->serial.SerialPositionSums(3, 9), 3.0f);
    EXPECT_EQ(s->serial.SerialPositionSums(2, 8), 3.0f);
}

// Shares and averages are cut from their exact quotients: 7/10 gives .7 and 31/10 gives 3.1,
// where a cut of the nearest single (3.0999999) would give 3.09.
TEST(Truncation, SharesAndAveragesFromTheExactQuotient) {
    // Pairs of items: studied 1, 3, ..., 19 and lures 2, 4, ..., 20, all recalled in order on three
    // rated tests. Seven of each kind keep rating 3; two rise (2, 3, 4); one falls (4, 3, 2).
    auto s = MakeProject({.tests = 3, .items = 20, .perCat = 2, .rateMax = 5, .falseMem = true});
    for (int t = 1; t <= 3; ++t) {
        std::vector<int> items, ratings;
        for (int i = 1; i <= 20; ++i) {
            const int k = (i + 1) / 2;  // the pair's number, 1..10
            items.push_back(i);
            ratings.push_back(k <= 7 ? 3 : k <= 9 ? 1 + t : 5 - t);
        }
        SetRecall(*s, t, items, {}, ratings);
    }
    Scorer(*s).Calculate();
    const MeasureResults& r = s->results;
    EXPECT_EQ(PerTest(*s, r.RatingSame), (Floats{0, 0.7f, 0.7f}));
    EXPECT_EQ(PerTest(*s, r.RatingUp), (Floats{0, 0.2f, 0.2f}));
    EXPECT_EQ(PerTest(*s, r.RatingDown), (Floats{0, 0.1f, 0.1f}));
    EXPECT_EQ(r.FirstLastSame, 0.7f);
    EXPECT_EQ(PerTest(*s, r.FalseSame), (Floats{0, 0.7f, 0.7f}));
    EXPECT_EQ(PerTest(*s, r.FalseUp), (Floats{0, 0.2f, 0.2f}));
    EXPECT_EQ(PerTest(*s, r.FalseDown), (Floats{0, 0.1f, 0.1f}));
    EXPECT_EQ(r.FirstLastFalseSame, 0.7f);
    EXPECT_EQ(r.FirstLastFalseUp, 0.2f);
    EXPECT_EQ(r.FirstLastFalseDown, 0.1f);
    // Sums 29, 30, 31 over ten recalls, for the items and for the lures.
    EXPECT_EQ(PerTest(*s, r.RatingAvg), (Floats{2.9f, 3.0f, 3.1f}));
    EXPECT_EQ(PerTest(*s, r.FalseRateAvg), (Floats{2.9f, 3.0f, 3.1f}));
    EXPECT_EQ(PerTest(*s, s->subject.RecallCount), (I16s{10, 10, 10}));
}

TEST(Truncation, LureAndCategoryAveragesFromTheExactQuotient) {
    // Five categories of four; 7 associates before 5 lures, 7 studied items in 5 categories,
    // lure ratings summing to 7: each 7/5 exactly 1.4 (its nearest single, 1.3999999, would cut to 1.39).
    auto s = MakeProject({.tests = 1, .items = 20, .perCat = 4, .rateMax = 5, .falseMem = true});
    SetRecall(*s, 1, {1, 2, 3, 4, 5, 8, 9, 12, 13, 16, 17, 20}, {}, {3, 3, 3, 1, 3, 1, 3, 1, 3, 2, 3, 2});
    Scorer(*s).Calculate();
    EXPECT_EQ(s->results.FalseNet(1), 5);
    EXPECT_EQ(s->results.ItemsPreLure(1), 1.4f);
    EXPECT_EQ(s->results.ItemsPostLure(1), 0.0f);
    EXPECT_EQ(s->results.FalseRateAvg(1), 1.4f);
    EXPECT_EQ(s->results.CategoriesUsed(1), 5);
    EXPECT_EQ(s->results.AvgItemsPerCat(1), 1.4f);
    EXPECT_EQ(s->results.RatingAvg(1), 3.0f);
}

// Only the rating average accepts a lower-case "y"; the rating changes and the lure ratings
// need "Y" exactly.
TEST(RatedTests, LetterCaseOfTheRatedMark) {
    struct Case {
        const char* mark;
        int repeated, gainsSplit, lureSplit, lureRepeated;
        float lureAverage;
    };
    for (const Case c : {Case{"Y", 1, 1, 1, 1, 5.0f}, Case{"y", 0, 0, 0, 0, 0.0f}}) {
        auto s = MakeProject({.tests = 2, .items = 12, .perCat = 4, .rateMax = 5, .falseMem = true});
        for (int t = 1; t <= 2; ++t) s->params.TestRated(t) = c.mark;
        SetRecall(*s, 1, {1, 4, 2}, {}, {4, 5, 2});
        SetRecall(*s, 2, {1, 4, 3, 8}, {}, {5, 5, 1, 1});
        Scorer(*s).Calculate();
        const MeasureResults& r = s->results;
        EXPECT_EQ(PerTest(*s, r.RatingAvg), (Floats{3.0f, 3.0f})) << c.mark;
        EXPECT_EQ(s->scratch.RepeatedRated(2), c.repeated) << c.mark;
        EXPECT_EQ(r.RatingUp(2), c.repeated == 1 ? 1.0f : 0.0f) << c.mark;
        EXPECT_EQ(r.GainsBelowMedian(2), c.gainsSplit) << c.mark;
        EXPECT_EQ(r.FalseAboveMid(1), c.lureSplit) << c.mark;
        EXPECT_EQ(s->scratch.LureRepeatedRated(2), c.lureRepeated) << c.mark;
        EXPECT_EQ(r.FalseRateAvg(1), c.lureAverage) << c.mark;
        EXPECT_EQ(r.FalseGainsBelowMid(2), c.gainsSplit) << c.mark;
    }
}

}  // namespace
}  // namespace velk
