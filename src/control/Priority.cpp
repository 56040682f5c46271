// Scheduling priority of a run.  Linux lets any thread lower itself to
// SCHED_IDLE but lets only a privileged one (or one with a raised RLIMIT_NICE)
// return to SCHED_OTHER, and a raised nice value cannot be undone either.  So
// the lowered run gets a thread of its own and the priority is never undone:
// it goes away with the thread.
#include "control/Priority.h"

#include <pthread.h>
#include <sched.h>

#include <system_error>
#include <thread>

namespace Priority {
RunEnding runSieve(RunEnding (*run)(bool, const std::string&), bool newFile, const std::string& keptBackupOf,
                   bool lowest) {
    if (lowest) {
        try {
            RunEnding end;
            std::thread worker([run, newFile, &keptBackupOf, &end] {
                sched_param none{};
                // When the system refuses, the run goes on at normal priority.
                pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
                end = run(newFile, keptBackupOf);
            });
            worker.join();
            return end;
        } catch (const std::system_error&) {
            // No thread could be made: run here, at normal priority.
        }
    }
    return run(newFile, keptBackupOf);
}

int currentPolicy() {
    int policy = 0;
    sched_param parameters{};
    pthread_getschedparam(pthread_self(), &policy, &parameters);
    return policy;
}
}  // namespace Priority
