// A crew of threads that works one job over disjoint parts at once: the
// calling thread takes part 0 and each crew thread one more, and run()
// returns when every part is done.  The job reads what the caller set up
// before run() and writes only its own part, so nothing but the start and
// the end of a job needs a lock.  Jobs come in quick succession, so a thread
// that waits (for the next job, or for the others to finish) first spins a
// little before it sleeps.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class PartCrew {
public:
    using Job = void (*)(unsigned part, unsigned parts, void* context);

    PartCrew() = default;
    PartCrew(const PartCrew&) = delete;
    PartCrew& operator=(const PartCrew&) = delete;
    ~PartCrew() { stop(); }

    // Starts parts - 1 crew threads at the calling thread's scheduling policy;
    // false when none could start (run() then works every part itself).
    bool start(unsigned parts);
    void stop();
    unsigned parts() const { return static_cast<unsigned>(threads_.size()) + 1; }
    void run(Job job, void* context);

private:
    void loop(unsigned part, uint64_t seen);

    std::mutex mutex_;
    std::condition_variable go_;
    std::condition_variable done_;
    std::atomic<uint64_t> generation_ = 0;
    std::atomic<unsigned> pending_ = 0;
    std::atomic<bool> stopping_ = false;
    unsigned parts_ = 1;
    Job job_ = nullptr;
    void* context_ = nullptr;
    std::vector<std::thread> threads_;
};
