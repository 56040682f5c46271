// The help menu of the main menu: the help texts of the command line, one at
// a time.
#pragma once

namespace HelpMenu {
// Prints the chosen texts until the user wants no more.
void run();
}  // namespace HelpMenu
