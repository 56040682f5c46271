// Processor set-up and the choice of the many-modulus path.  The path is read
// from CPUID once per run and held in a routine reference, so the batches
// carry no processor tests; tests and benchmarks force each path in turn.
#include <cpuid.h>

#include "kernel/ModKernel.h"
#include "kernel/Montgomery.h"
#include "kernel/BaseBatch.h"
#include "kernel/Pow2Batch.h"

namespace ModKernel {

namespace {

Pow2Batch::Routine routineOf(KernelPath path) {
    switch (path) {
    case KernelPath::Avx2:
        return Pow2Batch::avx2;
    case KernelPath::Avx512:
        return Pow2Batch::avx512;
    case KernelPath::Avx512Ifma:
        return Pow2Batch::avx512ifma;
    case KernelPath::Portable:
        break;
    }
    return Pow2Batch::portable;
}

const BaseBatch::Routines& baseRoutinesOf(KernelPath path) {
    switch (path) {
    case KernelPath::Avx2:
        return BaseBatch::avx2;
    case KernelPath::Avx512:
        return BaseBatch::avx512;
    case KernelPath::Avx512Ifma:
        return BaseBatch::avx512ifma;
    case KernelPath::Portable:
        break;
    }
    return BaseBatch::portable;
}

// The best path from the start, so that batches made before the first
// set-up (tests, benchmarks) run as a sieve would.
KernelPath chosenPath = bestPath();
Pow2Batch::Routine chosenRoutine = routineOf(chosenPath);
const BaseBatch::Routines* chosenBase = &baseRoutinesOf(chosenPath);

}  // namespace

void setUp() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        HasCmov = (edx >> 15) & 1;
        HasSse2 = (edx >> 26) & 1;
    }
    usePath(bestPath());
}

bool canUsePath(KernelPath path) {
    __builtin_cpu_init();
    switch (path) {
    case KernelPath::Portable:
        return true;
    case KernelPath::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2");
    case KernelPath::Avx512:
        return canUsePath(KernelPath::Avx2) && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512bw");
    case KernelPath::Avx512Ifma:
        return canUsePath(KernelPath::Avx512) && __builtin_cpu_supports("avx512ifma");
    }
    return false;
}

KernelPath bestPath() {
    if (canUsePath(KernelPath::Avx512Ifma)) return KernelPath::Avx512Ifma;
    if (canUsePath(KernelPath::Avx512)) return KernelPath::Avx512;
    if (canUsePath(KernelPath::Avx2)) return KernelPath::Avx2;
    return KernelPath::Portable;
}

bool usePath(KernelPath path) {
    if (!canUsePath(path)) return false;
    chosenPath = path;
    chosenRoutine = routineOf(path);
    chosenBase = &baseRoutinesOf(path);
    return true;
}

KernelPath currentPath() { return chosenPath; }

const char* pathName(KernelPath path) {
    switch (path) {
    case KernelPath::Avx2:
        return "AVX2";
    case KernelPath::Avx512:
        return "AVX-512";
    case KernelPath::Avx512Ifma:
        return "AVX-512 IFMA";
    case KernelPath::Portable:
        break;
    }
    return "portable";
}

// A vector path fills whole groups (Pow2Batch::Group); the portable
// lockstep runs six moduli at a time.

void invPow2Many(const uint64_t* p, uint64_t* out, size_t count, uint32_t e) {
    chosenRoutine(p, out, count, e);
}

void inverseBasePowerMany(const uint64_t* p, uint64_t* r, uint64_t* binv, size_t count,
                          const BaseBatch::BaseConstants& c) {
    chosenBase->inversePower(p, r, binv, count, c);
}

void powBaseMany(const uint64_t* p, uint64_t* y, size_t count, uint32_t base, uint32_t n) {
    chosenBase->power(p, y, count, base, n);
}

void productModMany(const uint64_t* p, uint64_t* r, size_t count, const BaseBatch::Factors& f) {
    chosenBase->product(p, r, count, f);
}

void inverseMany(const uint64_t* p, uint64_t* x, size_t count) { chosenBase->inverse(p, x, count); }

}  // namespace ModKernel
