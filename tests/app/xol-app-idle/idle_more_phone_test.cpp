// The other idle screens on the whole telephone, registered with the PBX
// simulator (program keys "KEY 1" .. "KEY 18", the hotel texts "IDLE 1" ..
// "IDLE 12"): a station record that asks for the hotel screen puts the
// information board in front; the add-on key leads on to the add-on
// module's grid, whose side keys send the program keys they show to the
// simulator, and on to the soft-key list, which on an executive telephone
// leads on to the executive's status list; the PBX's lamps light the grid,
// a program key's request reaches the simulator byte for byte and a longer
// soft-key list shows five keys a page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cm_world.h"
#include "support/hex_text.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

constexpr uint32_t kAomKey = 18;    // the add-on key's place in the key map
constexpr uint32_t kRight2 = 103;   // the right-hand side key R2
constexpr uint32_t kEscape = 26;

class HotelPhone : public PhoneWorld {
  std::string pbx_extra() const override { return "--hotel 1"; }
};

TEST_F(HotelPhone, TheBoardLeadsToTheGridWhoseSideKeysSendProgramKeysAndOnToTheSoftKeys) {
  ASSERT_TRUE(start());
  run_ms(500);
  expect_lcd_snapshot("idle_more_hotel");
  press(kAomKey);
  run_ms(500);
  expect_lcd_snapshot("idle_more_aom_grid");
  pbx().clear();
  press(kRight2);   // position 1 of the first page: "KEY 2"
  PbxPeer::Got got;
  ASSERT_TRUE(pbx().expect([](const PbxPeer::Got& g) { return g.name == "WIDE_PROG_KEY"; }, 3000, &got))
      << console();
  press(kAomKey);
  run_ms(500);
  expect_lcd_snapshot("idle_more_soft_keys");
  // ESCAPE on the soft keys goes back to the grid
  press(kEscape);
  run_ms(500);
  expect_lcd_snapshot("idle_more_aom_grid");
}

constexpr uint8_t kLargeHeader[10] = {0x7E, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x8B, 0x10, 0x11};

// The PBX's lamps (LED_DATA, every key number at once, 0x08 no change) light
// the grid's lamps: this screen takes a key number for the program key of
// that id (the simulator's keys have ids 1 to 18), so numbers 1 and 4 light
// "KEY 1" and "KEY 4". A program key sends its request byte for byte; the
// PBX's soft-key list of eight keys shows five a page.
TEST_F(HotelPhone, TheGridShowsThePbxsLampsAndTheSoftKeysFiveAPage) {
  ASSERT_TRUE(start());
  std::vector<uint8_t> leds(127, 0x08);
  leds[1] = 0x07, leds[4] = 0x07;
  pbx().send(iap_datagram(kLargeHeader, 0x11, 0x1E, leds));
  run_ms(300);
  press(kAomKey);
  run_ms(500);
  expect_lcd_snapshot("idle_more_aom_grid_lamps");
  pbx().clear();
  press(kRight2);   // position 1 of the first page: "KEY 2", id 2
  PbxPeer::Got got;
  ASSERT_TRUE(pbx().expect([](const PbxPeer::Got& g) { return g.name == "WIDE_PROG_KEY"; }, 3000, &got))
      << console();
  EXPECT_EQ(got.bytes, (std::vector<uint8_t>{0x7E, 0x80, 0x01, 0x01, 0x00, 0x0D, 0x02, 0x8B, 0x10, 0x11, 0x27, 0x0E,
                                             0x02}))
      << hex_text::hex(got.bytes);
  // SOFT_LIST: eight keys, menu ids 2 to 9
  std::vector<uint8_t> soft(20, 0xFF);
  soft[0] = 0, soft[1] = 8;
  for (int i = 0; i < 8; ++i) soft[2 + (size_t)i] = (uint8_t)(2 + i);
  pbx().send(iap_datagram(kLargeHeader, 0x11, 0x12, soft));
  run_ms(300);
  press(kAomKey);
  run_ms(500);
  expect_lcd_snapshot("idle_more_soft_keys_eight");
}

// The add-on key on the soft-key list of an executive telephone leads to
// the executive's status list.
class ExecutivePhone : public PhoneWorld {
  std::string pbx_extra() const override { return "--hotel 1 --exec 1"; }
};

TEST_F(ExecutivePhone, TheSoftKeysLeadToTheExecutivesStatusList) {
  ASSERT_TRUE(start());
  for (int i = 0; i < 3; ++i) {   // board, grid, soft keys, status list
    press(kAomKey);
    run_ms(300);
  }
  expect_lcd_snapshot("idle_more_executive");
  // and back to the board the PBX chose
  press(kEscape);
  run_ms(300);
  expect_lcd_snapshot("idle_more_hotel");
}

}  // namespace
