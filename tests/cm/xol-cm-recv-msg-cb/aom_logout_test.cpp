// The add-on module's set-up through the signalling protocol (alive
// requests each period, the settings once it answers, the result to the
// boot set-up menu), answers taken from the module's address only; the
// PBX's log-out order and its error responses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_sms.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_aom.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "support/app_double.h"
#include "support/cm_world.h"

namespace {

// Plays the add-on module and the PBX on loopback sockets and checks the call manager's flags, its
// datagrams and the indications it raises. In the first half the fixture starts the set-up,
// period() moves it on and from_module() answers it: alive request, settings, confirmation, with
// aom_setup back at 0 once it ends either way. The second half sends log-out orders and error
// responses from the PBX and looks at the handler's result and its effects. This address must
// equal the AOM_FIXED_IP setting below, since answers are accepted by sender.
constexpr uint32_t kModuleIp = 0x7F000009;  // 127.0.0.9

class AomSetup : public CmWorld {
 protected:
  void provision() override { sys_setenv("AOM_FIXED_IP", "127.0.0.9"); }
  void SetUp() override {
    CmWorld::SetUp();
    module = std::make_unique<TestUdp>(kModuleIp, 6000);
    ASSERT_TRUE(module->ok());
    // Filled in before the end marker is posted, because that starts the set-up which sends these
    // values.
    QCmAomInfo& a = cm->aom_info;
    std::memset(&a, 0, sizeof a);
    a.addr_mode = 0;
    const uint8_t ip[4] = {10, 0, 0, 3}, mask[4] = {255, 255, 255, 0};
    std::memcpy(a.ip, ip, 4);
    std::memcpy(a.netmask, mask, 4);
    // The texts are copied without a terminator; the memset above supplies the zeros behind them.
    std::memcpy(a.user_id, "4021", 4);
    std::memcpy(a.password, "pw", 2);
    std::memcpy(a.port, "6000", 4);
    // the boot menu's end marker starts the set-up
    post({0x7E, 0x80, 0x0A, 0x00, 0x00, 0x00, 0xAA, 0x00, 0x00, 0x00});
    ASSERT_EQ(cm->aom_setup, 1u);
    // Drops what was traced so far, so that a test finds only its own result text.
    console();
  }
  void TearDown() override {
    // the boot menu's set-up ends with a restart; here the next test follows
    cm->aom_mode = cm->aom_setup = 0;
    CmWorld::TearDown();
  }
  // One period (five ticks), then what the module received.
  std::vector<TestUdp::Got> period() {
    tick(5);
    return module->wait(2000);
  }
  // From the module's own socket: a second socket bound to its address would
  // share the telephone's answers with it, and the kernel picks either.
  void from_module(const std::vector<uint8_t>& d) {
    // Read before sending: a count taken afterwards might already include this datagram, and the
    // wait would then look for one more.
    uint32_t before = q_cm_recv_stats().datagrams;
    module->send_to(kPhoneIp, 6000, d);
    wait_read(before);
  }
  std::unique_ptr<TestUdp> module;
};

TEST_F(AomSetup, WithoutAnAnswerThreeAliveRequestsThenNoAnswer) {
  // Each period without an answer sends one alive request of 0x14 = 20 bytes, with 0x11 and 0xAA
  // as class and sid.
  for (int step = 1; step <= 3; ++step) {
    auto got = period();
    ASSERT_EQ(got.size(), 1u) << step;
    EXPECT_EQ(hex(got[0].bytes),
              "7E 80 00 00 00 14 07 8B 10 11 11 AA 01 00 00 00 00 00 00 00");
  }
  // The fourth period sends nothing more. It ends the set-up and reports that the module did not
  // answer.
  tick(5);
  EXPECT_EQ(cm->aom_setup, 0u);
  EXPECT_NE(console().find("setup_ip_aom_noanswer"), std::string::npos);
  EXPECT_TRUE(module->drain().empty());
}

TEST_F(AomSetup, TheAnswerBringsTheSettingsAndTheConfirmationEndsIt) {
  // Lets the first alive request go out, so that the answer below meets a set-up already under
  // way.
  period();
  from_module(iap_datagram(_header, 0x11, 0xAB, {0, 0}));
  // The settings follow the answer at once, with no tick in between.
  std::vector<TestUdp::Got> got = module->wait(2000);
  ASSERT_EQ(got.size(), 1u);
  const auto& d = got[0].bytes;
  ASSERT_EQ(d.size(), 114u);
  EXPECT_EQ(d[11], 0xAC);
  EXPECT_EQ(hex({d.begin() + 14, d.begin() + 18}), "0A 00 00 03");
  EXPECT_EQ(hex({d.begin() + 30, d.begin() + 34}), "FF FF FF 00");
  EXPECT_EQ(std::string(d.begin() + 78, d.begin() + 82), "4021");
  EXPECT_EQ(std::string(d.begin() + 94, d.begin() + 96), "pw");
  EXPECT_EQ(d[102], 0) << "the port goes only to an IAP module";
  // The alive requests already sent do not count against the settings, whose steps start at 0.
  EXPECT_EQ(cm->aom_step, 0u);
  // the next periods send the settings again, not the alive request
  got = period();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes[11], 0xAC);
  // The first data byte of 0xAD is the result: 0 leaves the set-up running, 1 completes it.
  from_module(iap_datagram(_header, 0x11, 0xAD, {0}));
  EXPECT_EQ(cm->aom_setup, 1u) << "a confirmation without success changes nothing";
  from_module(iap_datagram(_header, 0x11, 0xAD, {1}));
  EXPECT_EQ(cm->aom_setup, 0u);
  EXPECT_NE(console().find("setup_ip_aom_complete"), std::string::npos);
}

TEST_F(AomSetup, AnAnswerWithoutConfirmationFails) {
  period();
  from_module(iap_datagram(_header, 0x11, 0xAB, {0, 0}));
  // Four periods pass with the settings unconfirmed. The result text differs from the one for a
  // silent module, because this one did answer at first.
  for (int i = 0; i < 4; ++i) tick(5);
  EXPECT_EQ(cm->aom_setup, 0u);
  EXPECT_NE(console().find("setup_ip_aom_fail"), std::string::npos);
}

TEST_F(AomSetup, AnswersFromAnotherAddressAreNotTaken) {
  period();
  from_pbx(iap_datagram(_header, 0x11, 0xAB, {0, 0}));  // from the PBX's address
  EXPECT_EQ(cm->aom_answered, 0u);
  // Even a confirmation with success must not end the set-up when the PBX's address sends it.
  from_pbx(iap_datagram(_header, 0x11, 0xAD, {1}));
  EXPECT_EQ(cm->aom_setup, 1u);
  EXPECT_NE(console().find("an answer not from the module's address is ignored"), std::string::npos);
  // The two refusals happen at different places. The PBX's datagrams get through the receive path
  // and are turned down as set-up answers, while an unknown host is stopped earlier, with the
  // verdict FOREIGN.
  from_pbx(iap_datagram(_header, 0x11, 0xAB, {0, 0}), 0x7F00000A);  // neither server nor module
  EXPECT_EQ(q_cm_recv_stats().last_verdict, Q_CM_RECV_FOREIGN);
  EXPECT_EQ(cm->aom_answered, 0u);
}

// ---------------------------------------------------------------- log-out and errors

class LogoutError : public CmWorld {
 protected:
  void SetUp() override {
    CmWorld::SetUp();
    // Until the first PHONE_START counts as sent, the receive path refuses the PBX's datagrams.
    phone_start_first_send = 1;
    app = std::make_unique<AppDouble>();
    ASSERT_TRUE(app->ok());
    // Removes the traffic of the start-up, so that the tests count replies to their own orders.
    pbx_->drain();
  }
  void TearDown() override {
    // A test here switches the family, which would otherwise carry over into the next one.
    set_protocol_type(Q_CM_PROTOCOL_KP);
    CmWorld::TearDown();
  }
  std::vector<TestUdp::Got> at_pbx() { return pbx_->wait(100); }
  std::unique_ptr<AppDouble> app;
};

TEST_F(LogoutError, LogoutRequestInBothFamilies) {
  for (int family : {Q_CM_PROTOCOL_KP, Q_CM_PROTOCOL_IAP}) {
    set_protocol_type(family);
    cm->hotdesk_status_flag = 2;
    // Comes back as bytes 2 and 3 of the reply, 01 02.
    cm->v_port = 0x0102;
    sys_setenv("HOTDESK_MODE", "1");
    from_pbx(iap_datagram(_header, 0x11, 0x6F, {1, 0}));
    EXPECT_EQ(cm->hotdesk_status_flag, 1u);
    EXPECT_EQ(q_cm_task_vars().regist_start_flag, 0u);
    auto got = at_pbx();
    ASSERT_EQ(got.size(), 1u);
    // The reply differs between the families just in its class byte, 0x29 for KP and 0x27 for IAP.
    std::string cls = family == Q_CM_PROTOCOL_KP ? "29" : "27";
    EXPECT_EQ(hex(got[0].bytes), "7E 80 01 02 00 0D 07 8B 10 11 " + cls + " 31 FF");
    // Searches the whole list, since the order may raise other indications as well.
    bool logout = false;
    for (auto& i : app->indications()) logout = logout || AppDouble::id_of(i) == Q_KV_CM_IND_HOTDESK_LOGOUT;
    EXPECT_TRUE(logout);
  }
}

TEST_F(LogoutError, LogoutRequestsThatChangeNothing) {
  struct Case { const char* what; const char* mode; std::vector<uint8_t> data; int result; };
  // Class and sid precede the data, so the first data byte is body byte 2 and {1} makes a body of
  // three bytes, one too short.
  const Case kCases[] = {
      {"hot desk disabled", "0", {1, 0}, 1},
      {"byte 2 is 0", "1", {0, 0}, 10},
      {"shorter than 4 bytes", "1", {1}, Q_CM_ERR_LENGTH},
  };
  for (const Case& c : kCases) {
    // Set again for each row, as 2 is the value a log-out would turn into 1.
    cm->hotdesk_status_flag = 2;
    sys_setenv("HOTDESK_MODE", c.mode);
    from_pbx(iap_datagram(_header, 0x11, 0x6F, c.data));
    EXPECT_EQ(q_cm_recv_stats().last_handler_result, c.result) << c.what;
    EXPECT_EQ(cm->hotdesk_status_flag, 2u) << c.what;
    EXPECT_TRUE(at_pbx().empty()) << c.what;
    EXPECT_TRUE(app->indications().empty()) << c.what;
  }
}

TEST_F(LogoutError, ErrorResponses) {
  // The sid and code from the PBX, then the expected indication and its value; ind 0 means that
  // the applications hear nothing.
  struct Case { uint8_t sid, code; uint32_t ind; uint32_t value; };
  const Case kCases[] = {
      {0x06, 3, Q_KV_CM_IND_ERROR_MESSAGE, 177},
      {0x06, 4, Q_KV_CM_IND_ERROR_MESSAGE, 176},
      {0x06, 2, 0, 0},
      {0x18, 5, Q_KV_CM_IND_SMS_SEND, 0xFFFFFFFFu},
      {0x18, 4, 0, 0},
      {0x27, 3, 0, 0},
  };
  for (const Case& c : kCases) {
    from_pbx(iap_datagram(_header, 0x11, 0x3E, {c.sid, c.code}));
    auto inds = app->indications();
    if (!c.ind) {
      EXPECT_TRUE(inds.empty()) << (int)c.sid << "/" << (int)c.code;
      // Without an indication there is nothing to decode, so the checks below must be skipped.
      continue;
    }
    ASSERT_EQ(inds.size(), 1u);
    EXPECT_EQ(AppDouble::id_of(inds[0]), c.ind);
    if (c.ind == Q_KV_CM_IND_ERROR_MESSAGE) {
      EXPECT_EQ(AppDouble::value(inds[0]), c.value);
    } else {
      // An SMS failure uses the normal SMS indication, told apart by number 0xFFFFFFFF and an
      // empty tel.
      QCmIndSms s = AppDouble::ind(inds[0], q_cm_decode_ind_sms);
      EXPECT_EQ(s.rx.number, c.value);
      EXPECT_STREQ(s.rx.tel, "") << "no digits";
    }
  }
  // A sid without a code: three body bytes where four are needed.
  from_pbx(iap_datagram(_header, 0x11, 0x3E, {0x06}));
  EXPECT_EQ(q_cm_recv_stats().last_handler_result, Q_CM_ERR_LENGTH);
}

}  // namespace
