// Ratings of the recalled items against the scale midpoint, and their average.
#include "common/Numbers.h"
#include "scoring/Scorer.h"
#include "scoring/Tally.h"

namespace velk {

// Ratings are summed and split around the midpoint for every test. Only a test marked rated with
// at least one item gets an average.
void Scorer::RateCalc() {
    const int T = Tests();
    const double mid = Midpoint();

    for (int t = 1; t <= T; ++t) {
        const int n = Count(t);
        for (int p = 1; p <= n; ++p) {
            const int rating = sd_.RecallRating(t, p);
            tally::Split(rating, mid, r_.RateAboveMedian(t), r_.RateBelowMedian(t), r_.RateAtMedian(t));
            x_.RatingSum(t) += rating;
        }
    }

    for (int t = 1; t <= T; ++t) {
        const int n = Count(t);
        // Accepts "Y" or "y", for tests 1 to 15 only.
        const bool rated = t <= 15 && (p_.TestRated(t) == "Y" || p_.TestRated(t) == "y");
        if (n < 1 || !rated) continue;
        // For example, a rating sum of 17 over five items cuts 17/5 to two places.
        r_.RatingAvg(t) = CutQuotient(x_.RatingSum(t), n, 2);
    }
}

}  // namespace velk
