// The removal log and the verification of removals.
//
// Verification rebuilds B(0) mod p from scratch (k times b^n, n#, the factors
// of k, ...) with the kernel's exact products, then walks the positions of the
// family the way the mode word lists them, so it shares nothing with the
// residue and strike routines whose work it checks.
#include "files/Removal.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/SieveParams.h"
#include "core/ProgramOptions.h"
#include "core/Tables.h"
#include "core/RunState.h"
#include "files/OutputFile.h"
#include "files/Progress.h"
#include "files/StopCriteria.h"
#include "files/CandidateStore.h"
#include "kernel/ModKernel.h"

namespace {
using Mode::Doubling;
using Mode::FixedK;
using Mode::MinusE;
using Mode::MinusE1;
using Mode::MinusE2;
using Mode::PlusE;
using Mode::PlusE1;
using Mode::PlusE2;
using Mode::PlusFive;
using Mode::PlusSeven;
using Mode::PowerPlusK;
using Mode::Primorial;
using Mode::Progression;
using Mode::TwoKPlusThree;

constexpr int64_t FixedNFirstLogged = int64_t{1} << 32;
constexpr int64_t FixedKFirstLogged = 1000001;

uint64_t timesOddPrimesUpTo(uint64_t x, int64_t bound, uint64_t p, SieveMode mode) {
    for (int i = 0; i < SmallPrimeCount && SmallPrimeTable[i] <= bound; ++i) {
        uint32_t q = SmallPrimeTable[i];
        // The tuples work with n#/5 and n#/35.
        if ((q == 5 && (mode & PlusFive)) || (q == 7 && (mode & PlusSeven))) continue;
        x = ModKernel::mulMod(static_cast<int64_t>(x), q, p);
    }
    return x;
}

// B(0) mod p for the candidate (n, k), or the power alone for the forms whose
// k is added rather than multiplied.
uint64_t positionZero(int32_t n, int64_t k, uint64_t p) {
    const SieveMode mode = params.mode;
    const uint32_t e = static_cast<uint32_t>(n);
    if (params.kIsProduct) {
        uint64_t x = 1;
        for (uint64_t f : params.kFactors)
            x = ModKernel::mulMod(static_cast<int64_t>(x), static_cast<int64_t>(f % p), p);
        return ModKernel::mulPowBase(params.base, e, x, p);
    }
    if ((mode & Primorial) && (mode & FixedK))
        return ModKernel::mulPowBase(params.base, e, timesOddPrimesUpTo(2 % p, k, p, 0), p);
    if (mode & Primorial) {
        int64_t x = (mode & Progression) ? 1 : k;
        // LP and LM in primorial mode are built on n#/2.
        if (!halvesPrimorial(mode)) x = static_cast<int64_t>(ModKernel::mulMod(x, 2, p));
        uint64_t reduced = ModKernel::mulMod(x, 1, p);
        return timesOddPrimesUpTo(reduced, n, p, mode);
    }
    int64_t x = (mode & (PowerPlusK | Progression)) ? 1 : k;
    return ModKernel::mulPowBase(params.base, e, ModKernel::mulMod(x, 1, p), p);
}

uint64_t kModP(int64_t k, uint64_t p) { return ModKernel::mulMod(k, 1, p); }

uint64_t nextPosition(uint64_t w, uint64_t p) {
    if (params.base == 2 || (params.mode & Doubling)) return ModKernel::mulMod(static_cast<int64_t>(w), 2, p);
    return ModKernel::mulMod(static_cast<int64_t>(w), params.base, p);
}

// p divides y + c.
bool dividesPlus(uint64_t y, uint64_t c, uint64_t p) { return (y + c % p) % p == 0; }

void writeReport(std::FILE* file, const RunContext& run, int32_t n, int64_t k, int64_t p) {
    if (params.kIsProduct)
        std::fprintf(file, " p=%" PRId64 " \n mode=0x%x \n k=%s \n n=%d \n base=%u \n len3plus=%d \n\n",
                     p, params.mode, run.kProductText.c_str(), n, params.base,
                     params.chainLength);
    else
        std::fprintf(file,
                     " p=%" PRId64 " \n mode=0x%x \n k=%" PRId64 " \n n=%d \n base=%u \n len3plus=%d \n\n",
                     p, params.mode, k, n, params.base, params.chainLength);
}
}  // namespace

void LogRemoval(const RunContext& run, int64_t p, int64_t value) {
    if (p < Removal::firstLoggedPrime()) return;
    // The user hears of a log that cannot be written, as of the sieve file:
    // at once, then once a minute while it lasts.
    static RetryNotice notice;
    std::FILE* file = std::fopen(RemovalLogName, "a");
    if (!file) {
        notice.restart();
        notice.removeOnGivingUp(run.partsFile);
    }
    while (!file) {
        notice.failed(RemovalLogName, errno);
        notice.wait(RemovalLogName);
        file = std::fopen(RemovalLogName, "a");
    }
    errno = 0;
    const bool written =
        std::fprintf(file, "p=%" PRId64 " divides %c=%" PRId64 "\n", p, params.varLetter, value) > 0;
    if (std::fclose(file) != 0 || !written) notice.failed(RemovalLogName, errno != 0 ? errno : EIO);
}

void VerifyRemoval(const RunContext& run, int32_t n, int64_t k, int64_t p) {
    if (Removal::divides(n, k, p)) return;
    ShowStatus("#m**** Fatal error!!! - validation failed!\r\n");
    if (std::FILE* file = std::fopen("cribler.err", "w")) {
        writeReport(file, run, n, k, p);
        ShowStatus("A FILE CALLED CRIBLER.ERR HAS BEEN CREATED CONTAINING DEBUG INFORMATION");
        std::string request = "_PLEASE_ SEND THIS TO ARNO VESTER (" + options.maintainerContact +
                              ") SO HE CAN FIX THE BUG (IF HE CAN FIND IT)";
        ShowStatus(request.c_str());
        std::fclose(file);
    }
    runState = RunState::Interrupted;
    ShowStatus("##");
    Removal::endProgram();
}

namespace Removal {
int64_t firstLoggedPrime() {
    return (params.mode & Mode::FixedKMask) != 0 ? FixedKFirstLogged : FixedNFirstLogged;
}

void checkSurvivors(RunContext& run, int64_t p) {
    StopCriteria::applyRemaining(store.survivors);
    if (store.survivors == 0) endEmptiedStore(run, p);
}

bool divides(int32_t n, int64_t k, int64_t prime) {
    const SieveMode mode = params.mode;
    const uint64_t p = static_cast<uint64_t>(prime);
    const uint64_t y = positionZero(n, k, p);
    if (mode & PowerPlusK) {
        uint64_t km = kModP(k, p);
        return (mode & PlusE) ? dividesPlus(y, km, p) : dividesPlus(y, p - km, p);
    }
    if (mode & Progression) {
        // b^n + 2k - c with c = 2 for an odd base, 1 otherwise.
        uint64_t c = (params.base & 1) ? 2 : 1;
        uint64_t twoK = ModKernel::mulMod(k, 2, p);
        return dividesPlus(y, (twoK + p - c % p) % p, p);
    }
    if ((mode & MinusE) && y == 1 % p) return true;
    if ((mode & PlusE) && dividesPlus(y, 1, p)) return true;
    if ((mode & PlusFive) && dividesPlus(y, 5, p)) return true;
    if ((mode & PlusSeven) && dividesPlus(y, 7, p)) return true;
    uint64_t w = y;
    if (mode & (PlusE1 | MinusE1)) {
        w = nextPosition(y, p);
        if ((mode & MinusE1) && w == 1 % p) return true;
        if ((mode & PlusE1) && dividesPlus(w, 1, p)) return true;
    }
    if ((mode & TwoKPlusThree) && dividesPlus(2 * w % p, 3, p)) return true;
    if ((mode & (PlusE2 | MinusE2)) && params.chainLength >= 3) {
        for (int32_t i = 3; i <= params.chainLength; ++i) {
            w = nextPosition(w, p);
            if ((mode & MinusE2) && w == 1 % p) return true;
            if ((mode & PlusE2) && dividesPlus(w, 1, p)) return true;
        }
    }
    return false;
}

void endEmptiedStore(RunContext& run, int64_t p) {
    // Said once: the strikes of the prime in hand may come here again.
    if (run.ended != RunEnding::Kind::Going) return;
    run.endedAt = p;
    if (runState == RunState::Sieving) {
        runState = RunState::Stop;
        ShowStatus("#o**** All values removed! You do not need to test these values!!");
        run.ended = RunEnding::Kind::Emptied;
        return;
    }
    ShowStatus("#r**** All values removed in this range.");
    run.ended = RunEnding::Kind::Finished;
}

// Worker threads may still be running: _Exit leaves without running the
// destructors of objects they use, once every stream is flushed.
void endProgram() {
    std::fflush(nullptr);
    std::_Exit(3);
}
}  // namespace Removal
