// The break handler only moves RunState from Starting or Sieving to Interrupted
// (saying so for a running sieve); the drivers look at RunState once per prime.
// A break that finds no sieve to stop is counted, so that a save that cannot
// be written can be left.  Everything it does is async-signal-safe: atomic
// operations and one write(2).  It is installed with sigaction, so it stays installed.
#include "files/BreakSignal.h"

#include <csignal>
#include <unistd.h>

#include "core/RunState.h"

void OnBreakSignal(int) {
    int32_t state = runState.load();
    while (state == RunState::Starting || state == RunState::Sieving) {
        if (runState.compare_exchange_weak(state, RunState::Interrupted)) {
            if (state == RunState::Sieving) {
                static const char message[] = "Stopping...\n";
                ssize_t written = write(STDOUT_FILENO, message, sizeof message - 1);
                (void)written;
            }
            return;
        }
    }
    repeatedBreaks.fetch_add(1);
}

void installBreakHandlers() {
    struct sigaction action {};
    action.sa_handler = OnBreakSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
