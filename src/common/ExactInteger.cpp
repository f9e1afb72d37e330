/*
 * Implements a signed integer of any size, stored as base 10^9 limbs (least significant first)
 * with a separate sign flag, plus free helpers that turn magnitudes into decimal text. Values come
 * in from an Int128 or from decimal digits. They are then added, scaled by powers of ten or
 * floor-divided, and the resulting digits can go to ScaledDecimalText. Each mutating method
 * restores the rules of no zero top limb and no negative zero through Trim.
 */
#include "common/ExactInteger.h"

#include <algorithm>

namespace velk {

namespace {

using U128 = unsigned __int128;

// Indexed by n % 9, the part of a power of ten that fits inside one nine-digit limb.
constexpr uint32_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// -1, 0 or 1 as a's magnitude is below, equal to or above b's.
int CompareMagnitude(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    // A longer vector means a larger magnitude only because no zero limb is ever left on top.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t k = a.size(); k-- > 0;)
        if (a[k] != b[k]) return a[k] < b[k] ? -1 : 1;
    return 0;
}

// a -= b for magnitudes with a >= b.
void SubtractMagnitude(std::vector<uint32_t>& a, const std::vector<uint32_t>& b, uint32_t base) {
    // Each limb dips at most one base below zero, so one addition of base repairs it; with a >= b
    // no borrow survives the top. Example: 0 - 1 gives 999999999, borrow 1.
    int64_t borrow = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        int64_t v = static_cast<int64_t>(a[k]) - borrow - (k < b.size() ? static_cast<int64_t>(b[k]) : 0);
        borrow = v < 0;
        if (v < 0) v += base;
        a[k] = static_cast<uint32_t>(v);
    }
}

}  // namespace

ExactInteger::ExactInteger(Int128 value) {
    negative_ = value < 0;
    // The magnitude through the unsigned type, so that the smallest value has one too.
    U128 m = negative_ ? U128(0) - static_cast<U128>(value) : static_cast<U128>(value);
    while (m != 0) {
        limbs_.push_back(static_cast<uint32_t>(m % kBase));
        m /= kBase;
    }
}

ExactInteger ExactInteger::FromDigits(std::string_view digits, bool negative) {
    ExactInteger n;
    size_t end = digits.size();
    while (end > 0) {
        // Groups of nine digits taken from the right: "1234567890" gives limbs 234567890, then 1.
        const size_t begin = end >= 9 ? end - 9 : 0;
        uint32_t limb = 0;
        for (size_t k = begin; k < end; ++k) limb = limb * 10 + static_cast<uint32_t>(digits[k] - '0');
        n.limbs_.push_back(limb);
        end = begin;
    }
    n.Trim();
    // "000" asked as negative stays plain zero.
    n.negative_ = negative && !n.IsZero();
    return n;
}

void ExactInteger::Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    if (limbs_.empty()) negative_ = false;
}

void ExactInteger::AddOneToMagnitude() {
    for (uint32_t& limb : limbs_) {
        if (++limb < kBase) return;
        limb = 0;
    }
    limbs_.push_back(1);
}

ExactInteger& ExactInteger::operator+=(const ExactInteger& other) {
    if (other.IsZero()) return *this;
    if (IsZero()) return *this = other;
    if (negative_ == other.negative_) {
        // Same signs: magnitudes add limb by limb. A limb sum is at most 1999999999, which fits 32
        // bits.
        if (limbs_.size() < other.limbs_.size()) limbs_.resize(other.limbs_.size(), 0);
        uint32_t carry = 0;
        for (size_t k = 0; k < limbs_.size(); ++k) {
            uint32_t v = limbs_[k] + carry + (k < other.limbs_.size() ? other.limbs_[k] : 0);
            carry = v >= kBase;
            limbs_[k] = carry ? v - kBase : v;
            // With no carry and the other's limbs used up, the higher limbs cannot change.
            if (carry == 0 && k + 1 >= other.limbs_.size()) break;
        }
        if (carry) limbs_.push_back(1);
        return *this;
    }
    // Opposite signs: the larger magnitude keeps its sign.
    if (CompareMagnitude(limbs_, other.limbs_) >= 0) {
        SubtractMagnitude(limbs_, other.limbs_, kBase);
    } else {
        std::vector<uint32_t> larger = other.limbs_;
        SubtractMagnitude(larger, limbs_, kBase);
        limbs_ = std::move(larger);
        negative_ = other.negative_;
    }
    Trim();
    return *this;
}

void ExactInteger::MultiplyByPowerOfTen(int n) {
    if (IsZero() || n <= 0) return;
    // n splits into a factor within limbs and n / 9 zero limbs inserted at the bottom. Example: n
    // = 11 multiplies by 100, then inserts one zero limb.
    const uint32_t factor = kPow10[n % 9];
    if (factor != 1) {
        uint64_t carry = 0;
        for (uint32_t& limb : limbs_) {
            const uint64_t v = static_cast<uint64_t>(limb) * factor + carry;
            limb = static_cast<uint32_t>(v % kBase);
            carry = v / kBase;
        }
        if (carry) limbs_.push_back(static_cast<uint32_t>(carry));
    }
    limbs_.insert(limbs_.begin(), static_cast<size_t>(n / 9), 0u);
}

void ExactInteger::FloorDivideByPowerOfTen(int n) {
    if (IsZero() || n <= 0) return;
    const size_t whole = static_cast<size_t>(n / 9);
    bool remainder = false;
    // Every limb shifted out of a non-zero value leaves zero with a nonzero remainder.
    if (whole >= limbs_.size()) {
        limbs_.clear();
        remainder = true;
    } else {
        remainder = std::any_of(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(whole),
                                [](uint32_t limb) { return limb != 0; });
        limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(whole));
        const uint32_t divisor = kPow10[n % 9];
        uint64_t rest = 0;
        // Long division from the top; rest < divisor <= 10^8 keeps rest * kBase + limb within 64
        // bits.
        for (size_t k = limbs_.size(); k-- > 0;) {
            const uint64_t v = rest * kBase + limbs_[k];
            limbs_[k] = static_cast<uint32_t>(v / divisor);
            rest = v % divisor;
        }
        remainder = remainder || rest != 0;
    }
    // The sign is saved because Trim clears it on a zero quotient: -5 over 10^1 gives magnitude 0
    // with a remainder, and it must end as -1.
    const bool negative = negative_;
    Trim();
    if (negative && remainder) {  // toward minus infinity: one more in magnitude
        AddOneToMagnitude();
        negative_ = true;
    }
}

void ExactInteger::FloorDivide(uint32_t divisor) {
    if (IsZero() || divisor == 1) return;
    uint64_t rest = 0;
    for (size_t k = limbs_.size(); k-- > 0;) {
        const uint64_t v = rest * kBase + limbs_[k];
        limbs_[k] = static_cast<uint32_t>(v / divisor);
        rest = v % divisor;
    }
    const bool negative = negative_;
    Trim();
    // Example: -7 / 2 gives magnitude 3 with rest 1, so the result becomes -4.
    if (negative && rest != 0) {
        AddOneToMagnitude();
        negative_ = true;
    }
}

std::string ExactInteger::MagnitudeDigits() const {
    if (IsZero()) return "0";
    // The top limb goes unpadded, each lower limb padded to nine digits: limbs {5, 12} give
    // "12000000005".
    std::string text = std::to_string(limbs_.back());
    for (size_t k = limbs_.size() - 1; k-- > 0;) {
        const std::string limb = std::to_string(limbs_[k]);
        text.append(9 - limb.size(), '0');
        text += limb;
    }
    return text;
}

std::string MagnitudeDigits(Int128 value) {
    U128 m = value < 0 ? U128(0) - static_cast<U128>(value) : static_cast<U128>(value);
    char buf[48];
    // Digits fill from the buffer's end. Forty-eight places exceed the 39 digits of the largest
    // 128-bit magnitude.
    char* p = buf + sizeof buf;
    do {
        *--p = static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    } while (m != 0);
    return std::string(p, buf + sizeof buf);
}

std::string ScaledDecimalText(std::string_view magnitude, bool negative, int places) {
    std::string digits(magnitude);
    // Padding leaves one digit before the point: "5" with places 2 becomes "005", then ".05".
    if (static_cast<int>(digits.size()) <= places) digits.insert(0, static_cast<size_t>(places + 1) - digits.size(), '0');
    const size_t point = digits.size() - static_cast<size_t>(places);
    std::string whole = digits.substr(0, point);
    std::string fraction = digits.substr(point);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    // The leading zero goes only when a fraction remains, so zero still reads "0".
    if (whole == "0" && !fraction.empty()) whole.clear();
    std::string text = fraction.empty() ? whole : whole + "." + fraction;
    return negative && text != "0" ? "-" + text : text;
}

}  // namespace velk
