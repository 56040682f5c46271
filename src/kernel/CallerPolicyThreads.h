// Threads started at the calling thread's scheduling policy: a run lowered
// to the idle policy never has a helper thread at normal priority.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <system_error>
#include <thread>
#include <vector>

namespace CallerPolicyThreads {

// Appends up to count threads running body(i), i = 0, 1, ..., to threads;
// when the system runs out of threads, the ones started so far carry on.
template <typename Body>
void start(std::vector<std::thread>& threads, unsigned count, Body body) {
    int policy = SCHED_OTHER;
    sched_param parameters{};
    pthread_getschedparam(pthread_self(), &policy, &parameters);
    try {
        for (unsigned i = 0; i < count; ++i)
            threads.emplace_back([policy, i, body] {
                // New threads inherit the policy already; said again so that
                // nothing between start and here can leave one at normal.
                sched_param none{};
                pthread_setschedparam(pthread_self(), policy, &none);
                body(i);
            });
    } catch (const std::system_error&) {
    }
}

}  // namespace CallerPolicyThreads
