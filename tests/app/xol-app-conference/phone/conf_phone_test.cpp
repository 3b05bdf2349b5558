// The conference on the whole telephone with the PBX simulator, keys on the
// board's matrix: a group written in the registration window is stored and
// called, which reaches the PBX; the PBX's start and status of the
// conference and its member messages bring up the conference call window
// with its members, and dropping one of them (the menu's member row, whose
// place differs between the protocol families) reaches the PBX; the group
// survives a power cut.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-conference/xol_app_conference.h"
#include "app/xol-app-main/xol_app.h"
#include "app_lib/xol-app-conference/q_app_confer_doc.h"
#include "app_lib/xol-app-pbook/pbook_fixture.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "support/cm_world.h"
#include "support/phone_world.h"

namespace {

// Keys of the board (their index in the keypad map).
constexpr uint32_t kMenu = 24, kSend = 25, kDown = 30;

class ConfPhone : public PhoneWorld {
 protected:
  void from_pbx(uint8_t sid, std::vector<uint8_t> data) {
    pbx().send(iap_datagram(_header, 0x11, sid, std::move(data)));
    run_ms(1500);
  }
  // A start (0x16) or status (0x1A) body from its byte 2: the flag, a byte,
  // four numbers of 11 BCD bytes, the four states.
  static std::vector<uint8_t> members(uint8_t flag, std::vector<std::string> numbers, std::vector<uint8_t> states) {
    std::vector<uint8_t> out = {flag, 0};
    for (int m = 0; m < 4; ++m) {
      uint8_t bcd[11];
      std::memset(bcd, 0xFF, sizeof bcd);
      const std::string n = m < (int)numbers.size() ? numbers[m] : "";
      for (size_t i = 0; i < n.size() && i < 22; ++i) {
        const uint8_t d = (uint8_t)(n[i] - '0');
        bcd[i / 2] = i % 2 ? (uint8_t)((bcd[i / 2] & 0xF0) | d) : (uint8_t)((d << 4) | 0x0F);
      }
      out.insert(out.end(), bcd, bcd + 11);
    }
    for (int m = 0; m < 4; ++m) out.push_back(m < (int)states.size() ? states[m] : 0);
    return out;
  }
};

TEST_F(ConfPhone, AGroupWrittenOnTheKeypadIsCalledAndThePbxsReportsFillTheConferenceWindow) {
  ASSERT_TRUE(start());
  press(kMenu);
  run_ms(300);
  press(5);   // the conference groups
  run_ms(500);
  EXPECT_EQ((int)q_app_current_state(), Q_APP_STATE_CONFERENCE);
  EXPECT_STREQ(q_app_conf_grp_item(0), "New group");
  press(kMenu);
  press(1);   // new
  run_ms(300);
  ASSERT_NE(q_app_conf_entry_field(0), nullptr) << console();
  press(2);   // "A"
  run_ms(2100);
  press(kDown);
  type("601");
  press(kDown);
  type("602");
  EXPECT_STREQ(q_app_conf_entry_field(1)->get_text(), "601");
  EXPECT_STREQ(q_app_conf_entry_field(2)->get_text(), "602");
  pbx().clear();
  press(kSend);
  EXPECT_TRUE(pbx().expect([](const PbxPeer::Got& g) { return g.name == "WIDE_CONF_SET"; }, 3000)) << console();
  const std::string f = pbook_test::read_file("/configs/kv-conf-group.dat");
  ASSERT_EQ(f.size(), 549u);
  EXPECT_EQ(f.substr(0, 4), std::string("\x01\x00\x00\x01", 4));
  EXPECT_EQ(f.substr(4, 2), std::string("A\0", 2));
  EXPECT_EQ(f.substr(4 + 17, 4), std::string("601\0", 4));
  EXPECT_EQ(f.substr(4 + 40, 4), std::string("602\0", 4));
  // the PBX starts the conference, then tells this telephone it controls it
  from_pbx(0x16, members(1, {"601", "602"}, {1, 2}));
  ASSERT_NE(q_app_conf_call_win(), nullptr);
  EXPECT_EQ(wm_get_current_window(), q_app_conf_call_win());
  EXPECT_STREQ(q_app_conf_call_field(0)->get_text(), "601");
  EXPECT_STREQ(q_app_conf_call_field(1)->get_text(), "602");
  EXPECT_EQ((int)q_app_current_state(), Q_APP_STATE_CONFERENCE);
  from_pbx(0x1A, members(0, {"601", "602"}, {1, 1}));
  EXPECT_EQ(q_app_conf_is_master(), 1);
  pbx().clear();
  // the member row: second under IAP, third on KP while this telephone controls
  press(kMenu);
  press(get_protocol_type() == 1 ? 3 : 2);   // drop the first member
  PbxPeer::Got got;
  EXPECT_TRUE(pbx().expect([](const PbxPeer::Got& g) { return g.name == "WIDE_CONF_DELETE"; }, 3000, &got))
      << console();
  // an IAP PBX: the menu has no transfer row, the member row is the second
  const int family = get_protocol_type();
  set_protocol_type(family == 1 ? 0 : 1);
  pbx().clear();
  press(kMenu);
  press(get_protocol_type() == 1 ? 3 : 2);
  EXPECT_TRUE(pbx().expect([](const PbxPeer::Got& g) { return g.name == "WIDE_CONF_DELETE"; }, 3000)) << console();
  set_protocol_type(family);
  // the PBX's member messages, one place each: the last one shows them all
  for (int m = 0; m < 4; ++m) {
    std::vector<uint8_t> one = members(0, {"61" + std::to_string(m + 1)}, {});
    std::vector<uint8_t> body = {(uint8_t)m};
    body.insert(body.end(), one.begin() + 2, one.begin() + 13);
    from_pbx(0x1B, body);
  }
  for (int m = 0; m < 4; ++m) EXPECT_EQ(std::string(q_app_conf_call_field(m)->get_text()), "61" + std::to_string(m + 1));
  // the PBX ends the conference and clears the call: the idle screen
  from_pbx(0x17, {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  pbx().clear_call();
  run_ms(3000);
  EXPECT_EQ((int)q_app_current_state(), Q_APP_STATE_IDLE);
  ASSERT_TRUE(restart());
  ASSERT_EQ(QConfGroupDb::GetInstance()->GetCount(), 1) << "the group survives a power cut";
  EXPECT_STREQ(QConfGroupDb::GetInstance()->GetAt(0)->GetName(), "A");
}

}  // namespace
