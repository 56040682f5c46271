// The first strike loop of a run, chosen from the store kind and the type.
#include "fixedn/StrikeLoops.h"

#include "core/SieveParams.h"
#include "files/CandidateStore.h"
#include "files/Progress.h"
#include "core/RunValues.h"
#include "fixedn/StrikeLoopsShared.h"

namespace StrikeLoops {
using Shared::sparseRatio;

StrikeLoop select() {
    if (store.isFastArray) return fastArrayLoop;
    if (store.isBitmap) {
        switch (modeCode(params.mode)) {
        case 0x1: case 0x2: case 0x101: case 0x102: case 0x200: case 0x8001: case 0x8002:
            return singleFormBitmapLoop;
        default:
            return multiFormBitmapLoop;
        }
    }
    const int64_t step = (runValues.parityRestricted ? 2 : 1) * params.sievedTo;
    if (sparseRatio(step) < 3.0) return normalArrayLoop;
    ShowStatus("Using sparse array algorithm");
    return sparseArrayLoop;
}
}  // namespace StrikeLoops
