// Categories used per test, their first minutes, items per category and the ARC score.
#include <cstdint>

#include "common/Numbers.h"
#include "scoring/Scorer.h"

namespace velk {

// Fills the per-test category tables in one pass over the recall lists, then builds each measure
// from them in separate passes. A later pass reads only what earlier passes have filled.
void Scorer::ARCscore() {
    const int T = Tests(), C = p_.NumCat < 0 ? 0 : p_.NumCat;

    for (int t = 1; t <= T; ++t) {
        const int n = Count(t);
        for (int p = 1; p <= n; ++p) {
            const int c = CategoryOf(sd_.RecallItem(t, p));
            // Items that fall outside every category (CategoryOf returns 0) add nothing to any
            // measure.
            if (c == 0) continue;
            ++x_.ItemsInCategory(t, c);
            // The first time a category appears in a test, it counts as a new category at that
            // item's minute, when minutes are kept.
            if (x_.CategoryUsed(t, c) == 0) {
                if (p_.MinYes == 1) {
                    const int m = sd_.RecallMinute(t, p);
                    if (MinuteInRange(m)) ++r_.NewCatsByMin(t, m);
                }
                x_.CategoryUsed(t, c) = 1;
            }
        }
    }

    for (int t = 1; t <= T; ++t) {
        int used = 0;
        for (int c = 1; c <= C; ++c) used += x_.CategoryUsed(t, c);
        r_.CategoriesUsed(t) = static_cast<I16>(used);
    }

    // ARC needs at least two categories and at least three items; any other test is marked failed
    // and gets no score.
    for (int t = 1; t <= T; ++t) x_.ArcFailed(t) = (r_.CategoriesUsed(t) >= 2 && Count(t) >= 3) ? 0 : 1;

    // The subject is added to the problem list once, however many of its tests failed.
    for (int t = 1; t <= T; ++t) {
        if (x_.ArcFailed(t) == 1) {
            AddProblem(mb_.ArcProblems, kArcProblemHead);
            break;
        }
    }

    for (int t = 1; t <= T; ++t) {
        const int n = Count(t);
        for (int p = 1; p <= n - 1; ++p) {
            const int c = CategoryOf(sd_.RecallItem(t, p));
            // A repetition is two neighbouring items from the same category; each adjacent pair
            // counts once.
            if (c != 0 && c == CategoryOf(sd_.RecallItem(t, p + 1))) ++x_.ArcRepetitions(t);
        }
    }

    for (int t = 1; t <= T; ++t) {
        int32_t sum = 0;
        for (int c = 1; c <= C; ++c) sum += static_cast<int32_t>(x_.ItemsInCategory(t, c)) * x_.ItemsInCategory(t, c);
        x_.ArcSumSquares(t) = sum;
    }

    for (int t = 1; t <= T; ++t) {
        const int n = Count(t);
        if (x_.ArcFailed(t) == 0)
            x_.ArcExpected(t) = static_cast<float>(static_cast<double>(x_.ArcSumSquares(t)) / n - 1.0);
        // Maximum R is n minus the categories used; 5 - 2 = 3 in the example above.
        x_.ArcMaxR(t) = static_cast<I16>(n - r_.CategoriesUsed(t));
    }

    // (R - E(R)) / (max R - E(R)) with E(R) = S / n - 1, multiplied through by n:
    // (R n - S + n) / (max R n - S + n), cut from that exact quotient of integers.
    for (int t = 1; t <= T; ++t) {
        if (x_.ArcFailed(t) != 0) continue;
        const int64_t n = Count(t), S = x_.ArcSumSquares(t);
        // For example, R = 2, n = 5, S = 13 and max R = 3 give a numerator of 10 - 13 + 5 = 2 and
        // a denominator of 15 - 13 + 5 = 7, so the score is cut from 2/7.
        const int64_t denominator = x_.ArcMaxR(t) * n - S + n;
        // A zero denominator leaves ArcScore as it was.
        if (denominator == 0) continue;
        r_.ArcScore(t) = CutQuotient(x_.ArcRepetitions(t) * n - S + n, denominator, 3);
    }

    for (int t = 1; t <= T; ++t) {
        const int used = r_.CategoriesUsed(t);
        if (used == 0) continue;
        // For example, five items over two categories cut 5/2 to two places.
        r_.AvgItemsPerCat(t) = CutQuotient(Count(t), used, 2);
    }
}

}  // namespace velk
