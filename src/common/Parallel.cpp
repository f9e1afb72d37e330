#include "common/Parallel.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace velk {

size_t PartsFor(size_t work, size_t leastEach) {
    size_t processors = std::max<size_t>(1, std::thread::hardware_concurrency());
    size_t parts = std::min<size_t>(processors, 8);
    if (leastEach > 0) parts = std::min(parts, work / leastEach);
    return std::max<size_t>(parts, 1);
}

void RunInParts(size_t count, size_t parts, const std::function<void(size_t, size_t)>& work) {
    if (count == 0) return;
    parts = std::clamp<size_t>(parts, 1, count);
    if (parts == 1) {
        work(0, count);
        return;
    }
    std::vector<std::exception_ptr> failures(parts);
    auto run = [&](size_t part) {
        try {
            work(count * part / parts, count * (part + 1) / parts);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    size_t started = 1;
    for (; started < parts; ++started) {
        try {
            threads.emplace_back(run, started);
        } catch (...) {
            break;  // no more threads to be had: the rest run here
        }
    }
    run(0);
    for (size_t part = started; part < parts; ++part) run(part);
    for (std::thread& t : threads) t.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace velk
