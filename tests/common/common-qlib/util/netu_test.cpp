// Dotted IPv4 and MAC address parsing, class masks and default gateways.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/common-qlib/util/q_netu.h"

namespace {

// Runs the address functions over tables of inputs and compares results exactly. The parsers
// report failure as 0, so a malformed text and a refused but well-formed address look alike. The
// tests share no state, so a new case is just a new row.
TEST(Netu, Ip4Texts) {
  struct Case { const char* text; uint32_t value; };
  static const Case kCases[] = {
      {"192.168.1.1", 0xC0A80101u}, {"10.0.0.1", 0x0A000001u},  {"1..2.3", 0x01000203u},
      {" 1.+2.3.4", 0x01020304u},   {"127.0.0.1", 0x7F000001u}, {"256.1.1.1", 0},
      {"1.2.3", 0},                 {"0.0.0.0", 0},             {"255.255.255.255", 0},
      {"1.2.3.4.", 0},              {"1.2.3.4 ", 0},            {"1.2.3.", 0},
      {"1.2.3.-4", 0},              {"a.b.c.d", 0},             {"", 0},
      {"1.2.3.4x", 0},              {"99999999999.1.1.1", 0},  {"255.255.255.254", 0xFFFFFFFEu},
  };
  // An empty octet counts as 0, so "1..2.3" gives 0x01000203, and a leading blank or plus sign is
  // accepted. Anything behind the last octet, even a blank, makes the result 0.
  for (const auto& c : kCases) EXPECT_EQ(q_netu_is_valid_ip4(c.text), c.value) << c.text;
  EXPECT_EQ(q_netu_is_valid_ip4(nullptr), 0u);
}

TEST(Netu, MacTexts) {
  struct Case { const char* text; int valid; uint8_t mac[6]; };
  static const Case kCases[] = {
      {"00:1a:2B:3c:4d:5e", 1, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}},
      {"0:1:2:3:4:5", 1, {0, 1, 2, 3, 4, 5}},
      {"00:00:00:00:00:00", 0, {}},
      {"ff:ff:ff:ff:ff:ff", 0, {}},
      {"00:1a:2b:3c:4d", 0, {}},
      {"00:1a:2b:3c:4d:5e:", 0, {}},
      {"100:1a:2b:3c:4d:5e", 0, {}},
      {"00-1a-2b-3c-4d-5e", 0, {}},
  };
  for (const auto& c : kCases) {
    uint8_t out[6] = {};
    EXPECT_EQ(q_netu_is_valid_mac(c.text, out), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(std::memcmp(out, c.mac, 6), 0) << c.text;
    }
    // The verdict must be the same when the caller wants no bytes back.
    EXPECT_EQ(q_netu_is_valid_mac(c.text, nullptr), c.valid) << c.text;  // scratch output
  }
  uint8_t zero[6] = {}, all[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, one[6] = {0, 0, 0, 0, 0, 1};
  EXPECT_EQ(q_netu_is_valid_mac(nullptr, zero), 0);
  // With a null text the bytes already in the buffer are judged: all zero and all 0xFF are
  // refused, 00:00:00:00:00:01 passes.
  EXPECT_EQ(q_netu_is_valid_mac(nullptr, all), 0);
  EXPECT_EQ(q_netu_is_valid_mac(nullptr, one), 1);
  EXPECT_EQ(q_netu_is_valid_mac(nullptr, nullptr), 0);
}

TEST(Netu, MasksAndGateways) {
  struct Case { uint32_t addr; uint32_t mask; uint32_t def_mask; uint32_t gateway; };
  static const Case kCases[] = {
      {0x0A010203u, 0xFFFFFFFFu, 0xFF000000u, 0x0A000001u},  // 10.1.2.3
      {0xAC100505u, 0xFFFFFFFFu, 0xFFFF0000u, 0xAC100001u},  // 172.16.5.5
      {0xC0A80164u, 0xFFFFFFFFu, 0xFFFFFF00u, 0xC0A80101u},  // 192.168.1.100
      {0xC0A80164u, 0xFFFF0000u, 0xFFFFFF00u, 0xC0A80001u},  // a given mask is used
      {0xE0000001u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},  // class D
      {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(q_netu_get_def_netmask(c.addr), c.def_mask) << std::hex << c.addr;
    // An all-ones mask selects the class mask: 0x0A010203 & 0xFF000000 is 0x0A000000, and host 1
    // makes 0x0A000001. Where no class mask exists the gateway is all ones as well.
    EXPECT_EQ(q_netu_get_def_gateway(c.addr, c.mask), c.gateway) << std::hex << c.addr;
  }
}

TEST(Netu, MacToText) {
  uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0xff};
  char text[Q_NETU_MAC_STR_SIZE];
  EXPECT_EQ(q_netu_mac2str(mac, text), 0);
  EXPECT_STREQ(text, "00:1a:2b:3c:4d:ff");
  uint8_t zero[6] = {};
  EXPECT_EQ(q_netu_mac2str(zero, text), -1);
  // The failed call has replaced the earlier text with an empty one.
  EXPECT_STREQ(text, "");
  EXPECT_EQ(q_netu_mac2str(nullptr, text), -1);
  EXPECT_EQ(q_netu_mac2str(mac, nullptr), -1);
}

}  // namespace
