// The end of a scripted peer's run as the test that started it reads it:
// its log closed, then "<file>.done" holding the result, written whole under
// another name first so that a reader never sees it half done.
#pragma once
#include <cstdio>
#include <string>

// Closes `log` (when open) and writes the result; 0 for "ok", else 1.
inline int peer_done(FILE*& log, const std::string& file, const std::string& result) {
  if (log) std::fclose(log);
  log = nullptr;
  std::string tmp = file + ".done.tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (f) {
    std::fputs(result.c_str(), f);
    std::fclose(f);
    std::rename(tmp.c_str(), (file + ".done").c_str());
  }
  return result == "ok" ? 0 : 1;
}
