#pragma once
// Small tallies shared by the item and the lure measures.
#include <cmath>

#include "common/Numbers.h"
#include "model/Records.h"

namespace velk::tally {

// Adds 1 to the field of the three whose side of the midpoint the rating lies on.
inline void Split(double rating, double midpoint, I16& above, I16& below, I16& at) {
    if (rating > midpoint)
        ++above;
    else if (rating < midpoint)
        ++below;
    else
        ++at;
}

// Adds 1 to same, up (second rating higher) or down.
inline void Change(int first, int second, float& same, float& up, float& down) {
    if (first == second)
        same += 1.0f;
    else if (first < second)
        up += 1.0f;
    else
        down += 1.0f;
}

// The three counts become shares of the denominator, each cut to 2 decimals from the
// exact quotient of the two counts.
inline void Shares(int denominator, float& same, float& up, float& down) {
    same = CutQuotient(std::lround(same), denominator, 2);
    up = CutQuotient(std::lround(up), denominator, 2);
    down = CutQuotient(std::lround(down), denominator, 2);
}

}  // namespace velk::tally
