// The fixed-n families written out as linear forms in k with exact GMP
// coefficients, and the survivor set they imply.  Each prime reduces the
// coefficients once; the numbers of consecutive k then differ by the reduced
// multiplier, so a whole range costs one addition per k, number and prime.
#include "support/FamilyOracle.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr SieveMode Lp = 0x1D;
constexpr SieveMode Lm = 0x2E;

bool isPrimorial(const Family& family) { return (family.mode & Mode::Primorial) != 0; }

// Position j and constant c of a number B(j)+c.
struct Position {
    int j;
    int c;
};

std::vector<Position> positionsOf(const Family& family) {
    switch (modeCode(family.mode)) {
    case 0x1: return {{0, +1}};
    case 0x2: return {{0, -1}};
    case 0x3: return {{0, -1}, {0, +1}};
    case 0xA: return {{0, -1}, {1, -1}};
    case 0x5: return {{0, +1}, {1, +1}};
    case 0xF: return {{0, -1}, {0, +1}, {1, -1}, {1, +1}};
    case 0xB: return {{0, -1}, {0, +1}, {1, -1}};
    case 0x7: return {{0, -1}, {0, +1}, {1, +1}};
    case Lp: return {{0, +1}, {1, -1}, {1, +1}, {2, +1}};
    case Lm: return {{0, -1}, {1, -1}, {1, +1}, {2, -1}};
    case 0x83: return {{0, -1}, {0, +1}, {0, +5}};
    case 0x883: return {{0, -1}, {0, +1}, {0, +5}, {0, +7}};
    case 0x1001: return {{0, +1}};  // and 2k.b^n+3, added by members()
    case 0x2A:
    case 0x15:
    case 0x3F: {
        std::vector<Position> list;
        for (int j = 0; j < family.chainLength; ++j) {
            if (modeCode(family.mode) != 0x2A) list.push_back({j, +1});
            if (modeCode(family.mode) != 0x15) list.push_back({j, -1});
        }
        return list;
    }
    default: return {};
    }
}

// The exponent of position 0 in normal mode: LP and LM centre the family on n.
int32_t workingExponent(const Family& family) {
    SieveMode code = modeCode(family.mode);
    return (code == Lp || code == Lm) ? family.n - 1 : family.n;
}

mpz_class power(uint32_t base, int32_t e) {
    mpz_class x;
    mpz_ui_pow_ui(x.get_mpz_t(), base, static_cast<unsigned long>(e));
    return x;
}

// B(j)/k.
mpz_class unitOf(const Family& family, int j) {
    if (isPrimorial(family)) return FamilyOracle::primorialPart(family) << j;
    if (family.mode & Mode::Doubling) return power(family.base, workingExponent(family)) << j;
    return power(family.base, workingExponent(family) + j);
}

mpz_class evaluate(const FamilyMember& m, int64_t k) {
    return m.multiplier * mpz_class(static_cast<long>(k)) + m.constant;
}

// The members reduced modulo one prime.
struct Reduced {
    uint64_t multiplier;
    uint64_t constant;
};

std::vector<Reduced> reduce(const std::vector<FamilyMember>& members, uint64_t p) {
    std::vector<Reduced> reduced;
    for (const FamilyMember& m : members)
        reduced.push_back({mpz_fdiv_ui(m.multiplier.get_mpz_t(), p),
                           mpz_fdiv_ui(m.constant.get_mpz_t(), p)});
    return reduced;
}

uint64_t residueOfK(int64_t k, uint64_t p) {
    int64_t r = k % static_cast<int64_t>(p);
    return static_cast<uint64_t>(r < 0 ? r + static_cast<int64_t>(p) : r);
}

uint64_t valueMod(const Reduced& m, uint64_t kModP, uint64_t p) {
    if (p >> 32 == 0) return (m.multiplier * kModP + m.constant) % p;  // below 2^64
    return static_cast<uint64_t>(
        (static_cast<unsigned __int128>(m.multiplier) * kModP + m.constant) % p);
}

// p divides the number, so the number is struck unless it is p itself.
bool notPItself(const FamilyMember& m, int64_t k, uint64_t p) {
    return evaluate(m, k) != mpz_class(static_cast<unsigned long>(p));
}
}  // namespace

namespace FamilyOracle {
bool parityRestricted(const Family& family) {
    constexpr SieveMode lifts = Mode::PowerPlusK | Mode::EvenK | Mode::Progression |
                                Mode::FixedK | Mode::Primorial;
    return (family.mode & lifts) == 0 && (family.base == 2 || family.base % 2 == 1);
}

bool isCandidate(const Family& family, int64_t k) {
    if (!parityRestricted(family)) return true;
    return (k & 1) != static_cast<int64_t>(family.base & 1);
}

mpz_class primorialPart(const Family& family) {
    mpz_class p;
    mpz_primorial_ui(p.get_mpz_t(), static_cast<unsigned long>(family.n));
    SieveMode code = modeCode(family.mode);
    auto divideOut = [&p](unsigned long q) {
        if (mpz_divisible_ui_p(p.get_mpz_t(), q)) mpz_divexact_ui(p.get_mpz_t(), p.get_mpz_t(), q);
    };
    if (code == Lp || code == Lm) divideOut(2);
    if (family.mode & Mode::PlusFive) divideOut(5);
    if (family.mode & Mode::PlusSeven) divideOut(7);
    return p;
}

mpz_class positionZeroUnit(const Family& family) { return unitOf(family, 0); }

std::vector<FamilyMember> members(const Family& family) {
    std::vector<FamilyMember> list;
    if (modeCode(family.mode) == Mode::Progression) {
        // b^n + 2k - 1, or b^n + 2k - 2 for an odd base; n# + 2k - 1.
        bool primorial = isPrimorial(family);
        mpz_class top = primorial ? primorialPart(family) : power(family.base, family.n);
        long c = (!primorial && family.base % 2 == 1) ? 2 : 1;
        list.push_back({mpz_class(2), top - c});
        return list;
    }
    for (Position position : positionsOf(family))
        list.push_back({unitOf(family, position.j), mpz_class(position.c)});
    if (family.mode & Mode::TwoKPlusThree) list.push_back({2 * unitOf(family, 0), mpz_class(3)});
    return list;
}

std::vector<mpz_class> numbers(const Family& family, int64_t k) {
    std::vector<mpz_class> list;
    for (const FamilyMember& m : members(family)) list.push_back(evaluate(m, k));
    return list;
}

std::vector<uint64_t> oddPrimes(uint64_t bound) {
    std::vector<uint64_t> primes;
    if (bound < 3) return primes;
    std::vector<bool> composite(bound + 1, false);
    for (uint64_t i = 3; i <= bound; i += 2) {
        if (composite[i]) continue;
        primes.push_back(i);
        for (uint64_t j = i * i; j <= bound; j += 2 * i) composite[j] = true;
    }
    return primes;
}

bool strikes(const Family& family, int64_t k, uint64_t p) {
    for (const mpz_class& number : numbers(family, k))
        if (mpz_divisible_ui_p(number.get_mpz_t(), p) &&
            number != mpz_class(static_cast<unsigned long>(p)))
            return true;
    return false;
}

std::vector<int64_t> survivors(const Family& family, const std::vector<int64_t>& candidates,
                               const std::vector<uint64_t>& primes) {
    std::vector<FamilyMember> forms = members(family);
    std::vector<bool> alive(candidates.size(), true);
    for (uint64_t p : primes) {
        std::vector<Reduced> reduced = reduce(forms, p);
        for (std::size_t f = 0; f < forms.size(); ++f) {
            // Walk the candidates in order, carrying the number's value mod p.
            uint64_t value = 0;
            int64_t last = 0;
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                int64_t k = candidates[i];
                int64_t gap = k - last;
                if (i == 0 || gap > 4) {
                    value = valueMod(reduced[f], residueOfK(k, p), p);
                } else {
                    for (int64_t g = 0; g < gap; ++g) {
                        value += reduced[f].multiplier;
                        if (value >= p) value -= p;
                    }
                }
                last = k;
                if (value == 0 && alive[i] && notPItself(forms[f], k, p)) alive[i] = false;
            }
        }
    }
    std::vector<int64_t> kept;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (alive[i]) kept.push_back(candidates[i]);
    return kept;
}

std::vector<int64_t> survivors(const Family& family, uint64_t bound) {
    std::vector<int64_t> candidates;
    for (int64_t k = family.kmin; k <= family.kmax; ++k)
        if (isCandidate(family, k)) candidates.push_back(k);
    return survivors(family, candidates, oddPrimes(bound));
}
}  // namespace FamilyOracle

// The fixed-k families: for each prime, b^n mod p walks up the candidates
// (one product per step of n) from b^nmin, which GMP reduces exactly; the
// number is then its linear form in b^n.  Only a number of at most 64 bits can
// equal p, and only those are compared with p exactly.
namespace {
bool addsK(const FixedKFamily& family) { return (family.mode & Mode::PowerPlusK) != 0; }
bool plusSign(const FixedKFamily& family) { return (family.mode & Mode::PlusE) != 0; }

uint64_t reduced(const mpz_class& x, uint64_t p) { return mpz_fdiv_ui(x.get_mpz_t(), p); }

uint64_t mulMod(uint64_t a, uint64_t b, uint64_t p) {
    if (p >> 32 == 0) return a * b % p;
    return static_cast<uint64_t>(static_cast<unsigned __int128>(a) * b % p);
}

// |number| = p, checked only where the number is small enough to be p.
bool isP(const FixedKFamily& family, int64_t n, uint64_t p) {
    const double bits = static_cast<double>(n) * std::log2(static_cast<double>(family.base)) +
                        static_cast<double>(mpz_sizeinbase(FamilyOracle::kPart(family).get_mpz_t(), 2));
    if (bits > 70) return false;
    mpz_class value = FamilyOracle::number(family, n);
    return abs(value) == mpz_class(static_cast<unsigned long>(p));
}
}  // namespace

namespace FamilyOracle {
mpz_class kPart(const FixedKFamily& family) {
    if (addsK(family)) return 1;
    if (!family.kFactors.empty()) {
        mpz_class product = 1;
        for (uint64_t f : family.kFactors) product *= mpz_class(static_cast<unsigned long>(f));
        return product;
    }
    if (family.mode & Mode::Primorial) {
        mpz_class primorial;
        mpz_primorial_ui(primorial.get_mpz_t(), static_cast<unsigned long>(family.k));
        return primorial;
    }
    return mpz_class(static_cast<long>(family.k));
}

mpz_class number(const FixedKFamily& family, int64_t n) {
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), family.base, static_cast<unsigned long>(n));
    if (addsK(family)) return plusSign(family) ? mpz_class(power + family.k) : mpz_class(power - family.k);
    mpz_class product = kPart(family) * power;
    return plusSign(family) ? mpz_class(product + 1) : mpz_class(product - 1);
}

std::vector<int64_t> candidates(const FixedKFamily& family) {
    std::vector<int64_t> list;
    for (int64_t n = family.nmin; n <= family.nmax; ++n) {
        if ((family.mode & Mode::OddNOnly) && !(n & 1)) continue;
        // No odd prime divides a number not above 1, nor the even one of n = 0
        // (k +- 1 or 1 + k): they are no candidates.  From 2^64 on every number is above 1.
        if (n < 64) {
            const mpz_class value = number(family, n);
            if (value <= 1 || (n == 0 && mpz_even_p(value.get_mpz_t()))) continue;
        }
        list.push_back(n);
    }
    return list;
}

std::vector<int64_t> survivors(const FixedKFamily& family, const std::vector<int64_t>& candidates,
                               const std::vector<uint64_t>& primes) {
    std::vector<bool> alive(candidates.size(), true);
    const mpz_class multiplier = kPart(family);
    for (uint64_t p : primes) {
        const uint64_t c = reduced(multiplier, p), b = family.base % p;
        const uint64_t k = reduced(mpz_class(static_cast<long>(family.k)), p);
        uint64_t power = 0;
        int64_t at = -1;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const int64_t n = candidates[i];
            if (at < 0 || n - at > 64) {
                mpz_class x, modulus(static_cast<unsigned long>(p)), base(family.base);
                mpz_powm_ui(x.get_mpz_t(), base.get_mpz_t(), static_cast<unsigned long>(n),
                            modulus.get_mpz_t());
                power = x.get_ui();
            } else {
                for (int64_t step = at; step < n; ++step) power = mulMod(power, b, p);
            }
            at = n;
            uint64_t value;
            if (addsK(family))
                value = plusSign(family) ? (power + k) % p : (power + p - k) % p;
            else
                value = (mulMod(c, power, p) + (plusSign(family) ? 1 : p - 1)) % p;
            if (value == 0 && alive[i] && !isP(family, n, p)) alive[i] = false;
        }
    }
    std::vector<int64_t> kept;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (alive[i]) kept.push_back(candidates[i]);
    return kept;
}

std::vector<int64_t> survivors(const FixedKFamily& family, uint64_t bound) {
    return survivors(family, candidates(family), oddPrimes(bound));
}
}  // namespace FamilyOracle
