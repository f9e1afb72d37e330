#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/ExactInteger.h"
#include "common/Int128.h"

namespace velk {

namespace cellnumber {

// Exact powers of ten up to 10^18.
inline constexpr int64_t kPow10[] = {1,
                                     10,
                                     100,
                                     1000,
                                     10000,
                                     100000,
                                     1000000,
                                     10000000,
                                     100000000,
                                     1000000000,
                                     10000000000,
                                     100000000000,
                                     1000000000000,
                                     10000000000000,
                                     100000000000000,
                                     1000000000000000,
                                     10000000000000000,
                                     100000000000000000,
                                     1000000000000000000};

// The first n bytes of a word, all eight from 8 on (two shifts: one by 64 is undefined).
inline uint64_t LowBytes(unsigned n) {
    n = n < 8 ? n : 8;
    return ((1ULL << (n * 4)) << (n * 4)) - 1;
}

// The digits of an exponent at q, read whole, leading zeros and all. A value that passes
// kExponentCap stays there: no cell is that many characters long, so an exponent beyond it
// still puts the value far beyond every bound, however many zeros the cell holds before it.
inline constexpr int64_t kExponentCap = 100'000'000'000'000'000;
inline int64_t ReadExponentDigits(const char*& q, const char* end) {
    int64_t exponent = 0;
    for (; q < end && static_cast<unsigned>(*q - '0') < 10u; ++q)
        if (exponent < kExponentCap) exponent = exponent * 10 + (*q - '0');
    return exponent;
}

}  // namespace cellnumber

// The leading number of a master cell (blanks skipped, 0 when the cell begins with no
// number; the same text LeadingNumber reads) as an exact decimal: digits x 10^-fraction.
// Significant digits beyond kMaxCellDigits, or a value whose last digit lies beyond
// 10^-kMaxCellFraction or above 10^kMaxCellPower (such as "1e400"), do not fit the 128-bit
// sums: exact is then false, and MasterCellWide reads the cell instead.
struct CellDecimal {
    Int128 digits = 0;
    int fraction = 0;  // negative for a number written with a positive exponent ("12e3": 12, -3)
    bool exact = true;
};
inline constexpr int kMaxCellDigits = 36;
inline constexpr int kMaxCellFraction = 30;
inline constexpr int kMaxCellPower = 35;

inline CellDecimal MasterCellDecimal(std::string_view cell) {
    const char* p = cell.data();
    const char* end = p + cell.size();
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    CellDecimal c;
    bool any = false;
    int significant = 0;
    int64_t fraction = 0;  // wider than the result: a cell may hold a billion zeros after its point
    auto take = [&](char ch, bool afterPoint) {
        any = true;
        const int digit = ch - '0';
        if (c.digits == 0 && digit == 0) {
            if (afterPoint) ++fraction;
            return;
        }
        if (significant < kMaxCellDigits) {
            c.digits = c.digits * 10 + digit;
            ++significant;
            if (afterPoint) ++fraction;
        } else if (!afterPoint || digit != 0) {
            c.exact = false;  // a zero after the point past the last kept digit changes nothing
        }
    };
    while (p < end && static_cast<unsigned>(*p - '0') < 10u) take(*p++, false);
    if (p < end && *p == '.') {
        ++p;
        while (p < end && static_cast<unsigned>(*p - '0') < 10u) take(*p++, true);
    }
    if (!any) return CellDecimal{};
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool minus = false;
        if (q < end && (*q == '-' || *q == '+')) minus = *q++ == '-';
        const int64_t exponent = cellnumber::ReadExponentDigits(q, end);
        fraction += minus ? exponent : -exponent;
    }
    if (c.digits == 0) return CellDecimal{0, 0, c.exact};
    while (c.digits % 10 == 0) {
        c.digits /= 10;
        --fraction;
    }
    if (fraction > kMaxCellFraction || fraction < -kMaxCellPower) return CellDecimal{0, 0, false};
    c.fraction = static_cast<int>(fraction);
    if (negative) c.digits = -c.digits;
    return c;
}

// The leading number of a master cell read whole, for the cells that 128 bits cannot hold:
// digits x 10^-fraction. False for a number beyond what the means take: more than
// kMaxWideDigits significant digits, a value of 10^(kMaxWidePower + 1) or more (beyond any
// double, so no statistics package reads it as written) or a digit finer than
// 10^-kMaxWideFraction. The bounds keep a sum within a few hundred digits however the cells
// are written.
inline constexpr int kMaxWideDigits = 100;
inline constexpr int kMaxWidePower = 308;
inline constexpr int kMaxWideFraction = 350;
bool MasterCellWide(std::string_view cell, ExactInteger& digits, int& fraction);

// The same for the forms the row writers produce ("  12", " -.25", " .3333333"), read where
// the cell lies in memory that may be read up to readableEnd, past the cell's end: at most
// 9 digits, no exponent. False for any other form, which MasterCellDecimal(cell) reads.
// A cell of fewer than 16 characters whose number spans at most 8 (point included) is read
// without a branch on its form: the forms of a master's measures alternate from cell to
// cell, which the processor could not foresee.
inline bool MasterCellSmall(std::string_view cell, const char* readableEnd, int64_t& digits, int& fraction) {
#if defined(__SSE2__)
    using cellnumber::LowBytes;
    const char* q = cell.data();
    const unsigned len = static_cast<unsigned>(cell.size());
    if (q != nullptr && cell.size() < 16 && readableEnd - q >= 24) {
        // One bit per character of the cell for each class of character.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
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
        const unsigned fraction_ = static_cast<unsigned>(std::countr_zero(~(digit >> (start + whole + 1)))) & (0u - dot);
        const unsigned stop = start + whole + dot + fraction_;
        const unsigned count = whole + fraction_;
        if (count + dot <= 8 && ((exponent >> stop) & 1) == 0) {
            uint64_t d;
            std::memcpy(&d, q + start, 8);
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
            const int64_t negative = static_cast<int64_t>((negativeSign >> blanks) & 1);
            digits = (static_cast<int64_t>(d) ^ -negative) + negative;  // -d for a minus sign
            fraction = static_cast<int>(fraction_);
            return true;
        }
    }
#else
    (void)readableEnd;
#endif
    const char* end = cell.data() + cell.size();
    const char* p = cell.data();
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    const char* first = p;
    uint64_t value = 0;
    while (p < end && static_cast<unsigned>(*p - '0') < 10u) value = value * 10 + static_cast<unsigned>(*p++ - '0');
    int count = static_cast<int>(p - first), places = 0;
    if (p < end && *p == '.') {
        const char* dot = ++p;
        while (p < end && static_cast<unsigned>(*p - '0') < 10u) value = value * 10 + static_cast<unsigned>(*p++ - '0');
        places = static_cast<int>(p - dot);
        count += places;
    }
    if (count > 9 || (count > 0 && p < end && (*p == 'e' || *p == 'E'))) return false;
    digits = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    fraction = count == 0 ? 0 : places;
    return true;
}

}  // namespace velk
