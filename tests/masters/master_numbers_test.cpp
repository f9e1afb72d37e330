#include <gtest/gtest.h>

#include <cstdint>

#include "common/MasterNumbers.h"

namespace velk {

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

TEST(MasterNumbers, CountsAndSignPosition) {
    EXPECT_EQ(MasterCountText(0), "0");
    EXPECT_EQ(MasterCountText(12), "12");
    EXPECT_EQ(MasterCountText(-32768), "-32768");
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
