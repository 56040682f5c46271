// Each menu item prints the text of one -h option.
#include "control/HelpMenu.h"

#include <cstdio>

#include "control/Console.h"
#include "control/Help.h"

namespace HelpMenu {
// Offers six help topics and prints the chosen one, repeating until the user declines. The choice
// indexes items and printers alike, so both arrays must keep the same order: 3 leads to
// printWhatsNew.
void run() {
    static const char* const items[] = {
        "Usage", "About", "Contents", "What's new in this release", "Types of sieve", "Options",
    };
    static void (*const printers[])() = {
        &Help::printUsage, &Help::printAbout, &Help::printContents,
        &Help::printWhatsNew, &Help::printTypes, &Help::printOptions,
    };
    do {
        std::printf("\nWhat kind of help do you want to get ?\n");
        // The 6 must match the length of both arrays.
        const int choice = Console::choose(items, 6, 0);
        std::printf("\n");
        printers[choice]();
        std::printf("Would you get any more help ?");
    } while (Console::askYesNo('n'));
}
}  // namespace HelpMenu
