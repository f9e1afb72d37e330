#pragma once

namespace velk {

// A 128-bit integer for exact quotients and decimal sums.
__extension__ typedef __int128 Int128;

}  // namespace velk
