// Processor set-up and the choice of the many-modulus path.  The path is read
// from CPUID once per run and held in a routine reference, so the batches
// carry no processor tests; tests and benchmarks force each path in turn.
#include <cpuid.h>

#include "catalogue/SieveParams.h"
#include "kernel/ModKernel.h"
#include "kernel/Montgomery.h"
#include "kernel/Pow2Batch.h"

namespace ModKernel {

namespace {

KernelPath chosenPath = KernelPath::Portable;
Pow2Batch::Routine chosenRoutine = Pow2Batch::portable;

uint32_t runExponent() { return static_cast<uint32_t>(params.fixedValue); }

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
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case KernelPath::Avx512Ifma:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512ifma");
    }
    return false;
}

KernelPath bestPath() {
    if (canUsePath(KernelPath::Avx512Ifma)) return KernelPath::Avx512Ifma;
    if (canUsePath(KernelPath::Avx2)) return KernelPath::Avx2;
    return KernelPath::Portable;
}

bool usePath(KernelPath path) {
    if (!canUsePath(path)) return false;
    chosenPath = path;
    switch (path) {
    case KernelPath::Portable:
        chosenRoutine = Pow2Batch::portable;
        break;
    case KernelPath::Avx2:
        chosenRoutine = Pow2Batch::avx2;
        break;
    case KernelPath::Avx512Ifma:
        chosenRoutine = Pow2Batch::avx512ifma;
        break;
    }
    return true;
}

KernelPath currentPath() { return chosenPath; }

size_t batchWidth() {
    switch (chosenPath) {
    case KernelPath::Avx512Ifma:
        return 32;  // four vectors of eight lanes in flight
    case KernelPath::Avx2:
        return 16;  // four vectors of four lanes
    default:
        return 6;
    }
}

void invPow2Many(const uint64_t* p, uint64_t* out, size_t count, uint32_t e) {
    chosenRoutine(p, out, count, e);
}

void invPow2Six(const uint64_t* p, uint64_t* out) {
    Montgomery::invPow2Lockstep<6>(p, out, runExponent());
}

void invPow2Six() { invPow2Six(kernelBlock.batchPrimes, kernelBlock.batchResults); }

void invPow2Twelve(const uint64_t* p, uint64_t* out) { chosenRoutine(p, out, 12, runExponent()); }

}  // namespace ModKernel

namespace Pow2Batch {

void portable(const uint64_t* p, uint64_t* out, size_t count, uint32_t e) {
    size_t i = 0;
    for (; i + 6 <= count; i += 6) Montgomery::invPow2Lockstep<6>(p + i, out + i, e);
    for (; i + 2 <= count; i += 2) Montgomery::invPow2Lockstep<2>(p + i, out + i, e);
    if (i < count) Montgomery::invPow2Lockstep<1>(p + i, out + i, e);
}

}  // namespace Pow2Batch
