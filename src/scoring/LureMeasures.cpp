// Critical-lure measures of a false-memory project; the recall count becomes veridical here.
#include "common/Numbers.h"
#include "scoring/Scorer.h"
#include "scoring/Tally.h"

namespace velk {

using tally::Change;
using tally::Shares;
using tally::Split;

// Runs on the full recall lists, lures included, after Unfilter has restored them. An item whose
// number is a multiple of ItemsPerCat is a lure, and its associates are the items just below it in
// the same block. Per-lure tables are indexed by lure number L.
void Scorer::Falsify() {
    const int T = Tests(), N = Items(), M = Minutes();
    const int C = p_.NumCat < 0 ? 0 : p_.NumCat;
    const int per = p_.ItemsPerCat;
    const double mid = Midpoint();

    for (int t = 1; t <= T; ++t) {
        const int n = Count(t);
        const bool ratedSplit = Rated(t) && p_.RateYes == 1;
        for (int p = 1; p <= n; ++p) {
            const int x = sd_.RecallItem(t, p);
            const int L = LureNumber(x);
            // Items that are not lures are skipped here; they add nothing to the false-memory
            // measures.
            if (L == 0) continue;
            // A lure typed twice on one test has its associates counted once.
            const bool again = r_.LureRecalled(t, L) != 0;
            r_.LureRecalled(t, L) = 1;
            // When a lure appears twice in one test, the rating and minute of its last appearance
            // are the ones kept.
            if (p_.RateYes == 1) x_.LureRating(t, L) = sd_.RecallRating(t, p);
            if (p_.MinYes == 1) x_.LureMinute(t, L) = sd_.RecallMinute(t, p);
            if (!again) {
                // Counts associates recalled before the lure. The window x - per < y < x with per
                // = 4 and x = 8 takes items 5, 6 and 7.
                for (int q = 1; q <= p - 1; ++q) {
                    const int y = sd_.RecallItem(t, q);
                    if (y > x - per && y < x) ++x_.PreLureCount(L);
                }
                // Counts associates at positions after the lure, scanning up to N.
                for (int q = p + 1; q <= N; ++q) {
                    const int y = sd_.RecallItem(t, q);
                    if (y > x - per && y < x) ++x_.PostLureCount(L);
                }
            }
            if (ratedSplit) {
                const int r = sd_.RecallRating(t, p);
                Split(r, mid, r_.FalseAboveMid(t), r_.FalseBelowMid(t), r_.FalseAtMid(t));
                x_.LureRatingSum(t) += r;
            }
        }
        // FalseNet counts distinct lures recalled in this test, and associate totals are summed
        // only for those lures.
        for (int L = 1; L <= C; ++L) {
            r_.FalseNet(t) = static_cast<I16>(r_.FalseNet(t) + r_.LureRecalled(t, L));
            if (r_.LureRecalled(t, L) > 0) {
                x_.PreLureTotal(t) = static_cast<I16>(x_.PreLureTotal(t) + x_.PreLureCount(L));
                x_.PostLureTotal(t) = static_cast<I16>(x_.PostLureTotal(t) + x_.PostLureCount(L));
            }
        }
        // PreLureCount and PostLureCount are not indexed by test, so they are zeroed here before
        // the next test starts.
        for (int L = 1; L <= C; ++L) x_.PreLureCount(L) = x_.PostLureCount(L) = 0;
        if (r_.FalseNet(t) < 1) {
            r_.ItemsPreLure(t) = 0;
            r_.ItemsPostLure(t) = 0;
        } else {
            // For example, three associates before two lures cut 3/2 to two places.
            r_.ItemsPreLure(t) = CutQuotient(x_.PreLureTotal(t), r_.FalseNet(t), 2);
            r_.ItemsPostLure(t) = CutQuotient(x_.PostLureTotal(t), r_.FalseNet(t), 2);
        }
    }

    for (int t = 1; t <= T; ++t) {
        // Leaves the veridical count by taking off the distinct lures. A lure typed twice is taken
        // off once.
        sd_.RecallCount(t) = static_cast<I16>(sd_.RecallCount(t) - r_.FalseNet(t));
        // The average lure rating is set only when the test's first rating is nonzero and at least
        // one lure was recalled.
        if (sd_.RecallRating(t, 1) != 0 && r_.FalseNet(t) >= 1) {
            r_.FalseRateAvg(t) = CutQuotient(x_.LureRatingSum(t), r_.FalseNet(t), 2);
        }
    }

    for (int t = 1; t <= T - 1; ++t) {
        const int u = t + 1;
        const bool ratedT = Rated(t), ratedU = Rated(u);
        for (int L = 1; L <= C; ++L) {
            const int a = r_.LureRecalled(t, L), b = r_.LureRecalled(u, L);
            // A gain is a lure absent on test t and present on test t + 1; a loss is the reverse.
            if (b >= 1 && a == 0) {
                ++r_.LureGain(u);
                if (p_.MinYes == 1) {
                    const int m = x_.LureMinute(u, L);
                    if (MinuteInRange(m)) ++r_.LureGainByMin(u, m);
                }
                if (ratedU && p_.RateYes == 1)
                    Split(x_.LureRating(u, L), mid, r_.FalseGainsAboveMid(u), r_.FalseGainsBelowMid(u),
                          r_.FalseGainsAtMid(u));
            }
            if (b == 0 && a >= 1) ++r_.LureLoss(u);
            // A lure recalled on two neighbouring rated tests has its two ratings compared by
            // Change.
            if (a == b && a >= 1 && ratedT && ratedU) {
                ++x_.LureRepeatedRated(u);
                Change(x_.LureRating(t, L), x_.LureRating(u, L), r_.FalseSame(u), r_.FalseUp(u), r_.FalseDown(u));
            }
        }
    }

    // The first-to-last comparison needs more than two tests, so it never repeats the comparison
    // of tests 1 and 2.
    const bool firstLast = Rated(1) && T > 2 && Rated(T);
    if (firstLast) {
        for (int L = 1; L <= C; ++L) {
            if (r_.LureRecalled(1, L) >= 1 && r_.LureRecalled(T, L) >= 1) {
                ++x_.FirstLastLureRepeated;
                Change(x_.LureRating(1, L), x_.LureRating(T, L), r_.FirstLastFalseSame, r_.FirstLastFalseUp,
                       r_.FirstLastFalseDown);
            }
        }
    }

    // Shares receives the count of repeated rated lures together with the three tallies, and only
    // when that count is positive.
    for (int t = 2; t <= T; ++t) {
        if (Rated(t - 1) && Rated(t) && x_.LureRepeatedRated(t) > 0)
            Shares(x_.LureRepeatedRated(t), r_.FalseSame(t), r_.FalseUp(t), r_.FalseDown(t));
    }
    if (firstLast && x_.FirstLastLureRepeated > 0)
        Shares(x_.FirstLastLureRepeated, r_.FirstLastFalseSame, r_.FirstLastFalseUp, r_.FirstLastFalseDown);

    // The cumulative false curve has M slots per test: test t, minute m is slot (t - 1) * M + m.
    // For example, with M = 5, test 3 minute 2 is slot 12.
    if (p_.MinYes == 1 && M >= 1) {
        for (int L = 1; L <= C; ++L) {
            const int m = x_.LureMinute(1, L);
            if (m > 0 && m <= M) ++r_.FalseCumulative(m);
        }
        for (int t = 2; t <= T; ++t) {
            for (int L = 1; L <= C; ++L) {
                const int m = x_.LureMinute(t, L);
                if (m <= 0 || m > M) continue;
                bool earlier = false;
                // A lure counts as earlier only if a previous test stored a nonzero minute for it.
                for (int s = 1; s < t && !earlier; ++s) earlier = x_.LureMinute(s, L) != 0;
                if (!earlier) ++r_.FalseCumulative((t - 1) * M + m);
            }
        }
        // Turns the per-slot counts into running totals over all M * T slots.
        for (int k = 1; k <= M * T - 1; ++k)
            r_.FalseCumulative(k + 1) = static_cast<I16>(r_.FalseCumulative(k + 1) + r_.FalseCumulative(k));
        for (int t = 1; t <= T; ++t) {
            for (int L = 1; L <= C; ++L) {
                if (r_.LureRecalled(t, L) > 0) {
                    const int m = x_.LureMinute(t, L);
                    if (MinuteInRange(m)) ++r_.FalseByMin(t, m);
                }
            }
        }
    }
}

}  // namespace velk
