// The menu and the dispatch to the three services.
#include "services/ServicesMenu.h"

#include <cstdio>

#include "files/ConsoleInput.h"
#include "services/DuplicateService.h"
#include "services/MergeService.h"
#include "services/SplitService.h"

namespace ServicesMenu {
// Turns a ServiceKind into a call of that service's run function, and loops over a three-item menu
// that uses the same dispatch. The menu drops the result and calls resetDefaults after success and
// failure alike, before it asks whether to go on.
bool runService(ServiceKind kind) {
    switch (kind) {
        case ServiceKind::Duplicate: return DuplicateService::run();
        case ServiceKind::Merge: return MergeService::run();
        case ServiceKind::Split: return SplitService::run();
        case ServiceKind::None: break;
    }
    return false;
}

void run(void (*resetDefaults)()) {
    static const char* const items[] = {
        "Sieve across multiple machines - Duplicate.",
        "Sieve across multiple machines - Merge.",
        "Primality test on several machines - Split.",
    };
    // Kept in the order of items: the chosen index picks the kind, so reordering one array alone
    // would start another service.
    static constexpr ServiceKind kinds[] = {ServiceKind::Duplicate, ServiceKind::Merge, ServiceKind::Split};
    do {
        std::printf("\nAvailable Services are :\n");
        const int choice = Console::choose(items, 3, 0);
        std::printf("\n");
        runService(kinds[choice]);
        resetDefaults();
        std::printf("Any more Service ?");
    } while (Console::askYesNo('n'));
}
}  // namespace ServicesMenu
