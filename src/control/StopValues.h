// The values of the stop criteria as the command line and the options menu
// both take them: a value out of range becomes the criterion's default.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace StopValues {
inline int64_t upToP(int64_t value) { return std::max<int64_t>(value, 1000); }
inline int64_t remaining(int64_t value) { return value < 1 ? 1000 : value; }
inline int64_t hours(int64_t value) { return value < 1 ? 24 : value; }

// Seconds per removed candidate as tenths, truncated, at least 1.  The small
// addition keeps a decimal such as 2.3, held in binary just below itself, from
// losing a tenth; the bound keeps the conversion defined.
inline int64_t rateTenths(double seconds) {
    const double tenths = std::min(std::floor(seconds * 10.0 + 1e-6), 1e18);
    return tenths >= 1.0 ? static_cast<int64_t>(tenths) : 1;
}
}  // namespace StopValues
