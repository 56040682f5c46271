// The stop criteria: each stops only a sieving run, only its own kind, and
// only once its value is reached.
#include <gtest/gtest.h>

#include <limits>

#include "FilesFixture.h"
#include "files/StopCriteria.h"

namespace {

class StopCriteriaTest : public FilesFixture {};

// The Hours criterion never wraps round: hours beyond what the clock can
// count from the start are no limit.
TEST(HoursCriterion, PassesOnlyAfterTheHoursAndNeverWraps) {
    constexpr std::time_t start = 1700000000;
    constexpr int64_t beyond = (std::numeric_limits<std::time_t>::max() - start) / 3600 + 1;
    struct Case {
        std::time_t now;
        int64_t hours;
        bool passed;
    };
    const Case cases[] = {
        {start + 7200, 2, false},
        {start + 7201, 2, true},
        {start + 3601, 1, true},
        {start + 1000000, beyond - 1, false},
        {start + 1000000, beyond, false},
        {std::numeric_limits<std::time_t>::max(), beyond, false},
        {start + 1000000, std::numeric_limits<int64_t>::max(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StopCriteria::hoursPassed(start, c.now, c.hours), c.passed) << c.now << " " << c.hours;
}

// The Remaining criterion stops at or below its count; the Hours criterion
// after its hours from the period's start.
TEST_F(StopCriteriaTest, OnlyTheRunsOwnCriterionStopsASievingRun) {
    constexpr std::time_t start = 1700000000;
    struct Case {
        StopKind kind;
        int64_t value;
        int32_t state;
        uint32_t survivors;
        std::time_t now;
        int32_t after;
    };
    const Case cases[] = {
        {StopKind::Remaining, 1000, RunState::Sieving, 1001, start, RunState::Sieving},
        {StopKind::Remaining, 1000, RunState::Sieving, 1000, start, RunState::Stop},
        {StopKind::Remaining, 1000, RunState::Starting, 10, start, RunState::Starting},
        {StopKind::Hours, 1000, RunState::Sieving, 10, start, RunState::Sieving},
        {StopKind::Hours, 2, RunState::Sieving, 10, start + 7200, RunState::Sieving},
        {StopKind::Hours, 2, RunState::Sieving, 10, start + 7201, RunState::Stop},
        {StopKind::Hours, 2, RunState::Starting, 10, start + 7201, RunState::Starting},
        {StopKind::UpToP, 2, RunState::Sieving, 0, start + 7201, RunState::Sieving},
    };
    run.periodStart = start;
    for (const Case& c : cases) {
        options.stopKind = c.kind;
        options.stopValue = c.value;
        runState.store(c.state);
        StopCriteria::applyRemaining(c.survivors);
        StopCriteria::applyHours(run, c.now);
        EXPECT_EQ(runState.load(), c.after) << static_cast<int>(c.kind) << " " << c.survivors << " " << c.now;
    }
}

}  // namespace
