// The sieved-up-to line and the removal rate.  The rate window
// is a ring of 20 samples; a report only reads samples older than itself, so a
// rate is always measured over the reports since the window filled.  When the
// interval it would divide by is zero (two reports in one second) the report
// simply shows no rate line.
#include "files/Progress.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "core/SieveParams.h"
#include "core/ProgramOptions.h"
#include "files/CandidateStore.h"
#include "files/StopCriteria.h"

void ShowSievedUpTo(int64_t p, const std::string& after) {
    if (p < 1000000) {
        ShowStatusF("#sSieved up to %" PRId64 "%s", p, after.c_str());
        return;
    }
    double scaled = p * 1e-6;
    const char* unit = "million";
    if (p > 1000000000) {
        scaled = p * 1e-9;
        unit = "billion";
    }
    if (p > 1000000000000) {
        scaled = p * 1e-12;
        unit = "trillion";
    }
    // Taking 0.05 off makes the one decimal shown a truncation, not a rounding.
    ShowStatusF("#sSieved up to %" PRId64 " (%.1f %s)%s", p, scaled - 0.05, unit, after.c_str());
}

void ShowSievedUpTo(int64_t p) { ShowSievedUpTo(p, std::string()); }

std::time_t systemTime() { return std::time(nullptr); }

std::string TimeOfDay(std::time_t t) {
    char text[32];
    if (ctime_r(&t, text) == nullptr) return "??:??:??";
    return std::string(text + 11, 8);
}

namespace {
// The rate line of a slow rate: t seconds per removal, smoothed over reports,
// then the Rate stop criterion on the smoothed value.
void showSlowRate(double rate, char letter) {
    double t = 1.0 / rate;
    if (rateWindow.smoothed != 0) {
        rateWindow.smoothed = 0.8 * rateWindow.smoothed + 0.2 * t;
        t = rateWindow.smoothed;
    } else {
        rateWindow.smoothed = t;
    }
    if (t < 120) {
        ShowStatusF("#rRate: 1 %c every %.1f seconds", letter, t);
    } else {
        const int64_t s = t < 2e9 ? static_cast<int64_t>(t) : int64_t{2000000000};
        ShowStatusF("#rRate: 1 %c every %d:%02d minutes", letter, static_cast<int>(s / 60),
                    static_cast<int>(s % 60));
    }
    StopCriteria::applyRate(t);
}

void showRate(std::time_t now, char letter) {
    const int old = rateWindow.oldest;
    const int32_t t0 = rateWindow.times[old];
    if (t0 == 0 || now == t0) return;
    const double removed =
        static_cast<double>(rateWindow.counts[old]) - static_cast<double>(store.survivors);
    const double rate = removed / static_cast<double>(now - t0);
    if (rate <= 0) return;  // nothing removed over the window: no rate to show
    if (rate > 10) {
        const int recent = (old + 10) % RateWindow::Size;
        const int32_t t1 = rateWindow.times[recent];
        if (now == t1) return;
        const double fast =
            (static_cast<double>(rateWindow.counts[recent]) - static_cast<double>(store.survivors)) /
            static_cast<double>(now - t1);
        ShowStatusF("#rRate: %.0f %c's per second", fast, letter);
        rateWindow.smoothed = 0;
    } else {
        showSlowRate(rate, letter);
    }
}
}  // namespace

void ReportProgress(std::time_t now, int64_t p, int64_t k) {
    const std::string time = TimeOfDay(now);
    const char letter = params.varLetter;
    ShowStatusF("%s %u %c's remaining. p=%" PRId64 " divides %c=%" PRId64, time.c_str(),
                store.survivors, letter, p, letter, k);
    ShowStatusF("#t%s %u %c's left", time.c_str(), store.survivors, letter);
    showRate(now, letter);
    rateWindow.newest = (rateWindow.newest + 1) % RateWindow::Size;
    rateWindow.times[rateWindow.newest] = static_cast<int32_t>(now);
    rateWindow.counts[rateWindow.newest] = store.survivors;
    rateWindow.oldest = (rateWindow.oldest + 1) % RateWindow::Size;
}

namespace Progress {
void resetRateWindow() {
    rateWindow.times.fill(0);
    rateWindow.counts.fill(0);
    rateWindow.newest = 0;
    rateWindow.oldest = 1;
}

void resetSmoothedTime() { rateWindow.smoothed = 0; }

void shiftRateWindow(int64_t seconds) {
    for (int32_t& time : rateWindow.times)
        if (time != 0) time = static_cast<int32_t>(time + seconds);
}
namespace {
constexpr int64_t SecondsPerHour = 3600;

// About how many primes lie below x (x / ln x): the work of a run grows with
// the number of primes it applies, not with p.
long double primesBelow(int64_t x) {
    return x < 3 ? 0.0L : static_cast<long double>(x) / std::log(static_cast<long double>(x));
}

std::string clockText(long double seconds) {
    const auto whole = static_cast<int64_t>(std::min(seconds, 1e15L));
    char text[64];
    std::snprintf(text, sizeof text, "%" PRId64 ":%02d:%02d", whole / 3600, static_cast<int>(whole / 60 % 60),
                  static_cast<int>(whole % 60));
    return text;
}
}  // namespace

std::string towardTarget(const RunContext& run, int64_t p, std::time_t now, int64_t fromP, std::time_t fromTime) {
    long double done = 0, left = -1;
    if (options.stopKind == StopKind::Hours) {
        // Hours the clock cannot count are no limit, and nothing to show.
        if (options.stopValue < 1 || !StopCriteria::hoursExpressible(run.periodStart, options.stopValue)) return {};
        const long double total = static_cast<long double>(SecondsPerHour * options.stopValue);
        const long double elapsed = static_cast<long double>(now - run.periodStart);
        done = std::clamp(elapsed / total, 0.0L, 1.0L);
        left = std::max(total - elapsed, 0.0L);
    } else if (options.stopKind == StopKind::UpToP) {
        const long double whole = primesBelow(params.pLimit) - primesBelow(fromP);
        if (whole <= 0) return {};
        done = std::clamp((primesBelow(p) - primesBelow(fromP)) / whole, 0.0L, 1.0L);
        const long double elapsed = static_cast<long double>(now - fromTime);
        if (done >= 1) left = 0;
        else if (done > 0 && elapsed > 0) left = elapsed * (1 - done) / done;
    } else {
        return {};
    }
    char text[96];
    // Truncated to one decimal: a run shows 100.0% only when it is there.
    std::snprintf(text, sizeof text, " - %.1f%% of the run", static_cast<double>(std::floor(done * 1000) / 10));
    std::string shown = text;
    if (left >= 0) shown += ", about " + clockText(left) + " left";
    return shown;
}
}  // namespace Progress
