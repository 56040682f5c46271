// The help texts of the command line (-h, -ha, -hc, -ho, -ht, -hw), each
// printed to standard output.  The type lists are printed from the catalogue's
// name tables, so they always match the menus.
#pragma once

namespace Help {
void printUsage();    // -h, -?, and after an invalid option
void printAbout();    // -ha: version banner
void printContents(); // -hc: what the program does and how
void printWhatsNew(); // -hw: release notes
void printOptions();  // -ho: the -o... options
void printTypes();    // -ht: both type lists
void printNormalTypes();
void printPrimorialTypes();
}  // namespace Help
