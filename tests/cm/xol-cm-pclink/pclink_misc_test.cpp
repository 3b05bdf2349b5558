// The companion's dial, short-message and settings frames, and the frames
// the telephone sends it on its own: the caller's number and the short
// messages' results and arrivals.
#include <gtest/gtest.h>

#include "cm/xol-cm-ind-ca/xol_cm_ind_sms.h"
#include "cm/xol-cm-pclink/xol_cm_pclink_misc.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_db0.h"
#include "pclink_world.h"

namespace {

// Plays both neighbours of the telephone: the companion through send() and replies(), the PBX
// through large() and to_pbx(). SetUp logs in and throws away what that caused, so the tests see
// only their own traffic.
class PcLinkMisc : public PcLinkWorld {
 protected:
  void SetUp() override {
    PcLinkWorld::SetUp();
    ASSERT_EQ(login()[12], 0);
    pbx_->drain();
    app->indications();
  }
  // A LARGE message from the PBX.
  void large(uint8_t sid, std::vector<uint8_t> data) { from_pbx(iap_datagram(_header, 0x11, sid, std::move(data))); }
  // Takes everything waiting for the PBX and keeps the messages whose id at byte 11 matches. The
  // others are lost, so a test wanting two kinds from one step must drain once itself.
  std::vector<std::vector<uint8_t>> to_pbx(uint8_t sid) {
    std::vector<std::vector<uint8_t>> v;
    for (auto& g : pbx_->drain())
      if (g.bytes.size() > 11 && g.bytes[11] == sid) v.push_back(g.bytes);
    return v;
  }
};

TEST_F(PcLinkMisc, DialIsAnsweredFirstAndStartsTheCallAsTheApplicationsDo) {
  std::vector<uint8_t> d = {'2', '0', '4', '1', 0};
  send(sframe(5, 0x11, d));
  auto r = replies();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].size(), 46u);
  EXPECT_EQ(hex({r[0].begin(), r[0].begin() + 12}), "7E 80 50 5A 00 2E 00 00 00 00 05 21");
  // The reply was read before the queued work ran; only now does the call start reach the PBX.
  settle();
  auto digits = to_pbx(0x05);
  ASSERT_EQ(digits.size(), 1u) << "DIGIT_STR";
  // Two digits go into each byte, so "2041" is sent as 20 41.
  EXPECT_EQ(digits[0][12], 0x20);
  EXPECT_EQ(digits[0][13], 0x41);
  // a number the call start refuses is still answered
  std::vector<uint8_t> too_long(120, '5');
  send(sframe(5, 0x11, too_long));
  EXPECT_EQ(replies().size(), 1u);
  settle();
  EXPECT_TRUE(to_pbx(0x05).empty());
}

TEST_F(PcLinkMisc, AShortMessageFromThePcGoesToThePbxAndItsResultBackToThePcAlone) {
  // The number is in bytes 6 to 9, two digits to a byte and filled with F, and the text has the 80
  // bytes from byte 10.
  std::vector<uint8_t> d(90, 0);
  const uint8_t number[4] = {0x20, 0x41, 0xFF, 0xFF};
  std::memcpy(d.data() + 6, number, 4);
  std::memcpy(d.data() + 10, "HELLO", 5);
  send(sframe(6, 0x01, d));
  EXPECT_TRUE(replies().empty());
  settle();
  auto sms = to_pbx(0x18);
  ASSERT_EQ(sms.size(), 1u);
  const auto& p = sms[0];
  ASSERT_EQ(p.size(), 108u);
  EXPECT_EQ(p[10], 0x27);
  EXPECT_EQ(p[6], 2);
  EXPECT_EQ(hex({p.begin() + 18, p.begin() + 22}), "20 41 FF FF");
  EXPECT_EQ(std::string(p.begin() + 22, p.begin() + 27), "HELLO");
  // The text field is filled with spaces, not zeros. It runs from byte 22 to byte 101, and its
  // first filler and its last byte are checked.
  EXPECT_EQ(p[27], ' ');
  EXPECT_EQ(p[101], ' ');
  // Marks a message of the PC as waiting for its result. While it is set the result goes to the PC
  // alone; the result clears it, so the next one reaches the applications too.
  EXPECT_EQ(q_cm_mirel_session().pc_msg, 1u);
  // the PBX confirms: the PC hears of it, the applications do not
  large(0x26, {0, 0, 0, 5, 0x20, 0x41, 0xFF, 0xFF});
  auto r = replies();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].size(), 15u);
  EXPECT_EQ(0, std::memcmp(r[0].data() + 6, q_cm_mirel_session().session, 4)) << "the session bytes";
  EXPECT_EQ(r[0][10], 6);
  EXPECT_EQ(r[0][11], 2);
  EXPECT_EQ(r[0][12], 0);
  EXPECT_EQ(q_cm_mirel_session().pc_msg, 0u);
  for (auto& i : app->indications()) EXPECT_NE(AppDouble::id_of(i), (uint32_t)Q_KV_CM_IND_SMS_SEND);
  // one sent from the keypad while a call is up: both hear, the PC with 1
  q_cm_set_state(cm, Q_CM_STATE_CONNECTED);
  large(0x26, {0, 0, 0, 6, 0x20, 0x41, 0xFF, 0xFF});
  r = replies();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0][12], 1);
  bool told = false;
  // Other indications may come along with it, so the whole list is searched.
  for (auto& i : app->indications()) told |= AppDouble::id_of(i) == (uint32_t)Q_KV_CM_IND_SMS_SEND;
  EXPECT_TRUE(told);
}

TEST_F(PcLinkMisc, AReceivedShortMessageReachesThePcWithTheLocalTime) {
  std::vector<uint8_t> d(96, 0);
  d[5] = 3;
  d[6] = 0x20;
  d[7] = 0x42;
  d[8] = 0xFF;
  d[9] = 0xFF;
  std::memcpy(d.data() + 10, "MEET AT 3", 9);
  large(0x25, d);
  auto r = replies();
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].size(), 110u);
  EXPECT_EQ(hex({r[0].begin() + 10, r[0].begin() + 12}), "06 03");
  EXPECT_EQ(hex({r[0].begin() + 18, r[0].begin() + 22}), "20 42 FF FF");
  EXPECT_EQ(std::string(r[0].begin() + 22, r[0].begin() + 31), "MEET AT 3");
  // The clock is not fixed by the test, so the month and the day can only be checked for their
  // range.
  EXPECT_GE(r[0][12 + 91], 1);
  EXPECT_LE(r[0][12 + 91], 12);
  EXPECT_GE(r[0][12 + 92], 1);
}

TEST_F(PcLinkMisc, NoUnsolicitedFrameBeforeALogin) {
  // Undoes the login of SetUp. The three messages that follow each bring the PC a frame in the
  // other tests.
  q_cm_mirel_reset();
  large(0x26, {0, 0, 0, 5, 0x20, 0x41, 0xFF, 0xFF});
  std::vector<uint8_t> d(96, 0);
  large(0x25, d);
  large(0x05, {0, 0, 0, 9, 0x20, 0x41, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_TRUE(replies().empty());
}

TEST_F(PcLinkMisc, TheCallersNumberGoesToThePc) {
  large(0x05, {0, 0, 0, 9, 0x20, 0x41, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'K', 'I', 'M', 0});
  // These are four '0' characters, 0x30, where the message before has binary bytes; the number
  // itself is the same.
  large(0x05, {'0', '0', '0', '0', 0x20, 0x41, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  auto r = replies();
  ASSERT_EQ(r.size(), 1u) << "none for the four zero characters";
  EXPECT_EQ(r[0].size(), 22u);
  EXPECT_EQ(hex({r[0].begin() + 10, r[0].begin() + 20}), "04 11 20 41 FF FF FF FF FF FF");
}

// The dial mode sits at a different place in the station record of each protocol family.
struct Family {
  int family;
  int dial_mode_at;
};

TEST_F(PcLinkMisc, SettingsAreReadAndChangedAtTheFamilysPositions) {
  for (Family fam : {Family{Q_CM_PROTOCOL_KP, DB0KP_DIAL_MODE}, Family{Q_CM_PROTOCOL_IAP, DB0_DIAL_MODE}}) {
    set_protocol_type(fam.family);
    uint8_t* rec = q_cm_db0_record(cm);
    rec[fam.dial_mode_at] = 1;
    // For this family the record holds the forward type as well, so it is set to agree with
    // cm->forward.type.
    if (fam.family == Q_CM_PROTOCOL_KP) rec[DB0KP_FWD_TYPE] = 2;
    cm->forward.type = 2;
    // The second turn of the loop would otherwise start with the numbers the first one wrote.
    std::memset(cm->forward.dest, 0, sizeof cm->forward.dest);
    std::strcpy(cm->forward.dest[0], "201");
    std::strcpy(cm->forward.dest[1], "2020202020202");  // 13 digits: the frame carries 12
    std::strcpy(cm->forward.dest[5], "205");
    send(sframe(7, 0x01));
    auto r = replies();
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].size(), 87u);
    const uint8_t* d = r[0].data() + 12;
    EXPECT_EQ(d[1], 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 2)), "201");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 14), 12), "202020202020");
    // Numbers take 12 bytes each from data byte 2, so the fifth is at 2 + 4 * 12 = 50. It comes
    // from dest[5], not dest[4].
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 50)), "205") << "the fifth number is the follow-me slot";
    EXPECT_EQ(d[74], 1);

    std::vector<uint8_t> c(75, 0);
    c[1] = 0;
    std::memcpy(c.data() + 2, "301", 3);
    // Twelve digits fill the field with no room for a final zero, so the telephone must end the
    // string itself.
    std::memcpy(c.data() + 26, "303303303303", 12);
    c[74] = 0;
    pbx_->drain();
    send(sframe(7, 0x03, c));
    EXPECT_TRUE(replies().empty());
    EXPECT_STREQ(cm->forward.dest[0], "301");
    // An empty field clears the number stored before.
    EXPECT_STREQ(cm->forward.dest[1], "");
    EXPECT_STREQ(cm->forward.dest[2], "303303303303");
    EXPECT_EQ(cm->forward.type, 0);
    EXPECT_EQ(rec[fam.dial_mode_at], 0);
    EXPECT_EQ(ui(), (std::vector<uint32_t>{Q_KV_CM_IND_MIREL_OPEN, Q_KV_CM_IND_MIREL_CLOSE}));
    settle();
    auto got = pbx_->drain();
    std::vector<int> busy;
    int db0 = 0;
    for (auto& g : got) {
      if (g.bytes.size() == 14 && g.bytes[11] == 0x04) busy.push_back(g.bytes[12]);
      // The length is checked first, so that the dial mode byte read below lies inside the
      // message.
      if (g.bytes.size() > 12 + (size_t)fam.dial_mode_at && g.bytes[11] == 0x06) {
        ++db0;
        EXPECT_EQ(g.bytes[12 + fam.dial_mode_at], 0) << "the record carries the new dial mode";
      }
    }
    // The PBX is told 1 and then 0, once each, for the one change.
    EXPECT_EQ(busy, (std::vector<int>{1, 0}));
    EXPECT_EQ(db0, 1) << "the station record went to the PBX";
  }
}

TEST_F(PcLinkMisc, ASettingsChangeDuringACallSendsOnlyTheClose) {
  q_cm_set_state(cm, Q_CM_STATE_CONNECTED);
  send(sframe(7, 0x03, std::vector<uint8_t>(75, 0)));
  // Outside a call the same frame gives an open and a close.
  EXPECT_EQ(ui(), std::vector<uint32_t>{Q_KV_CM_IND_MIREL_CLOSE});
  EXPECT_EQ(q_cm_mirel_session().running, 0u);
}

}  // namespace
