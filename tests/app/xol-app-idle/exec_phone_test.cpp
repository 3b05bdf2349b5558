// The secretary's idle screens on the whole telephone: the PBX simulator
// makes the telephone the secretary of the executives in entries 0 and 2
// (entry 1 absent); the add-on key leads from the hotel board through the
// grid and the soft keys to the list of executives, whose second row opens
// the executive of entry 2, and the status chosen there reaches the PBX for
// that executive's number, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/xol-app-idle/xol_app_idle_more.h"
#include "app/xol-app-main/xol_app.h"
#include "support/hex_text.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

constexpr uint32_t kAomKey = 18, kOk = 28, kDown = 30;

class SecretaryPhone : public PhoneWorld {
  std::string pbx_extra() const override { return "--hotel 1 --exec 2 --executives 2101,,2103"; }
};

TEST_F(SecretaryPhone, TheSecondRowIsTheExecutiveOfEntryTwoAndItsStatusReachesThePbx) {
  ASSERT_TRUE(start());
  for (int i = 0; i < 3; ++i) {   // board, grid, soft keys, the executives
    press(kAomKey);
    run_ms(300);
  }
  // the first row has the focus
  expect_lcd_snapshot("idle_secretary_executives");
  press(kDown);   // row 1: the second executive present
  run_ms(200);
  press(kOk);
  run_ms(300);
  ASSERT_EQ(q_app_boss_secr_index(), 2) << console();
  ASSERT_NE(q_app_boss_msg_window(), nullptr);
  expect_lcd_snapshot("idle_secretary_entry_2");
  // the row in force is the executive's state (2); the next row is sent
  pbx().clear();
  press(kDown);
  run_ms(200);
  press(kOk);
  PbxPeer::Got got;
  ASSERT_TRUE(pbx().expect([](const PbxPeer::Got& g) { return g.name == "WIDE_EXEC_STATE"; }, 3000, &got))
      << console();
  // the header, 0x27 0x22, the number 2103 in BCD (0xF after the last digit),
  // the state: the fourth fixed message (3)
  EXPECT_EQ(got.bytes, (std::vector<uint8_t>{0x7E, 0x80, 0x01, 0x01, 0x00, 0x12, 0x02, 0x8B, 0x10, 0x11, 0x27, 0x22,
                                             0x21, 0x03, 0xFF, 0xFF, 0x03, 0x00}))
      << hex_text::hex(got.bytes);
}

}  // namespace
