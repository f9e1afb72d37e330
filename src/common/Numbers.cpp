/*
 * Parses numbers from text and does exact decimal arithmetic. The parsers scan by hand for an
 * optional sign, digits with an optional point, and an optional exponent. The Int128 helpers take
 * floor quotients cut to a number of decimals in integer arithmetic, so rounding to single
 * precision happens only once, at the end.
 */
#include "common/Numbers.h"

#include <cmath>
#include <cstdlib>

#include "common/FileError.h"

namespace velk {

// Only the scanned span goes to strtod, so text after the number cannot extend it. A lone "." or
// "-" has no digit and gives nullopt.
std::optional<double> ParseLeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digitsStart = i;
    bool any = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') { ++i; any = true; }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') { ++i; any = true; }
    }
    if (!any) return std::nullopt;
    // The exponent is taken only when a digit follows it: "2e+" gives 2, and "1.5e2x" gives 150.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
            i = j;
        }
    }
    (void)digitsStart;
    std::string number(text.substr(start, i - start));
    return std::strtod(number.c_str(), nullptr);
}

double LeadingNumber(std::string_view text) { return ParseLeadingNumber(text).value_or(0.0); }

// Unlike ParseLeadingNumber, a dangling exponent ("1e") or any text after the number other than
// blanks makes this false; "  -.5 " is true.
bool IsWholeNumberText(std::string_view text) {
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    if (a == b) return false;
    std::string_view t = text.substr(a, b - a);
    size_t i = 0;
    if (t[i] == '+' || t[i] == '-') ++i;
    bool any = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') { ++i; any = true; }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') { ++i; any = true; }
    }
    if (!any) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        bool exp = false;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') { ++i; exp = true; }
        if (!exp) return false;
    }
    return i == t.size();
}

long RoundHalfEven(double value) { return std::lrint(value); }  // default rounding mode: to nearest even

// Values are rounded in the current rounding mode before the range check. With the default mode,
// 32767.5 rounds to 32768 and throws, while 32767.4 gives 32767. NaN and infinity throw too.
int16_t ToInt16(double value) {
    if (!std::isfinite(value)) throw FileError::Overflow();
    double r = std::nearbyint(value);
    if (r < -32768.0 || r > 32767.0) throw FileError::Overflow();
    return static_cast<int16_t>(r);
}

// There is no check on n: an n of 0 or below gives 1.
Int128 PowerOfTen(int n) {
    Int128 p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// Int128 division truncates toward zero, so the quotient is stepped down once when the remainder
// is nonzero and the signs differ. For -1 / 3 the truncated quotient 0 becomes -1.
Int128 FloorDivide(Int128 numerator, Int128 denominator) {
    Int128 q = numerator / denominator;
    if (numerator % denominator != 0 && ((numerator < 0) != (denominator < 0))) --q;
    return q;
}

float DecimalValue(Int128 k, int decimals) {
    // The double quotient is the double nearest the decimal, and the single nearest that
    // double is the single nearest the decimal, which the master texts write back as it.
    return static_cast<float>(static_cast<double>(k) / static_cast<double>(PowerOfTen(decimals)));
}

// numerator * 10^decimals must fit in Int128. For -1 / 3 with decimals 3, floor(-1000 / 3) is
// -334, giving -.334. For 66 / 10 with decimals 1, 660 / 10 is 66, giving 6.6.
float CutQuotient(Int128 numerator, Int128 denominator, int decimals) {
    return DecimalValue(FloorDivide(numerator * PowerOfTen(decimals), denominator), decimals);
}

std::string IntText(long value) { return std::to_string(value); }

}  // namespace velk
