// The worker side claims windows under the lock, fills them without it, and
// files them under the lock; the sieve thread waits for the window whose
// sequence number it needs next.
#include "kernel/PrimeWindows.h"

#include <algorithm>

#include <sched.h>

#include <new>

#include "kernel/CallerPolicyThreads.h"
#include "kernel/PrimeSource.h"

namespace PrimeWindows {
namespace {
constexpr size_t Stretch = 4096;  // primes per call of the work function
}

unsigned threadsFor(uint32_t setting) {
    if (setting != 0) return setting;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count < 1 ? 1u : static_cast<unsigned>(count);
}

bool Pipeline::start(uint64_t start, uint64_t limit, unsigned threads, Work work, Length length) {
    stop();
    work_ = work;
    length_ = length;
    limit_ = limit;
    ahead_ = uint64_t{threads} + 1;
    start_ = start;
    stopping_ = false;
    failed_ = false;
    failedSequence_ = UINT64_MAX;
    nextLo_ = start;
    nextSequence_ = 0;
    taken_ = 0;
    claimedLast_ = false;
    lastSequence_ = UINT64_MAX;
    done_.clear();
    team_ = false;
    if (teamSuits(start, threads) && startTeam(threads)) return true;
    CallerPolicyThreads::start(workers_, threads, [this](unsigned) { workerLoop(); });
    return !workers_.empty();
}

void Pipeline::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        broken_ = true;
    }
    room_.notify_all();
    met_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    done_.clear();
    spare_.clear();
}

bool Pipeline::claim(Window& w) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return stopping_ || claimedLast_ || nextSequence_ < taken_ + ahead_; });
    if (stopping_ || claimedLast_) return false;
    if (!spare_.empty()) {
        w.events = std::move(spare_.back().events);
        w.positions = std::move(spare_.back().positions);
        spare_.pop_back();
    }
    // A new list starts at a large page rather than growing through the
    // small ones, each of which would be faulted in (about 8 microseconds a
    // page on this machine's virtual processors).
    if (w.events.capacity() == 0) w.events.reserve(LargePages::Page / sizeof(Event));
    w.sequence = nextSequence_++;
    w.lo = nextLo_;
    const uint64_t full = length_(nextLo_);
    // Near the limit the windows shrink (to an eighth at most, and not below
    // a segment when they were longer), so that the workers finish together
    // rather than one of them alone on a last long window.
    const uint64_t span = PrimeSource::segmentSpan();
    const uint64_t share = (limit_ - nextLo_) / (2 * ahead_);
    uint64_t length = full;
    if (share < length) length = std::max({share, length / 8, std::min(full, span)});
    if (windowCap != 0 && length > windowCap) length = windowCap;
    if (length == 0) length = 1;
    // A window of a segment or more ends where a segment of the generator
    // does: a worker sieves every segment it touches whole, so a window that
    // ends inside one would leave the rest of that segment sieved twice.
    if (length >= span) length = (nextLo_ + length) / span * span - nextLo_;
    // The last window ends just below the limit, and its `after` is the
    // first prime at or above it.
    if (length >= limit_ - 1 - nextLo_) {
        w.hi = limit_ - 1;
        w.last = true;
        claimedLast_ = true;
        lastSequence_ = w.sequence;
    } else {
        w.hi = nextLo_ + length;
    }
    nextLo_ = w.hi;
    return true;
}

void Pipeline::fill(Window& w) const {
    PrimeSource::start(static_cast<int64_t>(w.lo));
    uint64_t primes[Stretch];
    uint64_t first = 0;
    for (;;) {
        const size_t n = PrimeSource::take(primes, Stretch, w.hi + 1);
        if (n != 0) {
            if (first == 0) w.first = primes[0];
            work_(primes, n, first, w);
        }
        first += n;
        if (n < Stretch || stopping_.load(std::memory_order_relaxed)) break;
    }
    w.count = first;
    // Only the last window looks past its end: the first prime above a
    // window that ends on a segment's end lies in a segment that the window
    // does not need, and the next window's first prime is the same one.
    if (w.last) w.after = PrimeSource::next();
}

void Pipeline::finish(Window&& w, bool filled) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!filled && w.sequence < failedSequence_) {
            failed_ = true;
            failedSequence_ = w.sequence;
        }
        // (The team's last window is known only once filled.)
        if (filled && w.last) lastSequence_ = w.sequence;
        if (filled) done_.push_back(std::move(w));
    }
    ready_.notify_all();
}

void Pipeline::workerLoop() {
    PrimeSource::init();
    if (workerSteps) PrimeSource::useSteps(*workerSteps);
    for (;;) {
        Window w;
        if (!claim(w)) return;
        bool filled = true;
        try {
            fill(w);
        } catch (const std::bad_alloc&) {
            filled = false;
            w.events = {};
            w.positions = {};
        }
        finish(std::move(w), filled);
        if (!filled) return;
    }
}

bool Pipeline::readyToTake() {
    const uint64_t wanted = taken_;
    if (wanted > lastSequence_ || wanted >= failedSequence_) return true;
    for (const Window& w : done_)
        if (w.sequence == wanted) return true;
    return false;
}

const Window* Pipeline::takeReady(std::unique_lock<std::mutex>& lock) {
    const uint64_t wanted = taken_;
    if (wanted > lastSequence_ || wanted >= failedSequence_) return nullptr;
    auto found = done_.begin();
    while (found->sequence != wanted) ++found;
    // The lists of the window the sieve thread is done with serve a worker
    // again, so that no window's lists are allocated and faulted in afresh.
    current_.events.clear();
    current_.positions.clear();
    spare_.push_back(std::move(current_));
    current_ = std::move(*found);
    done_.erase(found);
    ++taken_;
    lock.unlock();
    room_.notify_all();
    return &current_;
}

}  // namespace PrimeWindows
