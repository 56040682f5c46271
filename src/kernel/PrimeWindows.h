// The primes of a run worked out ahead on worker threads.  The run's primes
// are cut into windows of consecutive integers; each worker takes the next
// window, positions its own prime generator there (every thread drives its
// own), and hands each stretch of primes to the run's work function, which
// keeps only the events (the primes that will strike, with what they
// strike).  The sieve thread takes the windows back strictly in order, so it
// applies the events in increasing order of p, exactly as one thread would.
//
// A window holds the count of its primes, so the sieve thread knows the
// index of every event among the run's primes (0 for the first prime above
// the run's start): the driver uses it to end a run on the same prime as a
// one-thread run, whose residue routines take whole blocks of primes.
//
// Workers run at most `ahead` windows in front of the sieve thread, so the
// memory stays bounded; the window length comes from the run (short where
// most primes strike, long where the events are rare).
//
// Deep down, where placing a generator puts tens of millions of sieving
// primes to work, the workers sieve as a team instead (see
// PrimeWindowsTeam.cpp): each segment is sieved once, every worker striking
// it with its share of the sieving primes, and the windows are the parts of
// the segment, one per worker.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/RunContext.h"
#include "kernel/LargePages.h"
#include "kernel/PrimeSource.h"

namespace PrimeWindows {

// One prime that does something: its index among the primes of the window,
// and two words of the run's own results (a residue and an inverse, or the
// first and the count of its positions in Window::positions).
struct Event {
    uint64_t p = 0;
    uint64_t local = 0;
    uint64_t a = 0;
    uint64_t b = 0;
};

struct Window {
    uint64_t sequence = 0;
    uint64_t lo = 0;     // the primes p with lo < p <= hi and p < the limit
    uint64_t hi = 0;
    uint64_t count = 0;  // how many
    uint64_t first = 0;  // the first of them (when count != 0)
    uint64_t after = 0;  // the last window only: the first prime at or above the limit
    bool last = false;   // the window that reaches the limit
    std::vector<Event, LargePages::Allocator<Event>> events;
    std::vector<uint64_t, LargePages::Allocator<uint64_t>> positions;
};

// The run's work: called on a worker thread with a stretch of consecutive
// primes of the window (first is the index of primes[0] within the window);
// appends the events.  It must read only what stays fixed during the run.
using Work = void (*)(const uint64_t* primes, size_t count, uint64_t first, Window& out);
// What the sieve thread does with an event of the window, in the run's context.
using Apply = void (*)(RunContext& run, const Event& e, const Window& w);
// The length of the window that starts above lo.
using Length = uint64_t (*)(uint64_t lo);

// When not 0, no window is longer than this many integers (tests use it to
// cut small runs into many windows).
inline uint64_t windowCap = 0;

// A worker that places its generator above lo puts every sieving prime up to
// sqrt(lo) to work (about 2 sqrt(lo) / ln lo of them, each worth about one
// prime handed out): windows of this many primes keep that under a few per
// cent.
inline double placingPrimes(uint64_t lo) {
    const double root = std::sqrt(static_cast<double>(lo));
    return root < 3 ? 0 : 16 * root / std::log(root);
}

// Runs from here on sieve as a team (placing costs 32 sqrt(lo) integers'
// worth of primes: ten segments and more from here).  Tests lower it to
// make small runs sieve as a team.
inline constexpr uint64_t DefaultTeamDepth = 100000000000000;  // 10^14
inline uint64_t teamDepth = DefaultTeamDepth;
// When set, the workers' generators use these steps (tests force each build).
inline std::optional<PrimeSource::Steps> workerSteps;
// The team needs two workers, and a start above 5 (3 and 5 have no place on
// the wheel).
inline bool teamSuits(uint64_t start, unsigned threads) { return threads >= 2 && start >= std::max<uint64_t>(teamDepth, 5); }

// The threads of a run for the thread setting: 0 means every processor the
// process may run on (at least 1).
unsigned threadsFor(uint32_t setting);

class Pipeline {
public:
    Pipeline() = default;
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    ~Pipeline() { stop(); }

    // Starts `threads` workers on the primes above start and below limit
    // (start < limit <= 2^62).  Each worker first gets the scheduling policy
    // of the calling thread.  false when no thread could be started.
    bool start(uint64_t start, uint64_t limit, unsigned threads, Work work, Length length);
    // The next window in order, waiting for it; nullptr after the last one.
    // The window stays valid until the next call of take() or stop().
    const Window* take() { return take([] { return false; }); }
    // The same, but giving up (nullptr, gaveUp() true) when giveUp(), looked
    // at every tenth of a second while waiting, says so: a break is not kept
    // waiting for a long window.
    template <typename GiveUp>
    const Window* take(GiveUp giveUp) {
        std::unique_lock<std::mutex> lock(mutex_);
        gaveUp_ = false;
        while (!readyToTake()) {
            if (giveUp()) {
                gaveUp_ = true;
                return nullptr;
            }
            ready_.wait_for(lock, std::chrono::milliseconds(100));
        }
        return takeReady(lock);
    }
    bool gaveUp() const { return gaveUp_; }
    // Stops and joins the workers; the windows not taken are dropped.
    void stop();
    // Whether a worker ran out of memory: take() then returns nullptr at the
    // first window it could not fill, and the run goes on with one thread
    // from the end of the last window taken.
    bool failed() const { return failed_; }
    // Whether the workers sieve as a team.
    bool team() const { return team_; }

private:
    void workerLoop();
    bool claim(Window& w);
    // The team: its start (false when it cannot start: the workers then go
    // their own ways), its members' loop, their meeting, a window's room and
    // its primes read out of the members' copies of its segment.
    bool startTeam(unsigned threads);
    void teamLoop(unsigned member);
    static void meet(void* context);
    template <typename Ready>
    void await(Ready ready);
    void note(std::vector<uint64_t>& progress, unsigned member, uint64_t segments);
    bool claimTeam(Window& w, uint64_t sequence);
    uint64_t partStart(uint64_t from, uint64_t to, unsigned part) const;
    void fillTeam(Window& w, uint64_t g, uint64_t from, uint64_t to);
    void failTeam(uint64_t sequence);
    void fill(Window& w) const;
    void finish(Window&& w, bool filled);
    // Under the lock: the window wanted next is there, or none will come.
    bool readyToTake();
    const Window* takeReady(std::unique_lock<std::mutex>& lock);

    Work work_ = nullptr;
    Length length_ = nullptr;
    uint64_t limit_ = 0;
    uint64_t ahead_ = 2;

    std::mutex mutex_;
    std::condition_variable ready_;   // a window was finished
    std::condition_variable room_;    // the sieve thread took a window, or stop
    std::atomic<bool> stopping_ = false;
    bool failed_ = false;
    bool gaveUp_ = false;
    uint64_t failedSequence_ = UINT64_MAX;
    uint64_t nextLo_ = 0;
    uint64_t nextSequence_ = 0;
    uint64_t taken_ = 0;              // windows handed to the sieve thread
    bool claimedLast_ = false;
    uint64_t lastSequence_ = UINT64_MAX;
    std::deque<Window> done_;         // finished windows, any order
    Window current_;
    std::vector<Window> spare_;       // windows taken and done with: their lists serve again
    std::vector<std::thread> workers_;

    uint64_t start_ = 0;
    bool team_ = false;
    PrimeSource::Team plan_;
    LargePages::Block<uint8_t> teamMask_;
    LargePages::Block<uint8_t> teamFar_;
    std::vector<std::vector<uint8_t>> copies_;  // per member: its last segments, Slack of them
    std::vector<uint64_t> sieved_;              // per member: the segments below it has sieved
    std::vector<uint64_t> read_;                // and those it has read its part of
    std::condition_variable met_;               // every member came, or the team broke up
    unsigned arrived_ = 0;
    uint64_t meeting_ = 0;
    bool broken_ = false;
};

}  // namespace PrimeWindows
