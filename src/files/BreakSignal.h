// Ctrl-C and the termination signal: a running sieve becomes an interrupted one.
#pragma once

void OnBreakSignal(int signal);
// Installs OnBreakSignal for SIGTERM, then SIGINT.  It stays installed.
void installBreakHandlers();
