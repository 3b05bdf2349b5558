// The on/off display window on the whole telephone with a KP PBX: the ten
// features and the PBX's own names, the page numbers in the title, and a
// switch stored in its field and sent as one station record when its pop-up
// goes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-setup-sub.h"
#include "app/xol-app-setup.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_db0.h"
#include "support/lcd_snapshot.h"
#include "support/settings_phone_world.h"

namespace {

// Drives the on/off display window through key presses and compares what it shows with the
// telephone's stored setup and with the messages the PBX receives. The fixture fixes the KP
// family; set_names() prepares the shared setup under its mutex, and open_onoff() then walks
// through the Setup menu to the window. The names have to be in place before the window opens,
// since its count and page total are checked right after.
class OnOffPhone : public SettingsPhoneWorld {
 protected:
  int family() const override { return 1; }
  // The table is ten entries of 17 bytes (170), so n may be at most 10. The copy leaves out the
  // NUL; the cleared table supplies it.
  void set_names(int n) {
    q_vxworks_mutex_lock(app()->app_cm_mutex);
    std::memset(app()->onoff_disp, 0, 170);
    for (int i = 0; i < n; ++i) {
      std::string name = "PBX feature " + std::to_string(i);
      std::memcpy(app()->onoff_disp + 17 * i, name.c_str(), name.size());
    }
    std::memset(app()->phone_setup->add_onoff, 0, sizeof app()->phone_setup->add_onoff);
    app()->phone_setup->auto_timer = 1;
    q_vxworks_mutex_unlock(app()->app_cm_mutex);
  }
  void open_onoff() {
    open_menu_entry(8);
    ASSERT_NE(q_app_setup_menu_window(), nullptr);
    choose(Q_APP_ONOFF_DISP);
    ASSERT_GT(q_app_onoff_count(), 0) << "the on/off display window";
  }
};

TEST_F(OnOffPhone, TheBuiltInFeaturesAloneAndWithThePbxsNames) {
  ASSERT_TRUE(start());
  set_names(0);
  open_onoff();
  EXPECT_EQ(q_app_onoff_count(), 10);
  EXPECT_STREQ(q_app_onoff_button(0)->label(), "Auto hold");
  EXPECT_EQ(static_cast<Zn_Button*>(q_app_onoff_button(1))->value(), 1) << "auto timer is on";
  EXPECT_STREQ(q_app_onoff_title(), "On/off display (1/2)");
  run_ms(200);
  expect_lcd_snapshot("onoff_display_kp");
  press(kEscape);
  run_ms(300);
  set_names(6);
  choose(0);
  // Ten built-in features plus six names make 16, and five rows a page make four pages; five Downs
  // then reach item 5, the first of page 2.
  ASSERT_EQ(q_app_onoff_count(), 16);
  EXPECT_STREQ(q_app_onoff_button(15)->label(), "PBX feature 5");
  EXPECT_STREQ(q_app_onoff_title(), "On/off display (1/4)");
  for (int i = 0; i < 5; ++i) press(kDown);
  EXPECT_STREQ(q_app_onoff_title(), "On/off display (2/4)") << "the title follows the pages";
}

TEST_F(OnOffPhone, ASwitchOfAPbxFeatureIsStoredAndSentAfterItsPopUp) {
  ASSERT_TRUE(start());
  set_names(6);
  open_onoff();
  std::vector<uint8_t> before = station_record();
  mark();
  choose(12);
  EXPECT_EQ(app()->phone_setup->add_onoff[2], 1u) << "position 12 is the PBX's entry 2";
  EXPECT_EQ(dialogs(), 1);
  EXPECT_TRUE(got("WIDE_PHONE_DB0", 200).empty()) << "nothing before the pop-up goes";
  auto sent = got("WIDE_PHONE_DB0", 1500);
  ASSERT_EQ(sent.size(), 1u);
  std::vector<uint8_t> want = before;
  want[DB0KP_SWITCHES + 1] = 1;   // the auto timer the test switched on
  want[DB0KP_ADD_ONOFF + 2] = 1;
  // The message carries 12 bytes ahead of the record, so the comparison starts behind them.
  EXPECT_EQ(std::vector<uint8_t>(sent[0].bytes.begin() + 12, sent[0].bytes.end()), want) << "byte for byte";
  // switched back off
  mark();
  // The focus is still on position 12, so OK alone turns it back.
  press(kOk);
  run_ms(100);
  EXPECT_EQ(app()->phone_setup->add_onoff[2], 0u);
  sent = got("WIDE_PHONE_DB0", 1500);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes[12 + DB0KP_ADD_ONOFF + 2], 0);
}

}  // namespace
