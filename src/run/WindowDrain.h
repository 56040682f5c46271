// The sieve thread's side of the worker windows: takes the windows in order
// and applies their events, with the driver's look before each window's
// first prime, before each event and at the end of the last window, until
// the look ends the run, a strike stops it, or the workers fail.  (The look
// before a window's first prime is the one at the end of the windows before
// it: everything below that prime has been applied.)
//
// A strike that stops the run stops it as one thread would: one thread
// applies its primes in blocks of `width` (counted from the run's first
// prime) and looks at the run only between blocks, so the rest of the
// stopping block is applied and the run ends on the prime that starts the
// next block (the first prime at or above the limit, when the limit cut the
// block short).  Those two primes are found again from the window marks with
// this thread's own prime source.
//
// While the sieve thread waits for a window, a break (seen through `stopped`)
// ends the run on the window's first prime, without waiting for it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RunEnding.h"
#include "kernel/PrimeSource.h"
#include "kernel/PrimeWindows.h"

namespace Run {

// The endings of the drain: Looked (p the prime the look refused, not
// applied), Stopped (p the prime that starts the block after the stopping
// one, blockP the one that starts the stopping block) and GaveUp (the
// workers gave up; this thread's prime source stands above the last window
// applied, where one thread goes on).

// Where each window starts, and the index of its first prime in the run.
class Marks {
public:
    void add(uint64_t lo, uint64_t base) { marks_.push_back({lo, base}); }
    // The prime of index g in the run, or the first prime at or above the
    // limit when that comes first.
    int64_t primeAt(uint64_t g, int64_t limit) const;
    // The first prime above s.
    static uint64_t firstAbove(uint64_t s);

private:
    struct Mark {
        uint64_t lo;
        uint64_t base;
    };
    std::vector<Mark> marks_;
};

template <typename ApplyEvent, typename Pass, typename Stopped>
RunEnding drain(PrimeWindows::Pipeline& pipeline, ApplyEvent apply, uint64_t width, uint64_t start, int64_t limit, Pass pass,
             Stopped stopped) {
    RunEnding end{RunEnding::Kind::Looked, 0};
    Marks marks;
    uint64_t base = 0;
    uint64_t blockStart = 0, blockEnd = UINT64_MAX;
    uint64_t applied = start;  // the end of the last window applied
    for (;;) {
        // A stopped block still needs the rest of its primes.
        const PrimeWindows::Window* w = pipeline.take([&] { return blockEnd == UINT64_MAX && stopped(); });
        if (w == nullptr && pipeline.gaveUp()) {
            // A break while the window is made: the run ends on its first prime.
            pipeline.stop();
            end.p = static_cast<int64_t>(marks.firstAbove(applied));
            pass(end.p);
            return end;
        }
        if (w == nullptr) break;
        marks.add(w->lo, base);
        applied = w->hi;
        if (blockEnd == UINT64_MAX && w->count != 0 && !pass(static_cast<int64_t>(w->first))) {
            end.p = static_cast<int64_t>(w->first);
            return end;
        }
        for (const PrimeWindows::Event& e : w->events) {
            const uint64_t g = base + e.local;
            if (blockEnd != UINT64_MAX) {
                if (g >= blockEnd) break;
                apply(e, *w);
                continue;
            }
            if (!pass(static_cast<int64_t>(e.p))) {
                end.p = static_cast<int64_t>(e.p);
                return end;
            }
            apply(e, *w);
            if (stopped()) {
                blockStart = g / width * width;
                blockEnd = blockStart + width;
            }
        }
        base += w->count;
        if (blockEnd != UINT64_MAX) {
            if (base < blockEnd && !w->last) continue;
            pipeline.stop();
            end.kind = RunEnding::Kind::Stopped;
            end.blockP = marks.primeAt(blockStart, limit);
            end.p = marks.primeAt(blockEnd, limit);
            return end;
        }
        if (w->last) {
            end.p = static_cast<int64_t>(w->after);
            pass(end.p);
            return end;
        }
    }
    pipeline.stop();
    end.kind = RunEnding::Kind::GaveUp;
    PrimeSource::start(static_cast<int64_t>(applied));
    return end;
}

}  // namespace Run
