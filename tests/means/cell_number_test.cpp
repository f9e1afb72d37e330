#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "common/MasterNumbers.h"
#include "common/Numbers.h"
#include "means/CellNumber.h"

namespace velk {
namespace {

bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The cell read where it lies in the master's text, followed by more of it (a number must
// stop at the cell's end) and by more than the reading may look at; read with only what
// follows it before the text's end; and read alone.
void ExpectAsLeadingNumber(const std::string& cell, const std::string& after) {
    double expected = LeadingNumber(cell);
    std::string text = cell + after + std::string(32, '7');
    double inText = MasterCellNumber(std::string_view(text.data(), cell.size()), text.data() + text.size());
    std::string last = cell + after;
    double atEnd = MasterCellNumber(std::string_view(last.data(), cell.size()), last.data() + last.size());
    double alone = MasterCellNumber(cell);
    EXPECT_TRUE(SameDouble(inText, expected))
        << '"' << cell << "\" before \"" << after << "\": " << inText << " vs " << expected;
    EXPECT_TRUE(SameDouble(atEnd, expected)) << '"' << cell << "\" at the end: " << atEnd << " vs " << expected;
    EXPECT_TRUE(SameDouble(alone, expected)) << '"' << cell << "\": " << alone << " vs " << expected;
}

TEST(MasterCellNumber, EdgeTextsReadAsLeadingNumber) {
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

TEST(MasterCellNumber, RandomCellsReadAsLeadingNumber) {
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

}  // namespace
}  // namespace velk
