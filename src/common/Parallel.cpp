#include "common/Parallel.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "common/ActingUser.h"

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
            // A thread begins as the process, whatever step its starter is in.
            threads.emplace_back([&run, started] {
                StartAsProcess();
                run(started);
            });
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

size_t RunInOrder(size_t count, size_t workers, size_t window,
                  const std::function<void(size_t, size_t, size_t)>& make,
                  const std::function<bool(size_t, size_t)>& take) {
    window = std::max<size_t>(window, 1);
    auto alone = [&] {
        for (size_t i = 0; i < count; ++i) {
            make(i, 0, i % window);
            if (!take(i, i % window)) return i;
        }
        return count;
    };
    if (workers < 2 || count < 2) return alone();

    // A subject takes some microseconds: each side wakes the other only when it sleeps.
    std::mutex m;
    std::condition_variable room, made;  // a slot came free; the item awaited was made
    size_t next = 0;                     // the next item to be made
    size_t taken = 0;                    // items taken so far
    size_t idle = 0;                     // workers waiting for a free slot
    bool waiting = false;                // the calling thread waits for item `taken`
    bool stop = false;
    std::vector<char> ready(window, 0);
    std::vector<std::exception_ptr> failures(window);

    // Workers take runs of consecutive items and hand each run over whole: a wake-up of the
    // calling thread then pays for several items.
    const size_t run = std::clamp<size_t>(window / (4 * workers), 1, 16);
    auto work = [&](size_t worker) {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            while (!stop && next < count && next >= taken + window) {
                ++idle;
                room.wait(lock);
                --idle;
            }
            if (stop || next >= count) return;
            const size_t first = next;
            const size_t last = std::min({count, first + run, taken + window});
            next = last;
            lock.unlock();
            for (size_t item = first; item < last; ++item) {
                std::exception_ptr failure;
                try {
                    make(item, worker, item % window);
                } catch (...) {
                    failure = std::current_exception();
                }
                failures[item % window] = std::move(failure);  // its slot is this worker's until it is ready
            }
            lock.lock();
            for (size_t item = first; item < last; ++item) ready[item % window] = 1;
            if (waiting && taken >= first && taken < last) made.notify_one();
        }
    };

    std::vector<std::thread> threads;
    threads.reserve(workers);
    // Every worker has ended before this call returns or throws.
    struct Join {
        std::mutex& m;
        std::condition_variable& room;
        bool& stop;
        std::vector<std::thread>& threads;
        ~Join() {
            {
                std::lock_guard<std::mutex> lock(m);
                stop = true;
            }
            room.notify_all();
            for (std::thread& t : threads) t.join();
        }
    } join{m, room, stop, threads};
    for (size_t w = 0; w < workers; ++w) {
        try {
            threads.emplace_back([&work, w] {
                StartAsProcess();
                work(w);
            });
        } catch (...) {
            break;  // no more threads to be had
        }
    }
    if (threads.empty()) return alone();

    for (size_t i = 0; i < count; ++i) {
        const size_t slot = i % window;
        std::exception_ptr failure;
        {
            std::unique_lock<std::mutex> lock(m);
            if (!ready[slot]) {
                waiting = true;
                made.wait(lock, [&] { return ready[slot] != 0; });
                waiting = false;
            }
            ready[slot] = 0;
            failure = std::move(failures[slot]);
            failures[slot] = nullptr;
        }
        if (failure) std::rethrow_exception(failure);
        if (!take(i, slot)) return i;  // its slot is not given out again
        bool wake;
        {
            std::lock_guard<std::mutex> lock(m);
            taken = i + 1;
            wake = idle > 0 && taken + window >= std::min(count, next + run);  // room for a whole run
        }
        if (wake) room.notify_one();
    }
    return count;
}

}  // namespace velk
