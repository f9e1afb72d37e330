// Gains and losses between adjacent tests, rating changes and recall patterns.
#include "scoring/Scorer.h"
#include "scoring/Tally.h"

namespace velk {

using tally::Change;
using tally::Shares;
using tally::Split;

// Compares each adjacent pair of tests t and u = t+1, crediting gains, losses and rating changes
// to the later test u. It then handles the first against the last test and ends with recall
// patterns; every check reads ByItem, so IndexByItem must have filled it first.
void Scorer::NCCN() {
    const int T = Tests(), N = Items();
    const double mid = Midpoint();

    for (int t = 1; t <= T - 1; ++t) {
        const int u = t + 1;
        const bool ratedT = Rated(t), ratedU = Rated(u);
        for (int i = 1; i <= N; ++i) {
            // 0 means the item was not recalled in that test.
            const int a = x_.ByItem(t, i), b = x_.ByItem(u, i);
            if (a == 0 && b > 0) {
                ++r_.Gains(u);
                if (p_.MinYes == 1) {
                    const int m = x_.MinuteByItem(u, i);
                    if (MinuteInRange(m)) ++r_.GainsByMin(u, m);
                }
                if (p_.RateYes == 1 && ratedU)
                    Split(x_.RatingByItem(u, i), mid, r_.GainsAboveMedian(u), r_.GainsBelowMedian(u),
                          r_.GainsAtMedian(u));
            }
            if (b == 0 && a >= 1) ++r_.Losses(u);
            // An item counts as repeated only when both tests hold the same nonzero value for it.
            if (ratedT && ratedU && a == b && a > 0) {
                ++x_.RepeatedRated(u);
                Change(x_.RatingByItem(t, i), x_.RatingByItem(u, i), r_.RatingSame(u), r_.RatingUp(u),
                       r_.RatingDown(u));
            }
        }
    }

    // With T = 2, the first and last tests are the adjacent pair already counted above.
    const bool firstLast = Rated(1) && T > 2 && Rated(T);
    if (firstLast) {
        for (int i = 1; i <= N; ++i) {
            if (x_.ByItem(1, i) >= 1 && x_.ByItem(1, i) == x_.ByItem(T, i)) {
                ++x_.FirstLastRepeated;
                Change(x_.RatingByItem(1, i), x_.RatingByItem(T, i), r_.FirstLastSame, r_.FirstLastUp,
                       r_.FirstLastDown);
            }
        }
    }

    if (p_.RateYes == 1) {
        for (int t = 2; t <= T; ++t) {
            // Shares turns the counts into fractions of RepeatedRated; requiring RepeatedRated > 0
            // keeps the denominator from being zero.
            if (Rated(t) && Rated(t - 1) && x_.RepeatedRated(t) > 0)
                Shares(x_.RepeatedRated(t), r_.RatingSame(t), r_.RatingUp(t), r_.RatingDown(t));
        }
    }
    if (firstLast && x_.FirstLastRepeated > 0)
        Shares(x_.FirstLastRepeated, r_.FirstLastSame, r_.FirstLastUp, r_.FirstLastDown);

    if (sel_.chkIP == 1 || sel_.chkFIP == 1) {
        const bool lures = p_.FalseMem == 1;
        // ByItem is rebuilt unfiltered so lure items can be tallied, then filtered again for the
        // measures that run after this one.
        if (lures) {
            Unfilter();
            IndexByItem();
        }
        for (int i = 1; i <= N; ++i) {
            int pattern = 0;
            for (int t = 1; t <= T; ++t)
                if (x_.ByItem(t, i) >= 1) pattern |= 1 << (T - t);
            if (lures && LureNumber(i) > 0)
                ++r_.LuresWithPattern(pattern);
            else
                ++r_.ItemsWithPattern(pattern);
        }
        if (lures) {
            Filter();
            IndexByItem();
        }
    }
}

}  // namespace velk
