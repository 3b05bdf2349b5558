// The absence-message window on the whole telephone, opened from the Setup
// menu in both protocol families: the message in force marked in the title
// and the list, a message chosen or switched off reaching the PBX as one
// station record when its pop-up goes, and on a KP PBX the user's own
// messages edited or emptied with one program-message request.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-absmsg/xol_app_absmsg.h"
#include "app/xol-app-setup.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_db0.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "support/lcd_snapshot.h"
#include "support/settings_phone_world.h"

namespace {

class AbsMsgPhone : public SettingsPhoneWorld, public ::testing::WithParamInterface<int> {
 protected:
  int family() const override { return GetParam(); }
  void set_in_force(uint32_t n) {
    q_vxworks_mutex_lock(app()->app_cm_mutex);
    app()->phone_setup->prog_msg = n;
    q_vxworks_mutex_unlock(app()->app_cm_mutex);
  }
  const char* name(int i) { return reinterpret_cast<const char*>(app()->program_msg + 17 * i); }
  void open_list() {
    open_menu_entry(8);
    ASSERT_NE(q_app_setup_menu_window(), nullptr);
    choose(Q_APP_ABSENT_MESG);
    ASSERT_NE(q_app_absmsg_button(0), nullptr) << "the absence-message window";
  }
  int pgm_byte() const { return 12 + (kp() ? DB0KP_PGM_MSG : DB0_PGM_MSG); }
};

TEST_P(AbsMsgPhone, TheMessageInForceIsMarkedFocusedAndNamedInTheTitle) {
  ASSERT_TRUE(start());
  set_in_force(7);
  open_list();
  EXPECT_EQ(q_app_absmsg_focused(), 6);
  EXPECT_EQ(q_app_absmsg_button(6)->color(), 10u) << "the message in force";
  EXPECT_EQ(std::string(q_app_absmsg_title()).rfind("Absence message [7] (", 0), 0u) << q_app_absmsg_title();
  EXPECT_STREQ(q_app_absmsg_button(0)->label(), name(0));
  EXPECT_EQ(q_app_absmsg_button(15)->color(), kp() ? 3u : q_app_absmsg_button(0)->color())
      << "the user's own messages on a KP PBX";
  run_ms(200);
  if (kp()) expect_lcd_snapshot("absmsg_list_kp");
  press(kEscape);
  run_ms(300);
  EXPECT_EQ(wm_get_current_window(), q_app_setup_menu_window());
  set_in_force(0);
  choose(0);
  EXPECT_EQ(std::string(q_app_absmsg_title()).rfind("Absence message [Off] (", 0), 0u) << q_app_absmsg_title();
  for (int i = 0; i < Q_APP_ABSMSG_COUNT; ++i) EXPECT_NE(q_app_absmsg_button(i)->color(), 10u) << i;
}

TEST_P(AbsMsgPhone, AChosenMessageAndSwitchingOffReachThePbxWhenThePopUpGoes) {
  ASSERT_TRUE(start());
  set_in_force(7);
  open_list();
  mark();
  choose(1);   // message 8
  EXPECT_EQ(dialogs(), 1);
  EXPECT_TRUE(got("WIDE_PHONE_DB0", 200).empty()) << "nothing before the pop-up goes";
  auto sent = got("WIDE_PHONE_DB0", 2500);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes[(size_t)pgm_byte()], 8);
  EXPECT_EQ(wm_get_current_window(), q_app_setup_menu_window()) << "back on the Setup menu";
  auto* menu = dynamic_cast<Zn_App_Widget*>(q_app_setup_menu_window());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->get_focus_item_index(), Q_APP_ABSENT_MESG + 1) << "its focus on the absence-message item";
  // switched off from the menu: the select request with 0, whatever row is focused
  choose(0);
  ASSERT_NE(q_app_absmsg_button(0), nullptr);
  mark();
  press(kMenu);
  run_ms(100);
  EXPECT_EQ(MAX_SUB_MENU, 2) << "select and off";
  choose(1);
  ASSERT_EQ(dialogs(), 1) << "the question";
  press(kOk);   // Yes has the focus
  run_ms(100);
  sent = got("WIDE_PHONE_DB0", 1500);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes[(size_t)pgm_byte()], 0);
  EXPECT_EQ(q_app_absmsg_focused(), -1);
}

TEST_P(AbsMsgPhone, TheOwnMessagesAreEditedAndEmptiedOnlyOnAKpPbx) {
  ASSERT_TRUE(start());
  set_in_force(18);
  open_list();
  press(kMenu);
  run_ms(100);
  EXPECT_EQ(MAX_SUB_MENU, kp() ? 4 : 2);
  if (!kp()) return;
  // remove message 18: its label goes, one program-message request, the window stays
  mark();
  choose(3);
  press(kOk);
  run_ms(100);
  EXPECT_STREQ(name(17), "");
  EXPECT_STREQ(q_app_absmsg_button(17)->label(), "");
  auto sent = got("WIDE_PROGRAM_MSG", 1500);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_NE(q_app_absmsg_button(0), nullptr) << "the window stays";
  // edit it: the text typed becomes its name
  mark();
  press(kMenu);
  run_ms(100);
  choose(2);
  ASSERT_EQ(dialogs(), 1) << "the edit dialog";
  type("5");
  press(kOk);
  run_ms(100);
  EXPECT_NE(std::string(name(17)), "");
  EXPECT_STREQ(q_app_absmsg_button(17)->label(), name(17));
  sent = got("WIDE_PROGRAM_MSG", 1500);
  EXPECT_EQ(sent.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Families, AbsMsgPhone, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "KP" : "IAP"; });

}  // namespace
