// Readable names for the cases of a parameterised test, the fourth argument
// of INSTANTIATE_TEST_SUITE_P:
//
//   INSTANTIATE_TEST_SUITE_P(FileLayer, LineTest, ::testing::ValuesIn(kLineCases),
//                            case_names([](const LineCase& c) { return c.name; }));
//   INSTANTIATE_TEST_SUITE_P(Lcd, PowerOnModes, ::testing::Values(0, 1, -1), value_names());
//
// The text becomes a valid test name (letters and digits kept, every other
// run of characters one '_'); the names of one suite must differ (a test
// program with two alike stops at its start and names them).
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace param_names {
inline std::string clean(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (std::isalnum((unsigned char)ch)) out += ch;
    else if (!out.empty() && out.back() != '_') out += '_';
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out.empty() ? "none" : out;
}
// Paths, modes and patterns: the characters that tell them apart spelled out.
inline std::string spelled(const std::string& text) {
  if (text.empty()) return "empty";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '.' && i + 1 < text.size() && text[i + 1] == '.') out += "_up_", ++i;
    else if (ch == '.') out += "_dot_";
    else if (ch == '*') out += "_star_";
    else if (ch == '?') out += "_any_";
    else if (ch == ':') out += "_colon_";
    else if (ch == '#') out += "_hash_";
    else if (ch == '+') out += "_plus_";
    else if (ch == '/' && i + 1 < text.size() && text[i + 1] == '/') out += "_slashes_", ++i;
    else if (ch == '/' && i == 0) out += "root_";
    else out += ch;
  }
  return out;
}
inline std::string text(const std::string& s) { return s; }
inline std::string text(const char* s) { return s ? s : "null"; }
template <typename N>
std::string text(N n) {
  std::string s = std::to_string(n);
  return s[0] == '-' ? "minus" + s.substr(1) : s;
}
}  // namespace param_names

// Names each case by the text (or number) that `name_of` gives for it.
template <typename F>
auto case_names(F name_of) {
  return [name_of](const auto& info) { return param_names::clean(param_names::text(name_of(info.param))); };
}

// The same, after the case's index (for texts that may be alike).
template <typename F>
auto indexed_names(F name_of) {
  return [name_of](const auto& info) {
    return std::to_string(info.index) + "_" + param_names::clean(param_names::text(name_of(info.param)));
  };
}

// Names each case by its value (a number or a text).
inline auto value_names() {
  return case_names([](const auto& v) { return v; });
}
