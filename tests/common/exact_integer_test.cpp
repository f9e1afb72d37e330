/*
 * Tests ExactInteger arithmetic against hand-worked decimal strings. Each case builds its value
 * from text with N, runs one operation inside a closure, and compares the printed result from
 * Text. The cases cover addition that carries or borrows across nine-digit limbs, floor division
 * by powers of ten and by small divisors, multiplication by powers of ten, and the smallest
 * Int128. A final check confirms that "-0" reads as a zero that is not negative.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "common/ExactInteger.h"

namespace velk {
namespace {

// Prints the sign and the magnitude separately, so a negative zero would print as "-0".
std::string Text(const ExactInteger& n) { return (n.IsNegative() ? "-" : "") + n.MagnitudeDigits(); }
ExactInteger N(const std::string& text) {
    // A leading '-' is split off as the sign, and the rest goes to FromDigits as digits. The text
    // must not be empty, since text[0] is read.
    const bool negative = text[0] == '-';
    return ExactInteger::FromDigits(negative ? text.substr(1) : text, negative);
}

// Carries, borrows and remainders that cross the nine-digit limbs, and the sign of what is
// left; every expectation worked out by hand.
TEST(ExactInteger, ArithmeticAcrossLimbs) {
    struct Case {
        const char* what;
        std::function<ExactInteger()> run;
        const char* expected;
    };
    auto plus = [](const char* a, const char* b) { return [=] { ExactInteger x = N(a); x += N(b); return x; }; };
    // Division rounds toward negative infinity: -1000000000000000000001 / 10^19 is
    // -100.0000000000000000001, which gives -101.
    auto floorPower = [](const char* a, int n) { return [=] { ExactInteger x = N(a); x.FloorDivideByPowerOfTen(n); return x; }; };
    // Same floor rule for divisors: -7 / 2 is -3.5, giving -4, while 7 / 2 gives 3.
    auto floorBy = [](const char* a, uint32_t d) { return [=] { ExactInteger x = N(a); x.FloorDivide(d); return x; }; };
    const Case cases[] = {
        {"carry", plus("999999999999999999", "1"), "1000000000000000000"},
        {"borrow", plus("1000000000000000000", "-1"), "999999999999999999"},
        {"sign turns", plus("5", "-12"), "-7"},
        {"sign turns back", plus("-5", "12"), "7"},
        {"to zero", plus("-1000000000000000000000", "1000000000000000000000"), "0"},
        {"negative and negative", plus("-999999999", "-1"), "-1000000000"},
        {"leading zeros", plus("000000000000000000042", "0"), "42"},
        {"remainder in a dropped limb", floorPower("-1000000000000000000001", 19), "-101"},
        {"remainder in the kept limb", floorPower("-1000000000000000000010", 2), "-10000000000000000001"},
        {"no remainder", floorPower("-123456789000000000", 9), "-123456789"},
        {"everything dropped", floorPower("-12", 40), "-1"},
        {"everything dropped, positive", floorPower("12", 40), "0"},
        {"positive cut", floorPower("1999999999999", 12), "1"},
        {"by 2, negative", floorBy("-7", 2), "-4"},
        {"by 2", floorBy("7", 2), "3"},
        {"by 7 across limbs", floorBy("-1000000000000000000", 7), "-142857142857142858"},
        {"by 32767 exactly", floorBy("-1073676289", 32767), "-32767"},
        {"times 10^20", [] { ExactInteger x = N("123"); x.MultiplyByPowerOfTen(20); return x; }, "12300000000000000000000"},
        {"times 10^9 carries", [] { ExactInteger x = N("-999999999"); x.MultiplyByPowerOfTen(9); return x; },
         "-999999999000000000"},
        {"smallest 128-bit", [] { return ExactInteger(std::numeric_limits<Int128>::min()); },
         "-170141183460469231731687303715884105728"},
    };
    // Each closure starts from a fresh value, so no case depends on another.
    for (const Case& c : cases) EXPECT_EQ(Text(c.run()), c.expected) << c.what;
    ExactInteger zero = N("-0");
    EXPECT_TRUE(zero.IsZero() && !zero.IsNegative());
}

}  // namespace
}  // namespace velk
