// The segment steps compiled for processors with AVX2 and BMI2 (shift and
// bit-scan instructions without flag dependencies), chosen at init when the
// processor has them.
#include "kernel/PrimeSourceSegment.h"

namespace PrimeSource::Segment {
void refillAvx2() { refillSegment(); }
void readWindowAvx2() { readWindow(); }
}  // namespace PrimeSource::Segment
