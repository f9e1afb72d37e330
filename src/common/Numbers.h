#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/Int128.h"

namespace velk {

// The number that the beginning of a text spells (blanks before it skipped);
// 0 when the text begins with no number.
double LeadingNumber(std::string_view text);

// Same, but nullopt when the text begins with no number.
std::optional<double> ParseLeadingNumber(std::string_view text);

// True when the whole text (blanks around it allowed) is one number.
bool IsWholeNumberText(std::string_view text);

// Conversion to a 16-bit signed integer, round half to even; throws FileError(6) when outside.
int16_t ToInt16(double value);

// Round half to even to a 32-bit integer (no range check beyond int).
long RoundHalfEven(double value);

// The exact quotient numerator / denominator cut to d decimals (0 <= d <= 18):
// floor(q * 10^d) / 10^d, toward minus infinity, stored single precision. The cut is taken
// in integer arithmetic, so 66 / 10 gives 6.6 and not 6.59; -1 / 3 gives -.334.
// denominator must not be 0.
float CutQuotient(Int128 numerator, Int128 denominator, int decimals);

// k / 10^d, stored single precision (the single nearest the decimal for the values the
// masters hold).
float DecimalValue(Int128 k, int decimals);

// floor(numerator / denominator) of the exact quotient; denominator must not be 0.
Int128 FloorDivide(Int128 numerator, Int128 denominator);

// 10^n for 0 <= n <= 38.
Int128 PowerOfTen(int n);

// Plain decimal text of an integer.
std::string IntText(long value);

}  // namespace velk
