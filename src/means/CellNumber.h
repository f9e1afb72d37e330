#pragma once
#include <cstdint>
#include <string_view>

#include "common/Numbers.h"

namespace velk {

namespace cellnumber {

// Exact powers of ten: a whole number below 2^53 divided by one of them is the correctly
// rounded value of the decimal, which is the double strtod gives.
inline constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

}  // namespace cellnumber

// The leading number of a master cell, the same double LeadingNumber gives (blanks
// skipped, 0 when the cell begins with no number), read without building a string or
// calling strtod for the forms the row writers produce ("  12", " -.25", " .3333333"):
// up to 15 digits and no exponent. Anything else goes to LeadingNumber.
inline double MasterCellNumber(std::string_view cell) {
    const char* p = cell.data();
    const char* end = p + cell.size();
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    const char* first = p;
    uint64_t digits = 0;
    while (p < end && static_cast<unsigned>(*p - '0') < 10u) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    int count = static_cast<int>(p - first), fraction = 0;
    if (p < end && *p == '.') {
        const char* dot = ++p;
        while (p < end && static_cast<unsigned>(*p - '0') < 10u)
            digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
        fraction = static_cast<int>(p - dot);
        count += fraction;
    }
    if (count == 0) return 0.0;
    if (count > 15 || (p < end && (*p == 'e' || *p == 'E'))) return LeadingNumber(cell);
    double value = static_cast<double>(digits);
    if (fraction) value /= cellnumber::kPow10[fraction];
    return negative ? -value : value;
}

}  // namespace velk
