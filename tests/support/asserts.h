// Counts the assertion banners the console output holds.
#pragma once
#include <string>

inline size_t count_assertions(const std::string& console) {
  size_t n = 0;
  for (size_t at = console.find("q_assert_failed()"); at != std::string::npos;
       at = console.find("q_assert_failed()", at + 1))
    ++n;
  return n;
}
