// The tables are sized from the number of giant steps, which is about
// sqrt(N / (ratio*g)): a few kilobytes even for the widest range of n.
#include "fixedk/RunSearch.h"

#include "files/Progress.h"

namespace FixedK {

bool RunSearch::prepare(const Family& f, const Stride& stride, double ratio) {
    family = f;
    shape = SearchShape::make(f.N, stride.offset, stride.g, ratio);
    if (table.reserve(shape.giants, shape.babies)) return true;
    ShowStatus("#mNot enough memory for the tables of the fixed k sieve.");
    return false;
}

}  // namespace FixedK
