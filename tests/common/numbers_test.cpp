#include <gtest/gtest.h>

#include <cmath>

#include "common/FileError.h"
#include "common/Numbers.h"

namespace velk {

TEST(Numbers, LeadingNumberTakesTheBeginning) {
    struct Case { const char* text; double value; };
    for (const Case& c : {Case{"12", 12}, Case{"  7abc", 7}, Case{"abc", 0}, Case{"", 0}, Case{"-3.5", -3.5},
                          Case{".5", 0.5}, Case{"1e2", 100}, Case{"4,5", 4}}) {
        EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << c.text;
    }
}

TEST(Numbers, ToInt16RoundsHalfToEvenAndChecksRange) {
    EXPECT_EQ(ToInt16(2.5), 2);
    EXPECT_EQ(ToInt16(3.5), 4);
    EXPECT_EQ(ToInt16(-2.5), -2);
    EXPECT_EQ(ToInt16(32767.4), 32767);
    EXPECT_THROW(ToInt16(32767.5), FileError);
    EXPECT_THROW(ToInt16(-32769), FileError);
}

TEST(Numbers, CutQuotientRoundsTheExactValueDown) {
    struct Case { long p, q; int d; float cut; };
    for (const Case& c : {Case{-1, 3, 3, -0.334f}, Case{35, 71, 3, 0.492f}, Case{2, 3, 2, 0.66f},
                          Case{5, 3, 3, 1.666f}, Case{66, 10, 2, 6.6f}, Case{57, 10, 2, 5.7f},
                          Case{-3, 2, 3, -1.5f}, Case{7, 10, 3, 0.7f}, Case{1, -3, 3, -0.334f},
                          Case{-4, -2, 2, 2.0f}, Case{0, 7, 3, 0.0f}}) {
        EXPECT_EQ(CutQuotient(c.p, c.q, c.d), c.cut) << c.p << "/" << c.q;
    }
}

// Every p/q with q up to 1000 and |p/q| up to 2: the cut k / 10^d is the largest with
// k / 10^d <= p/q, and the stored single is the nearest to k / 10^d (so it is written as
// that decimal). Both checked in wider arithmetic than the single.
TEST(Numbers, CutQuotientMatchesExactRationalCut) {
    for (int d : {2, 3}) {
        const long scale = d == 2 ? 100 : 1000;
        for (long q = 1; q <= 1000; ++q) {
            for (long p = -2 * q; p <= 2 * q; ++p) {
                const float f = CutQuotient(p, q, d);
                const long double scaled = static_cast<long double>(f) * scale;
                const long k = std::lround(static_cast<double>(scaled));
                ASSERT_TRUE(k * q <= p * scale && p * scale < (k + 1) * q) << p << "/" << q << " d=" << d;
                const long double halfUlp = (std::nextafter(std::fabs(f), 1e30f) - std::fabs(f)) / 2.0L * scale;
                ASSERT_LT(std::fabs(scaled - k), halfUlp) << p << "/" << q << " d=" << d;
            }
        }
    }
}

}  // namespace velk
