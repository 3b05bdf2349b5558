// The committed inputs of a fuzz target, as the replay tests read them: the
// files of fuzz/corpus/<target> in name order, and a file's bytes.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<std::string> fuzz_corpus(const char* target) {
  std::vector<std::string> files;
  for (auto& e : std::filesystem::directory_iterator(std::string(PHONE_SOURCE_DIR) + "/fuzz/corpus/" + target))
    if (e.is_regular_file()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

inline std::vector<uint8_t> fuzz_input(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
