#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/MasterNumbers.h"

namespace velk {

namespace {

// The written form as printf gives it, the way masters were first written: every master
// written since must read the same.
std::string PrintfSingle(float value, bool signPosition) {
    if (std::isnan(value)) return signPosition ? " NaN" : "NaN";
    if (std::isinf(value)) return value < 0 ? "-Inf" : (signPosition ? " Inf" : "Inf");
    if (value == 0.0f) return signPosition ? " 0" : "0";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(std::fabs(value)));
    std::string digits(1, buf[0]);
    digits.append(buf + 2, 6);
    const int exponent = std::atoi(buf + 9);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = value < 0 ? "-" : (signPosition ? " " : "");
    const int n = static_cast<int>(digits.size());
    if (exponent < 0) out += "." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    else if (exponent + 1 >= n) out += digits + std::string(static_cast<size_t>(exponent + 1 - n), '0');
    else out += digits.substr(0, static_cast<size_t>(exponent + 1)) + "." + digits.substr(static_cast<size_t>(exponent + 1));
    return out;
}

float FromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Compares both forms of one value; returns false (and reports) on the first difference.
bool SameAsPrintf(float value) {
    std::string plain, signed_;
    AppendMasterSingle(plain, value, false);
    AppendMasterSingle(signed_, value, true);
    const std::string wantPlain = PrintfSingle(value, false), wantSigned = PrintfSingle(value, true);
    if (plain == wantPlain && signed_ == wantSigned) return true;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    ADD_FAILURE() << "bits 0x" << std::hex << bits << ": \"" << plain << "\" / \"" << signed_ << "\", printf gives \""
                  << wantPlain << "\" / \"" << wantSigned << "\"";
    return false;
}

}  // namespace

TEST(MasterNumbers, SingleValuesRoundToSevenSignificantDigits) {
    struct Case { float value; const char* plain; const char* signed_; };
    const Case cases[] = {
        {0.0f, "0", " 0"},
        {-0.0f, "0", " 0"},
        {3.0f, "3", " 3"},
        {0.5f, ".5", " .5"},
        {2.25f, "2.25", " 2.25"},
        {1.0f / 3.0f, ".3333333", " .3333333"},
        {2.0f / 3.0f, ".6666667", " .6666667"},
        {-1.0f, "-1", "-1"},
        {-0.25f, "-.25", "-.25"},
        {-0.125f, "-.125", "-.125"},
        {1.5f, "1.5", " 1.5"},
        {0.1f, ".1", " .1"},         // held as 0.100000001...
        {0.7f, ".7", " .7"},         // held as 0.699999988...
        {0.699f, ".699", " .699"},
        {2.333f, "2.333", " 2.333"},  // held as 2.33299994...
        {0.001f, ".001", " .001"},
        {-0.124f, "-.124", "-.124"},
        {100.0f, "100", " 100"},
        {12345.67f, "12345.67", " 12345.67"},
        {1234567.0f, "1234567", " 1234567"},
        {9.9999999f, "10", " 10"},
        {16777216.0f, "16777220", " 16777220"},
        {0.00001f, ".00001", " .00001"},
        {0.3333333f, ".3333333", " .3333333"},
        {2.675f, "2.675", " 2.675"},           // held as 2.67499995...
        {1e-7f, ".0000001", " .0000001"},      // no exponent form
        {-0.001f, "-.001", "-.001"},
        {0.9999999f, ".9999999", " .9999999"},
        {99999.99f, "99999.99", " 99999.99"},  // held as 99999.9921875
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MasterSingleText(c.value), c.plain) << c.value;
        std::string s = "x";
        AppendMasterSingle(s, c.value, true);
        EXPECT_EQ(s, std::string("x") + c.signed_) << c.value;
    }
}

// A sample of every float (each 16411th bit pattern, all exponents, both signs, NaN and
// infinities), every float next to the values the measures write (truncated quotients of
// small counts) and the ties at the eighth digit that only exact rounding gets right.
TEST(MasterNumbers, SingleValuesReadAsPrintfWroteThem) {
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 16411)
        if (!SameAsPrintf(FromBits(static_cast<uint32_t>(bits)))) return;
    for (uint32_t bits : {0x00000001u, 0x007FFFFFu, 0x00800000u, 0x7F7FFFFFu, 0x7F800000u, 0xFF800000u, 0x7FC00000u,
                          0x80000001u, 0xFF7FFFFFu})
        if (!SameAsPrintf(FromBits(bits))) return;
    for (int k = -30000; k <= 30000; ++k) {
        for (float v : {static_cast<float>(k) / 1000.0f, static_cast<float>(static_cast<double>(k) / 1000.0),
                        static_cast<float>(k) / 7.0f, static_cast<float>(k) / 3.0f})
            for (float near : {std::nextafter(v, -1e30f), v, std::nextafter(v, 1e30f)})
                if (!SameAsPrintf(near)) return;
    }
    // Whole values of eight digits ending in 5 and halves above 2^20 sit exactly halfway.
    for (float v = 16777215.0f; v > 16000000.0f; v -= 10.0f)
        if (!SameAsPrintf(v) || !SameAsPrintf(-v)) return;
    for (float v = 1048576.5f; v < 1100000.0f; v += 1.0f)
        if (!SameAsPrintf(v)) return;
}

TEST(MasterNumbers, CountsAndSignPosition) {
    EXPECT_EQ(MasterCountText(0), "0");
    EXPECT_EQ(MasterCountText(12), "12");
    EXPECT_EQ(MasterCountText(-32768), "-32768");
    EXPECT_EQ(MasterCountText(-2147483648L), "-2147483648");
    std::string s = ",";
    AppendMasterCount(s, 3, true);
    AppendMasterCount(s, -1, true);
    AppendMasterCount(s, 32767, false);
    EXPECT_EQ(s, ", 3-132767");
    EXPECT_EQ(SignPosition("3"), " 3");
    EXPECT_EQ(SignPosition("-.25"), "-.25");
    EXPECT_EQ(SignPosition(".5"), " .5");
}

}  // namespace velk
