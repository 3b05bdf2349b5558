// The other idle screens on the whole telephone, registered with the PBX
// simulator (program keys "KEY 1" .. "KEY 18", the hotel texts "IDLE 1" ..
// "IDLE 12"): a station record that asks for the hotel screen puts the
// information board in front; the add-on key leads on to the add-on
// module's grid, whose side keys send the program keys they show to the
// simulator, and on to the soft-key list, which on an executive telephone
// leads on to the executive's status list.
#include <gtest/gtest.h>

#include <string>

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
