#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Truncation to d decimals: floor(x * 10^d) / 10^d, stored single precision.
float TruncateTo(double value, int decimals);

// Plain decimal text of an integer.
std::string IntText(long value);

}  // namespace velk
