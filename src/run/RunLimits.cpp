// Root limit, tiny test and digits message of the fixed-n families, all from
// natural logarithms in extended precision, so that numbers far beyond 64 bits
// are compared safely; the exact 64-bit values shown in the tiny messages are
// only meaningful (and only shown) when the logarithms say they fit.
//
// The largest number of the sieve includes every position of the family
// (k.b^(n+j) or 2^j.k.b^n up to the last member of a chain, 2k.b^n for 2k.b^n+3):
// a limit taken from position 0 alone would stop a chain's sieve before the
// square roots of its larger members, and values with a composite member would
// be kept as "yielding primes".
#include "run/RunLimits.h"

#include <cinttypes>
#include <cmath>

#include "core/SieveParams.h"
#include "core/ProgramOptions.h"
#include "files/Progress.h"
#include "kernel/ModKernel.h"

namespace RunLimits {
namespace {

// e^(X/2) fits in 63 bits below this.
constexpr long double RootableLog = 87.33L;

long double lnPrimorial() {
    if (PrimorialLimbs.empty()) return PrimorialLog;
    return std::log(static_cast<long double>(PrimorialLimbs.back())) +
           48.0L * static_cast<long double>(PrimorialLimbs.size() - 1) * std::log(2.0L);
}

long double lnOf(int64_t x) { return std::log(static_cast<long double>(x)); }


void setRoot(RunContext& run, long double root) {
    run.rootLimit = static_cast<int64_t>(root);
    if (run.rootLimit != 0 && params.pLimit > run.rootLimit) {
        params.pLimit = run.rootLimit;
        run.pLimitIsRoot = true;
    }
}

// ln of the number of a fixed-k sieve at n = x without its +-1 or +-k: k#.2^x
// or (product k).2^x, k.b^x, or b^x.
// The logarithm of a product k is that of its factors (the primorial limbs
// belong to k# only).
long double lnKPart() { return params.kIsProduct ? PrimorialLog : lnPrimorial(); }

long double fixedKLog(int64_t x, long double lnB) {
    const SieveMode mode = params.mode;
    const long double n = static_cast<long double>(x);
    if (mode & Mode::PowerPlusK) return n * lnB;
    if (mode & Mode::Primorial) return n * lnB + lnKPart();
    return n * lnB + lnOf(params.fixedValue < 1 ? 1 : params.fixedValue);
}

// The k part of a fixed-k sieve as a wrapping 64-bit value: k, the product of
// its factors, or k#.
int64_t fixedKPart() {
    if (params.kIsProduct) {
        uint64_t value = 1;
        for (uint64_t factor : params.kFactors) value *= factor;
        return static_cast<int64_t>(value);
    }
    if (params.mode & Mode::Primorial) return primorialValue();
    return params.fixedValue;
}

// The fixed-k rows of the root limit and tiny test: the k part times b^n
// (k#, product k or plain k), and b^n +- k.
void applyFixedKRows(RunContext& run) {
    const SieveMode mode = params.mode;
    const int64_t vmin = params.rangeMin, vmax = params.rangeMax;
    const uint32_t b = params.base;
    const long double lnB = std::log(static_cast<long double>(b < 2 ? 2 : b));
    const long double lnLimit = std::log(static_cast<long double>(params.pLimit));
    const int64_t k = params.fixedValue;
    const long double x = fixedKLog(vmax, lnB);
    if (x < RootableLog) setRoot(run, std::ceil(std::exp(x / 2)) + ((mode & Mode::PowerPlusK) ? k : 10));
    if (lnLimit < fixedKLog(vmin, lnB)) return;
    const int64_t smallest = exactPowerTimes(static_cast<uint32_t>(vmin), 1);
    if (mode & Mode::PowerPlusK) {
        const bool plus = (mode & Mode::PlusE) != 0;
        if (plus && params.pLimit <= k) return;
        run.tinyMode = true;
        run.smallestValue = smallest;
        const long double room = static_cast<long double>(params.pLimit) + (plus ? -k : k);
        run.tinyBound = static_cast<int32_t>(std::floor(std::log(room) / lnB));
        ShowStatusF(plus ? "k is tiny : %u^%" PRId64 "+%" PRId64 " = %" PRId64
                         : "k is tiny : %u^%" PRId64 "-%" PRId64 " = %" PRId64,
                    b, vmin, k, plus ? smallest + k : smallest - k);
        return;
    }
    run.tinyMode = true;
    const int64_t part = fixedKPart();
    run.smallestValue = exactPowerTimes(static_cast<uint32_t>(vmin), part);
    const bool primorial = (mode & Mode::Primorial) != 0;
    const long double lnPart = primorial ? lnKPart() : lnOf(k < 1 ? 1 : k);
    const bool above = primorial ? lnLimit > lnPart : params.pLimit > k;
    run.tinyBound =
        above ? static_cast<int32_t>(std::floor((lnLimit - lnPart) / lnB)) : 0;
    if (primorial) run.primorialValue = part;
    if (params.kIsProduct)
        ShowStatusF("k is tiny : %s*%u^%" PRId64 " = %" PRId64, run.kProductText.c_str(), b,
                    vmin, run.smallestValue);
    else if (primorial)
        ShowStatusF("k is tiny : %" PRId64 "#*%u^%" PRId64 " = %" PRId64, k, b, vmin,
                    run.smallestValue);
    else
        ShowStatusF("k is tiny : %" PRId64 "*%u^%" PRId64 " = %" PRId64, k, b, vmin,
                    run.smallestValue);
}

}  // namespace

int64_t exactPowerTimes(uint32_t e, int64_t x) {
    uint64_t result = static_cast<uint64_t>(x), b = params.base;
    while (e != 0) {
        if (e & 1) result *= b;
        b *= b;
        e >>= 1;
    }
    return static_cast<int64_t>(result);
}

int64_t primorialValue() {
    if (PrimorialLimbs.empty()) return 1;
    uint64_t value = PrimorialLimbs[0];
    if (PrimorialLimbs.size() > 1) value += PrimorialLimbs[1] << 48;
    return static_cast<int64_t>(value);
}

long double extraPositionsLog() {
    const SieveMode mode = params.mode;
    int last = 0;
    if (isChain(mode))
        last = params.chainLength - 1;
    else if (mode & (Mode::PlusE2 | Mode::MinusE2))
        last = 2;
    else if (mode & (Mode::PlusE1 | Mode::MinusE1))
        last = 1;
    const bool generalised =
        params.base != 2 && !(mode & Mode::Doubling) && !(mode & Mode::Primorial);
    const long double step = generalised ? std::log(static_cast<long double>(params.base))
                                         : std::log(2.0L);
    long double extra = last * step;
    if (mode & Mode::TwoKPlusThree) extra += std::log(2.0L);
    return extra;
}

void showDigitsMessage() {
    const long double ln10 = std::log(10.0L);
    const SieveMode mode = params.mode;
    const long double lnB = std::log(static_cast<long double>(params.base < 1 ? 1 : params.base));
    auto digits = [&](int64_t x) {
        if (mode & Mode::FixedKMask) return static_cast<int>(fixedKLog(x, lnB) / ln10);
        long double lx = lnOf(x < 1 ? 1 : x);
        long double size = (params.mode & Mode::Primorial)
                               ? lx + lnPrimorial()
                               : lx + params.fixedValue * std::log(static_cast<long double>(
                                                              params.base < 1 ? 1 : params.base));
        return static_cast<int>(size / ln10);
    };
    const int lo = digits(params.rangeMin), hi = digits(params.rangeMax);
    if (lo == hi)
        ShowStatusF("Sieving numbers with %d decimal digits", lo + 1);
    else
        ShowStatusF("Sieving numbers with %d to %d decimal digits", lo + 1, hi + 1);
}

void applyRootLimitAndTinyTest(RunContext& run) {
    run.rootLimit = 0;
    run.pLimitIsRoot = false;
    run.tinyMode = false;
    run.tinyBound = 0;
    if (params.mode & Mode::FixedKMask) {
        applyFixedKRows(run);
        return;
    }
    const SieveMode mode = params.mode;
    const int64_t vmin = params.rangeMin, vmax = params.rangeMax;
    const int32_t n = params.fixedValue;
    const uint32_t b = params.base;
    const long double lnB = std::log(static_cast<long double>(b < 1 ? 1 : b));
    const bool primorial = (mode & Mode::Primorial) != 0;

    if (mode & Mode::Progression) {
        // b^n + 2k - 1 (or n# + 2k - 1): the root of the largest number is at
        // most the root of the power plus the root of 2k - 1.
        const long double x = primorial ? lnPrimorial() : n * lnB;
        if (x < RootableLog)
            setRoot(run, std::ceil(std::exp(x / 2) +
                              std::sqrt(std::fmax(0.0L, 2.0L * static_cast<long double>(vmax) - 1))));
        const long double room = static_cast<long double>(params.pLimit) + 1 - 2.0L * vmin;
        if (room > 0 && std::log(room) > x) {
            run.tinyMode = true;
            if (primorial) {
                run.primorialValue = primorialValue();
                ShowStatusF("n is tiny : %d#+2*%" PRId64 "-1 = %" PRId64, n, vmin,
                            run.primorialValue + 2 * vmin - 1);
            } else {
                run.powerValue = exactPowerTimes(static_cast<uint32_t>(n), 1);
                ShowStatusF("n is tiny : %u^%d+2*%" PRId64 "-1 = %" PRId64, b, n, vmin,
                            run.powerValue + 2 * vmin - 1);
            }
        }
        return;
    }

    const long double unit = primorial ? lnPrimorial() : n * lnB;  // ln B(0)/k
    const long double x = lnOf(vmax) + unit + extraPositionsLog();
    if (x < RootableLog) setRoot(run, std::ceil(std::exp(x / 2)) + 10);
    if (std::log(static_cast<long double>(params.pLimit)) >= lnOf(vmin) + unit) {
        run.tinyMode = true;
        if (primorial) {
            run.primorialValue = primorialValue();
            ShowStatusF("n is tiny : %" PRId64 "*%d# = %" PRId64, vmin, n,
                        static_cast<int64_t>(static_cast<uint64_t>(vmin) *
                                             static_cast<uint64_t>(run.primorialValue)));
        } else {
            run.powerValue = exactPowerTimes(static_cast<uint32_t>(n), 1);
            run.smallestValue = exactPowerTimes(static_cast<uint32_t>(n), vmin);
            ShowStatusF("n is tiny : %" PRId64 "*%u^%d = %" PRId64, vmin, b, n,
                        run.smallestValue);
        }
    }
}

}  // namespace RunLimits
