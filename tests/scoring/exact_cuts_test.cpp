// Random protocols scored against the measures' definitions in exact rational arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>

#include "ScoringFixture.h"

namespace velk {
namespace {

using testing::MakeProject;
using testing::SetRecall;

// A fraction in lowest terms with a positive denominator.
struct Fraction {
    // The fraction is reduced by gcd after the denominator is made positive, so equal values have
    // equal fields; a zero numerator reduces to 0/1.
    long n, d;
    Fraction(long num, long den = 1) : n(num), d(den) {
        if (d < 0) n = -n, d = -d;
        const long g = std::gcd(n < 0 ? -n : n, d);
        if (g > 1) n /= g, d /= g;
    }
};
Fraction operator-(Fraction a, Fraction b) { return Fraction(a.n * b.d - b.n * a.d, a.d * b.d); }
Fraction operator/(Fraction a, Fraction b) { return Fraction(a.n * b.d, a.d * b.n); }

// The single that the master writes as v cut down to `places` decimals: floor(v x 10^places)
// written out as a decimal and read by strtof.
float Cut(Fraction v, int places) {
    // Cut floors toward minus infinity, not toward zero. For -1/3 at 3 places, num is -1000 and k
    // = -((1000 + 2)/3) = -334, written as -0.334. The fractional digits come from scale + a %
    // scale with its leading 1 dropped, so 5 at 3 places is written 005.
    long scale = 1;
    for (int k = 0; k < places; ++k) scale *= 10;
    const long num = v.n * scale;
    const long k = num >= 0 ? num / v.d : -((-num + v.d - 1) / v.d);
    const long a = k < 0 ? -k : k;
    std::string text = (k < 0 ? "-" : "") + std::to_string(a / scale) + "." +
                       std::to_string(scale + a % scale).substr(1);
    return std::strtof(text.c_str(), nullptr);
}

// Twenty items, five per category and no lures: items 1-5 are category 1 through items 16-20 in
// category 4, and counts[0] stays unused.
int CategoryOf(int item) { return (item - 1) / 5 + 1; }

TEST(ExactCuts, RandomProtocolsAgainstTheDefinitions) {
    std::mt19937 rng(8);
    for (int round = 0; round < 3000; ++round) {
        auto s = MakeProject({.tests = 2, .items = 20, .perCat = 5, .rateMax = 9});
        std::vector<int> lists[3], ratings[3];
        for (int t = 1; t <= 2; ++t) {
            std::vector<int> all(20);
            std::iota(all.begin(), all.end(), 1);
            std::shuffle(all.begin(), all.end(), rng);
            // Keeps 0 to 20 distinct items, so both empty and full lists occur.
            all.resize(rng() % 21);
            lists[t] = all;
            for (size_t k = 0; k < all.size(); ++k) ratings[t].push_back(1 + static_cast<int>(rng() % 9));
            SetRecall(*s, t, lists[t], {}, ratings[t]);
        }
        Scorer(*s).Calculate();
        const MeasureResults& r = s->results;
        for (int t = 1; t <= 2; ++t) {
            const std::vector<int>& x = lists[t];
            const long n = static_cast<long>(x.size());
            long counts[5] = {}, R = 0, sum = 0;
            for (size_t p = 0; p < x.size(); ++p) {
                ++counts[CategoryOf(x[p])];
                if (p + 1 < x.size() && CategoryOf(x[p]) == CategoryOf(x[p + 1])) ++R;
                sum += ratings[t][p];
            }
            long k = 0, S = 0;
            // k is the number of categories used and S the sum of the squared counts.
            for (long c : counts) k += c > 0, S += c * c;
            const std::string at = "round " + std::to_string(round) + " test " + std::to_string(t);
            EXPECT_EQ(r.RatingAvg(t), n > 0 ? Cut(Fraction(sum, n), 2) : 0.0f) << at;
            EXPECT_EQ(r.AvgItemsPerCat(t), k > 0 ? Cut(Fraction(n, k), 2) : 0.0f) << at;
            // ARC needs at least two categories and three items. Expected R is S/n - 1, max R is n
            // - k, and a zero spread scores 0. For example, counts 3, 1, 1 give 11/5 - 1 = 6/5
            // against a max of 2.
            if (k >= 2 && n >= 3) {
                const Fraction expected = Fraction(S, n) - Fraction(1), maxR = Fraction(n - k);
                const Fraction spread = maxR - expected;
                EXPECT_EQ(r.ArcScore(t), spread.n == 0 ? 0.0f : Cut((Fraction(R) - expected) / spread, 3)) << at;
            } else {
                EXPECT_EQ(r.ArcScore(t), 0.0f) << at;
            }
        }
        // Pairs of test 1 adjacent again on test 2, in either order, against chance.
        const std::vector<int>&a = lists[1], &b = lists[2];
        // Observed counts matching position pairs, which is valid here because the lists hold
        // distinct items. Chance is 2c(c - 1)/(hk) for c shared items.
        long observed = 0, common = 0;
        for (size_t p = 0; p + 1 < a.size(); ++p)
            for (size_t q = 0; q + 1 < b.size(); ++q)
                if ((b[q] == a[p] && b[q + 1] == a[p + 1]) || (b[q] == a[p + 1] && b[q + 1] == a[p])) ++observed;
        for (int i : b) common += std::count(a.begin(), a.end(), i);
        const long h = static_cast<long>(a.size()), k = static_cast<long>(b.size());
        const float itr = h > 0 && k > 0 ? Cut(Fraction(observed) - Fraction(2 * common * (common - 1), h * k), 3) : 0.0f;
        EXPECT_EQ(r.BiItr(2), itr) << "round " << round;
        // Stops at the first failing round so that one fault does not flood the output.
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace velk
