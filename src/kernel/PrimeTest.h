// A primality test for any 64-bit number: trial division by the primes below
// 64, then a strong probable-prime test to base 2 and a strong Lucas test
// (Selfridge's parameters), the pair known as the Baillie-PSW test.  No
// composite below 2^64 passes both, so the answer is exact; the prime
// generator uses it for the values its sieving primes cannot vouch for.
#pragma once

#include <cstdint>

namespace PrimeTest {

bool isPrime(uint64_t n);

}  // namespace PrimeTest
