#include "means/CellNumber.h"

namespace velk {

bool MasterCellWide(std::string_view cell, ExactInteger& digits, int& fraction) {
    const char* p = cell.data();
    const char* end = p + cell.size();
    auto isDigit = [&](const char* q) { return q < end && static_cast<unsigned>(*q - '0') < 10u; };
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';

    // The significant digits without the zeros at either end; zeros after the last nonzero
    // digit are only counted, so a long run of them costs no memory.
    std::string kept;
    int64_t pendingZeros = 0, afterPoint = 0;
    bool any = false, point = false, tooMany = false;
    for (;; ++p) {
        if (isDigit(p)) {
            any = true;
            if (point) ++afterPoint;
            if (*p == '0') {
                if (!kept.empty()) ++pendingZeros;
                continue;
            }
            if (static_cast<int64_t>(kept.size()) + pendingZeros >= kMaxWideDigits) {
                tooMany = true;
                continue;
            }
            kept.append(static_cast<size_t>(pendingZeros), '0');
            pendingZeros = 0;
            kept += *p;
        } else if (!point && p < end && *p == '.') {
            point = true;
        } else {
            break;
        }
    }
    digits = ExactInteger();
    fraction = 0;
    if (!any) return true;  // no number: the cell counts as 0
    int64_t exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool minus = false;
        if (q < end && (*q == '-' || *q == '+')) minus = *q++ == '-';
        exponent = cellnumber::ReadExponentDigits(q, end);
        if (minus) exponent = -exponent;
    }
    if (kept.empty()) return true;  // zero, whatever its exponent
    if (tooMany) return false;
    const int64_t low = exponent - afterPoint + pendingZeros;  // the power of ten of the last kept digit
    const int64_t high = low + static_cast<int64_t>(kept.size()) - 1;
    if (low < -kMaxWideFraction || high > kMaxWidePower) return false;
    digits = ExactInteger::FromDigits(kept, negative);
    fraction = static_cast<int>(-low);
    return true;
}

}  // namespace velk
