// The console shell of the simulated target as the host program and the tests
// run it: one line, or lines from a file until end of input or "exit", and
// what is registered. What the firmware registers is in target/shell.h.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "target/shell.h"

namespace sim {

// Runs one console line; returns 0 when it ran, -1 when nothing is known by
// that name or the line does not parse (a message says which).
int shell_execute(const char* line);
// Reads lines from `in` until end of input or "exit"; returns 0.
int shell_run(FILE* in);
// Names registered (commands, then symbols), for tests.
std::vector<std::string> shell_commands();
std::vector<std::string> shell_symbols();
void shell_reset();

}  // namespace sim
