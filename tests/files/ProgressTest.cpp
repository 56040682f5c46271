// The status printer, the sieved-up-to line, the rate window driven by a fake
// clock, the Rate stop criterion and the break handler.
#include <gtest/gtest.h>

#include <limits>

#include <csignal>
#include <string>

#include "FilesFixture.h"
#include "files/BreakSignal.h"

namespace {

// A leading # and the character after it are dropped, and the code s ends the line with a carriage
// return instead of a newline. In "##" the second # counts as the code, so nothing is left to
// print; a lone # has no code after it and is printed as it is.
TEST(ShowStatus, StatusCodesAreStripped) {
    const struct {
        const char* text;
        const char* printed;
    } cases[] = {
        {"#sabc", "abc\r"}, {"#qabc", "abc\n"}, {"abc", "abc\n"}, {"##", "\n"},
        {"#rRate", "Rate\n"}, {"", "\n"}, {"#", "#\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        ShowStatus(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.text;
    }
}

// 1023 characters and the terminating null fill a buffer of 1024 bytes. The newline is added after
// the cut, so even a shortened text ends its line.
TEST(ShowStatus, FormattedTextsAreCutAtTheBuffer) {
    const std::string longText(3000, 'a');
    testing::internal::CaptureStdout();
    ShowStatusF("%s", longText.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(1023, 'a') + "\n");
}

// 1999999973 shows the cutting: rounding would give 2.0 billion. Below a million there is no short
// form in brackets.
TEST(ShowSievedUpTo, TruncatesToOneDecimal) {
    const struct {
        int64_t p;
        const char* printed;
    } cases[] = {
        {999983, "Sieved up to 999983\r"},
        {1000003, "Sieved up to 1000003 (1.0 million)\r"},
        {2500000001, "Sieved up to 2500000001 (2.5 billion)\r"},
        {1999999973, "Sieved up to 1999999973 (1.9 billion)\r"},
        {1000000000039, "Sieved up to 1000000000039 (1.0 trillion)\r"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        ShowSievedUpTo(c.p);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.p;
    }
}

class RateTest : public FilesFixture {
protected:
    // The base SetUp goes first, because it saves the window and options that the lines after it
    // change.
    void SetUp() override {
        FilesFixture::SetUp();
        Progress::resetRateWindow();
        Progress::resetSmoothedTime();
        params.varLetter = 'k';
        options.stopKind = StopKind::Manual;
    }

    // One report at time now with `left` survivors; returns what it printed.
    std::string report(std::time_t now, uint32_t left, int64_t p = 101, int64_t k = 55) {
        // The count reaches ReportProgress through the global store, not as an argument.
        store.survivors = left;
        testing::internal::CaptureStdout();
        ReportProgress(now, p, k);
        return testing::internal::GetCapturedStdout();
    }

    // 20 reports one second apart from t0, `perSecond` removals between them.
    void fillWindow(std::time_t t0, uint32_t start, uint32_t perSecond) {
        // No rate may appear in these 20 reports; the next one is the first with a full window.
        // With t0 = 1000, start = 10000 and perSecond = 5 the last report here is 9905 left at
        // 1019.
        for (int i = 0; i < 20; ++i) {
            const std::string out = report(t0 + i, start - perSecond * i);
            EXPECT_EQ(out.find("Rate"), std::string::npos) << "report " << i;
        }
    }

    // Cuts out the text from "Rate:" up to the end of its line, or gives an empty string when no
    // rate was printed.
    static std::string rateLine(const std::string& out) {
        const auto at = out.find("Rate:");
        return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
    }
};

// The time text comes from TimeOfDay itself, so apart from its length of 8 it is not checked here.
TEST_F(RateTest, ReportLinesNameTimeCountAndRemoval) {
    const std::time_t now = 1700000000;
    const std::string time = TimeOfDay(now);
    EXPECT_EQ(time.size(), 8u);
    EXPECT_EQ(report(now, 9900, 1000003, 123456789),
              time + " 9900 k's remaining. p=1000003 divides k=123456789\n" + time +
                  " 9900 k's left\n");
}

// From 10000 left at 1000 to 9900 left at 1020 is 100 removals in 20 seconds, or 0.2 seconds each.
// There is no earlier smoothed value yet, so the first one is taken as it is.
TEST_F(RateTest, SlowRateFromTheTwentyFirstReport) {
    fillWindow(1000, 10000, 5);
    EXPECT_EQ(rateLine(report(1020, 9900)), "Rate: 1 k every 0.2 seconds");
    EXPECT_DOUBLE_EQ(rateWindow.smoothed, 0.2);
    // The next one is smoothed: window 1001..1021, 100 removals in 20 s, then
    // 0.8 * 0.2 + 0.2 * 0.2.
    EXPECT_EQ(rateLine(report(1021, 9895)), "Rate: 1 k every 0.2 seconds");
}

TEST_F(RateTest, SmoothingFollowsAChangeSlowly) {
    fillWindow(1000, 10000, 5);
    report(1020, 9900);                 // t = 0.2
    const std::string out = report(1040, 9899);  // 96 in 39 s since 1001: t = 0.40625
    EXPECT_NEAR(rateWindow.smoothed, 0.8 * 0.2 + 0.2 * 39.0 / 96.0, 1e-12);
    EXPECT_EQ(rateLine(out), "Rate: 1 k every 0.2 seconds");
}

// After a reset slot 1 is the oldest sample, so filling it by hand stands in for 20 earlier
// reports. 10 removals in 1259 seconds are 125.9 seconds each, shown as 2:05 with the fraction cut
// off.
TEST_F(RateTest, MinutesFormAbove120Seconds) {
    rateWindow.times[1] = 1000;
    rateWindow.counts[1] = 110;
    EXPECT_EQ(rateLine(report(1000 + 1259, 100)), "Rate: 1 k every 2:05 minutes");
}

// Between 1010 and 1020 the count falls from 99500 to 99000, 500 removals in 10 seconds. The
// smoothed time belongs to the slow form only, so the 3 set here must be back at 0 afterwards.
TEST_F(RateTest, FastRatePerSecondOverTheLastTenIntervals) {
    rateWindow.smoothed = 3;
    fillWindow(1000, 100000, 50);
    EXPECT_EQ(rateLine(report(1020, 99000)), "Rate: 50 k's per second");
    EXPECT_EQ(rateWindow.smoothed, 0);
}

// In the first part the oldest sample has the same time as the report, so 100 removals would have
// taken 0 seconds.
TEST_F(RateTest, ZeroIntervalShowsNoRate) {
    rateWindow.times[1] = 1000;
    rateWindow.counts[1] = 200;
    EXPECT_EQ(rateLine(report(1000, 100)), "");
    // Fast rate whose recent sample carries the current second.
    Progress::resetRateWindow();
    // Over the whole window this is 900 removals in 10 seconds, fast enough for the per-second
    // form. That form measures from slot 11, ten reports back, whose time equals now, so there is
    // no interval to divide by and no rate line.
    rateWindow.times[1] = 990;
    rateWindow.counts[1] = 1000;
    rateWindow.times[11] = 1000;
    rateWindow.counts[11] = 500;
    EXPECT_EQ(rateLine(report(1000, 100)), "");
}

// A limit of 5 means 0.5 seconds per removal, which 0.2 has not reached, so the run goes on; a
// limit of 1 means 0.1 seconds, which 0.2 exceeds, so the state becomes Stop.
TEST_F(RateTest, RateCriterionStopsASievingRun) {
    options.stopKind = StopKind::Rate;
    for (int64_t limit : {5, 1}) {  // tenths of a second per removal; t is 0.2 s
        Progress::resetRateWindow();
        Progress::resetSmoothedTime();
        runState.store(RunState::Sieving);
        options.stopValue = limit;
        fillWindow(1000, 10000, 5);
        report(1020, 9900);
        EXPECT_EQ(runState.load(), limit < 2 ? RunState::Stop : RunState::Sieving) << limit;
    }
    // Only a sieving run is stopped.
    Progress::resetRateWindow();
    // stopValue is still 1 from the loop, so the criterion is met here too, and only the Starting
    // state keeps the run from being stopped.
    runState.store(RunState::Starting);
    fillWindow(1000, 10000, 5);
    report(1020, 9900);
    EXPECT_EQ(runState.load(), RunState::Starting);
}

// A time of 0 marks a slot without a sample, so the report after the reset shows no rate even
// though 20 reports came before it.
TEST_F(RateTest, ResetClearsTheWindow) {
    fillWindow(1000, 10000, 5);
    Progress::resetRateWindow();
    EXPECT_EQ(rateWindow.newest, 0);
    EXPECT_EQ(rateWindow.oldest, 1);
    for (int32_t t : rateWindow.times) EXPECT_EQ(t, 0);
    EXPECT_EQ(rateLine(report(1020, 9900)), "");
}

// A run that is already ending keeps its state and prints nothing. Starting and Sieving both
// become Interrupted, but only Sieving announces it. The handlers stay installed after this test,
// since the fixture does not restore them.
TEST_F(RateTest, BreakSignalOnlyStopsARunningSieve) {
    installBreakHandlers();
    const struct {
        int32_t before;
        int32_t after;
        const char* printed;
    } cases[] = {
        {RunState::Stop, RunState::Stop, ""},
        {RunState::Interrupted, RunState::Interrupted, ""},
        {RunState::Starting, RunState::Interrupted, ""},
        {RunState::Sieving, RunState::Interrupted, "Stopping...\n"},
    };
    for (const auto& c : cases) {
        for (int signal : {SIGINT, SIGTERM}) {
            runState.store(c.before);
            // std::raise returns only after the handler has run, so the output and the state can
            // be checked straight away. The expected text holds one "Stopping..." for two signals.
            testing::internal::CaptureStdout();
            std::raise(signal);
            // A second break finds the state already changed.
            std::raise(signal);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.before;
            EXPECT_EQ(runState.load(), c.after) << c.before;
        }
    }
}

}  // namespace

// How far along a run with a target is, and the time left.  An hours limit
// is measured in time; a p target in primes applied (the counts of primes
// below 5e8 and 1e9, 26,355,867 and 50,847,534, give 51.8% at p = 5e8).
class TargetTest : public FilesFixture {};

TEST_F(TargetTest, ShareOfTheRunAndTimeLeft) {
    struct Case {
        StopKind kind;
        int64_t stopValue;
        int64_t p;
        std::time_t now;
        const char* shown;  // the text, or its start when `prefix`
        bool prefix;
    };
    constexpr std::time_t start = 1700000000;
    // Only Hours and UpToP have a share to show; the other kinds give an empty text. 1800 of 7200
    // seconds is 25.0% with 5400 seconds left, and past the limit the text stays at 100.0% and
    // 0:00:00. The largest hour count would overflow as seconds and gives no text. At p = 1
    // nothing has been done yet, so no time left can be worked out.
    const Case cases[] = {
        {StopKind::Manual, 0, 5000000, start + 100, "", false},
        {StopKind::Rate, 5, 5000000, start + 100, "", false},
        {StopKind::Remaining, 1000, 5000000, start + 100, "", false},
        {StopKind::Hours, 2, 5000000, start + 1800, " - 25.0% of the run, about 1:30:00 left", false},
        {StopKind::Hours, 1, 5000000, start, " - 0.0% of the run, about 1:00:00 left", false},
        {StopKind::Hours, 1, 5000000, start + 7200, " - 100.0% of the run, about 0:00:00 left", false},
        {StopKind::Hours, 9223372036854775807, 5000000, start + 10, "", false},
        {StopKind::UpToP, 1000000000, 500000000, start + 100, " - 51.", true},
        {StopKind::UpToP, 1000000000, 1000000000, start + 100, " - 100.0% of the run, about 0:00:00 left", false},
        {StopKind::UpToP, 1000000000, 1, start + 100, " - 0.0% of the run", false},
    };
    for (const Case& c : cases) {
        options.stopKind = c.kind;
        options.stopValue = c.stopValue;
        params.pLimit = c.stopValue;
        run.periodStart = start;
        const std::string shown = Progress::towardTarget(run, c.p, c.now, 1, start);
        if (c.prefix)
            EXPECT_EQ(shown.rfind(c.shown, 0), 0u) << shown;
        else
            EXPECT_EQ(shown, c.shown) << static_cast<int>(c.kind) << " " << c.p;
    }
    // Half the primes in 100 seconds: about 100 seconds left.
    options.stopKind = StopKind::UpToP;
    params.pLimit = 1000000000;
    const std::string half = Progress::towardTarget(run, 500000000, start + 100, 1, start);
    // With 51.8% done in 100 seconds the rest takes about 93, shown as 0:01:33. Leaving out the
    // last digit accepts 90 to 99 seconds, as the share is an estimate.
    EXPECT_NE(half.find(", about 0:01:3"), std::string::npos) << half;
}

// The target text goes before the carriage return, with or without the short form in brackets, so
// the next status line still overwrites the whole line.
TEST_F(TargetTest, FollowsTheSievedUpToLine) {
    options.stopKind = StopKind::Hours;
    options.stopValue = 2;
    run.periodStart = 1700000000;
    testing::internal::CaptureStdout();
    ShowSievedUpTo(1000003, Progress::towardTarget(run, 1000003, 1700001800, 1, 1700000000));
    ShowSievedUpTo(999983, Progress::towardTarget(run, 999983, 1700001800, 1, 1700000000));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Sieved up to 1000003 (1.0 million) - 25.0% of the run, about 1:30:00 left\r"
              "Sieved up to 999983 - 25.0% of the run, about 1:30:00 left\r");
}
