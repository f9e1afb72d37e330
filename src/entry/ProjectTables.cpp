/*
 * Sizes every per-project table of AppState from the project's counts of tests, items, categories
 * and minutes, and sets the entry steps back to their start. Negative counts are taken as 0. The
 * minutes-by-tests product is checked before anything else, so an overflow throws while every
 * table keeps its old size.
 */
#include "entry/ProjectTables.h"

#include <cmath>

#include "common/FileError.h"

namespace velk {

// 2 to the power numTests: 3 tests give 8 entries.
int PatternCount(int numTests) { return static_cast<int>(std::pow(2.0, numTests)); }

void ReDimArrays(AppState& s) {
    const ProjectParams& p = s.params;
    const int T = p.NumTests < 0 ? 0 : p.NumTests;
    const int N = p.NumItems < 0 ? 0 : p.NumItems;
    const int C = p.NumCat < 0 ? 0 : p.NumCat;
    const int M = p.NumMinutes < 0 ? 0 : p.NumMinutes;
    // Computed in long and checked against 32767, the largest 16-bit value: 60 minutes by 600
    // tests gives 36000 and throws.
    const long mt = static_cast<long>(M) * static_cast<long>(T);
    if (mt > 32767) throw FileError::Overflow("minutes x tests");
    const int MT = static_cast<int>(mt);
    const int P = PatternCount(T);

    SubjectData& sd = s.subject;
    // The recall tables get N+1 rows per test, one more than the scratch tables, and GridEdits'
    // Inside requires that extra row.
    sd.RecallItem.Resize(T, N + 1);
    sd.RecallMinute.Resize(T, N + 1);
    sd.RecallRating.Resize(T, N + 1);
    sd.RecallCount.Resize(T);

    EntryState& e = s.entry;
    e.ScratchItem.Resize(T, N);
    e.ScratchMinute.Resize(T, N);
    e.ScratchRating.Resize(T, N);
    e.SeenAt.Resize(T, N);
    // Two rows per test.
    e.TestWarnings.Resize(2, T);

    MeasureScratch& x = s.scratch;
    for (auto* t : {&x.SavedItem, &x.SavedMinute, &x.SavedRating, &x.ByItem, &x.MinuteByItem, &x.RatingByItem})
        t->Resize(T, N);
    for (auto* t : {&x.ItemsInCategory, &x.CategoryUsed, &x.LureMinute, &x.LureRating}) t->Resize(T, C);
    x.PreLureCount.Resize(C);
    x.PostLureCount.Resize(C);
    x.ItemSeen.Resize(N);
    x.NewByMinute.Resize(MT);
    for (auto* t : {&x.PreLureTotal, &x.PostLureTotal, &x.SavedCount, &x.ArcFailed, &x.ItrFailed, &x.ArcRepetitions,
                    &x.ArcMaxR, &x.CommonItems, &x.ItrObserved, &x.RepeatedRated, &x.LureRepeatedRated})
        t->Resize(T);
    for (auto* t : {&x.RatingSum, &x.LureRatingSum, &x.ArcSumSquares}) t->Resize(T);
    // Scalar totals have no size to take, so they are set to 0 here.
    x.FirstLastRepeated = 0;
    x.FirstLastLureRepeated = 0;
    x.ArcExpected.Resize(T);
    x.ItrExpected.Resize(T);

    MeasureResults& r = s.results;
    for (auto* t : {&r.RecallByMin, &r.GainsByMin, &r.NewCatsByMin, &r.LureGainByMin, &r.FalseByMin}) t->Resize(T, M);
    r.LureRecalled.Resize(T, C);
    r.CumulativeRecall.Resize(MT);
    r.FalseCumulative.Resize(MT);
    r.ItemsWithPattern.Resize(P);
    r.LuresWithPattern.Resize(P);
    for (auto* t : {&r.FalseNet, &r.CategoriesUsed, &r.RateAboveMedian, &r.RateBelowMedian, &r.RateAtMedian, &r.Gains,
                    &r.Losses, &r.LureGain, &r.LureLoss, &r.FalseAboveMid, &r.FalseBelowMid, &r.FalseAtMid,
                    &r.GainsAboveMedian, &r.GainsBelowMedian, &r.GainsAtMedian, &r.FalseGainsAboveMid,
                    &r.FalseGainsBelowMid, &r.FalseGainsAtMid})
        t->Resize(T);
    for (auto* t : {&r.AvgItemsPerCat, &r.BiItr, &r.ItemsPreLure, &r.ItemsPostLure, &r.FalseRateAvg, &r.ArcScore,
                    &r.RatingSame, &r.RatingUp, &r.RatingDown, &r.RatingAvg, &r.FalseSame, &r.FalseUp, &r.FalseDown})
        t->Resize(T);
    r.FirstLastSame = r.FirstLastUp = r.FirstLastDown = 0;
    r.FirstLastFalseSame = r.FirstLastFalseUp = r.FirstLastFalseDown = 0;

    s.serial.SerialPositionSums.Resize(T, N);
    s.serial.SerialPositionSmooth.Resize(T, N);
    s.master.PatternLabels.Resize(P);

    // The entry steps start over at step 1 with minutes skipped, with one information step per
    // variable plus one: 4 variables give 5.
    e.SkipMinutes = 1;
    e.WizardStep = 1;
    e.InfoSteps = static_cast<I16>(p.NumVars + 1);
}

}  // namespace velk
