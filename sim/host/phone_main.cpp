// The telephone on the host: powers the simulated target on, runs the
// firmware and serves the console shell on standard input and output until
// end of input or "exit".
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "sim/board.h"
#include "sim/boot.h"
#include "sim/flash.h"
#include "sim/volume.h"
#include "sim/window_link.h"
#include "sim/shell.h"
#include "sim/sim.h"

static void usage() {
  std::printf(
      "usage: phone [--state DIR] [--seed DIR] [--type LINE]... [--manual-clock]\n"
      "  Starts the telephone with its console on standard input and output.\n"
      "  --state DIR  folder of the telephone's flash and files (default: state)\n"
      "  --seed DIR   files a new /configs volume starts with (default: the build's)\n"
      "  --type LINE  types LINE at the console once the firmware has registered its first\n"
      "               word as a command (e.g. --type regist), at every start\n"
      "  --manual-clock  the simulated clock stands still but for the console's\n"
      "               \"clock advance MS\", and the telephone powers on at the first one, at\n"
      "               every start (for scripts: keys held in the window then are read at\n"
      "               power-on)\n"
      "  /configs is the FAT volume on the flash translation layer of DIR/flash.bin;\n"
      "  flashtool volume-export and volume-import reach it from the host.\n"
      "  The telephone's window (phone_window --state DIR) connects to DIR/window.sock.\n");
}

int main(int argc, char** argv) {
  std::string state = "state";
  std::vector<std::string> typed;
  bool manual_clock = false;
#ifdef PHONE_CONFIGS_SEED
  std::string seed = PHONE_CONFIGS_SEED;
#else
  std::string seed;
#endif
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--state") && i + 1 < argc) {
      state = argv[++i];
    } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
      seed = argv[++i];
    } else if (!std::strcmp(argv[i], "--type") && i + 1 < argc) {
      typed.push_back(argv[++i]);
    } else if (!std::strcmp(argv[i], "--manual-clock")) {
      manual_clock = true;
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
  // the telephone's window (sim/window) connects to DIR/window.sock
  sim::window_link_start(state);
  if (!sim::flash_open()) {
    std::fprintf(stderr, "phone: cannot open the flash image in '%s'\n", state.c_str());
    return 1;
  }
  // /configs is the FAT volume on the flash's translation layer, which the
  // firmware mounts as it starts. A new volume starts with the build's
  // display texts, and with the files of the folder <state>/configs where an
  // older run kept /configs on the host.
  struct stat st;
  std::vector<std::string> seeds;
  std::string old_configs = state + "/configs";
  if (::stat(old_configs.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) seeds.push_back(old_configs);
  if (!seed.empty() && ::stat(seed.c_str(), &st) == 0) seeds.push_back(seed);
  sim::volume_set_seed_dirs(seeds);
  sim::volume_set_host_default(false);
  // a board reset starts the program afresh, keeping the flash and the warm RAM
  sim::board_set_reexec(argc, argv);
  sim::board_console_init();
  sim::set_firmware_entry(usrAppInit);
  if (manual_clock) {
    sim::clock_set_manual(true);
    // a peer on loopback answers within milliseconds: the clock waits for it
    sim::settle_wait_for_peers(20);
    sim::power_on_at_first_advance();
  } else {
    sim::power_on();
  }
  if (!typed.empty()) {
    // each line waits (in real time, at most a minute) for its command
    std::thread([typed] {
      for (const std::string& line : typed) {
        std::string word = line.substr(0, line.find(' '));
        bool known = false;
        for (int i = 0; i < 600 && !known; ++i) {
          for (const std::string& c : sim::shell_commands()) known = known || c == word;
          if (!known) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!known) {
          std::fprintf(stderr, "phone: '%s' is not a console command after a minute: not typed\n", word.c_str());
          continue;
        }
        std::printf("%s\n", line.c_str());  // after the prompt, as if typed
        std::fflush(stdout);
        sim::shell_execute(line.c_str());
      }
    }).detach();
  }
  sim::shell_run(stdin);
  std::fflush(stdout);
  // The firmware's tasks never end by themselves; leave without unwinding them.
  std::_Exit(0);
}
