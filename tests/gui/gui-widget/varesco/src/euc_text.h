// The EUC-KR bytes of a UTF-8 text: the widget tests write their Korean
// texts in UTF-8, the toolkit takes them in the telephone's own encoding.
#pragma once
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

inline std::string euc(const std::string& utf8) {
  iconv_t cd = iconv_open("EUC-KR", "UTF-8");
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* op = out.data();
  size_t il = utf8.size(), ol = out.size();
  size_t r = iconv(cd, &in, &il, &op, &ol);
  iconv_close(cd);
  EXPECT_NE(r, (size_t)-1) << utf8;
  out.resize(out.size() - ol);
  return out;
}
