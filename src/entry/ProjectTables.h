#pragma once
#include "model/AppState.h"

namespace velk {

// Re-creates and clears every per-project table from NumTests, NumItems, NumCat and
// NumMinutes; resets SkipMinutes and the subject-information step counters.
// Throws FileError(6) when NumMinutes x NumTests does not fit 16 bits.
void ReDimArrays(AppState& s);

// 2^NumTests as the pattern tables' upper bound.
int PatternCount(int numTests);

}  // namespace velk
