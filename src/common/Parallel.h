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

// Makes items 0 .. count-1 on `workers` threads and hands each to `take` on the calling
// thread, in the order of the items. Item i is made into slot i % window: at most `window`
// items stand made or being made ahead of the one taken last, so memory stays flat however
// many items there are. make(item, worker, slot) runs on one worker (0 .. workers-1) and
// owns that worker's and that slot's data meanwhile; take(item, slot) owns the slot.
// When take returns false no later item is taken: the items being made are finished and
// dropped, and the item that stopped the run is returned (count when every item was taken).
// With fewer than two workers (or threads that cannot be started) everything runs on the
// calling thread, one item made and taken at a time. A failure thrown by make is thrown by
// this call when its item's turn comes; one thrown by take, at once; both after every
// worker has ended.
size_t RunInOrder(size_t count, size_t workers, size_t window,
                  const std::function<void(size_t item, size_t worker, size_t slot)>& make,
                  const std::function<bool(size_t item, size_t slot)>& take);

}  // namespace velk
