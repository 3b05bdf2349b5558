// The messages on the whole telephone with the PBX simulator, keys on the
// board's matrix: a message from the PBX is listed under the sender's
// phonebook name, opening it marks it read and tells the PBX, the reply
// written on the keypad reaches the PBX and, kept after the PBX's answer,
// stays in the sent box across a power cut; a sent message cancelled from
// its list is marked by the PBX's answer; saved texts are written and sent
// from their list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-message/xol_app_message.h"
#include "app/xol-app-message/xol_app_sms_ind.h"
#include "app_lib/xol-app-message/q_app_sms_db.h"
#include "app_lib/xol-app-pbook/q_app_pbook_db.h"
#include "app_lib/xol-app-pbook/q_app_pbook_doc.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "app/xol-app-main/xol_app.h"
#include "support/cm_world.h"
#include "support/phone_world.h"

namespace {

// Keys of the board (their index in the keypad map).
constexpr uint32_t kMenu = 24, kEscape = 26, kEnter = 28, kLeft = 31, kDown = 30;

class MesgPhone : public PhoneWorld {
 protected:
  static int len(int where) {
    int n = 0;
    q_app_sms_get_len(0, where, nullptr, &n);
    return n;
  }
  void from_pbx(uint8_t sid, std::vector<uint8_t> data) {
    pbx().send(iap_datagram(_header, 0x11, sid, std::move(data)));
    run_ms(1500);
  }
  // Letters on the keypad in its English capitals: a key, then the end of
  // the multi-tap time.
  void letter(uint32_t digit_key) {
    press(digit_key);
    run_ms(2100);
  }
  static std::vector<uint8_t> text80(std::vector<uint8_t> head, const char* text) {
    std::vector<uint8_t> out = std::move(head);
    std::string t(text);
    t.resize(80, ' ');
    out.insert(out.end(), t.begin(), t.end());
    out.resize(96, 0);
    return out;
  }
  // Back on the idle screen by the escape key, as a user leaves the
  // messages (a window hidden at a power cut is not freed by the next
  // power-on of this process).
  void back_to_idle() {
    for (int i = 0; i < 6 && (int)q_app_current_state() != Q_APP_STATE_IDLE; ++i) {
      press(kEscape);
      run_ms(300);
    }
    for (int i = 0; i < 6 && wm_get_current_window() != q_app_get_handle()->idle_win; ++i) {
      press(kEscape);
      run_ms(300);
    }
  }
  static std::vector<std::string> keep_texts() {
    std::vector<std::string> out;
    tagQDlist* l = q_app_sms_read(0, Q_SMS_DB_KEEP, nullptr);
    for (tagQDlist* n = l; n; n = n->next) out.push_back(static_cast<_QSmsKeep*>(n->data)->message);
    _q_app_mesg_doc_free_data(l);
    return out;
  }
};

TEST_F(MesgPhone, AMessageFromThePbxIsReadAndRepliedToAndTheKeptReplySurvivesAPowerCut) {
  ASSERT_TRUE(start());
  tagQPbookDbBase kim{};
  std::strcpy(kim.name, "KIM");
  std::strcpy(kim.num[0], "4021");
  for (uint16_t& k : kim.short_key) k = Q_PBOOK_NO_KEY;
  kim.state = 0xFFFF;
  ASSERT_EQ(q_app_pbook_doc_write(Q_APP_PBOOK_DB_BASE, &kim), 0);
  from_pbx(0x25, text80({0, 0, 0, 0, 0, 9, 0x40, 0x21, 0xFF, 0xFF}, "Hello from the PBX"));
  ASSERT_EQ(len(Q_SMS_DB_RX), 1) << console();
  // the idle pop-up's message button opens the received list
  press(kEnter);
  run_ms(300);
  ASSERT_NE(q_app_mesg_rx_row(0), nullptr) << console();
  EXPECT_STREQ(q_app_mesg_rx_row(0), "[KIM] Hello from the PBX");
  pbx().clear();
  press(kEnter);
  run_ms(500);
  EXPECT_NE(std::string(q_app_mesg_view_text()).find("Hello from the PBX"), std::string::npos);
  EXPECT_TRUE(pbx().expect([](const PbxPeer::Got& g) { return g.name == "WIDE_SMS_OPEN"; }, 3000))
      << "the PBX hears that the message was read";
  EXPECT_EQ(q_app_sms_count(), 0);
  // reply: the number is there, the cursor in the text
  press(kMenu);
  press(1);
  run_ms(300);
  ASSERT_NE(q_app_mesg_compose_field(0), nullptr);
  EXPECT_STREQ(q_app_mesg_compose_field(0)->get_text(), "4021");
  letter(4);
  letter(4);
  EXPECT_STREQ(q_app_mesg_compose_field(1)->get_text(), "GG");
  pbx().clear();
  press(kEnter);
  PbxPeer::Got got;
  ASSERT_TRUE(pbx().expect([](const PbxPeer::Got& g) { return g.name == "WIDE_SMS_SEND"; }, 3000, &got)) << console();
  EXPECT_EQ(std::string(got.bytes.begin() + 22, got.bytes.begin() + 24), "GG");
  // the PBX's answer within 2 s: the telephone offers to keep it
  from_pbx(0x26, {0, 0, 0, 42, 0x40, 0x21, 0xFF, 0xFF});
  run_ms(1000);
  press(kLeft);
  press(kEnter);
  run_ms(500);
  ASSERT_EQ(len(Q_SMS_DB_TX), 1) << console();
  back_to_idle();
  ASSERT_TRUE(restart());
  EXPECT_EQ(len(Q_SMS_DB_TX), 1) << "the sent box survives a power cut";
  tagQDlist* l = q_app_sms_read(0, Q_SMS_DB_TX, nullptr);
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(static_cast<_QSmsRx*>(l->data)->msg.message, "GG");
  EXPECT_STREQ(static_cast<_QSmsRx*>(l->data)->header.tel_number, "4021");
  _q_app_mesg_doc_free_data(l);
  l = q_app_sms_read(0, Q_SMS_DB_RX, nullptr);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(static_cast<_QSmsRx*>(l->data)->header.state, 0) << "read, after the power cut too";
  _q_app_mesg_doc_free_data(l);
}

TEST_F(MesgPhone, ASavedTextWrittenFromTheMenuIsSentFromItsList) {
  ASSERT_TRUE(start());
  press(kMenu);
  run_ms(300);
  press(3);   // messages
  run_ms(300);
  press(4);   // saved messages
  run_ms(300);
  press(kEnter);   // new
  run_ms(300);
  letter(2);
  press(kEnter);
  run_ms(300);
  EXPECT_EQ(keep_texts(), (std::vector<std::string>{"A"})) << console();
  run_ms(2500);
  press(kDown);
  press(kEnter);   // the list
  run_ms(300);
  press(kMenu);
  press(3);   // send
  run_ms(300);
  ASSERT_NE(q_app_mesg_compose_field(1), nullptr);
  EXPECT_STREQ(q_app_mesg_compose_field(1)->get_text(), "A");
  type("601");
  pbx().clear();
  press(kEnter);
  PbxPeer::Got got;
  ASSERT_TRUE(pbx().expect([](const PbxPeer::Got& g) { return g.name == "WIDE_SMS_SEND"; }, 3000, &got)) << console();
  EXPECT_EQ(got.bytes[22], 'A');
  // the PBX never answers: the waiting notice says so and nothing is kept
  run_ms(3000);
  EXPECT_EQ(len(Q_SMS_DB_TX), 0);
  back_to_idle();
  ASSERT_TRUE(restart());
  EXPECT_EQ(keep_texts(), (std::vector<std::string>{"A"})) << "the saved text survives a power cut";
}

TEST_F(MesgPhone, CancellingASentMessageReachesThePbxWhoseAnswerMarksIt) {
  ASSERT_TRUE(start());
  // the PBX reports a message this telephone sent (slot 10, number 42, to 601)
  std::vector<uint8_t> sent = text80({10, 0, 0, 0, 0, 42, 0x60, 0x1F, 0xFF, 0xFF}, "Meeting at ten");
  sent[90] = 26;
  from_pbx(0x40, sent);
  ASSERT_EQ(len(Q_SMS_DB_TX), 1) << console();
  press(kMenu);
  run_ms(300);
  press(3);   // messages
  run_ms(300);
  press(3);   // sent messages
  run_ms(300);
  ASSERT_NE(q_app_mesg_tx_row(0), nullptr) << console();
  EXPECT_STREQ(q_app_mesg_tx_row(0), "Meeting at ten");
  pbx().clear();
  press(kMenu);
  press(2);   // cancel
  press(kLeft);
  press(kEnter);   // yes
  EXPECT_TRUE(pbx().expect([](const PbxPeer::Got& g) { return g.name == "WIDE_SMS_CANCEL"; }, 3000)) << console();
  // the PBX confirms: the message is marked cancelled in the box
  from_pbx(0x42, {0, 0, 0, 42, 0x60, 0x1F, 0xFF, 0xFF, 0, 0});
  tagQDlist* l = q_app_sms_read(0, Q_SMS_DB_TX, nullptr);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(static_cast<_QSmsRx*>(l->data)->header.state, 2) << console();
  _q_app_mesg_doc_free_data(l);
  back_to_idle();
}

}  // namespace
