// The executive's send selection on the whole telephone with a KP PBX: the
// PBX's request to choose a text opens the partner selection (an
// empty middle place skipped), the partner ticked by its key reaches its
// place, a text chosen reaches the PBX as one TEXT_SEND to that partner,
// a text emptied reaches the PBX as one TEXT_MSG and Escape as one
// TEXT_STOP; Call end goes back to the idle screen.
#include <gtest/gtest.h>

#include <cstring>

#include "app/xol-app-bossmsg/xol_app_bossmsg_sel.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "support/cm_world.h"
#include "support/settings_phone_world.h"

namespace {

uint32_t sel(const QCmExecSecr* e, int i) {
  uint32_t v;
  std::memcpy(&v, e->reserved + 4 * i, 4);
  return v;
}

class BossSelPhone : public SettingsPhoneWorld {
 protected:
  int family() const override { return 1; }
  void partners() {
    QCmExecSecr* e = app()->exec_secr;
    q_vxworks_mutex_lock(app()->app_cm_mutex);
    std::memset(e->partner_tel, 0, sizeof e->partner_tel);
    std::memset(e->partner_name, 0, sizeof e->partner_name);
    std::strcpy(e->partner_tel[0], "1001");
    std::strcpy(e->partner_name[0], "Kim");
    std::strcpy(e->partner_tel[2], "1003");
    std::strcpy(reinterpret_cast<char*>(app()->text_msg), "Come in");
    q_vxworks_mutex_unlock(app()->app_cm_mutex);
  }
  // The PBX asks the telephone to choose a text (LARGE 0x24, mode 1).
  void choose_a_text() {
    static const uint8_t kLargeHeader[10] = {0x7E, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x8B, 0x10, 0x11};
    pbx().send(iap_datagram(kLargeHeader, 0x11, 0x24, {1, 0, 0, 0}));
    run_ms(500);
  }
};

TEST_F(BossSelPhone, TheChosenPartnerAndTheTextChangesReachTheCallManagerAndThePbx) {
  ASSERT_TRUE(start());
  ASSERT_NE(app()->exec_secr, nullptr);
  partners();
  choose_a_text();
  ASSERT_EQ(q_app_bossmsg_sel_partner_count(), 2) << console();
  EXPECT_STREQ(q_app_bossmsg_sel_partner_button(1)->label(), "1003");
  press(kDown);
  press(kOk);   // ticks the second button: the third place
  choose(1);    // the next button
  EXPECT_EQ(sel(app()->exec_secr, 0), 0u);
  EXPECT_EQ(sel(app()->exec_secr, 2), 1u);
  ASSERT_NE(q_app_bossmsg_sel_msg_button(0), nullptr) << "the text selection";
  EXPECT_STREQ(q_app_bossmsg_sel_msg_button(0)->label(), "Come in");
  // OK on the first text sends it to the ticked partner only: one TEXT_SEND
  // with the third place's number (packed) and text number 0
  mark();
  press(kOk);
  std::vector<PbxPeer::Got> sent = got("WIDE_TEXT_SEND");
  ASSERT_EQ(sent.size(), 1u) << console();
  ASSERT_EQ(sent[0].bytes.size(), 18u);
  EXPECT_EQ(sent[0].bytes[11], 0x17);
  const uint8_t kNumber[4] = {0x10, 0x03, 0xFF, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(sent[0].bytes.begin() + 12, sent[0].bytes.begin() + 16),
            std::vector<uint8_t>(kNumber, kNumber + 4));
  EXPECT_EQ(sent[0].bytes[16], 0);
  run_ms(2200);   // the "sent" notice goes
  // the first text emptied: one TEXT_MSG
  mark();
  press(kMenu);
  run_ms(100);
  choose(2);
  ASSERT_EQ(dialogs(), 1) << "the question";
  press(kOk);
  run_ms(100);
  EXPECT_STREQ(reinterpret_cast<const char*>(app()->text_msg), "");
  EXPECT_EQ(got("WIDE_TEXT_MSG").size(), 1u);
  run_ms(2200);
  // ESCAPE stops the selection: one TEXT_STOP
  mark();
  press(kEscape);
  EXPECT_EQ(got("WIDE_TEXT_STOP").size(), 1u);
  EXPECT_NE(q_app_bossmsg_sel_msg_button(0), nullptr) << "the selection stays until the call manager ends it";
  // CALL END goes back to the screen of the current state
  press(kCallEnd);
  run_ms(300);
  EXPECT_EQ(wm_get_current_window(), app()->idle_win);
}

}  // namespace
