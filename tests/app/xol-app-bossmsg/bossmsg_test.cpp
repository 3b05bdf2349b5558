// The executive/secretary texts: a text from a partner and from a stranger
// (the pop-up's text, the stored record, the unread count), the store of
// ten giving way to the eleventh, the reply that chooses only the sender,
// and the start of the send selection with one and with two partners.
#include <gtest/gtest.h>

#include <FL/Fl_Window.H>

#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-bossmsg/xol_app_bossmsg.h"
#include "app_lib/xol-app-bossmsg/q_app_boss_db.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "support/app_screen_world.h"

namespace {
std::string g_opened;
std::vector<Fl_Window*> g_windows;   // the test's windows, gone with the test

Fl_Window* window(const char* name) {
  g_opened = name;
  Fl_Group::current(nullptr);
  auto* w = new Zn_Window_Base(0, 0, 320, 240);
  w->end();
  g_windows.push_back(w);
  return w;
}
Fl_Window* partner_select(void*) { return window("partners"); }
Fl_Window* message_select(void*) { return window("messages"); }

uint32_t sel(const QCmExecSecr& e, int i) {
  uint32_t v;
  std::memcpy(&v, e.reserved + 4 * i, 4);
  return v;
}

class BossMsg : public AppScreenTest {
 protected:
  void SetUp() override {
    AppScreenTest::SetUp();
    if (HasFatalFailure()) return;
    std::memset(&exec_, 0, sizeof exec_);
    std::strcpy(exec_.partner_tel[0], "1001");
    std::strcpy(exec_.partner_name[0], "Kim");
    std::strcpy(exec_.partner_tel[1], "1002");
    std::strcpy(exec_.partner_name[1], "Lee");
    app->exec_secr = &exec_;
    q_app_boss_power_on_reset();
    q_app_boss_fs_open();
    QAppBossScreens s{partner_select, message_select};
    q_app_bossmsg_register_screens(&s);
    g_opened.clear();
  }
  void TearDown() override {
    q_app_bossmsg_power_on_reset();
    q_app_boss_power_on_reset();
    app->exec_secr = nullptr;
    for (Fl_Window* w : g_windows) delete w;
    g_windows.clear();
    AppScreenTest::TearDown();
  }
  std::vector<_QBoss> stored() {
    std::vector<_QBoss> out;
    int n = 0;
    tagQDlist* l = q_app_boss_read(&n);
    for (tagQDlist* x = l; x; x = x->next) out.insert(out.begin(), *static_cast<_QBoss*>(x->data));
    q_app_boss_free_data(l);
    return out;   // oldest first
  }
  QCmExecSecr exec_{};
};

TEST_F(BossMsg, ATextFromAPartnerShowsItsNameAndAStrangersOnlyItsNumber) {
  struct Case {
    const char* number;
    int partner;
    const char* name;
    const char* shown;   // the pop-up's last line
  };
  const Case cases[] = {
      {"1002", 1, "Lee", "From Lee(1002)"},
      {"5555", 4, "", "From 5555"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    q_app_bossmsg_recv_msg(app, c.number, "Come in please");
    pump();
    ++n;
    EXPECT_TRUE(is_boss_msg_on());
    EXPECT_EQ(q_app_bossmsg_partner(), c.partner);
    std::string text = q_app_bossmsg_popup_text();
    EXPECT_EQ(text.substr(0, 15), "Come in please\n");
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.shown);
    std::vector<_QBoss> s = stored();
    ASSERT_EQ((int)s.size(), n);
    EXPECT_STREQ(s.back().tel_number, c.number);
    EXPECT_STREQ(s.back().name, c.name);
    EXPECT_STREQ(s.back().message, "Come in please");
    EXPECT_EQ(s.back().new_flag, 1u);
    EXPECT_EQ(s.back().id, uint32_t(n - 1)) << "the first text of an empty store takes ID 0";
    EXPECT_EQ(setup_.boss_msg_count, uint32_t(n));
    boss_msg_destroy();
    pump();
    EXPECT_FALSE(is_boss_msg_on());
  }
  // a text longer than its field is cut within it
  q_app_bossmsg_recv_msg(app, "123456789012", "seventeen bytes!!");
  std::vector<_QBoss> s = stored();
  EXPECT_STREQ(s.back().tel_number, "12345678");
  EXPECT_STREQ(s.back().message, "seventeen bytes!");
}

TEST_F(BossMsg, TheEleventhTextIsStoredInThePlaceOfTheOldest) {
  for (int i = 0; i < 11; ++i) {
    q_app_bossmsg_recv_msg(app, "1001", ("text " + std::to_string(i)).c_str());
    boss_msg_destroy();
  }
  pump();
  std::vector<_QBoss> s = stored();
  ASSERT_EQ(s.size(), 10u);
  EXPECT_STREQ(s.front().message, "text 1");
  EXPECT_STREQ(s.back().message, "text 10");
}

TEST_F(BossMsg, TheReplyChoosesOnlyTheSenderAndOpensTheSelection) {
  std::memset(exec_.reserved, 1, sizeof exec_.reserved);
  q_app_bossmsg_recv_msg(app, "1002", "Reply to me");
  pump();
  key(ZN_KEY_ENTER);   // the reply button has the focus
  EXPECT_FALSE(is_boss_msg_on());
  EXPECT_EQ(sel(exec_, 0), 0u);
  EXPECT_EQ(sel(exec_, 1), 1u);
  EXPECT_EQ(sel(exec_, 2), 0u);
  EXPECT_EQ(g_opened, "partners") << "two partners: the partner selection";
  // one partner: the message selection with that partner chosen
  exec_.partner_tel[1][0] = 0;
  std::memset(exec_.reserved, 0, sizeof exec_.reserved);
  g_opened.clear();
  q_app_bossmsg_start(app, 1, 1);
  EXPECT_EQ(g_opened, "messages");
  EXPECT_EQ(sel(exec_, 0), 1u);
  // mode 0 opens nothing
  g_opened.clear();
  q_app_bossmsg_start(app, 0, 1);
  EXPECT_EQ(g_opened, "");
  // started during a call, the call window's soft-key list keeps its focus
  EXPECT_EQ(app->soft_focus_keep, 0);
  app->current_window = Q_APP_STATE_CALL;
  q_app_bossmsg_start(app, 1, 1);
  EXPECT_EQ(app->soft_focus_keep, 1);
}

TEST_F(BossMsg, ARestartRecountsTheUnreadTexts) {
  q_app_bossmsg_recv_msg(app, "1001", "one");
  q_app_bossmsg_recv_msg(app, "1001", "two");
  boss_msg_destroy();
  setup_.boss_msg_count = 0;
  q_app_boss_power_on_reset();
  q_app_boss_fs_open();
  _q_app_boss_reserved_init();
  EXPECT_EQ(setup_.boss_msg_count, 2u);
}

}  // namespace
