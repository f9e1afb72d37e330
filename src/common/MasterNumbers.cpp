#include "common/MasterNumbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velk {

void AppendMasterCount(std::string& out, long value, bool signPosition) {
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%ld", value);
    if (signPosition && value >= 0) out += ' ';
    out.append(buf, static_cast<size_t>(n));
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
    if (value == 0.0f) {  // -0 too
        out += signPosition ? " 0" : "0";
        return;
    }
    // The exact value of the float, correctly rounded to 7 significant digits.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(std::fabs(value)));
    // buf: d.dddddde[+-]XX
    std::string digits;
    digits += buf[0];
    digits.append(buf + 2, 6);
    int exponent = std::atoi(buf + 9);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    if (value < 0) out += '-';
    else if (signPosition) out += ' ';
    const int n = static_cast<int>(digits.size());
    if (exponent < 0) {
        out += '.';
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
    } else if (exponent + 1 >= n) {
        out += digits;
        out.append(static_cast<size_t>(exponent + 1 - n), '0');
    } else {
        out.append(digits, 0, static_cast<size_t>(exponent + 1));
        out += '.';
        out.append(digits, static_cast<size_t>(exponent + 1), std::string::npos);
    }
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

std::string SignPosition(const std::string& plainText) {
    if (!plainText.empty() && plainText[0] == '-') return plainText;
    return " " + plainText;
}

}  // namespace velk
