// Number and address conversions as tables, and device control through the
// platform: lamps through the LED request, the backlight on the panel's DAC.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <memory>

#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_conv.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "sim/lcd.h"
#include "support/platform_doubles.h"
#include "support/sim_fixture.h"

namespace {

// Each byte holds two digits, high nibble first, and max counts nibbles, so 98 76 with 3 gives
// "987". A, B and C become '*', '#' and '<'. An F ends the number: in F1 the 1 behind it is
// dropped and the result is empty.
TEST(CmConv, BcdToString) {
  struct Case { std::vector<uint8_t> nib; int max; const char* want; };
  static const Case kCases[] = {
      {{0x1A, 0xBC}, 4, "1*#<"}, {{0x12, 0xFF}, 4, "12"}, {{0x12, 0x3D}, 4, "123"},
      {{0x98, 0x76}, 3, "987"},  {{0xF1}, 2, ""},
  };
  for (auto& c : kCases) {
    char out[16];
    q_cm_bcd_to_string(out, c.nib.data(), c.max);
    EXPECT_STREQ(out, c.want);
  }
}

// Here max counts digits: "12345" with 2 packs only 12. An odd count is closed with an F nibble
// ("12#" gives 12 BF), while an even count gets no end mark, so "*0" writes A0 alone. A blank
// rejects the whole number before anything is written.
TEST(CmConv, StringToBcd) {
  struct Case { const char* num; int max; std::vector<uint8_t> want; };
  static const Case kCases[] = {
      {"12#", 8, {0x12, 0xBF, 0x55}}, {"*0", 8, {0xA0, 0x55, 0x55}}, {"12 ", 8, {0x55, 0x55, 0x55}},
      {"12345", 2, {0x12, 0x55, 0x55}}, {"", 8, {0x55, 0x55, 0x55}},
  };
  for (auto& c : kCases) {
    // The 0x55 filling shows which bytes the conversion left alone.
    std::vector<uint8_t> buf(3, 0x55);
    q_cm_string_to_bcd(buf.data(), c.num, c.max);
    EXPECT_EQ(buf, c.want) << c.num;
  }
}

TEST(CmConv, NumbersAndAddresses) {
  const uint8_t a[] = {0x12, 0x3F};
  EXPECT_EQ(q_cm_bcd_to_alias(a, 2), 123u);
  uint8_t b[4];
  q_cm_alias_to_bcd(b, 4021);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{0x40, 0x21, 0xFF, 0xFF}));
  // Alias 0 packs as no digits at all, four FF bytes, not as a digit 0.
  q_cm_alias_to_bcd(b, 0);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  struct Hex { const char* s; int size; uint32_t want; };
  // The size is a width in hex digits, without the 0x prefix, and short input is filled with zeros
  // on the right: "1" in 4 places is 0x1000, not 1. Text with no hex digit gives 0.
  static const Hex kHex[] = {{"0x1f", 2, 0x1F}, {"1", 4, 0x1000}, {"A", 2, 0xA0}, {"0XaB", 2, 0xAB}, {"zz", 2, 0}};
  for (auto& h : kHex) EXPECT_EQ(q_cm_str_to_hex(h.s, h.size), h.want) << h.s;
  uint8_t ip[4];
  q_cm_ip_to_array(ip, 0x7F000002);
  EXPECT_EQ(std::vector<uint8_t>(ip, ip + 4), (std::vector<uint8_t>{127, 0, 0, 2}));
  EXPECT_EQ(q_cm_array_to_ip(ip), 0x7F000002u);
  uint8_t mac[6];
  q_cm_mac_to_array(mac, "0011223344aB");
  EXPECT_EQ(mac[5], 0xAB);
  char hexs[8];
  const uint8_t n[] = {0x1A, 0xF0};
  // The 3 counts nibbles, and F is printed as a digit here instead of ending the string as it does
  // in q_cm_bcd_to_string.
  q_cm_nibble_to_string(hexs, n, 3);
  EXPECT_STREQ(hexs, "1AF");
  EXPECT_EQ(q_cm_get_coder(2), 32);
  EXPECT_EQ(q_cm_get_coder(6), -1);
}

TEST(CmConv, PaddedFields) {
  struct Rear { std::vector<uint8_t> s; int n; int want; };
  // The result is the length left once the padding is cut, not the number of blanks. A 0xFF ends
  // the text, so one in front gives 0; a blank between characters stays.
  static const Rear kRear[] = {
      {{'A', 'B', ' ', ' '}, 4, 2}, {{'A', ' ', 'B'}, 3, 3}, {{0xFF, 'A'}, 2, 0},
      {{'A', 0xB0}, 2, 2},  // a two-byte character at the last position counts whole, capped at n
      {{0xB0, 0xA1, ' '}, 3, 2}, {{' ', ' '}, 2, 0},
  };
  for (auto& r : kRear) EXPECT_EQ(q_cm_get_rear_space(r.s.data(), r.n), r.want);
  const uint8_t sp[] = {' ', ' ', 'x'};
  EXPECT_EQ(q_cm_get_front_space(sp, 3), 2);
  EXPECT_EQ(q_cm_check_all_space(sp, 2), 1);
  EXPECT_EQ(q_cm_check_all_space(sp, 3), 0);
  const uint8_t ff[] = {0xFF, 0xFF};
  EXPECT_EQ(q_cm_check_invalid_tel_number(ff, 2), 1);
  uint8_t fill[6] = {'a', 'b', 0, 'z', 'z', 'z'};
  // Blanks run from the first zero byte up to length 5, over the old 'z' bytes too; the byte past
  // the length must survive.
  q_cm_fill_space(fill, 5);
  EXPECT_EQ(std::string((char*)fill, 6), "ab   z");
  struct Burn { const char* in; const char* want; };
  static const Burn kBurn[] = {{"ab  ", "ab"}, {"", ""}, {"   ", ""}, {"a\xFF ", "a"}};
  for (auto& b : kBurn) {
    char t[8] = {0};
    std::strcpy(t, b.in);
    q_cm_burn_space((uint8_t*)t, 8);
    EXPECT_STREQ(t, b.want);
  }
  // Unused entries, 0xFFFFFFFF, may stand only behind the used ones; a gap before the 7 fails the
  // check.
  const uint32_t s1[] = {5, 7, 0xFFFFFFFF}, s2[] = {5, 0xFFFFFFFF, 7};
  EXPECT_EQ(q_cm_check_seq(s1, 3), 1);
  EXPECT_EQ(q_cm_check_seq(s2, 3), 0);
}

TEST(CmConv, LabelLookUps) {
  auto cm = std::make_unique<QCm>();
  std::memset(cm.get(), 0, sizeof *cm);
  char out[8] = "x";
  EXPECT_EQ(q_cm_get_soft_menu_str_by_menu_id(cm.get(), 5, out, sizeof out), -1) << "an empty table";
  cm->soft_menu.count = 3;
  const char* labels[3] = {"Forward", "DND", "Pickup-Group"};
  for (int i = 0; i < 3; ++i) {
    // The ids become 4, 5, 4, so id 4 is there twice. The look-up returns the index of the entry,
    // which tells the first match from the second.
    cm->soft_menu.data[i].id = (uint8_t)(4 + i % 2);
    std::memset(cm->soft_menu.data[i].label, 0, 17);
    std::memcpy(cm->soft_menu.data[i].label, labels[i], std::strlen(labels[i]));
  }
  EXPECT_EQ(q_cm_get_soft_menu_str_by_menu_id(cm.get(), 5, out, sizeof out), 1) << "the first entry with the id";
  EXPECT_STREQ(out, "DND");
  // A size of 4 leaves room for three characters and the terminating zero.
  EXPECT_EQ(q_cm_get_soft_menu_str_by_menu_id(cm.get(), 4, out, 4), 0);
  EXPECT_STREQ(out, "For") << "bounded by the size";
  EXPECT_EQ(q_cm_get_soft_menu_str_by_menu_id(cm.get(), 9, out, sizeof out), -1);
  cm->program_key.count = 1;
  cm->program_key.data[0].id = 9;
  std::memcpy(cm->program_key.data[0].label, "DSS1", 5);
  EXPECT_EQ(q_cm_get_program_key_str_by_key_id(cm.get(), 9, out, sizeof out), 0);
  EXPECT_STREQ(out, "DSS1");
}

TEST(CmConv, ExecutiveSecretaryReception) {
  auto cm = std::make_unique<QCm>();
  std::memset(cm.get(), 0, sizeof *cm);
  QCmExecSecr& e = cm->exec_secr;
  std::strcpy(e.partner_tel[0], "4021");
  // Slot 1 stays empty, so the index returned is the slot and not a count of the partners in use.
  std::strcpy(e.partner_tel[2], "4033");
  EXPECT_EQ(q_cm_get_exec_index_by_tel(cm.get(), "4033"), 2);
  // The whole number must match; a leading part such as "40" finds nothing.
  EXPECT_EQ(q_cm_get_exec_index_by_tel(cm.get(), "40"), -1);
  // without a mode nothing is awaited
  EXPECT_EQ(q_cm_init_exec_secr_data(cm.get()), 1);
  EXPECT_EQ(cm->request_data[Q_CM_ITEM_EXEC_DATA], 1);
  // a secretary of two executives awaits their states
  e.mode = 2;
  e.partner_count = 2;
  // A leftover count, to show that the initialisation clears it.
  e.states_received = 5;
  q_cm_init_exec_secr_data(cm.get());
  EXPECT_EQ(cm->request_data[Q_CM_ITEM_EXEC_STATE], -1);
  EXPECT_EQ(e.states_received, 0u);
  EXPECT_EQ(q_cm_check_recv_all_exec_state(cm.get()), 0);
  e.state[0] = 1;
  EXPECT_EQ(q_cm_check_recv_all_exec_state(cm.get()), 0);
  // State 0 counts as received, so the initialisation has to mark awaited states with some other
  // value; zeroing them would end the wait at once. The empty slot 1 does not hold up the result.
  e.state[2] = 0;
  EXPECT_EQ(q_cm_check_recv_all_exec_state(cm.get()), 1);
}

// Starts each test with the recorded platform calls and the panel model reset, since the tests
// compare whole call lists and DAC values.
class PmDevice : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    platform_double::reset();
    sim::lcd_model_reset();
  }
};

TEST_F(PmDevice, LampsGoToTheLedTask) {
  pm_led_on(0);
  pm_led_off(33);
  // Lamp 36 sends no request: the full list below holds only those for 0, 33 and 1.
  pm_led_on(36);
  pm_led_on(1);
  EXPECT_EQ(platform_double::calls_starting("led_report_message"),
            (std::vector<std::string>{"led_report_message(1, 120, 1, 7)", "led_report_message(3, 122, 0, 0)",
                                      "led_report_message(1, 121, 1, 7)"}));
  // Number 40 switches the key sound flag, on with 1 and off with 0.
  pm_led_on(40);
  EXPECT_EQ(gpm_aom_key_sound, 1u);
  pm_led_off(40);
  EXPECT_EQ(gpm_aom_key_sound, 0u);
}

TEST_F(PmDevice, PatternsAndTheControlDevice) {
  // Cleared first, so that the -1 read below comes from this call.
  pm_errno = 0;
  EXPECT_EQ(pm_led_flickering(1, 6), -1);
  EXPECT_EQ(pm_errno, -1);
  EXPECT_EQ(pm_led_set(1, 6), 0);
  EXPECT_EQ(pm_led_flickering(1, 1), -1) << "the control device is never open";
  EXPECT_EQ(pm_volume_control(2, 3), -1);
  EXPECT_EQ(pm_volume_control(4, 3), 0);
}

TEST_F(PmDevice, BacklightLevelsOnThePanelsDac) {
  struct Case { uint32_t level; uint32_t dac; };
  // Levels 1 to 8 follow (8 - level) * 3, so a higher level means a lower DAC value: level 3 gives
  // 15. Level 20 is a case of its own with 63.
  static const Case kCases[] = {{1, 21}, {2, 18}, {3, 15}, {4, 12}, {5, 9}, {6, 6}, {7, 3}, {8, 0}, {20, 63}};
  for (auto& c : kCases) {
    pm_brightness_control(c.level);
    // Both DAC channels get the same value with the top two bits set, for example 21 | 0xC0 = 0xD5
    // at level 1.
    EXPECT_EQ(sim::lcd_dac_value(0), c.dac | 0xC0) << c.level;
    EXPECT_EQ(sim::lcd_dac_value(1), c.dac | 0xC0) << c.level;
  }
  // Comparing the log's length also catches a repeated write of the same value, which reading the
  // DAC would miss.
  size_t n = sim::lcd_dac_log().size();
  pm_brightness_control(9);  // no DAC value: nothing changes
  EXPECT_EQ(sim::lcd_dac_log().size(), n);
}

}  // namespace
