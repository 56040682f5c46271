// Each criterion is a comparison of what the run has reached with the value
// of the stop option; stopValue keeps the unit of its criterion (hours, tenths
// of a second per removal, candidates).
#include "files/StopCriteria.h"

#include <limits>

#include "core/ProgramOptions.h"
#include "core/RunState.h"

namespace StopCriteria {
namespace {
constexpr int64_t SecondsPerHour = 3600;

bool sieving() { return runState.load() == RunState::Sieving; }
void stop() { runState.store(RunState::Stop); }
}  // namespace

bool hoursExpressible(std::time_t start, int64_t hours) {
    const int64_t latest = std::numeric_limits<std::time_t>::max();
    return hours >= 0 && start >= 0 && hours <= (latest - start) / SecondsPerHour;
}

bool hoursPassed(std::time_t start, std::time_t now, int64_t hours) {
    return hoursExpressible(start, hours) && now > start + SecondsPerHour * hours;
}

void applyHours(const RunContext& run, std::time_t now) {
    if (sieving() && options.stopKind == StopKind::Hours &&
        hoursPassed(run.periodStart, now, options.stopValue))
        stop();
}

void applyRate(double seconds) {
    if (sieving() && options.stopKind == StopKind::Rate && static_cast<double>(options.stopValue) < 10 * seconds)
        stop();
}

void applyRemaining(uint32_t survivors) {
    if (sieving() && options.stopKind == StopKind::Remaining && static_cast<int64_t>(survivors) <= options.stopValue)
        stop();
}

uint64_t countFloor() {
    if (options.stopKind == StopKind::Remaining && options.stopValue > 0)
        return static_cast<uint64_t>(options.stopValue);
    return 0;
}
}  // namespace StopCriteria
