// The entry that feeds arbitrary text to the administrator's "dsp" command:
// the bytes up to a NUL or a line end are split at blanks into the words
// after "dsp", as the shell splits a line, and the command runs in a task
// of its own while the clock moves a second at a time until it returns.
// The DSP is not booted: what the command sends is refused below it; the
// reading of the words is what is under test. The libFuzzer target and the
// replay of the committed corpus call it; the caller has the kernel up.
#pragma once
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <strings.h>
#include <string>
#include <vector>

#include "pform/application/dsp/dsp_shell_cmd.h"
#include "sim/sim.h"
#include "vxworks.h"

namespace fuzz_entry {

// A sweep plays one second for each hundred hertz between its two
// frequencies, as many as the line asks; a line asking more than this many
// is left out here (it only takes longer, it reads nothing else).
constexpr long kDspSweepMaxTones = 60;

inline long dsp_word_value(const std::string& w) {
  long v = std::strtol(w.c_str(), nullptr, 10);
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v;
}

// 0 when the command returned within the time its line asks for.
inline int dsp_shell_cmd_one(const uint8_t* data, size_t size) {
  std::string line;
  for (size_t i = 0; i < size && i < 512 && data[i] && data[i] != '\n' && data[i] != '\r'; ++i)
    line += char(data[i]);
  static std::vector<std::string> words;
  words.assign(1, "dsp");
  size_t at = 0;
  while (at < line.size() && words.size() < 40) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    size_t from = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > from) words.push_back(line.substr(from, at - from));
  }
  if (words.size() >= 6 && strcasecmp(words[1].c_str(), "tonesweep") == 0 && words[2].size() <= 31 &&
      words[3].size() <= 31 && words[4].size() <= 31 &&
      dsp_word_value(words[4]) / 100 - dsp_word_value(words[3]) / 100 > kDspSweepMaxTones)
    return 0;
  static std::vector<char*> argv;
  argv.clear();
  for (auto& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  static std::atomic<bool> done{false};
  done = false;
  auto entry = [](intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                  intptr_t) {
    dsp_cmd_proc(int(argv.size() - 1), argv.data());
    done = true;
  };
  if (taskSpawn("fuzzdsp", 50, 0, 32768, entry) == ERROR) return 1;
  sim::settle();
  for (int s = 0; s < kDspSweepMaxTones + 45 && !done; ++s) {
    sim::advance_ms(1000);
    sim::settle();
  }
  return done ? 0 : 1;
}

}  // namespace fuzz_entry
