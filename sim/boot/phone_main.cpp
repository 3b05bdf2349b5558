// The telephone on the host: powers the simulated target on, runs the
// firmware and serves the console shell on standard input and output until
// end of input or "exit".
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/boot.h"
#include "sim/shell.h"
#include "sim/sim.h"

static void usage() {
  std::printf(
      "usage: phone [--state DIR]\n"
      "  Starts the telephone with its console on standard input and output.\n"
      "  --state DIR  folder of the telephone's flash and files (default: state)\n");
}

int main(int argc, char** argv) {
  std::string state = "state";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--state") && i + 1 < argc) {
      state = argv[++i];
    } else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      usage();
      return 0;
    } else {
      std::fprintf(stderr, "phone: unknown argument '%s'\n", argv[i]);
      usage();
      return 2;
    }
  }
  if (::mkdir(state.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "phone: cannot create the state folder '%s': %s\n", state.c_str(),
                 std::strerror(errno));
    return 1;
  }
  sim::set_state_dir(state);
  sim::power_on();
  sim::shell_run(stdin);
  std::fflush(stdout);
  // The firmware's tasks never end by themselves; leave without unwinding them.
  std::_Exit(0);
}
