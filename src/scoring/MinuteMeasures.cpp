// Recall by minute and the cumulative recall curve over all tests.
#include "scoring/Scorer.h"

namespace velk {

// Tallies recall by minute per test first, then builds the cumulative curve in M-slot blocks: all
// of test 1, then the gains of test 2, then items new from test 3 on.
void Scorer::MinData() {
    const int T = Tests(), N = Items(), M = Minutes();

    for (int t = 1; t <= T; ++t) {
        const int n = Count(t);
        for (int p = 1; p <= n; ++p) {
            const int m = sd_.RecallMinute(t, p);
            if (MinuteInRange(m)) ++r_.RecallByMin(t, m);
        }
    }
    // With no minutes the per-test tallies stay, but the curve is left empty.
    if (M < 1) return;

    r_.CumulativeRecall(1) = r_.RecallByMin(1, 1);
    for (int m = 2; m <= M; ++m) r_.CumulativeRecall(m) = r_.CumulativeRecall(m - 1) + r_.RecallByMin(1, m);

    // The second block adds the gains of test 2 onto the end of test 1's total.
    if (T >= 2) {
        for (int m = 1; m <= M; ++m)
            r_.CumulativeRecall(M + m) = r_.CumulativeRecall(M + m - 1) + r_.GainsByMin(2, m);
    }

    if (T > 2) {
        // ItemSeen marks the items of tests 1 and 2, so later tests add only items never recalled
        // before.
        for (int i = 1; i <= N; ++i)
            x_.ItemSeen(i) = (x_.ByItem(1, i) > 0 || x_.ByItem(2, i) > 0) ? static_cast<I16>(i) : 0;
        for (int t = 3; t <= T; ++t) {
            for (int i = 1; i <= N; ++i) {
                if (x_.ByItem(t, i) > 0 && x_.ItemSeen(i) == 0) {
                    // A recall without its minute has no place on the curve.
                    const int m = x_.MinuteByItem(t, i);
                    if (m >= 1 && m <= M) ++x_.NewByMinute((t - 1) * M + m);
                    x_.ItemSeen(i) = static_cast<I16>(i);
                }
            }
        }
        // For example, M = 5 and T = 3 fill slots 11 to 15.
        for (int k = 2 * M + 1; k <= T * M; ++k)
            r_.CumulativeRecall(k) = r_.CumulativeRecall(k - 1) + x_.NewByMinute(k);
    }
}

}  // namespace velk
