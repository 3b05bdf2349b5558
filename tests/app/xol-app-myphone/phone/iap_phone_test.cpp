// The settings screens of a telephone on an IAP PBX: the My-phone menu's
// five items (no language, no lock), the volume menu's four levels and the
// status window's five rows.
#include <FL/Fl.H>
#include <gtest/gtest.h>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-myphone-status.h"
#include "app/xol-app-myphone/xol_app_myphone.h"
#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "support/phone_world.h"

namespace {

constexpr uint32_t kMenu = 24, kEscape = 26, kUp = 29;

class Iap : public PhoneWorld {
 protected:
  void SetUp() override {
    set_protocol_type(Q_CM_PROTOCOL_IAP);
    PhoneWorld::SetUp();
  }
  void TearDown() override {
    PhoneWorld::TearDown();
    set_protocol_type(Q_CM_PROTOCOL_KP);
  }
  _QApp* app() { return q_app_get_handle(); }
  Zn_App_Sub_Menu* menu() { return dynamic_cast<Zn_App_Sub_Menu*>(wm_get_current_window()); }
};

TEST_F(Iap, TheMenusAndTheStatusWindowOfferWhatThePbxHas) {
  ASSERT_TRUE(start());
  ASSERT_EQ(get_protocol_type(), 0);
  press(kMenu);
  run_ms(300);
  press(7);
  run_ms(300);
  ASSERT_NE(menu(), nullptr) << console();
  EXPECT_EQ(menu()->item_count(), 5);
  EXPECT_EQ(Q_APP_SET_LANG, 255);
  EXPECT_EQ(Q_APP_SET_LOCK, 255);
  press(3);   // protection: the gate asks for the password
  run_ms(300);
  EXPECT_NE(q_app_protect_popup(), nullptr);
  press(kEscape);
  run_ms(300);
  press(kEscape);
  run_ms(300);
  press(4);   // Sound & Screen
  run_ms(300);
  press(3);   // volumes
  run_ms(300);
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(menu()->item_count(), 4);
  press(kEscape);
  run_ms(300);
  press(kEscape);
  run_ms(300);
  press(kEscape);
  run_ms(300);
  ASSERT_EQ((int)q_app_current_state(), Q_APP_STATE_IDLE);
  press(kUp);
  run_ms(300);
  EXPECT_EQ(q_app_myphone_status_rows(), 5);
  EXPECT_STREQ(q_app_myphone_status_label(1), "Do not disturb");
}

}  // namespace
