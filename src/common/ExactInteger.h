#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/Int128.h"

namespace velk {

// An integer of any size, for the sums of decimals that 128 bits cannot hold (a master cell
// may carry 36 digits or 1e-31 beside 1e20). Only what exact means need: sums, scaling by
// powers of ten, division rounded toward minus infinity, and its decimal digits.
class ExactInteger {
public:
    ExactInteger() = default;
    explicit ExactInteger(Int128 value);
    // From decimal digits alone (no sign, blank or point); leading zeros allowed.
    static ExactInteger FromDigits(std::string_view digits, bool negative);

    bool IsZero() const { return limbs_.empty(); }
    bool IsNegative() const { return negative_; }

    ExactInteger& operator+=(const ExactInteger& other);
    // Times 10^n, n >= 0.
    void MultiplyByPowerOfTen(int n);
    // floor(this / 10^n), n >= 0.
    void FloorDivideByPowerOfTen(int n);
    // floor(this / divisor), divisor > 0.
    void FloorDivide(uint32_t divisor);

    // The decimal digits of the magnitude, "0" for zero.
    std::string MagnitudeDigits() const;

    friend bool operator==(const ExactInteger&, const ExactInteger&) = default;

private:
    static constexpr uint32_t kBase = 1000000000;  // nine decimal digits a limb

    void Trim();
    void AddOneToMagnitude();

    std::vector<uint32_t> limbs_;  // least significant first; no zero limb on top; empty for 0
    bool negative_ = false;        // never set for 0
};

// The decimal text units / 10^places as the means are shown: trailing zeros after the point
// dropped, no point for a whole value, no zero before the point below 1 (".5", "-.25", "0").
// magnitude holds the digits of |units| (no sign).
std::string ScaledDecimalText(std::string_view magnitude, bool negative, int places);

// The digits of |value|.
std::string MagnitudeDigits(Int128 value);

}  // namespace velk
