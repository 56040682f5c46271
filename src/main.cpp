// ccribler: the entry point only hands over to the start-up sequence.
#include "control/Startup.h"

int main(int argc, char** argv) { return Startup::main(argc, argv); }
