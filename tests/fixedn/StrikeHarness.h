// Test bench for the strike routines and loops: a fixture that saves and
// restores the process-wide records and holds a run context of its own, fills
// a store of the asked kind with the candidates of a family, feeds the strike
// routine the residues that GMP computes, and reads the survivors back from
// the store.
#pragma once

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/SieveParams.h"
#include "core/ProgramOptions.h"
#include "core/Tables.h"
#include "files/CandidateStore.h"
#include "core/RunState.h"
#include "core/RunContext.h"
#include "fixedn/StrikeLoops.h"
#include "fixedn/StrikeRoutines.h"
#include "kernel/ModKernel.h"
#include "support/FamilyOracle.h"

enum class StoreKind { Bitmap, Array, FastArray };

inline const char* nameOf(StoreKind kind) {
    return kind == StoreKind::Bitmap ? "bitmap" : kind == StoreKind::Array ? "array" : "fastarray";
}

class StrikeBench : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool built = (Tables::build(), true);
        (void)built;
        savedParams = params;
        savedOptions = options;
        savedState = runState.load();
        runState = RunState::Starting;  // a sub-range: an emptied store does not end the program
        options.verify = false;
        options.logRemoved = false;
        options.stopKind = StopKind::Manual;
        run = RunContext{};
        StrikeLoops::startRun();
    }

    void TearDown() override {
        CandidateStore::release();
        params = savedParams;
        options = savedOptions;
        runState = savedState;
    }

    // The parameters and run constants of a family as the sieve start sets them.
    void setRun(const Family& family, bool tiny) {
        params.mode = family.mode;
        params.base = family.base;
        params.fixedValue = family.n;
        SieveMode code = modeCode(family.mode);
        if (code == 0x1D || code == 0x2E) {
            params.chainLength = 3;
            if (!(family.mode & Mode::Primorial)) params.fixedValue = family.n - 1;
        } else {
            params.chainLength = family.chainLength;
        }
        params.rangeMin = family.kmin;
        params.rangeMax = family.kmax;
        params.varLetter = 'k';
        run.parityRestricted = FamilyOracle::parityRestricted(family);
        run.tinyMode = tiny;
        mpz_class unit = family.mode & Mode::Progression
                             ? (family.mode & Mode::Primorial
                                    ? FamilyOracle::primorialPart(family)
                                    : mpz_class(FamilyOracle::members(family)[0].constant +
                                                ((family.base & 1) ? 2 : 1)))
                             : FamilyOracle::positionZeroUnit(family);
        run.powerValue = unit.fits_slong_p() ? unit.get_si() : 0;
        run.primorialValue = run.powerValue;
    }

    // Fills a store of the kind asked with the candidates given (sorted).
    void fillStore(StoreKind kind, const std::vector<int64_t>& values, int64_t sievedTo) {
        const int64_t range = params.rangeMax - params.rangeMin;
        const uint32_t count = static_cast<uint32_t>(values.size());
        params.sievedTo = kind == StoreKind::Array ? 1 : sievedTo;
        if (kind == StoreKind::Bitmap) {
            options.BitmapThreshold = range;
            CandidateStore::allocate(count, params.rangeMin, params.rangeMax, sievedTo, run.parityRestricted, 'k');
        } else {
            // Beyond the threshold, the sieved-to value picks the array or the fastarray.
            options.BitmapThreshold = range - 1;
            CandidateStore::allocate(count, params.rangeMin, params.rangeMax,
                                     kind == StoreKind::Array ? 1 : sievedTo, run.parityRestricted, 'k');
        }
        for (int64_t v : values) CandidateStore::add(v, params.rangeMin);
        store.survivors = count;
    }

    static std::vector<int64_t> survivorsInStore() {
        std::vector<int64_t> kept;
        if (store.isBitmap) {
            for (uint32_t i = 0; i < store.bits; ++i)
                if (CandidateStore::testBit(i)) kept.push_back(params.rangeMin + i);
        } else if (store.isFastArray) {
            for (uint32_t s = store.head; s != ChainEnd; s = store.slots[s].next)
                if (!(store.slots[s].key & RemovedMark))
                    kept.push_back(static_cast<int64_t>(store.slots[s].key));
        } else {
            for (uint32_t i = 0; i < store.entryCount; ++i)
                if (!(store.array[i] & RemovedMark)) kept.push_back(static_cast<int64_t>(store.array[i]));
        }
        return kept;
    }

    // The residue that the residue routine passes for p, computed with GMP:
    // B(0)^-1 mod p, or for the progression the first k, w in [1, p] with
    // 2w = c - b^n (mod p), and binv = b^-1 mod p (0 when there is none).
    // false when p has none (p divides B(0)).
    static bool residueOf(const Family& family, uint64_t p, int64_t& r, uint64_t& binv) {
        binv = 0;
        mpz_class prime(static_cast<unsigned long>(p)), x;
        if (family.mode & Mode::Progression) {
            FamilyMember member = FamilyOracle::members(family)[0];  // 2k + (top - c)
            mpz_class half;
            mpz_invert(half.get_mpz_t(), mpz_class(2).get_mpz_t(), prime.get_mpz_t());
            x = -member.constant * half;
            mpz_fdiv_r(x.get_mpz_t(), x.get_mpz_t(), prime.get_mpz_t());
            r = x == 0 ? static_cast<int64_t>(p) : x.get_si();
            return true;
        }
        if (!mpz_invert(x.get_mpz_t(), FamilyOracle::positionZeroUnit(family).get_mpz_t(),
                        prime.get_mpz_t()))
            return false;
        r = x.get_si();
        mpz_class inverse;
        if (mpz_invert(inverse.get_mpz_t(), mpz_class(family.base).get_mpz_t(), prime.get_mpz_t()))
            binv = inverse.get_ui();
        return true;
    }

    // Sieves the store with every odd prime up to bound through the routine and
    // loop the driver would choose, then applies the gathered classes.
    void sieve(const Family& family, const std::vector<uint64_t>& primes) {
        run.strike = StrikeRoutines::select(family.mode, family.base, run.tinyMode);
        StrikeLoops::install(run, StrikeLoops::select(run));
        ASSERT_NE(run.strike, nullptr);
        for (uint64_t prime : primes) {
            int64_t p = static_cast<int64_t>(prime), r;
            uint64_t binv;
            StrikeLoops::reach(run, p);
            if (residueOf(family, prime, r, binv)) run.strike(run, p, r, binv);
        }
        StrikeLoops::flush(run, static_cast<int64_t>(primes.back()) + 2);
    }

    // The run of the test, as the driver hands it to the routines and loops.
    RunContext run;
    SieveParams savedParams;
    ProgramOptions savedOptions;
    int32_t savedState = 0;
};
