// The sieve start: processor set-up, the adjustments of the sieve type, the
// bitmap of a new sieve (or a new range sieved in bitmap-sized parts into a
// parts file of this process and read back), the prime limit, then the driver.
#include "run/SieveRun.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>

#include "catalogue/SieveCatalogue.h"
#include "core/SieveParams.h"
#include "core/ProgramOptions.h"
#include "files/CandidateStore.h"
#include "files/PartsFile.h"
#include "files/Progress.h"
#include "core/RunState.h"
#include "files/SieveFile.h"
#include "kernel/PrimeSource.h"
#include "core/RunContext.h"
#include "kernel/ModKernel.h"

namespace SieveRun {
namespace {

// The prime limit of a run without a p target: the plain base-2 forms go
// further than the others.
constexpr int64_t WidePrimeLimit = (int64_t{1} << 59) - 1;
constexpr int64_t NarrowPrimeLimit = (int64_t{1} << 47) - 1;
// The largest prime limit: the strike loops of parity-restricted families
// step by 2p in signed 64 bits, exact while p < 2^62.
constexpr int64_t ExactPrimeLimit = (int64_t{1} << 62) - 1;
// The parts of a range too large for one bitmap are each sieved up to here.
constexpr int64_t PartsPrimeLimit = 1000000000;
constexpr double BitsPerMegabyte = 8388608, BitsPerKilobyte = 8192;

// The fixed-k values whose number no prime divides are no candidates, though
// no strike would remove them: the n where the number is not above 1, and
// n = 0 where it (k +- 1, or 1 + k) is even.
bool isNoNumber(int64_t n) {
    const SieveMode mode = params.mode;
    const bool plus = (mode & Mode::PlusE) != 0;
    const int64_t k = params.fixedValue;
    if (mode & Mode::PowerPlusK) {
        if (!plus) {
            // b^n <= k + 1, worked out without overflow.
            int64_t power = 1;
            for (int64_t e = 0; e < n; ++e) {
                if (power > (k + 1) / static_cast<int64_t>(params.base)) return false;
                power *= params.base;
            }
            return power <= k + 1;
        }
        return n == 0 && (k & 1) != 0;
    }
    bool partOdd = (k & 1) != 0;
    int64_t part = k > 2 ? 3 : k;  // exact up to 2, which is all that is asked of it
    if (params.kIsProduct) {
        partOdd = true;
        part = 1;
        for (uint64_t factor : params.kFactors) {
            partOdd = partOdd && (factor & 1) != 0;
            part = factor > 2 || part > 2 ? 3 : part * static_cast<int64_t>(factor);
        }
    } else if (mode & Mode::Primorial) {
        partOdd = k < 2;
        part = k < 2 ? 1 : 3;
    }
    if (n == 0) return partOdd || (!plus && part <= 2);
    // From n = 1 on the number is odd; k.b^n - 1 <= 1 only for 1.2^1 - 1.
    return !plus && part == 1 && params.base == 2 && n == 1;
}

void keepOutNoNumbers(int64_t from, uint32_t bits) {
    if (!SieveCatalogue::isFixedK(params.mode)) return;
    for (uint32_t i = 0; i < bits && isNoNumber(from + i); ++i) {
        if (!CandidateStore::testBit(i)) continue;
        CandidateStore::clearBit(i);
        --store.survivors;
    }
}

// Every value of [from, from + bits) that is a candidate gets its bit; the
// count of them becomes the survivor count.  Under the parity rule only the
// values whose parity differs from the base's are candidates; values whose
// number is no number to sieve are kept out.
void markCandidates(const RunContext& run, int64_t from, uint32_t bits) {
    uint32_t* words = store.bitmap;
    const std::size_t used = (static_cast<std::size_t>(bits) + 31) / 32;
    std::fill(words, words + (static_cast<std::size_t>(bits) + 32) / 32, 0u);
    uint32_t pattern = 0xFFFFFFFF;
    uint32_t firstBit = 0;
    if (run.parityRestricted) {
        firstBit = ((from ^ static_cast<int64_t>(params.base)) & 1) == 0 ? 1 : 0;
        pattern = firstBit == 0 ? 0x55555555u : 0xAAAAAAAAu;
    }
    std::fill(words, words + used, pattern);
    if (bits % 32 != 0) words[used - 1] &= (uint32_t{1} << (bits % 32)) - 1;
    store.survivors = run.parityRestricted ? (bits - firstBit + 1) / 2 : bits;
    if (firstBit >= bits) store.survivors = 0;
    keepOutNoNumbers(from, bits);
}

int64_t firstSievedTo() {
    const SieveMode mode = params.mode;
    if ((mode & Mode::Primorial) && !(mode & (Mode::Progression | Mode::PlusFive)))
        return params.fixedValue;
    return 1;
}

void showAllocating(double units, bool megabytes) {
    ShowStatusF(megabytes ? "Using bitmap : allocating %.1fMb of RAM..."
                          : "Using bitmap : allocating %.1fKb of RAM...",
                units);
}

// The bitmap of a new sieve over the whole range.
bool buildNewBitmap(const RunContext& run, uint32_t bits) {
    if (bits < BitsPerMegabyte)
        showAllocating((bits + 32.0) / BitsPerKilobyte, false);
    else
        showAllocating((bits + 32.0) / BitsPerMegabyte, true);
    if (!CandidateStore::buildBitmap(bits, (static_cast<std::size_t>(bits) + 64) / 32)) {
        ShowStatus("...failed - you will have to decrease the Bitmap size.");
        ShowStatus("##");
        return false;
    }
    markCandidates(run, params.rangeMin, bits);
    ShowStatus("...succeeded");
    params.sievedTo = firstSievedTo();
    return true;
}

// A chain of fewer than three members strikes nothing; one of more than
// MaxChainLength would spin for ever in the strike routine.
bool chainLengthAccepted() {
    if (!isChain(params.mode)) return true;
    if (params.chainLength >= MinChainLength && params.chainLength <= MaxChainLength) return true;
    ShowStatus("#mThe chain length must lie between 3 and 100.");
    return false;
}

// With the exponent 0 the numbers k +- 1 may be divisible by the primes of
// the base, which are never applied, and a -1 form's number may be 0.
bool exponentAccepted() {
    if (SieveCatalogue::isFixedK(params.mode) || (params.mode & Mode::Primorial)) return true;
    const int64_t exponent = params.fixedValue - (lowersExponent(params.mode) ? 1 : 0);
    if (exponent >= 1) return true;
    ShowStatus("#mThe exponent n must be at least 1 (2 for LP and LM).");
    return false;
}

// A file without a header carries the base 0, with which every number is k+-1.
bool baseAccepted() {
    if (params.base >= 2) return true;
    ShowStatus("#mThe base must be at least 2.");
    return false;
}

// The prime limit of a p target, never past the exact bound; lowering it is
// said once per run.
int64_t targetPrimeLimit() {
    if (options.stopValue <= ExactPrimeLimit) return options.stopValue;
    ShowStatusF("#mThe prime limit is lowered to %" PRId64 ", the largest limit this program sieves to exactly.",
                ExactPrimeLimit);
    return ExactPrimeLimit;
}

RunEnding refuseStart() {
    runState = RunState::Stop;
    return {RunEnding::Kind::Refused, 0};
}

}  // namespace

RunEnding start(bool newFile, const std::string& keptBackupOf) {
    RunContext run;
    runState = RunState::Starting;
    if (!baseAccepted() || !chainLengthAccepted() || !exponentAccepted()) return refuseStart();
    Progress::resetSmoothedTime();
    ModKernel::setUp();
    ShowStatusF("CPU capabilities: CMOV: %supported. SSE2: %supported.", HasCmov ? "S" : "Uns",
                HasSse2 ? "S" : "Uns");
    static bool primeSourceReady = false;
    if (!primeSourceReady) {
        PrimeSource::init();
        primeSourceReady = true;
    }
    if (lowersExponent(params.mode)) params.fixedValue -= 1;
    if (params.mode & Mode::Primorial) {
        if (params.kIsProduct)
            ModKernel::packFactors(params.kFactors);
        else
            ModKernel::buildPrimorial(static_cast<uint32_t>(params.fixedValue), params.mode);
    }
    run.parityRestricted = isParityRestricted(params.mode, params.base);
    params.varLetter = SieveCatalogue::varLetterOf(params.mode);
    params.typeLetter = SieveCatalogue::letterOf(params.mode);
    if (isLuckyForm(params.mode)) params.chainLength = 3;

    if (params.rangeMax - params.rangeMin <= CandidateStore::bitmapLimit()) {
        const auto bits = static_cast<uint32_t>(params.rangeMax - params.rangeMin + 1);
        if (newFile && !buildNewBitmap(run, bits)) return {RunEnding::Kind::Refused, 0};
    } else if (newFile) {
        // The parts file has served once read back: the run saves to its own
        // output file.  Parts sieved whole that cannot be read back (too many
        // values for the memory) stay on disk, named by the store's message,
        // for the user to split up: they hold the work of the whole range.
        const bool sieved = sieveInParts(run, keptBackupOf);
        const std::optional<SieveFile::Contents> read =
            sieved ? SieveFile::read(run.partsFile) : std::nullopt;
        if (read || !sieved) std::remove(run.partsFile.c_str());
        run.partsFile.clear();
        if (read) {
            read->storeInto(params);
            run.parityRestricted = read->parityRestricted;
        } else {
            const RunEnding refused = refuseStart();
            ShowStatus("##");
            return refused;
        }
        ShowSievedUpTo(params.sievedTo);
    }

    // A Ctrl-C during the set-up stays: the driver then saves at once.
    int32_t starting = RunState::Starting;
    runState.compare_exchange_strong(starting, RunState::Sieving);
    if (options.stopKind == StopKind::UpToP) {
        params.pLimit = targetPrimeLimit();
    } else {
        const bool wide = params.base == 2 &&
                          !(params.mode & (Mode::PowerPlusK | Mode::Progression | Mode::FixedK |
                                           Mode::Primorial));
        params.pLimit = wide ? WidePrimeLimit : NarrowPrimeLimit;
        if (options.stopKind == StopKind::Hours) run.periodStart = currentTime();
    }
    ShowStatusF("#g%u candidates", store.survivors);
    run.append = false;
    const Run::SaveTarget output{options.outputFile, {keptBackupOf, {}}};
    const RunEnding end = drive(run, output, true);
    // An emptied store has said all it says.
    if (end.kind != RunEnding::Kind::Emptied) ShowStatus("##");
    return end;
}

bool sieveInParts(RunContext& run, const std::string& keptBackupOf) {
    const int64_t T = CandidateStore::bitmapLimit();
    showAllocating((T + 64.0) / BitsPerMegabyte, true);
    const auto bits = static_cast<uint32_t>(T + 1);
    if (!CandidateStore::buildBitmap(bits, (static_cast<std::size_t>(T) + 64) / 32 + 1)) {
        ShowStatus("...failed - you will have to decrease the Bitmap size.");
        return false;
    }
    const int64_t keptMin = params.rangeMin, keptMax = params.rangeMax;
    run.partsFile = PartsFile::name();
    const Run::SaveTarget parts{run.partsFile, {keptBackupOf, run.partsFile}};
    params.pLimit = options.stopKind == StopKind::UpToP && options.stopValue < PartsPrimeLimit
                        ? options.stopValue
                        : PartsPrimeLimit;
    int64_t from = keptMin;
    bool first = true;
    bool complete = true;
    do {
        const int64_t to = from + std::min(T, keptMax - from);  // no from + T past 2^63
        params.rangeMin = from;
        params.rangeMax = to;
        store.bits = static_cast<uint32_t>(to - from + 1);
        markCandidates(run, from, store.bits);
        ShowStatus("...succeeded");
        params.sievedTo = firstSievedTo();
        ShowStatusF("Sieving from %c = %" PRId64 " to %c = %" PRId64 "...", params.varLetter, from,
                    params.varLetter, to);
        run.append = !first;
        drive(run, parts, false);
        first = false;
        // A stop by the user cuts the part being sieved short.
        complete = runState == RunState::Starting;
        if (to >= keptMax) break;
        from = to + 1;
    } while (complete);
    params.rangeMin = keptMin;
    params.rangeMax = keptMax;
    // The parts sieved so far hold only part of the range: a file made of
    // them would claim values it lost.
    if (!complete) {
        ShowStatus("#mThe new sieve was stopped before all its parts were sieved - no output file was written.");
    }
    return complete;
}

}  // namespace SieveRun
