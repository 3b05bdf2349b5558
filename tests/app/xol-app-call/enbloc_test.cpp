// The pre-dial window's prompt and the call starters: a call request from
// another application switches to the call window and reaches the call
// manager as CALL_START with its number and flag, a request without a
// number shows why nothing is dialled, the other mailboxes each send their
// one request, and records shorter than their layout are refused.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstring>
#include <string>

#include "app/xol-app-call/xol_app_call_enbloc.h"
#include "call_screen_world.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"

namespace {

class Enbloc : public CallScreenWorld {};

std::vector<uint8_t> call_request(const char* number, uint8_t flag) {
  std::vector<uint8_t> r(Q_APP_CALL_REQ_SIZE, 0);
  std::memcpy(r.data(), number, std::strlen(number));
  r[Q_APP_CALL_REQ_NUMBER] = flag;
  return r;
}

TEST_F(Enbloc, ACallRequestSwitchesToTheCallWindowAndStartsTheCall) {
  q_app_change_window(app, Q_APP_STATE_ENBLOC);
  pump();
  requests();
  auto req = call_request("0312345678", 255);
  EXPECT_EQ(send("pb-call", "book", req.data(), (int)req.size()), 0);
  pump();
  EXPECT_EQ(app->current_window, Q_APP_STATE_CALL);
  EXPECT_EQ(wm_get_current_window(), app->call_win);
  bool found = false;
  for (const auto& r : requests()) {
    if (r.id != Q_KV_CM_REQ_CALL_START) continue;
    QCmReqCallStart s;
    ASSERT_TRUE(q_cm_decode_req_call_start(r.bytes.data(), r.bytes.size(), &s));
    EXPECT_STREQ(s.number, "0312345678");
    EXPECT_EQ(s.source, 255);
    found = true;
  }
  EXPECT_TRUE(found);
  // a number without its NUL within the record is cut to 31 digits
  std::vector<uint8_t> full(Q_APP_CALL_REQ_SIZE, '7');
  full[Q_APP_CALL_REQ_NUMBER] = 0;
  send("pb-call", "\0\0\0\0", full.data(), (int)full.size());
  auto r = requests();
  ASSERT_FALSE(r.empty());
  QCmReqCallStart s;
  ASSERT_TRUE(q_cm_decode_req_call_start(r.back().bytes.data(), r.back().bytes.size(), &s));
  EXPECT_EQ(std::string(s.number), std::string(31, '7'));
}

TEST_F(Enbloc, ARequestWithoutANumberShowsWhyAndSendsNothing) {
  for (const char* code : {"clog", "book"}) {
    requests();
    auto windows = [] {
      int n = 0;
      for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) ++n;
      return n;
    };
    int before = windows();
    EXPECT_EQ(q_simplemsg_send_with_name(0, "pb-call", Q_SIMPLEMSG_CMD(code[0], code[1], code[2], code[3]), nullptr, 0),
              -1)
        << code;
    pump();
    EXPECT_TRUE(requests().empty()) << code;
    EXPECT_EQ(windows(), before + 1) << code << ": the information dialog";
    // the dialog goes by itself after 2 s
    advance_ms(2100);
    pump();
    EXPECT_EQ(windows(), before) << code;
  }
}

TEST_F(Enbloc, TheOtherStartersSendTheirOneRequest) {
  requests();
  int ring = 5;
  send("bell-call", "on_\0", &ring, sizeof ring);
  send("bell-call", "off\0", nullptr, 0);
  int member = 258;
  send("conf-call", "del\0", &member, sizeof member);
  uint8_t choice[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  send("spot-call", "\0\0\0\0", choice, sizeof choice);
  send("text-call", "edit", nullptr, 0);
  int text = 3;
  send("text-call", "sel\0", &text, sizeof text);
  uint8_t sms[108] = {};
  send("sms-call", "send", sms, sizeof sms);
  // too short for its layout: refused
  send("sms-call", "open", sms, 20);
  uint8_t group[100] = {};
  send("conf-call", "grp\0", group, sizeof group);
  auto r = requests();
  std::vector<uint32_t> ids;
  for (auto& q : r) ids.push_back(q.id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{Q_KV_CM_REQ_RING_TYPE, Q_KV_CM_REQ_RING_TYPE, Q_KV_CM_REQ_CONF_DELETE,
                                        Q_KV_CM_REQ_SPOT_CHOICE, Q_KV_CM_REQ_TEXT_MSG, Q_KV_CM_REQ_TEXT_SEND,
                                        Q_KV_CM_REQ_SMS_SEND}));
  ASSERT_GE(r.size(), 3u);
  QCmReqByte b;
  ASSERT_TRUE(q_cm_decode_req_byte(r[2].bytes.data(), r[2].bytes.size(), &b));
  EXPECT_EQ(b.value, 2);  // 258's low byte
  QCmReqWord w;
  ASSERT_TRUE(q_cm_decode_req_word(r[1].bytes.data(), r[1].bytes.size(), &w));
  EXPECT_EQ((int32_t)w.value, -1);
  // the executive mailbox exists only on a KP system
  EXPECT_EQ(q_simplemsg_get_id("boss-call"), Q_SIMPLEMSG_NO_ID);
}

TEST_F(Enbloc, ThePromptShowsWhileNothingIsDialled) {
  QAppEnblocView v = q_app_enbloc_view();
  ASSERT_NE(v.prompt, nullptr);
  EXPECT_FALSE(v.prompt->visible());
  q_app_call_show_dial_text();
  EXPECT_STREQ(v.prompt_text, _q_strs_get(45));
  q_app_call_show_press_dial();
  EXPECT_TRUE(v.prompt->visible());
  EXPECT_TRUE(v.animation->visible());
  q_app_call_hide_dial_text();
  EXPECT_STREQ(v.prompt_text, " ");
  q_app_call_hide_press_dial();
  EXPECT_FALSE(v.prompt->visible());
  EXPECT_FALSE(v.animation->visible());
  // language 0 places the prompt at 5, 248 wide
  EXPECT_EQ(v.prompt->x(), 5);
  EXPECT_EQ(v.prompt->w(), 248);
  // the switch to the call window hides the four digit lines
  for (int i = 2; i < 6; ++i) app->lcd_box[i]->show();
  q_app_change_window(app, Q_APP_STATE_CALL);
  for (int i = 2; i < 6; ++i) EXPECT_FALSE(app->lcd_box[i]->visible()) << i;
}

class EnblocKp : public CallScreenWorld {
  int family() const override { return 1; }
};

// The executive screens post the entry as the payload pointer's value and
// the message number (or -1 for the own texts) as the length.
TEST_F(EnblocKp, TheExecutiveMailboxSendsTheStatusOnAKpSystem) {
  struct { const char code[5]; int entry, second; } cases[] = {{"msg\0", 0, 7}, {"msg\0", 2, 9}, {"data", 3, -1}};
  for (auto& c : cases) {
    requests();
    EXPECT_EQ(send("boss-call", c.code, reinterpret_cast<void*>((intptr_t)c.entry), c.second), 0);
    auto r = requests();
    ASSERT_EQ(r.size(), 1u) << c.entry;
    EXPECT_EQ(r[0].id, (uint32_t)Q_KV_CM_REQ_EXEC_STATUS);
    QCmReqExecStatus e;
    ASSERT_TRUE(q_cm_decode_req_exec_status(r[0].bytes.data(), r[0].bytes.size(), &e));
    EXPECT_EQ((int)e.index, c.entry);
    EXPECT_EQ((int)e.state, c.second);
  }
}

}  // namespace
