// The options menu of the main menu: the settings that the -o options of the
// command line also set (priority, continuing the last file, the stop
// criterion with auto-increment and tester launch, bitmap size, minutes
// between saves, the removal log and two save files).
#pragma once

namespace OptionsMenu {
// Changes options until the user wants no more.
void run();
}  // namespace OptionsMenu
