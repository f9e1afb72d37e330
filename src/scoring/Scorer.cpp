/*
 * Computes one subject's recall measures from the recall lists in sd_, writing results to r_,
 * scratch to x_ and problem lists to mb_. Calculate sets the order. In a false-memory project,
 * Filter first strips lures so the veridical measures see none. Unfilter then restores the saved
 * lists, IndexByItem rebuilds the item tables, and Falsify works on the full lists.
 * InitializeMeasures clears these tables between subjects.
 */
#include "scoring/Scorer.h"

#include <algorithm>

namespace velk {

int Scorer::Count(int t) const {
    // Clamping to 0..Items() keeps a negative or overlong count from driving loops past the item
    // tables.
    const int n = sd_.RecallCount(t);
    return std::clamp(n, 0, Items());
}

int Scorer::LureNumber(int item) const {
    const int per = p_.ItemsPerCat;
    // Returns 0 unless FalseMem is 1. The lure is the last item of each block: with per = 4, item
    // 8 is lure 2, item 7 is not a lure, and a lure above NumCat is 0.
    if (p_.FalseMem != 1 || per < 1 || item < 1 || item % per != 0) return 0;
    const int lure = item / per;
    return lure <= p_.NumCat ? lure : 0;
}

int Scorer::CategoryOf(int item) const {
    const int per = p_.ItemsPerCat;
    if (per < 1 || item < 1) return 0;
    // With per = 4, items 1 to 4 are category 1 and item 5 is category 2. Items above NumCat
    // blocks return 0.
    const int c = (item - 1) / per + 1;
    return c <= p_.NumCat ? c : 0;
}

// Only an exact "Y" counts as rated here, and only for tests 1 to 15.
bool Scorer::Rated(int t) const { return t >= 1 && t <= 15 && p_.TestRated(t) == "Y"; }

void Scorer::AddProblem(std::string& list, const char* head) const {
    // The first subject opens the list after the heading; each later subject is appended after a
    // comma.
    if (list.empty())
        list = std::string(head) + sd_.SubjectId;
    else
        list += ", " + sd_.SubjectId;
}

void Scorer::Calculate() {
    const bool lures = p_.FalseMem == 1;
    if (lures) Filter();
    // Builds the item tables from the lists as they stand at this point, so in a false-memory
    // project they omit lures.
    IndexByItem();
    // NCCN and ITR compare neighbouring tests, so they run only when there is more than one test.
    if (p_.NumTests > 1) {
        NCCN();
        ITR();
    }
    if (p_.MinYes == 1) MinData();
    if (p_.CatYes == 1) ARCscore();
    if (p_.RateYes == 1) RateCalc();
    if (sel_.chkItemAnalysis == 1) SerialPosition();
    if (lures) Unfilter();
    // Rebuilt after Unfilter, so the item tables include lures again.
    IndexByItem();
    if (lures) Falsify();
}

void Scorer::Filter() {
    const int T = Tests(), N = Items();
    for (int t = 1; t <= T; ++t) {
        for (int p = 1; p <= N; ++p) {
            // All N positions are saved, not only the counted ones, so Unfilter can restore the
            // whole list.
            x_.SavedItem(t, p) = sd_.RecallItem(t, p);
            x_.SavedMinute(t, p) = sd_.RecallMinute(t, p);
            x_.SavedRating(t, p) = sd_.RecallRating(t, p);
        }
        x_.SavedCount(t) = sd_.RecallCount(t);
        const int n = Count(t);
        int p = 1, removed = 0;
        // p is not advanced after a removal, because the next item has moved into position p. The
        // removed count caps the work at N shifts.
        while (p <= n && removed < N) {
            if (LureNumber(sd_.RecallItem(t, p)) == 0) {
                ++p;
                continue;
            }
            // The rest of the list moves up to the end, not only to the count: a list with a
            // gap would otherwise keep the lure in place and the walk would never end.
            for (int q = p; q <= N; ++q) {
                sd_.RecallItem(t, q) = sd_.RecallItem(t, q + 1);
                sd_.RecallMinute(t, q) = sd_.RecallMinute(t, q + 1);
                sd_.RecallRating(t, q) = sd_.RecallRating(t, q + 1);
            }
            if (sd_.RecallCount(t) > 0) --sd_.RecallCount(t);
            ++removed;
        }
    }
}

// Restores each list and its count, then zeroes the saved copies so nothing carries over to the
// next subject.
void Scorer::Unfilter() {
    const int T = Tests(), N = Items();
    for (int t = 1; t <= T; ++t) {
        for (int p = 1; p <= N; ++p) {
            sd_.RecallItem(t, p) = x_.SavedItem(t, p);
            sd_.RecallMinute(t, p) = x_.SavedMinute(t, p);
            sd_.RecallRating(t, p) = x_.SavedRating(t, p);
            x_.SavedItem(t, p) = 0;
            x_.SavedMinute(t, p) = 0;
            x_.SavedRating(t, p) = 0;
        }
        sd_.RecallCount(t) = x_.SavedCount(t);
    }
}

void Scorer::IndexByItem() {
    x_.ByItem.Clear();
    x_.MinuteByItem.Clear();
    x_.RatingByItem.Clear();
    const int T = Tests(), N = Items();
    for (int t = 1; t <= T; ++t) {
        const int n = Count(t);
        for (int p = 1; p <= n; ++p) {
            const int item = sd_.RecallItem(t, p);
            // Items outside 1..N are skipped. An item recalled twice keeps the minute and rating
            // of its last appearance.
            if (item < 1 || item > N) continue;
            x_.ByItem(t, item) = static_cast<I16>(item);
            x_.MinuteByItem(t, item) = sd_.RecallMinute(t, p);
            x_.RatingByItem(t, item) = sd_.RecallRating(t, p);
        }
    }
}

void Scorer::SerialPosition() {
    const int T = Tests();
    for (int t = 1; t <= T; ++t) {
        const int n = Count(t);
        for (int p = 1; p <= n; ++p) {
            const int item = sd_.RecallItem(t, p);
            // ItemOrder maps an item to its serial position. Both ranges are checked before adding
            // one to that test's sum.
            if (item < 1 || !so_.ItemOrder.InRange(item)) continue;
            const int position = so_.ItemOrder(item);
            if (so_.SerialPositionSums.InRange(t, position)) so_.SerialPositionSums(t, position) += 1.0f;
        }
    }
}

// Resets every result and scratch table a subject fills, so measures do not add up across
// subjects.
void Scorer::InitializeMeasures() {
    r_.FirstLastSame = r_.FirstLastUp = r_.FirstLastDown = 0;
    r_.FirstLastFalseSame = r_.FirstLastFalseUp = r_.FirstLastFalseDown = 0;
    x_.FirstLastRepeated = 0;
    x_.FirstLastLureRepeated = 0;

    // The recall of the protocol (and the group pool of the entry scratch; its ratings stay).
    sd_.RecallItem.Clear();
    sd_.RecallMinute.Clear();
    sd_.RecallRating.Clear();
    sd_.RecallCount.Clear();
    if (entry_) {
        entry_->SeenAt.Clear();
        entry_->ScratchItem.Clear();
        entry_->ScratchMinute.Clear();
    }
    x_.ByItem.Clear();
    x_.MinuteByItem.Clear();
    x_.RatingByItem.Clear();
    x_.ItemSeen.Clear();

    for (auto* t : {&r_.FalseNet, &r_.CategoriesUsed, &r_.RateAboveMedian, &r_.RateBelowMedian, &r_.RateAtMedian,
                    &r_.Gains, &r_.Losses, &r_.LureGain, &r_.LureLoss, &r_.FalseAboveMid, &r_.FalseBelowMid,
                    &r_.FalseAtMid, &r_.GainsAboveMedian, &r_.GainsBelowMedian, &r_.GainsAtMedian,
                    &r_.FalseGainsAboveMid, &r_.FalseGainsBelowMid, &r_.FalseGainsAtMid})
        t->Clear();
    for (auto* t : {&r_.AvgItemsPerCat, &r_.BiItr, &r_.ItemsPreLure, &r_.ItemsPostLure, &r_.FalseRateAvg,
                    &r_.ArcScore, &r_.RatingSame, &r_.RatingUp, &r_.RatingDown, &r_.RatingAvg, &r_.FalseSame,
                    &r_.FalseUp, &r_.FalseDown})
        t->Clear();
    // Per-test scratch; SavedCount, ArcExpected and ArcMaxR are always set before they are read.
    for (auto* t : {&x_.RepeatedRated, &x_.CommonItems, &x_.ItrObserved, &x_.ItrFailed, &x_.ArcRepetitions,
                    &x_.ArcFailed, &x_.PreLureTotal, &x_.PostLureTotal, &x_.LureRepeatedRated})
        t->Clear();
    x_.ItrExpected.Clear();
    x_.ArcSumSquares.Clear();
    x_.RatingSum.Clear();
    x_.LureRatingSum.Clear();

    for (auto* t : {&r_.RecallByMin, &r_.GainsByMin, &r_.NewCatsByMin, &r_.LureGainByMin, &r_.FalseByMin}) t->Clear();
    for (auto* t : {&x_.ItemsInCategory, &x_.CategoryUsed, &x_.LureRating, &x_.LureMinute}) t->Clear();
    r_.LureRecalled.Clear();
    r_.CumulativeRecall.Clear();
    r_.FalseCumulative.Clear();
    x_.NewByMinute.Clear();

    r_.ItemsWithPattern.Clear();
    r_.LuresWithPattern.Clear();
    const int labels = mb_.PatternLabels.Hi();
    // Pattern labels are emptied one by one, from index 0 to Hi().
    for (int i = 0; i <= labels; ++i) {
        std::string& label = mb_.PatternLabels(i);
        if (!label.empty()) label.clear();
    }
}

}  // namespace velk
