// Start-up sequence of the program.  Filled in as the subsystems land.
#include "control/Startup.h"

#include <cstdio>

namespace Startup {
int main(int, char**) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return 0;
}
}  // namespace Startup
