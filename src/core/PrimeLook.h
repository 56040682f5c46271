// The look that a run takes between primes, as the loops of the engines see
// it (the run layer makes it: the progress line, the stop criteria, the
// periodic save, the prime limit).  A loop asks before it applies p.
#pragma once

#include <cstdint>

class PrimeLook {
public:
    // false when the run ends before p is applied.
    virtual bool pass(int64_t p) = 0;
    // Whether pass(p) would return true without looking at anything.
    virtual bool quiet(int64_t p) const = 0;

protected:
    ~PrimeLook() = default;
};
