// The classes modulo small numbers q that the survivors' positions still
// hold.  Once the small primes have struck, the candidates of a fixed-k
// sieve keep only some classes of n modulo the orders of b modulo those
// primes (34 of the 60 classes modulo 60 for the survivors of 3*2^n-1 at
// 10^12).  A search that takes its baby steps in the held classes only costs
// about sqrt(held/q) of one over every class (BabyGiantSearch.h).  The
// moduli worth trying are chosen once per run, from the survivors; per prime
// the plan takes the cheapest of them for its class offset (mod g), or none.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

namespace FixedK {

// Every modulus tried divides it: the orders 2^a*3^b*5*7 of small primes.
inline constexpr uint32_t ClassesModulus = 5040;
// A modulus's classes fit one 64-bit mask.
inline constexpr uint32_t LargestClassModulus = 64;
inline constexpr uint32_t MostClassModuli = 5;

// One modulus q and, for every g and offset modulo q, what the classes
// offset + g*u (u < q/gcd(g, q)) hold.
struct ClassModulus {
    uint32_t q = 0;
    uint64_t held = 0;            // bit r: a survivor's position is r (mod q)
    std::vector<uint8_t> counts;  // [(g mod q)*q + offset mod q]: how many of those classes are held
    std::vector<uint8_t> spans;   // [g mod q]: q/gcd(g, q), the classes of offset (mod g) modulo q
};

// The held classes of one prime's class offset (mod g): the classes
// offset + g*u (mod g*span) for the bits u of mask.
struct HeldClasses {
    uint32_t q = 0;     // 0: none chosen
    uint32_t span = 0;  // q/gcd(g, q)
    uint32_t count = 0;
    uint64_t mask = 0;
};

struct SurvivorClasses {
    uint32_t count = 0;
    ClassModulus moduli[MostClassModuli];
    // The giant table's room: a search over held classes that needs more
    // takes the whole class.
    uint32_t babyRoom = 0, giantRoom = 0;

    // From the held positions modulo ClassesModulus: the moduli up to
    // LargestClassModulus whose held share is below that of each of their
    // divisors, the MostClassModuli smallest shares (none when every class
    // is held).
    static SurvivorClasses of(const std::bitset<ClassesModulus>& held);

    // The held classes of offset (mod g) modulo modulus i.
    HeldClasses heldOf(uint32_t i, uint32_t offset, uint32_t g) const;
    // Whether the survivors hold any class of offset (mod g) modulo each
    // modulus.
    bool holdsAny(uint32_t offset, uint32_t g) const {
        for (uint32_t i = 0; i < count; ++i) {
            const ClassModulus& m = moduli[i];
            if (m.counts[g % m.q * m.q + offset % m.q] == 0) return false;
        }
        return true;
    }

    // The choice for every class of a stride up to RememberedStrides, made
    // once per run by choose(offset, g); nullptr for a wider stride.
    static constexpr uint32_t RememberedStrides = 64;
    template <typename Choose>
    void remember(Choose choose) {
        chosen_.assign(RememberedStrides * (RememberedStrides + 1) / 2, HeldClasses{});
        for (uint32_t g = 1; g <= RememberedStrides; ++g)
            for (uint32_t offset = 0; offset < g; ++offset) chosen_[g * (g - 1) / 2 + offset] = choose(offset, g);
    }
    const HeldClasses* remembered(uint32_t offset, uint32_t g) const {
        return g <= RememberedStrides && !chosen_.empty() ? &chosen_[g * (g - 1) / 2 + offset] : nullptr;
    }

private:
    std::vector<HeldClasses> chosen_;
};

}  // namespace FixedK
