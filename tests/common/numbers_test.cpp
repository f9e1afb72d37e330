#include <gtest/gtest.h>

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

TEST(Numbers, TruncationRoundsDown) {
    EXPECT_FLOAT_EQ(TruncateTo(-0.1234, 3), -0.124f);
    EXPECT_FLOAT_EQ(TruncateTo(1.6666666, 3), 1.666f);
    EXPECT_FLOAT_EQ(TruncateTo(0.5, 2), 0.5f);
}

}  // namespace velk
