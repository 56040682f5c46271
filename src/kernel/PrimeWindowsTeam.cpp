// The workers as a team, for deep runs.  Every member sieves every segment
// of the run with its share of the sieving primes and keeps its copies of
// the last Slack segments; once every member has sieved a segment, each
// reads its part of it out of the AND of the copies and fills the windows of
// that part.  A member overwrites its copy of a segment only when every
// member has read that segment, so nobody reads a copy that is being struck;
// and a member that the system sets aside for a moment holds the others up
// only once they are Slack segments ahead.
//
// The windows are numbered in the order of their primes, each member working
// out the same numbering, so the sieve thread takes them back exactly as
// from the lone workers.  A member that runs out of memory breaks the team
// up: the windows before the one it could not fill stand, as with the lone
// workers.
#include <algorithm>
#include <cstring>
#include <new>

#include "kernel/CallerPolicyThreads.h"
#include "kernel/PrimeTest.h"
#include "kernel/PrimeSourceWheel.h"
#include "kernel/PrimeWindows.h"

namespace PrimeWindows {
namespace {

constexpr size_t Stretch = 4096;  // primes per call of the work function

// Thrown by a meeting the team will not have (the team broke up or stops).
struct Broken {};

constexpr uint64_t Slack = 4;  // segments a member may sieve ahead of another's reading

// The first prime at or above v (v above 5).
uint64_t primeFrom(uint64_t v) {
    while (v % 2 == 0 || v % 3 == 0 || v % 5 == 0 || !PrimeTest::isPrime(v)) ++v;
    return v;
}

}  // namespace

bool Pipeline::startTeam(unsigned threads) {
    try {
        if (!teamMask_) teamMask_.reset(static_cast<uint8_t*>(LargePages::allocate(PrimeSource::teamMaskBytes())));
        if (!teamFar_) teamFar_.reset(static_cast<uint8_t*>(LargePages::allocate(PrimeSource::teamFarBytes())));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Slack segments and one ahead of the sieve thread (of the short windows
    // that tests make, eight times as many).
    const uint64_t ahead = ahead_;
    ahead_ = (Slack + 1) * threads * (windowCap == 0 ? 1 : 8);
    plan_ = {threads, teamMask_.get(), teamFar_.get(), meet, this};
    copies_.assign(threads, {});
    // Counted as the segments below: none sieved or read before the first.
    const uint64_t first = (start_ + 1) / 30 / PrimeSource::segmentBytes();
    sieved_.assign(threads, first);
    read_.assign(threads, first);
    arrived_ = 0;
    meeting_ = 0;
    broken_ = false;
    team_ = true;
    CallerPolicyThreads::start(workers_, threads, [this](unsigned member) { teamLoop(member); });
    if (workers_.size() == threads) return true;
    // A team short of a member cannot sieve: the workers go their own ways.
    stop();
    team_ = false;
    ahead_ = ahead;
    stopping_ = false;
    failed_ = false;
    failedSequence_ = UINT64_MAX;
    lastSequence_ = UINT64_MAX;
    return false;
}

void Pipeline::meet(void* context) {
    Pipeline& pipeline = *static_cast<Pipeline*>(context);
    std::unique_lock<std::mutex> lock(pipeline.mutex_);
    if (pipeline.broken_) throw Broken{};
    const uint64_t meeting = pipeline.meeting_;
    if (++pipeline.arrived_ == pipeline.plan_.members) {
        pipeline.arrived_ = 0;
        ++pipeline.meeting_;
        lock.unlock();
        pipeline.met_.notify_all();
        return;
    }
    pipeline.met_.wait(lock, [&] { return pipeline.meeting_ != meeting || pipeline.broken_; });
    if (pipeline.meeting_ == meeting) throw Broken{};
}

template <typename Ready>
void Pipeline::await(Ready ready) {
    std::unique_lock<std::mutex> lock(mutex_);
    met_.wait(lock, [&] { return broken_ || ready(); });
    if (broken_) throw Broken{};
}

void Pipeline::note(std::vector<uint64_t>& progress, unsigned member, uint64_t segments) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        progress[member] = segments;
    }
    met_.notify_all();
}

bool Pipeline::claimTeam(Window& w, uint64_t sequence) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return stopping_ || sequence < taken_ + ahead_; });
    if (stopping_) return false;
    if (!spare_.empty()) {
        w.events = std::move(spare_.back().events);
        w.positions = std::move(spare_.back().positions);
        spare_.pop_back();
    }
    if (w.events.capacity() == 0) w.events.reserve(LargePages::Page / sizeof(Event));
    w.sequence = sequence;
    return true;
}

void Pipeline::failTeam(uint64_t sequence) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failed_ = true;
        failedSequence_ = std::min(failedSequence_, sequence);
        broken_ = true;
    }
    met_.notify_all();
    ready_.notify_all();
}

// The window of the wheel bytes [from, to) of segment g (global byte
// indices): the AND of the members' copies, a word at a time.
void Pipeline::fillTeam(Window& w, uint64_t g, uint64_t from, uint64_t to) {
    const uint64_t bytes = PrimeSource::segmentBytes();
    const uint64_t lastByte = (limit_ - 1) / 30;
    w.lo = std::max(start_, 30 * from - 1);
    w.last = to == lastByte + 1;
    w.hi = w.last ? limit_ - 1 : 30 * to - 1;
    const size_t copy = g % Slack * bytes;
    const uint64_t segmentByte = g * bytes;
    uint64_t primes[Stretch];
    size_t n = 0;
    uint64_t first = 0;
    const auto flush = [&] {
        if (first == 0) w.first = primes[0];
        work_(primes, n, first, w);
        first += n;
        n = 0;
    };
    // A stop leaves the window unfinished: the pipeline drops it.
    bool stopped = false;
    for (uint64_t at = (from - segmentByte) & ~uint64_t{7}; at < to - segmentByte && !stopped; at += 8) {
        uint64_t word = ~uint64_t{0};
        for (const std::vector<uint8_t>& member : copies_) {
            uint64_t bits;
            std::memcpy(&bits, member.data() + copy + at, sizeof bits);
            word &= bits;
        }
        const uint64_t base = 30 * (segmentByte + at);
        for (; word != 0; word &= word - 1) {
            const uint64_t p = base + PrimeSource::Wheel::WordOffsets[static_cast<uint32_t>(__builtin_ctzll(word))];
            if (p <= w.lo || p > w.hi) continue;
            primes[n++] = p;
            if (n == Stretch) {
                flush();
                stopped = stopping_.load(std::memory_order_relaxed);
                if (stopped) break;
            }
        }
    }
    if (n != 0) flush();
    w.count = first;
    if (w.last) w.after = primeFrom(limit_);
}

// The members' parts of the bytes [from, to) of a segment that the run
// takes: equal shares (so that the first and the last segment, which the
// run takes in part, are shared evenly too), from whole words.
uint64_t Pipeline::partStart(uint64_t from, uint64_t to, unsigned part) const {
    if (part == 0) return from;
    if (part == plan_.members) return to;
    return std::max(from, (from + (to - from) * part / plan_.members) & ~uint64_t{7});
}

void Pipeline::teamLoop(unsigned member) {
    const uint64_t bytes = PrimeSource::segmentBytes();
    const unsigned members = plan_.members;
    const uint64_t firstByte = (start_ + 1) / 30, lastByte = (limit_ - 1) / 30;
    const uint64_t piece = windowCap == 0 ? bytes : std::max<uint64_t>(8, windowCap / 30 & ~7ull);
    uint64_t sequence = 0;  // the first window of the segment being sieved or read
    uint64_t working = 0;   // the window being worked, or the first of the segment being sieved
    try {
        PrimeSource::init();
        if (workerSteps) PrimeSource::useSteps(*workerSteps);
        copies_[member].assign(Slack * bytes, 0);
        PrimeSource::joinTeam(plan_, member);
        for (uint64_t g = firstByte / bytes; g <= lastByte / bytes; ++g) {
            working = sequence;
            if (stopping_.load(std::memory_order_relaxed)) break;
            const uint8_t* sieved = PrimeSource::teamSegment(g);
            // Every member has read the segment whose copy this one takes.
            await([&] { return std::all_of(read_.begin(), read_.end(), [&](uint64_t r) { return r + Slack > g; }); });
            std::memcpy(copies_[member].data() + g % Slack * bytes, sieved, bytes);
            note(sieved_, member, g + 1);
            await([&] { return std::all_of(sieved_.begin(), sieved_.end(), [&](uint64_t r) { return r > g; }); });
            const uint64_t from = std::max(g * bytes, firstByte), to = std::min((g + 1) * bytes, lastByte + 1);
            for (unsigned part = 0; part < members; ++part) {
                const uint64_t a = partStart(from, to, part), b = partStart(from, to, part + 1);
                if (a >= b) continue;
                const uint64_t windows = (b - a + piece - 1) / piece;
                for (uint64_t i = 0; part == member && i < windows; ++i) {
                    working = sequence + i;
                    Window w;
                    if (!claimTeam(w, working)) break;
                    fillTeam(w, g, a + i * piece, std::min(b, a + (i + 1) * piece));
                    finish(std::move(w), true);
                }
                sequence += windows;
            }
            note(read_, member, g + 1);
        }
    } catch (const Broken&) {
    } catch (const std::bad_alloc&) {
        failTeam(working);
    }
    PrimeSource::leaveTeam();
}

}  // namespace PrimeWindows
