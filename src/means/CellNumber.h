#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/Numbers.h"

namespace velk {

namespace cellnumber {

// Exact powers of ten: a whole number below 2^53 divided by one of them is the correctly
// rounded value of the decimal, which is the double strtod gives.
inline constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The first n bytes of a word, all eight from 8 on (two shifts: one by 64 is undefined).
inline uint64_t LowBytes(unsigned n) {
    n = n < 8 ? n : 8;
    return ((1ULL << (n * 4)) << (n * 4)) - 1;
}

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

// The same, for a cell lying in memory that may be read up to readableEnd, past the cell's
// end. A cell of fewer than 16 characters whose number spans at most 8 (point included)
// is read without a branch on its form: the forms of a master's measures alternate from
// cell to cell, which the processor could not foresee.
inline double MasterCellNumber(std::string_view cell, const char* readableEnd) {
#if defined(__SSE2__)
    using cellnumber::LowBytes;
    const char* p = cell.data();
    const unsigned len = static_cast<unsigned>(cell.size());
    if (p != nullptr && cell.size() < 16 && readableEnd - p >= 24) {
        // One bit per character of the cell for each class of character.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned inCell = (1u << len) - 1;
        auto marks = [&](__m128i byteMask) { return static_cast<unsigned>(_mm_movemask_epi8(byteMask)) & inCell; };
        const __m128i minus = _mm_cmpeq_epi8(v, _mm_set1_epi8('-'));
        const unsigned digit = marks(
            _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1))));
        const unsigned blank = marks(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))));
        const unsigned negativeSign = marks(minus);
        const unsigned sign = marks(_mm_or_si128(minus, _mm_cmpeq_epi8(v, _mm_set1_epi8('+'))));
        const unsigned point = marks(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
        const unsigned exponent = marks(_mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('e')));

        // Blanks, a sign, whole digits, a point, fraction digits; past the cell nothing matches.
        const unsigned blanks = static_cast<unsigned>(std::countr_zero(~blank));
        const unsigned start = blanks + ((sign >> blanks) & 1);
        const unsigned whole = static_cast<unsigned>(std::countr_zero(~(digit >> start)));
        const unsigned dot = (point >> (start + whole)) & 1;
        const unsigned fraction = static_cast<unsigned>(std::countr_zero(~(digit >> (start + whole + 1)))) & (0u - dot);
        const unsigned stop = start + whole + dot + fraction;
        const unsigned count = whole + fraction;
        if (count + dot <= 8 && ((exponent >> stop) & 1) == 0) {
            uint64_t d;
            std::memcpy(&d, p + start, 8);
            d &= 0x0F0F0F0F0F0F0F0FULL;
            // The character after the whole digits (the point, if any) taken out.
            const uint64_t before = LowBytes(whole);
            d = (d & before) | ((d >> 8) & ~before);
            const unsigned pad = (8 - count) * 4;
            d = ((d & LowBytes(count)) << pad) << pad;  // the digits last, zeros before them
            // Eight digits to a number: pairs, then fours, then all eight.
            d = d * 10 + (d >> 8);
            d = (((d & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
                 (((d >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
                32;
            const double value = static_cast<double>(static_cast<int64_t>(d)) / cellnumber::kPow10[fraction];
            const uint64_t negative = ((negativeSign >> blanks) & 1) & (count != 0 ? 1u : 0u);  // "-" alone is 0
            return std::bit_cast<double>(std::bit_cast<uint64_t>(value) ^ (negative << 63));
        }
    }
#else
    (void)readableEnd;
#endif
    return MasterCellNumber(cell);
}

}  // namespace velk
