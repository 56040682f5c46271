// The fixed-k engine as the rest of the program sees it: install() fills the
// entry record through which the fixed-n driver reaches the engine (the two
// engines never include each other).
#pragma once

namespace FixedKEngine {
void install();
}  // namespace FixedKEngine
