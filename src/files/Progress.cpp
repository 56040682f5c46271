// Status lines, the sieved-up-to line and the removal rate.  The rate window
// is a ring of 20 samples; a report only reads samples older than itself, so a
// rate is always measured over the reports since the window filled.  When the
// interval it would divide by is zero (two reports in one second) the report
// simply shows no rate line.
#include "files/Progress.h"

#include <cinttypes>
#include <limits>
#include <cstdarg>
#include <cstdio>

#include "core/SieveParams.h"
#include "core/ProgramOptions.h"
#include "files/CandidateStore.h"
#include "core/RunState.h"

void ShowStatus(const char* text) {
    if (text[0] == '#' && text[1] == 's')
        std::printf("%s\r", text + 2);
    else if (text[0] == '#' && text[1] != '\0')
        std::printf("%s\n", text + 2);
    else
        std::printf("%s\n", text);
}

void ShowStatusF(const char* format, ...) {
    static char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    ShowStatus(buffer);
}

void ShowSievedUpTo(int64_t p) {
    if (p < 1000000) {
        ShowStatusF("#sSieved up to %" PRId64, p);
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
    ShowStatusF("#sSieved up to %" PRId64 " (%.1f %s)", p, scaled - 0.05, unit);
}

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
    if (runState.load() == RunState::Sieving && options.stopKind == StopKind::Rate &&
        static_cast<double>(options.stopValue) < 10 * t)
        runState.store(RunState::Stop);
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
bool hoursPassed(std::time_t start, std::time_t now, int64_t hours) {
    constexpr int64_t SecondsPerHour = 3600;
    const int64_t latest = std::numeric_limits<std::time_t>::max();
    if (hours < 0 || start < 0 || hours > (latest - start) / SecondsPerHour) return false;
    return now > start + SecondsPerHour * hours;
}
}  // namespace Progress
