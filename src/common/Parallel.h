#pragma once
#include <cstddef>
#include <functional>

namespace velk {

// How many parts a job of `work` units is worth splitting into: one per processor (at most
// eight), each given at least `leastEach` units; 1 for a small job.
size_t PartsFor(size_t work, size_t leastEach);

// Runs work(begin, end) over [0, count) cut into `parts` consecutive ranges, each on a thread
// of its own (the first on the calling thread), and returns when all have ended. A range
// whose thread cannot be started runs on the calling thread. When ranges fail, the failure
// of the first of them (in the order of the ranges) is thrown once all have ended.
void RunInParts(size_t count, size_t parts, const std::function<void(size_t begin, size_t end)>& work);

}  // namespace velk
