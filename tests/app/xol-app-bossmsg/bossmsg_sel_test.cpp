// The executive/secretary send selection: one button per partner place that
// holds a number (an empty middle place skipped, each button mapped back to
// its place), the next button with nothing ticked, the text selection's
// title, and the texts sent, also an emptied one, on "text-call".
#include <gtest/gtest.h>

#include <FL/Fl_Window.H>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/xol-app-bossmsg/xol_app_bossmsg.h"
#include "app/xol-app-bossmsg/xol_app_bossmsg_sel.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "support/app_screen_world.h"

namespace {
std::vector<std::pair<uint32_t, int>> g_posted;   // command, text index (-1: none)

int32_t text_call(intptr_t, intptr_t, uint32_t command, void* payload, int32_t length) {
  int v = -1;
  if (payload && length == 4) std::memcpy(&v, payload, 4);
  g_posted.push_back({command, v});
  return 0;
}

uint32_t sel(const QCmExecSecr& e, int i) {
  uint32_t v;
  std::memcpy(&v, e.reserved + 4 * i, 4);
  return v;
}

class BossSel : public AppScreenTest {
 protected:
  void SetUp() override {
    AppScreenTest::SetUp();
    if (HasFatalFailure()) return;
    std::memset(&exec_, 0, sizeof exec_);
    std::strcpy(exec_.partner_tel[0], "1001");
    std::strcpy(exec_.partner_name[0], "Kim");
    std::strcpy(exec_.partner_tel[2], "1003");   // no name: its number is shown
    std::strcpy(exec_.partner_tel[3], "1004");
    std::strcpy(exec_.partner_name[3], "Park");
    std::memset(texts_, 0, sizeof texts_);
    for (int i = 0; i < Q_APP_BOSS_TEXTS; ++i) std::snprintf(texts_ + 17 * i, 17, "Text %d", i);
    app->exec_secr = &exec_;
    app->text_msg = reinterpret_cast<uint8_t*>(texts_);
    g_posted.clear();
    q_simplemsg_register("text-call", text_call, 0);
    q_app_bossmsg_power_on_reset();
    q_app_bossmsg_sel_init();
  }
  void TearDown() override {
    q_app_bossmsg_power_on_reset();
    app->exec_secr = nullptr;
    app->text_msg = nullptr;
    AppScreenTest::TearDown();
  }
  QCmExecSecr exec_{};
  char texts_[170];
};

TEST_F(BossSel, EachPartnerWithANumberHasAButtonMappedBackToItsPlace) {
  q_app_bossmsg_start(app, 1, 1);
  pump();
  ASSERT_EQ(q_app_bossmsg_sel_partner_count(), 3) << "the empty place has no button";
  const char* labels[] = {"Kim", "1003", "Park"};
  const int places[] = {0, 2, 3};
  for (int k = 0; k < 3; ++k) {
    EXPECT_STREQ(q_app_bossmsg_sel_partner_button(k)->label(), labels[k]);
    EXPECT_EQ(q_app_bossmsg_sel_partner_place(k), places[k]);
  }
  Fl_Window* partners = wm_get_current_window();
  // nothing ticked: a notice, no window change, no partner chosen
  q_app_bossmsg_sel_next_button()->do_callback();
  pump();
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 1);
  EXPECT_EQ(wm_get_current_window(), partners);
  // the second button chooses the third place
  static_cast<Zn_Button*>(q_app_bossmsg_sel_partner_button(1))->value(1);
  q_app_bossmsg_sel_next_button()->do_callback();
  pump();
  EXPECT_EQ(sel(exec_, 0), 0u);
  EXPECT_EQ(sel(exec_, 1), 0u);
  EXPECT_EQ(sel(exec_, 2), 1u);
  EXPECT_EQ(sel(exec_, 3), 0u);
  EXPECT_NE(wm_get_current_window(), partners) << "the text selection";
  EXPECT_STREQ(q_app_bossmsg_sel_msg_title(), "Fixed texts (1/2)");
}

TEST_F(BossSel, ATextIsSentByItsIndexAlsoWhenEmptied) {
  texts_[17 * 4] = 0;
  // one partner, in the third place: the texts at once, for that partner
  exec_.partner_tel[0][0] = exec_.partner_tel[3][0] = 0;
  q_app_bossmsg_start(app, 1, 1);
  pump();
  EXPECT_EQ(sel(exec_, 2), 1u);
  EXPECT_EQ(sel(exec_, 0), 0u);
  ASSERT_NE(q_app_bossmsg_sel_msg_button(9), nullptr);
  EXPECT_STREQ(q_app_bossmsg_sel_msg_button(0)->label(), "Text 0");
  EXPECT_STREQ(q_app_bossmsg_sel_msg_button(4)->label(), "") << "an emptied text keeps its button";
  key(ZN_KEY_ENTER);   // the first text has the focus
  q_app_bossmsg_sel_msg_button(4)->do_callback();
  pump();
  const uint32_t kSel = Q_SIMPLEMSG_CMD('s', 'e', 'l', 0);
  ASSERT_EQ(g_posted.size(), 2u);
  EXPECT_EQ(g_posted[0], std::make_pair(kSel, 0));
  EXPECT_EQ(g_posted[1], std::make_pair(kSel, 4));
}

}  // namespace
