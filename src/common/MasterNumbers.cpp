/*
 * Writes the number texts of the master files: counts as plain decimals, and singles rounded to 7
 * significant digits with trailing zeros dropped and no zero before the point. The Append forms
 * build into a caller's string, optionally with the sign-position blank. The Text forms wrap them
 * into a fresh string, and SignPosition adds the blank to a text already made.
 */
#include "common/MasterNumbers.h"

#include <charconv>
#include <cmath>

namespace velk {

void AppendMasterCount(std::string& out, long value, bool signPosition) {
    // 24 bytes hold the blank or minus sign and the at most 19 digits of a long.
    char buf[24];
    char* at = buf;
    if (signPosition && value >= 0) *at++ = ' ';
    at = std::to_chars(at, buf + sizeof buf, value).ptr;
    out.append(buf, static_cast<size_t>(at - buf));
}

void AppendMasterSingle(std::string& out, float value, bool signPosition) {
    if (std::isnan(value)) {
        out += signPosition ? " NaN" : "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Inf" : (signPosition ? " Inf" : "Inf");
        return;
    }
    // A negative zero compares equal to 0.0f, so it is written "0" with no minus sign.
    if (value == 0.0f) {  // -0 too
        out += signPosition ? " 0" : "0";
        return;
    }
    // The exact value of the float, correctly rounded to 7 significant digits: d.dddddde[+-]XX.
    char sci[24];
    // Scientific form with precision 6 is "d.dddddde±XX", so the digits sit at 0 and 2..7, the
    // exponent sign at 9, and the exponent digits from 10. For 0.25f the text "2.500000e-01" gives
    // the digits "25", n 2 and exponent -1.
    const char* sciEnd = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific, 6).ptr;
    char digits[7];
    digits[0] = sci[0];
    for (int k = 1; k < 7; ++k) digits[k] = sci[k + 1];
    int n = 7;
    while (n > 1 && digits[n - 1] == '0') --n;
    int exponent = 0;
    for (const char* e = sci + 10; e < sciEnd; ++e) exponent = exponent * 10 + (*e - '0');
    if (sci[9] == '-') exponent = -exponent;

    // At most a sign and 39 digits (3.4e38), or a sign, the point, 44 zeros and 7 digits (1.4e-45).
    char text[56];
    char* t = text;
    if (value < 0) *t++ = '-';
    else if (signPosition) *t++ = ' ';
    // The exponent picks the layout: -1 writes ".25"; 1234.0 has exponent 3 and n 4, so it is
    // written "1234" with no point; 12.5 has exponent 1 and n 3, so it is written "12.5".
    if (exponent < 0) {
        *t++ = '.';
        for (int z = -exponent - 1; z > 0; --z) *t++ = '0';
        for (int k = 0; k < n; ++k) *t++ = digits[k];
    } else if (exponent + 1 >= n) {
        for (int k = 0; k < n; ++k) *t++ = digits[k];
        for (int z = exponent + 1 - n; z > 0; --z) *t++ = '0';
    } else {
        for (int k = 0; k <= exponent; ++k) *t++ = digits[k];
        *t++ = '.';
        for (int k = exponent + 1; k < n; ++k) *t++ = digits[k];
    }
    out.append(text, static_cast<size_t>(t - text));
}

std::string MasterCountText(long value) {
    std::string s;
    AppendMasterCount(s, value, false);
    return s;
}

std::string MasterSingleText(float value) {
    std::string s;
    AppendMasterSingle(s, value, false);
    return s;
}

// A text that already begins with '-' is kept as it is; any other text, even an empty one, gets a
// leading blank.
std::string SignPosition(const std::string& plainText) {
    if (!plainText.empty() && plainText[0] == '-') return plainText;
    return " " + plainText;
}

}  // namespace velk
