// Which runs the fixed-k driver takes whole: k*2^n+1 and k*2^n-1 with k fixed
// (the Fermat-divisor odd-n variant included), base 2, k neither a product
// nor k#.  Every other fixed-k run goes through the per-prime routines.
#include "fixedk/FixedKEngine.h"

#include "core/FixedKEntry.h"
#include "core/SieveParams.h"
#include "fixedk/FixedKDriver.h"
#include "fixedk/FixedKLoops.h"

namespace FixedKEngine {
namespace {
bool takesWholeRun() {
    const SieveMode word = params.mode & ~Mode::OddNOnly;
    return (word == 0x101 || word == 0x102) && params.base == 2;
}
}  // namespace

void install() {
    fixedKEntry.chooseResidue = FixedKLoops::choose;
    fixedKEntry.takesWholeRun = takesWholeRun;
    fixedKEntry.runDriver = FixedKDriver::run;
}
}  // namespace FixedKEngine
