// Bi-directional inter-test repetition against its chance value.
#include <cstdint>

#include "common/Numbers.h"
#include "scoring/Scorer.h"

namespace velk {

void Scorer::ITR() {
    const int T = Tests();

    for (int t = 2; t <= T; ++t) {
        const int before = Count(t - 1), now = Count(t);
        for (int p = 1; p <= before - 1; ++p) {
            const int a = sd_.RecallItem(t - 1, p), b = sd_.RecallItem(t - 1, p + 1);
            for (int q = 1; q <= now; ++q) {
                const int c = sd_.RecallItem(t, q), d = sd_.RecallItem(t, q + 1);
                if ((c == a || c == b) && (d == a || d == b)) {
                    // One pair of the earlier test repeats at most once, even in a list
                    // that holds an item twice.
                    ++x_.ItrObserved(t);
                    break;
                }
            }
        }
    }

    for (int t = 2; t <= T; ++t) x_.CommonItems(t) = static_cast<I16>(Count(t) - r_.Gains(t));

    for (int t = 2; t <= T; ++t) {
        const int64_t before = Count(t - 1), now = Count(t);
        if (before > 0 && now > 0) {
            const int64_t c = x_.CommonItems(t);
            const int64_t numerator = 2 * c * (c - 1);
            const int64_t denominator = now * before;
            x_.ItrExpected(t) = static_cast<float>(static_cast<double>(numerator) / static_cast<double>(denominator));
        } else {
            x_.ItrFailed(t) = 1;
        }
    }

    for (int t = 1; t <= T; ++t) {
        if (x_.ItrFailed(t) == 1) {
            AddProblem(mb_.ItrProblems, kItrProblemHead);
            break;
        }
    }

    // O - 2c(c - 1) / (n(t) n(t-1)) over the one denominator, cut from that exact quotient;
    // a failed pair observed nothing and expects nothing.
    for (int t = 2; t <= T; ++t) {
        if (x_.ItrFailed(t) == 1) {
            r_.BiItr(t) = 0;
            continue;
        }
        const int64_t c = x_.CommonItems(t), product = static_cast<int64_t>(Count(t)) * Count(t - 1);
        r_.BiItr(t) = CutQuotient(x_.ItrObserved(t) * product - 2 * c * (c - 1), product, 3);
    }
}

}  // namespace velk
