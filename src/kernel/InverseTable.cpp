// The inverse table of a general base, built by the extended Euclid for each
// residue; 255,255 entries at most (1 MB).
#include "kernel/InverseTable.h"

namespace InverseTable {
namespace {
std::vector<uint32_t> table;
}

uint32_t NegInverseMod(uint32_t r, uint32_t m) {
    int64_t r0 = m, r1 = r, t0 = 0, t1 = 1;
    while (r1 != 0) {
        int64_t q = r0 / r1;
        int64_t r2 = r0 - q * r1;
        r0 = r1;
        r1 = r2;
        int64_t t2 = t0 - q * t1;
        t0 = t1;
        t1 = t2;
    }
    if (r0 != 1) return 0;
    return static_cast<uint32_t>(t0 > 0 ? m - t0 : -t0);
}

bool build(uint32_t base) {
    std::vector<uint32_t>().swap(table);
    if (base > LargestBase || base < 2) return false;
    table.assign(base, 0);
    table[1] = base - 1;
    for (uint32_t r = 2; r < base; ++r) table[r] = NegInverseMod(r, base);
    return true;
}

const std::vector<uint32_t>& entries() { return table; }

uint64_t tableLimit(uint32_t base) { return (uint64_t{1} << 63) / base; }
}  // namespace InverseTable
