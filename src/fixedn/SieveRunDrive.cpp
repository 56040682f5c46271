// The driver of a fixed-n run: the root limit and tiny test, the choice of the
// three routines, then the loop over the primes.  The common step costs one
// prime, one mask test, one run-state test, one limit test and one call of
// the residue routine (which itself takes a whole block of primes); the clock,
// progress line, stop criteria and periodic saves are looked at only when bit
// 24 of p changes or the fast test fails.
//
// Before every save, periodic or final, the classes that the multi-form
// bitmap loop still holds are struck, and the residue routines hold no primes
// back, so a saved file never claims a prime whose strikes are missing.
#include <string>

#include "core/SieveParams.h"
#include "core/ProgramOptions.h"
#include "files/CandidateStore.h"
#include "files/Progress.h"
#include "core/RunState.h"
#include "files/SieveFile.h"
#include "kernel/PrimeSource.h"
#include "core/RunValues.h"
#include "fixedn/DriveCheck.h"
#include "fixedn/SieveRun.h"
#include "fixedn/SieveRunThreaded.h"
#include "fixedn/SieveRunFeed.h"
#include "fixedn/SieveRunLimits.h"
#include "fixedn/StrikeLoops.h"
#include "fixedn/StrikeRoutines.h"
#include "kernel/ModKernel.h"
#include "fixedn/ResidueMembers.h"
#include "catalogue/SieveCatalogue.h"
#include "core/FixedKEntry.h"

namespace SieveRun {
namespace {

void chooseRoutines(bool fixedK) {
    routines.threaded = ThreadedForm{};
    routines.strike = StrikeRoutines::select(params.mode, params.base, runValues.tinyMode);
    routines.loop = StrikeLoops::select();
    if (fixedK)
        routines.residue = fixedKEntry.chooseResidue(params.sievedTo);
    else
        routines.residue = ResidueMembers::choose(params.mode, params.base,
                                                  static_cast<uint32_t>(params.fixedValue),
                                                  params.sievedTo, routines.strike);
}

// The fixed-k driver takes the plain base-2 forms whole (not the sub-ranges
// of a new sieve, whose saves append, nor a tiny run, whose primes may equal
// a number of the sieve): a first call up to the prime 701, which leaves 702
// in sievedTo, then a second one with the stride of the survivors.
bool handOff(bool periodicSaves) {
    if (!periodicSaves || runValues.tinyMode || !HasCmov || fixedKEntry.takesWholeRun == nullptr ||
        !fixedKEntry.takesWholeRun())
        return false;
    const bool firstPhase = params.sievedTo != 702;
    fixedKEntry.runDriver();
    if (firstPhase && params.sievedTo == 702) fixedKEntry.runDriver();
    return true;
}

// The end of a run that applies no prime: a save with it keeps the file's
// sieved-to value (less one only at the very top of the int64 range).
int64_t unchangedEnd() {
    return params.sievedTo == INT64_MAX ? INT64_MAX : params.sievedTo + 1;
}

}  // namespace

void drive(const std::string& saveName, bool periodicSaves) {
    const std::time_t t0 = currentTime();
    runValues.finished = false;
    StrikeLoops::startRun();
    const bool fixedK = SieveCatalogue::isFixedK(params.mode);
    runValues.reportMask = fixedK ? 1u << 20 : 1u << 24;
    // Every prime below `limit` is applied.  A limit taken from the root is
    // inclusive: a prime equal to it is applied too, so a run cut at the root
    // always ends on a prime above it, with the message that says so.
    runValues.quantumStart = t0;
    runValues.workQuantum = InitialWorkQuantum;
    runValues.workCounter = 0;

    SieveRunLimits::showDigitsMessage();
    runValues.kProductText.clear();
    if (params.kIsProduct) {
        for (uint64_t factor : params.kFactors)
            runValues.kProductText += std::to_string(factor) + "*";
        if (!runValues.kProductText.empty()) runValues.kProductText.pop_back();
    }
    SieveRunLimits::applyRootLimitAndTinyTest();
    const int64_t limit = runValues.pLimitIsRoot ? params.pLimit + 1 : params.pLimit;
    // A file sieved at or past the limit gets no prime at all: near 2^63 the
    // generator's values would wrap before ever reaching the limit.
    const bool alreadyPast = params.sievedTo >= limit;

    Progress::resetRateWindow();
    ShowStatus("#s");
    ShowStatus("Initialising sieve...");
    chooseRoutines(fixedK);
    ExponentMask = SieveRunLimits::exponentMask(
        static_cast<uint32_t>(fixedK ? params.rangeMax : params.fixedValue));
    runValues.fetchLimit = limit;
    ShowStatus("Done.");
    ShowStatusF("%s Starting sieve %s", TimeOfDay(currentTime()).c_str(),
                params.sievedTo < 1000000000 && !fixedK ? "(reduced screen output while p < 1 billion)"
                                                        : "");
    if (!alreadyPast && handOff(periodicSaves)) return;

    DriveCheck check(saveName, periodicSaves, limit, t0);
    int64_t p = alreadyPast ? unchangedEnd() : 0;
    if (alreadyPast) {
        ShowSievedUpTo(p - 1);
        if (runValues.pLimitIsRoot && p > params.pLimit)
            ShowStatus("#rSieve terminated : All remaining values yield prime numbers !!");
    }
    bool ended = alreadyPast;
    if (!alreadyPast) {
        // The prime source of this thread is placed only for a run without
        // worker threads, which have their own.
        const SieveRunThreaded::Outcome threaded = SieveRunThreaded::loop(check, saveName, limit);
        if (threaded.ran) {
            p = threaded.p;
            ended = !threaded.resume;
            if (threaded.finished) return;
        } else {
            PrimeSource::start(params.sievedTo, false);
        }
    }
    while (!ended) {
        p = SieveRunFeed::next();
        if (!check.pass(p)) break;
        routines.residue(p);
        if (runValues.finished) {
            if (!runValues.append) save(saveName, p, false);
            return;
        }
    }

    // The final end.
    if (runValues.append && runState == RunState::Interrupted) return;
    save(saveName, p, runValues.append);
    if (runState != RunState::Starting)
        ShowStatusF("#oOutput file '%s' generated, contains %u %c's", saveName.c_str(),
                    store.survivors, params.varLetter);
    params.sievedTo = p;
}

}  // namespace SieveRun
