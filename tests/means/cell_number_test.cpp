#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "common/MasterNumbers.h"
#include "common/Numbers.h"
#include "means/CellNumber.h"

namespace velk {
namespace {

// The decimal as strtod reads its digits and power of ten: the double nearest the exact value.
double AsDouble(const CellDecimal& c) {
    std::string digits;
    Int128 v = c.digits < 0 ? -c.digits : c.digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    const std::string text = (c.digits < 0 ? "-" : "") + digits + "e" + std::to_string(-c.fraction);
    return std::strtod(text.c_str(), nullptr);
}

bool SameValue(Int128 digits, int fraction, const CellDecimal& c) {
    const int f = std::max(fraction, c.fraction);
    Int128 a = digits, b = c.digits;
    for (int k = fraction; k < f; ++k) a *= 10;
    for (int k = c.fraction; k < f; ++k) b *= 10;
    return a == b;
}

// The cell read alone as an exact decimal, whose nearest double is the double LeadingNumber
// gives; and read by the short reader where it lies in the master's text, followed by more
// of it (a number must stop at the cell's end) and by more than the reading may look at,
// and with only what follows it before the text's end: the same value when it reads it.
void ExpectAsLeadingNumber(const std::string& cell, const std::string& after) {
    const CellDecimal exact = MasterCellDecimal(cell);
    const double expected = LeadingNumber(cell);
    if (exact.exact && std::isfinite(expected))
        EXPECT_EQ(AsDouble(exact), expected) << '"' << cell << '"';
    std::string text = cell + after + std::string(32, '7'), last = cell + after;
    for (const std::string* t : {&text, &last}) {
        int64_t digits = 0;
        int fraction = 0;
        if (MasterCellSmall(std::string_view(t->data(), cell.size()), t->data() + t->size(), digits, fraction)) {
            EXPECT_TRUE(exact.exact);
            EXPECT_TRUE(SameValue(digits, fraction, exact)) << '"' << cell << "\" before \"" << after << '"';
        }
    }
}

TEST(MasterCellDecimal, EdgeTextsReadAsLeadingNumber) {
    const char* cells[] = {" 12", "  12", " -.25", "-.25", " XXXXXXX", "XXXXXXX", " 1e5", " 1E5", "1e", "1e+",
                           " .3333333", "  .3333333", "", " ", "        ", "         9", "\t3", " \t-4", " -0",
                           "-0", "-.0", "-", "+", ".", "-.", " +4", "1.", "12345678", "123456789",
                           "123456789012345678", "12345678901234567890", ".12345678", "1234567.", "12345.67",
                           "0.000000000000001", " 0.1", "7abc", " 1.2.3", "1..5", " - 5", "--5", " .5e-3",
                           "99999999", "00000001", "123456789012345", "1234567890123456", "12345678.1234567",
                           "9007199254740993", ".000000000000001", "-999999999999999.", "1.5 ", " NaN", " Inf", "0x1A", "1,5", " 32767", "-32768.5",
                           "            9", "  12345678.5", "        .1234567"};
    // What follows the cell: a comma and the next cell, digits, an exponent, the line's end.
    const char* afters[] = {",  7", "345", "e5", "\r\n", ""};
    for (const char* cell : cells)
        for (const char* after : afters) ExpectAsLeadingNumber(cell, after);
}

TEST(MasterCellDecimal, RandomCellsReadAsLeadingNumber) {
    std::mt19937_64 rng(20240611);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::string alphabet = "0123456789000111.-+eE \tX,";
    for (int i = 0; i < 200000; ++i) {
        std::string cell;
        switch (pick(3)) {
            case 0: {  // as the row writers write counts and single-precision values
                float value = static_cast<float>(std::ldexp(static_cast<double>(rng() >> 11), pick(60) - 80));
                if (pick(2)) value = -value;
                if (pick(4) == 0) value = static_cast<float>(static_cast<int>(value * 1000.0f) % 40000);
                AppendMasterSingle(cell, value, true);
                break;
            }
            case 1: {  // digits with a point somewhere, 1 to 20 of them
                cell = std::string(static_cast<size_t>(pick(3)), ' ');
                if (pick(3) == 0) cell += pick(2) ? '-' : '+';
                int digits = 1 + pick(20), point = pick(digits + 2) - 1;
                for (int k = 0; k < digits; ++k) {
                    if (k == point) cell += '.';
                    cell += static_cast<char>('0' + pick(10));
                }
                break;
            }
            default:  // anything
                for (int k = pick(14); k > 0; --k) cell += alphabet[static_cast<size_t>(pick(static_cast<int>(alphabet.size())))];
        }
        std::string after;
        for (int k = pick(4); k > 0; --k) after += alphabet[static_cast<size_t>(pick(static_cast<int>(alphabet.size())))];
        ExpectAsLeadingNumber(cell, after);
        if (HasFailure()) break;
    }
}

// What can be summed exactly, and what is refused.
TEST(MasterCellDecimal, ExactOrRefused) {
    struct Case { const char* cell; bool exact; };
    for (const Case& c : {Case{" 1e400", false}, Case{"-1e400", false}, Case{" 1e36", false}, Case{" 1e-31", false},
                          Case{" 1234567890123456789012345678901234567", false},
                          Case{" .1234567890123456789012345678901", false},
                          Case{" 1e35", true}, Case{" 0e400", true}, Case{" 1e-30", true},
                          Case{" 123456789012345678901234567890123456", true},
                          Case{" 1.500000000000000000000000000000000000000000", true},
                          Case{" 2.5e-3", true}, Case{" 12345678901234567", true}, Case{" inf", true},
                          Case{" nan", true}, Case{" XXXXXXX", true}}) {
        EXPECT_EQ(MasterCellDecimal(c.cell).exact, c.exact) << c.cell;
    }
    const CellDecimal d = MasterCellDecimal(" -4.020e1");
    EXPECT_TRUE(d.digits == -402 && d.fraction == 1);
}

// An exponent is read whole, however long it is and however many zeros stand before the
// cell's first digit: a value beyond the bounds is never read as a small one, and leading
// zeros in the exponent change nothing.
TEST(MasterCellNumbers, ExponentsAreReadWhole) {
    const std::string million(1000000, '0');
    struct Case {
        std::string why, cell;
        bool exact;        // MasterCellDecimal sums it within 128 bits
        bool taken;        // MasterCellWide takes it
        int64_t digits;    // the value when taken: digits x 10^-fraction
        int fraction;
    };
    const Case cases[] = {
        {"10^9000000 after a million zeros", "." + million + "1e10000001", false, false, 0, 0},
        {"1 after a million zeros", "." + million + "1e1000001", true, true, 1, 0},
        {"an exponent led by zeros", "1e0000000000000005", true, true, 1, -5},
        {"the largest value, its exponent led by zeros", " 1e" + std::string(40, '0') + "308", false, true, 1, -308},
        {"just beyond it", " 1e" + std::string(40, '0') + "309", false, false, 0, 0},
        {"an exponent of 25 digits", "1e9999999999999999999999999", false, false, 0, 0},
        {"a million zeros taken back by the exponent", "-1" + million + "e-1000000", false, true, -1, 0},
        {"a huge negative exponent: a digit far below the finest", "7e-9999999999999999999999999", false, false, 0, 0},
        {"zero, whatever its exponent", "0e9999999999999999999999999", true, true, 0, 0},
    };
    for (const Case& c : cases) {
        const CellDecimal d = MasterCellDecimal(c.cell);
        EXPECT_EQ(d.exact, c.exact) << c.why;
        if (c.exact) EXPECT_TRUE(d.digits == c.digits && d.fraction == (c.digits == 0 ? 0 : c.fraction)) << c.why;
        ExactInteger digits;
        int fraction = 0;
        EXPECT_EQ(MasterCellWide(c.cell, digits, fraction), c.taken) << c.why;
        if (c.taken) {
            EXPECT_EQ(digits, ExactInteger(Int128(c.digits))) << c.why;
            if (c.digits != 0) EXPECT_EQ(fraction, c.fraction) << c.why;
        }
    }
    // 10^900000000 written with a hundred million zeros before its digit: the zeros may not
    // make up for an exponent read short.
    const std::string wide = "." + std::string(99999999, '0') + "1e1000000000";
    ExactInteger digits;
    int fraction = 0;
    EXPECT_FALSE(MasterCellDecimal(wide).exact);
    EXPECT_FALSE(MasterCellWide(wide, digits, fraction));
}

}  // namespace
}  // namespace velk
