#include "kernel/PartCrew.h"

#include "kernel/CallerPolicyThreads.h"

namespace {
// About a hundred microseconds of spinning: the time the caller takes
// between two jobs of a sweep, far less than a sleep and a wake-up.
constexpr int SpinLimit = 4096;

inline void spinPause() { __builtin_ia32_pause(); }
}  // namespace

bool PartCrew::start(unsigned parts) {
    stop();
    stopping_ = false;
    // A new thread waits for the next job, not the last one of a crew that
    // has stopped.
    const uint64_t seen = generation_.load();
    CallerPolicyThreads::start(threads_, parts - 1, [this, seen](unsigned i) { loop(i + 1, seen); });
    return !threads_.empty();
}

void PartCrew::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    go_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

void PartCrew::run(Job job, void* context) {
    const unsigned parts = this->parts();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = job;
        context_ = context;
        parts_ = parts;
        pending_.store(parts - 1);
        generation_.fetch_add(1, std::memory_order_release);
    }
    go_.notify_all();
    job(0, parts, context);
    for (int spin = 0; spin < SpinLimit && pending_.load(std::memory_order_acquire) != 0; ++spin) spinPause();
    if (pending_.load(std::memory_order_acquire) == 0) return;
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_.load() == 0; });
}

void PartCrew::loop(unsigned part, uint64_t seen) {
    for (;;) {
        for (int spin = 0; spin < SpinLimit && generation_.load(std::memory_order_acquire) == seen &&
                           !stopping_.load(std::memory_order_relaxed);
             ++spin)
            spinPause();
        std::unique_lock<std::mutex> lock(mutex_);
        go_.wait(lock, [&] { return stopping_ || generation_.load() != seen; });
        if (stopping_) return;
        seen = generation_.load();
        const Job job = job_;
        void* const context = context_;
        const unsigned parts = parts_;
        lock.unlock();
        job(part, parts, context);
        lock.lock();
        if (pending_.fetch_sub(1) == 1) done_.notify_all();
    }
}
