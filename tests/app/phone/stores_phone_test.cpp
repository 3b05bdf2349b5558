// The personal stores on the whole telephone with the PBX simulator: a short
// message from the PBX lands in the received box and raises the count, the
// PBX's clear of it empties the box without an echo back to the PBX, a
// message sent through the call manager reaches the simulator and the PBX's
// answers put it into the sent box; an incoming call lands in the call log,
// which a power cut does not take.
#include <gtest/gtest.h>

#include <cstring>

#include "app/xol-app-message/xol_app_sms_ind.h"
#include "app_lib/xol-app-message/q_app_sms_db.h"
#include "app_lib/xol-app-pbook/q_app_clog_db.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "support/cm_world.h"
#include "support/phone_world.h"

namespace {

class Stores : public PhoneWorld {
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
  // Datagrams of the short-message class the simulator received.
  int sms_wide_received() {
    pbx().sync();
    int n = 0;
    for (auto& g : pbx().received())
      if (g.bytes.size() > 11 && g.bytes[11] >= 0x18 && g.bytes[11] <= 0x1F) ++n;
    return n;
  }
};

// A body's data (from body byte 2): the head, the 80-byte text padded with
// blanks, and the tail, at least the 96 bytes these messages carry.
std::vector<uint8_t> text80(std::vector<uint8_t> head, const char* text, std::vector<uint8_t> tail = {}) {
  std::vector<uint8_t> out = std::move(head);
  std::string t(text);
  t.resize(80, ' ');
  out.insert(out.end(), t.begin(), t.end());
  out.insert(out.end(), tail.begin(), tail.end());
  if (out.size() < 96) out.resize(96, 0);
  return out;
}

TEST_F(Stores, AMessageFromThePbxIsStoredCountedAndClearedWithoutAnEcho) {
  ASSERT_TRUE(start());
  from_pbx(0x25, text80({0, 0, 0, 0, 0, 9, 0x40, 0x21, 0xFF, 0xFF}, "Hello from the PBX"));
  ASSERT_EQ(len(Q_SMS_DB_RX), 1) << console();
  EXPECT_EQ(q_app_sms_count(), 1);
  tagQDlist* l = q_app_sms_read(0, Q_SMS_DB_RX, nullptr);
  ASSERT_NE(l, nullptr);
  const _QSmsRx* r = static_cast<const _QSmsRx*>(l->data);
  EXPECT_EQ(r->header.sms_no, 9u);
  EXPECT_STREQ(r->header.tel_number, "4021");
  EXPECT_STREQ(r->msg.message, "Hello from the PBX");
  _q_app_mesg_doc_free_data(l);
  EXPECT_TRUE(q_io_com_is_file("/configs/kv-sms-rx.dat"));
  // the PBX clears it (slot 25): the box empties, and nothing goes back
  pbx().clear();
  from_pbx(0x28, {0, 0, 0, 9, 25});
  run_ms(3000);
  EXPECT_EQ(len(Q_SMS_DB_RX), 0);
  EXPECT_EQ(q_app_sms_count(), 0);
  EXPECT_EQ(sms_wide_received(), 0) << "the clear is not echoed to the PBX";
  // the message stays gone after a power cut
  ASSERT_TRUE(restart());
  EXPECT_EQ(len(Q_SMS_DB_RX), 0);
}

TEST_F(Stores, AMessageSentThroughTheCallManagerReachesThePbxAndItsAnswerFillsTheSentBox) {
  ASSERT_TRUE(start());
  _QSmsRx out{};
  std::strcpy(out.header.tel_number, "601");
  std::strcpy(out.msg.message, "Meeting at ten");
  uint8_t m[Q_SMS_RX_SIZE];
  q_app_sms_rx_encode(&out, m);
  pbx().clear();
  q_simplemsg_send_with_name(0, "sms-call", Q_SIMPLEMSG_CMD('s', 'e', 'n', 'd'), m, Q_SMS_RX_SIZE);
  PbxPeer::Got got;
  ASSERT_TRUE(pbx().expect([](const PbxPeer::Got& g) { return g.name == "WIDE_SMS_SEND"; }, 5000, &got))
      << console();
  EXPECT_EQ(std::string(got.bytes.begin() + 22, got.bytes.begin() + 36), "Meeting at ten");
  // the PBX's answer, then its report of the sent message
  from_pbx(0x26, {0, 0, 0, 42, 0x60, 0x1F, 0xFF, 0xFF});
  from_pbx(0x40, text80({10, 0, 0, 0, 0, 42, 0x60, 0x1F, 0xFF, 0xFF}, "Meeting at ten", {26, 12, 27, 10, 30}));
  ASSERT_EQ(len(Q_SMS_DB_TX), 1) << console();
  tagQDlist* l = q_app_sms_read(0, Q_SMS_DB_TX, nullptr);
  const _QSmsRx* r = static_cast<const _QSmsRx*>(l->data);
  EXPECT_EQ(r->header.sms_no, 42u);
  EXPECT_STREQ(r->header.tel_number, "601");
  EXPECT_STREQ(r->msg.message, "Meeting at ten");
  _q_app_mesg_doc_free_data(l);
  ASSERT_TRUE(restart());
  EXPECT_EQ(len(Q_SMS_DB_TX), 1) << "the sent box survives a power cut";
}

TEST_F(Stores, AnIncomingCallLandsInTheCallLogWhichSurvivesAPowerCut) {
  ASSERT_TRUE(start());
  int before = q_clog_total_count();
  pbx().incoming("4021", "KIM");
  run_ms(3000);
  pbx().clear_call();
  run_ms(5000);
  EXPECT_EQ(q_clog_total_count(), before + 1) << console();
  EXPECT_TRUE(q_io_com_is_file(Q_CLOG_FILE));
  ASSERT_TRUE(restart());
  EXPECT_EQ(q_clog_total_count(), before + 1);
}

}  // namespace
