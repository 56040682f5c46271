// The driver of a whole run of k*2^n+1 or k*2^n-1 (k fixed, base 2, k neither
// a product nor k#): it fetches its own primes, skips those for which the
// parity of the surviving n demands a quadratic residue that -+k (or -+2k) is
// not, searches the others, and reports, saves and stops as the fixed-n
// driver does.  A run starting below the prime 701 ends its first phase just
// after 701 with sievedTo = 702, so that the caller starts it again with the
// stride of the survivors that the small primes have thinned out.
#pragma once

namespace FixedKDriver {
void run();
}  // namespace FixedKDriver
