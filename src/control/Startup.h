// Start-up and normal end of the program: tables, handlers, configuration file,
// command line, main loop, configuration file again.
#pragma once

namespace Startup {
int main(int argc, char** argv);
}
