// In-process fixed-k runs for the engine's tests: the records filled for a
// fixed-k family (plain k, k#, product k, b^n+-k), a new or continued run
// through the sieve start (which hands the plain base-2 forms to the fixed-k
// driver), and the sieve file read back, the k-factor header included.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/SieveCatalogue.h"
#include "fixedk/BabyWalk.h"
#include "fixedn/SieveRunTestHarness.h"
#include "support/FamilyOracle.h"
#include "support/SieveFileText.h"
#include "support/ReadIntoParams.h"

namespace FixedKHarness {

using SieveRunTestHarness::RunPlace;

struct FixedKFile {
    int64_t sievedTo = -1;
    std::string header;
    std::vector<int64_t> ks;
    std::vector<int64_t> ns;
    std::string log;  // Cribler.del, when the run was asked to write it
};

// The header's sieved-to value follows "//Cribler:" in the k-factor form.
inline FixedKFile readFixedK(const std::string& name) {
    FixedKFile out;
    std::ifstream in(name);
    if (!std::getline(in, out.header)) return out;
    std::string fields = out.header;
    const auto tag = fields.find("//Cribler:");
    if (tag != std::string::npos) fields = fields.substr(tag + 10);
    out.sievedTo = std::stoll(fields.substr(0, fields.find(':')));
    int64_t k, n;
    while (in >> k >> n) {
        out.ks.push_back(k);
        out.ns.push_back(n);
    }
    return out;
}

inline void setFixedK(const FixedKFamily& f) {
    params.mode = f.mode;
    params.typeIndex = SieveCatalogue::indexOf(f.mode);
    params.base = f.base;
    params.fixedValue = static_cast<int32_t>(f.k);
    params.kIsProduct = !f.kFactors.empty();
    params.kFactors = f.kFactors;
    if (params.kIsProduct) params.fixedValue = 1;
    params.rangeMin = f.nmin;
    params.rangeMax = f.nmax;
    params.chainLength = 1;
    params.sievedTo = 1;
}

template <typename Adjust>
FixedKFile runNewHere(const FixedKFamily& f, int64_t upTo, Adjust adjust) {
    SieveRunTestHarness::resetRecords();
    setFixedK(f);
    options.stopValue = upTo;
    adjust();
    SieveRun::start(true);
    return readFixedK("out.txt");
}

inline FixedKFile runNew(const FixedKFamily& f, int64_t upTo) {
    RunPlace place;
    return runNewHere(f, upTo, [] {});
}

// A file sieved to sievedTo holding the candidates ns, continued to upTo, in
// the current directory; `adjust` may change the records before the file is
// read (the store's threshold among them).  The log is Cribler.del, when the
// run was asked to write it.
template <typename Adjust>
FixedKFile runContinuedHere(const FixedKFamily& f, int64_t sievedTo, const std::vector<int64_t>& ns, int64_t upTo,
                            Adjust adjust) {
    SieveRunTestHarness::resetRecords();
    std::ofstream("in.txt") << fixedKFileText(f, sievedTo, ns);
    adjust();
    if (!readIntoParams("in.txt")) {
        ADD_FAILURE() << "could not read the continued file";
        return {};
    }
    options.stopValue = upTo;
    options.newFile = false;
    SieveRun::start(false);
    FixedKFile out = readFixedK("out.txt");
    out.log = SieveRunTestHarness::contentsOf("Cribler.del");
    return out;
}

// The same in a place of its own (with the removal log and the verification
// when logged).
inline FixedKFile runContinued(const FixedKFamily& f, int64_t sievedTo, const std::vector<int64_t>& ns,
                               int64_t upTo, bool logged = false) {
    RunPlace place;
    return runContinuedHere(f, sievedTo, ns, upTo, [logged] {
        options.logRemoved = logged;
        options.verify = logged;
    });
}

// The n in the range and the k (below 2^31) for which a prime q (about 2^32)
// divides k.b^n0 + sign (or b^n0 + sign*k): k from the inverse of b^n0.
struct NearTwo32 {
    FixedKFamily family;
    int64_t n0;
};

inline NearTwo32 familyStruckBy(uint64_t q, SieveMode mode, uint32_t base) {
    mpz_class Q(static_cast<unsigned long>(q)), b(base), power, k;
    for (unsigned long n0 = 1000;; ++n0) {
        mpz_powm_ui(power.get_mpz_t(), b.get_mpz_t(), n0, Q.get_mpz_t());
        const bool plus = (mode & Mode::PlusE) != 0;
        if (mode & Mode::PowerPlusK) {
            k = plus ? mpz_class(Q - power) : power;  // b^n0 + k = 0 or b^n0 - k = 0
        } else {
            mpz_invert(k.get_mpz_t(), power.get_mpz_t(), Q.get_mpz_t());
            if (plus) k = Q - k;  // k.b^n0 = -1 or 1
        }
        if (k < (1L << 31) && (base % 2 == 0 || k % 2 == 0))
            return {{mode, base, k.get_si(), {}, static_cast<int64_t>(n0) - 700, static_cast<int64_t>(n0) + 2300},
                    static_cast<int64_t>(n0)};
    }
}

// The walk paths this processor runs, the portable one first.
inline std::vector<FixedK::WalkPath> runnablePaths() {
    std::vector<FixedK::WalkPath> paths = {FixedK::WalkPath::Portable};
    for (FixedK::WalkPath path : {FixedK::WalkPath::Avx2, FixedK::WalkPath::Avx512, FixedK::WalkPath::Avx512Ifma})
        if (FixedK::useWalkPath(path)) paths.push_back(path);
    FixedK::useWalkPath(FixedK::WalkPath::Best);
    return paths;
}

inline std::string describe(const FixedKFamily& f) {
    std::ostringstream text;
    text << "mode 0x" << std::hex << f.mode << std::dec << " base " << f.base << " k " << f.k;
    for (uint64_t factor : f.kFactors) text << "*" << factor;
    text << " n " << f.nmin << ".." << f.nmax;
    return text.str();
}

}  // namespace FixedKHarness
