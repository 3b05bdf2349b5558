// Conferences, spot news and the executive/secretary messages from the PBX:
// the indications with their payloads, the call state machine moved by the
// conference messages, the spot texts kept within their buffers, the choice
// list capped to its twenty entries with the chosen key going back, and the
// executive/secretary states and texts both ways.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_conf.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_normal.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_spot.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req.h"
#include "cm/xol-cm-state/xol_cm_state.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "sim/sim.h"
#include "vxworks.h"
#include "support/app_double.h"
#include "support/cm_world.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Joins the parts in the order given. An empty part adds nothing, so a caller may start from an
// empty vector and grow it by passing it back in as the first part.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes v;
  for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}
// Builds a field of fixed width with no terminator: a longer text is cut at size, a shorter one
// keeps the pad behind it. The pad is a blank unless the caller asks for zeros.
Bytes text(const std::string& t, size_t size, uint8_t pad = ' ') {
  Bytes v(size, pad);
  std::memcpy(v.data(), t.data(), std::min(t.size(), size));
  return v;
}
// A member number of 11 packed bytes.
Bytes member(const std::string& digits) {
  // Starting from 0xFF leaves every unused half-byte as F. "301" goes in as 3F, then 30, then 1F
  // in the second byte, so the field reads 30 1F and nine times FF. Eleven bytes hold at most 22
  // digits, and an empty string gives eleven FF.
  Bytes b(11, 0xFF);
  for (size_t i = 0; i < digits.size(); ++i) {
    uint8_t d = (uint8_t)(digits[i] - '0');
    b[i / 2] = i % 2 ? (uint8_t)((b[i / 2] & 0xF0) | d) : (uint8_t)((d << 4) | 0x0F);
  }
  return b;
}
// The short form of a number is the front of the long one, so "301" becomes 30 1F FF FF. Only the
// first eight digits can show.
Bytes tel4(const std::string& digits) {
  Bytes m = member(digits);
  return Bytes(m.begin(), m.begin() + 4);
}
QCmIndConfBlock block(const Bytes& i) { return AppDouble::ind(i, q_cm_decode_ind_conf_block); }

class PbxFeatures : public CmWorld {
 public:
  // The call manager is made idle with a port before the start-up datagrams are thrown away, so a
  // test that later reads the PBX's socket finds only what it caused itself.
  void SetUp() override {
    CmWorld::SetUp();
    phone_start_first_send = 1;
    app = std::make_unique<AppDouble>();
    ASSERT_TRUE(app->ok());
    q_cm_set_state(cm, Q_CM_STATE_IDLE);
    cm->v_port = 0x0101;
    pbx_->drain();
  }
  // Some tests switch to the IAP family, and the setting is not part of the fixture. Putting KP
  // back here keeps the next test from starting in the wrong family.
  void TearDown() override {
    set_protocol_type(Q_CM_PROTOCOL_KP);
    CmWorld::TearDown();
  }
  // Sends one class 0x11 message and collects the indications it caused. A test that expects a
  // refusal checks for an empty list here and then asks result() for the reason.
  std::vector<Bytes> from(uint8_t sid, const Bytes& data) {
    from_pbx(iap_datagram(_header, 0x11, sid, data));
    return app->indications();
  }
  // Holds the outcome of the latest handler only, so it must be read before the next message is
  // sent.
  int result() { return q_cm_recv_stats().last_handler_result; }
  std::unique_ptr<AppDouble> app;
};

// A body of 50 bytes: the value and a zero, four members of 11 bytes, and four status bytes. The
// third member is left empty to show that a gap stays in its place and the fourth does not move
// up.
Bytes conf(uint8_t value) {
  return cat({Bytes{value, 0}, member("301"), member("302"), member(""), member("304"), Bytes{1, 2, 0, 4}});
}

TEST_F(PbxFeatures, ConferenceMessagesMoveTheCallState) {
  q_cm_set_state(cm, Q_CM_STATE_CONNECTED);
  cm->hook = Q_CM_STATE_HOOK_OFF;  // the handset is up
  auto i = from(0x16, conf(0));
  ASSERT_GE(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_CONF_START);
  QCmIndConfBlock b = block(i[0]);
  // The message carried 0 in its first byte, yet the start indication says 1. The status message
  // further down passes its own byte, 7, through unchanged.
  EXPECT_EQ(b.value, 1);
  EXPECT_STREQ(b.member[0], "301");
  EXPECT_STREQ(b.member[1], "302");
  EXPECT_STREQ(b.member[2], "");
  EXPECT_STREQ(b.member[3], "304");
  EXPECT_EQ(hex(Bytes(b.status, b.status + 4)), "01 02 00 04");
  EXPECT_EQ(cm->sys_status, Q_CM_SYS_CONFERENCE);
  EXPECT_EQ(cm->state, Q_CM_STATE_CONFERENCING);

  i = from(0x1A, conf(7));
  ASSERT_GE(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_CONF_STATUS);
  EXPECT_EQ(block(i[0]).value, 7) << "the master byte";

  // The end message is a code followed by one member. The code decides about the state: 1 only
  // reports the member, while 0, sent next, also ends the conference and disconnects the call.
  i = from(0x17, cat({Bytes{1}, member("301")}));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_CONF_END);
  EXPECT_STREQ(AppDouble::ind(i[0], q_cm_decode_ind_conf_end).number, "301");
  EXPECT_EQ(AppDouble::ind(i[0], q_cm_decode_ind_conf_end).mode, 1);
  EXPECT_EQ(cm->state, Q_CM_STATE_CONFERENCING) << "end code 1 leaves the state";
  from(0x17, cat({Bytes{0}, member("301")}));
  EXPECT_EQ(cm->sys_status, Q_CM_SYS_CONF_END);
  EXPECT_EQ(cm->state, Q_CM_STATE_DISCONNECTED);

  i = from(0x1C, {1});
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_CONF_TRANS);
  EXPECT_EQ(AppDouble::value(i[0]), 1u);
  // Only the refusal of 2 is pinned here: no indication comes out and the handler leaves 251 as
  // its result.
  EXPECT_TRUE(from(0x1C, {2}).empty());
  EXPECT_EQ(result(), 251);
}

TEST_F(PbxFeatures, ConferenceRefusals) {
  q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
  // The same body that starts a conference in the connected state is refused while unregistered,
  // and the state must be left as it was.
  EXPECT_TRUE(from(0x16, conf(0)).empty());
  EXPECT_EQ(result(), 1000);
  EXPECT_EQ(cm->state, Q_CM_STATE_UNREGISTER);
  q_cm_set_state(cm, Q_CM_STATE_CONNECTED);
  // Twenty bytes are fewer than the 50 of a full conference body. The length has to be checked
  // before the state is moved, otherwise the call would be left conferencing with no members.
  EXPECT_TRUE(from(0x16, Bytes(20, 0)).empty());
  EXPECT_EQ(result(), Q_CM_ERR_LENGTH);
  EXPECT_EQ(cm->state, Q_CM_STATE_CONNECTED);
}

// The first byte of each message is the member's index. Indexes 0 to 2 only fill the table and
// index 3 triggers the indication, so the messages before it must give none.
TEST_F(PbxFeatures, MembersOneByOneGiveOneStatusAtTheLast) {
  EXPECT_TRUE(from(0x1B, cat({Bytes{0}, member("401")})).empty());
  EXPECT_TRUE(from(0x1B, cat({Bytes{1}, member("402")})).empty());
  EXPECT_TRUE(from(0x1B, cat({Bytes{2}, member("403")})).empty());
  EXPECT_TRUE(from(0x1B, cat({Bytes{9}, member("999")})).empty()) << "an index beyond the table stores nothing";
  auto i = from(0x1B, cat({Bytes{3}, member("404")}));
  ASSERT_EQ(i.size(), 1u) << result();
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_CONF_STATUS);
  EXPECT_STREQ(block(i[0]).member[0], "401");
  EXPECT_STREQ(block(i[0]).member[3], "404");
  EXPECT_EQ(block(i[0]).value, 0);
  // The table outlives the indication it was sent with: member 1 still reads 402 although this
  // message brought no number of its own.
  i = from(0x1B, cat({Bytes{0xFF}, member("")}));
  ASSERT_EQ(i.size(), 1u) << "0xFF sends the table as it is";
  EXPECT_STREQ(block(i[0]).member[1], "402");
}

// ---------------------------------------------------------------- spot news

TEST_F(PbxFeatures, SpotNewsTickerInBothFamilies) {
  std::string t(297, 'n');
  // In KP the text follows a two-byte length, high byte first, so 297 is sent as 01 29.
  auto kp = [&](size_t n) { return cat({Bytes{(uint8_t)(n >> 8), (uint8_t)n}, text(t, n)}); };
  auto i = from(0x1F, kp(297));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_SPOT_NEWS);
  EXPECT_EQ(AppDouble::ind(i[0], q_cm_decode_ind_spot_news).mode, 2u);
  EXPECT_EQ(std::string(AppDouble::ind(i[0], q_cm_decode_ind_spot_news).text), t);
  // One character more than the longest text accepted above. The length 01 2A is 298 and agrees
  // with the bytes sent, so it is the size limit that refuses it and not a mismatch.
  std::string l(298, 'n');
  EXPECT_TRUE(from(0x1F, cat({Bytes{0x01, 0x2A}, text(l, 298)})).empty());
  EXPECT_EQ(result(), 252);
  EXPECT_TRUE(from(0x1F, cat({Bytes{0x00, 0x50}, text("SHORT", 5)})).empty()) << "a length past the message";
  EXPECT_EQ(result(), 252);
  set_protocol_type(Q_CM_PROTOCOL_IAP);
  // IAP puts two bytes before the length. The first is the alarm flag, zero here, so the text is
  // taken without the beeps.
  i = from(0x1F, cat({Bytes{0, 0, 0, 5}, text("HELLO", 5)}));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_STREQ(AppDouble::ind(i[0], q_cm_decode_ind_spot_news).text, "HELLO");
  EXPECT_STREQ(_spot_news, "HELLO");
}

TEST_F(PbxFeatures, SpotNewsAlarmBeepsTwiceBeforeTheText) {
  // IAP with the alarm flag: two beeps, each followed by 200 ticks, in the
  // CM task before the text is read and shown
  set_protocol_type(Q_CM_PROTOCOL_IAP);
  // The count is taken before sending, because its change is the sign that the handler has
  // finished with the message.
  uint32_t before = q_cm_recv_stats().datagrams;
  pbx_->send_to(kPhoneIp, 6000, iap_datagram(_header, 0x11, 0x1F, cat({Bytes{1, 0, 0, 5}, text("ALARM", 5)})));
  uint64_t start = sim::now_ms();
  // Two waits of 200 ticks turned into milliseconds. At 100 ticks a second, for example, this is
  // 400 * 1000 / 100 = 4000 ms.
  int wait_ms = 2 * 200 * 1000 / sysClkRateGet();
  // The handler sleeps on the simulated clock, which this loop has to move itself, one millisecond
  // at a time. The second look at the count stops the clock as soon as the handler is done, and
  // the upper bound turns a stuck handler into a failed assertion instead of an endless loop.
  for (int i = 0; i < 100000 && q_cm_recv_stats().datagrams == before; ++i) {
    settle();
    if (q_cm_recv_stats().datagrams == before) sim::advance_ms(1);
  }
  ASSERT_NE(q_cm_recv_stats().datagrams, before);
  EXPECT_GE(sim::now_ms() - start, uint64_t(wait_ms)) << "the text came before the two beeps' waits";
  auto i = app->indications();
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_SPOT_NEWS);
  EXPECT_STREQ(AppDouble::ind(i[0], q_cm_decode_ind_spot_news).text, "ALARM");
  // without the flag, and in KP (no alarm byte), the text at once
  start = sim::now_ms();
  i = from(0x1F, cat({Bytes{0, 0, 0, 5}, text("QUIET", 5)}));
  ASSERT_EQ(i.size(), 1u);
  set_protocol_type(Q_CM_PROTOCOL_KP);
  i = from(0x1F, cat({Bytes{0, 5}, text("QUIET", 5)}));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(sim::now_ms(), start) << "no wait without the alarm";
}

TEST_F(PbxFeatures, SpotCallAndLongInformation) {
  // Each pair of slashes encloses one line, so "/a//b/" is kept as "a" and "b", each ended by a
  // line feed. The text is only stored; no indication is due.
  EXPECT_TRUE(from(0x20, cat({Bytes{0, 6}, text("/a//b/", 298)})).empty());
  EXPECT_STREQ(_spot_call, "a\nb\n");
  // Builds one part of a long text. The length field is six more than the text, as many bytes as
  // the length and the sequence number take together, so "first " is sent with 12. The text field
  // is always 256 bytes and the end marker follows it twice.
  auto part = [](uint32_t seq, const std::string& t, uint8_t mark) {
    Bytes b = cat({Bytes{(uint8_t)((t.size() + 6) >> 8), (uint8_t)(t.size() + 6)},
                   Bytes{(uint8_t)(seq >> 24), (uint8_t)(seq >> 16), (uint8_t)(seq >> 8), (uint8_t)seq}, text(t, 256, 0)});
    b.push_back(mark);
    b.push_back(mark);
    return b;
  };
  // The marker 0xFC says that more parts follow and 0xFE that this is the last one, so only the
  // third part gives an indication.
  EXPECT_TRUE(from(0x39, part(0, "first ", 0xFC)).empty());
  EXPECT_TRUE(from(0x39, part(1, "second ", 0xFC)).empty());
  auto i = from(0x39, part(2, "third", 0xFE));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_SPOT_INFO);
  // This compares addresses, not characters: the indication carries the location of the buffer,
  // and the application reads the text from there.
  EXPECT_EQ(AppDouble::ind(i[0], q_cm_decode_ind_address).text, q_cm_spot_info_text());
  EXPECT_STREQ(q_cm_spot_info_text(), "first second third");
  // beyond the buffer
  std::string big(250, 'z');
  // Four parts of 250 come to 1000 bytes and still fit. The fifth would make 1250, so it is
  // refused and its end marker brings no indication.
  for (uint32_t s = 0; s < 4; ++s) EXPECT_TRUE(from(0x39, part(s, big, 0xFC)).empty());
  EXPECT_TRUE(from(0x39, part(4, big, 0xFE)).empty());
  EXPECT_EQ(result(), 254) << "1250 bytes do not fit 1056";
  EXPECT_TRUE(from(0x39, part(0, "x", 0x12)).empty());
  EXPECT_EQ(result(), 254) << "an unknown end marker";
}

// Six slots of 40 bytes, each a key of eight equal bytes and a label of 32. With fewer than six
// entries, the slot after the last one begins with the end marker twice; with six there is no room
// for it and end is not used.
Bytes choices(int first, int n, uint8_t end) {
  Bytes b = {0, 0};
  for (int k = 0; k < 6; ++k) {
    Bytes slot(40, 0);
    if (k < n) {
      for (int j = 0; j < 8; ++j) slot[(size_t)j] = (uint8_t)(first + k);
      std::snprintf(reinterpret_cast<char*>(slot.data() + 8), 32, "CHOICE %d", first + k);
    } else if (k == n) {
      slot[0] = slot[1] = end;
    }
    b.insert(b.end(), slot.begin(), slot.end());
  }
  return b;
}

TEST_F(PbxFeatures, AChoiceListOfTwentyAndTheChosenKeyGoesBack) {
  // twenty-two offered in four messages: the list keeps twenty
  EXPECT_TRUE(from(0x37, choices(1, 5, 0xFC)).empty());
  EXPECT_EQ(result(), 255);
  EXPECT_TRUE(from(0x37, choices(6, 6, 0)).empty()) << "six entries: the list goes on";
  EXPECT_TRUE(from(0x37, choices(12, 6, 0)).empty());
  // Seventeen entries have come so far, and these five are numbers 18 to 22. The first three fill
  // the list to twenty and the other two are dropped, but the end marker still has the list
  // reported.
  auto i = from(0x37, choices(18, 5, 0xFE));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_SPOT_CHOICE);
  QCmSpotChoice* c = q_cm_spot_choice(cm);
  EXPECT_EQ(c->count, 20u);
  EXPECT_STREQ(c->entry[19].label, "CHOICE 20");
  EXPECT_EQ(c->entry[0].key[0], 1);
  // the user picks entry 7
  Bytes key(c->entry[6].key, c->entry[6].key + 8);
  // The application returns only the eight key bytes, not the position in the list. Entry index 6
  // was built with first + k = 7, hence the eight 07 bytes expected at the PBX.
  app->request(Q_KV_CM_REQ_SPOT_CHOICE, key);
  settle();
  std::vector<TestUdp::Got> got = pbx_->wait(200);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(hex({got[0].bytes.begin() + 10, got[0].bytes.end()}), "27 21 4E 00 07 07 07 07 07 07 07 07");
  // a new list starts over
  i = from(0x37, choices(40, 2, 0xFE));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(c->count, 2u);
  // The third place held "CHOICE 3" from the list before, so this fails if a shorter list leaves
  // old labels behind.
  EXPECT_STREQ(c->entry[2].label, "") << "labels past the list are emptied";
}

// ---------------------------------------------------------------- executive and secretary

TEST_F(PbxFeatures, SecretaryStatesArePublishedWhenAllHaveCome) {
  cm->is_req_data_end = 1;
  QCmExecSecr& e = cm->exec_secr;
  e.mode = 2;
  e.partner_count = 3;
  e.states_received = 0;
  // 0xFF stands for a state that has not come yet. The fourth place keeps it to the end, as there
  // are only three partners.
  std::memset(e.state, 0xFF, 4);
  std::strcpy(e.partner_tel[0], "301");
  std::strcpy(e.partner_tel[1], "302");
  std::strcpy(e.partner_tel[2], "303");
  auto st = [](const char* n, uint8_t s) { return cat({tel4(n), Bytes{s, 0}}); };
  EXPECT_TRUE(from(0x3A, st("301", 1)).empty());
  EXPECT_EQ(from(0x3A, st("999", 4)).size(), 1u) << "no partner's number: counted, no state, reported";
  EXPECT_EQ(e.states_received, 2u);
  auto i = from(0x3A, st("302", 2));
  ASSERT_EQ(i.size(), 1u) << "three received, but only two partners have a state";
  // The count has reached partner_count because the unknown number was counted too, but 303 still
  // has no state. The item therefore has to stay at 0 despite the report.
  EXPECT_EQ(cm->request_data[Q_CM_ITEM_EXEC_STATE], 0);
  i = from(0x3A, st("303", 3));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_EXEC_STATUS);
  EXPECT_EQ(hex({e.state, e.state + 4}), "01 02 03 FF");
  // fixed messages and status texts
  Bytes fixed;
  // Eight fields of 16 characters filled up with blanks. The blanks at the end are taken off when
  // stored, which leaves nothing of the third one.
  for (int k = 0; k < 8; ++k) fixed = cat({fixed, text(k == 2 ? "" : "FIXED " + std::to_string(k), 16)});
  from(0x3B, fixed);
  EXPECT_STREQ(e.fixed_msg[1], "FIXED 1");
  EXPECT_STREQ(e.fixed_msg[2], "") << "sixteen blanks";
  Bytes data;
  // The records come in another order than the partners and one has no number, so texts must be
  // placed by number. Partner p owns texts 2p and 2p+1: 302 is partner 1 and its first text lands
  // in 2, while 303 is partner 2 and its second lands in 5.
  const char* nums[4] = {"302", "", "301", "303"};
  for (int r = 0; r < 4; ++r)
    data = cat({data, tel4(nums[r]),
                text(std::string("A") + nums[r], 16), text(std::string("B") + nums[r], 16)});
  from(0x3C, data);
  EXPECT_STREQ(e.status_text[2], "A302");
  EXPECT_STREQ(e.status_text[1], "B301");
  EXPECT_STREQ(e.status_text[5], "B303");
  EXPECT_EQ(cm->request_data[Q_CM_ITEM_EXEC_DATA], 1);
}

TEST_F(PbxFeatures, AnExecutiveIgnoresAnotherNumberButStillReports) {
  cm->is_req_data_end = 1;
  QCmExecSecr& e = cm->exec_secr;
  e.mode = 1;
  std::strcpy(cm->alias, "4021");
  e.state[0] = 0xFF;
  // An executive has a single state, its own, matched against the alias. A foreign number changes
  // nothing in it but is still indicated; the same message with 4021 then stores the 2.
  auto i = from(0x3A, cat({tel4("5555"), Bytes{2, 0}}));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(e.state[0], 0xFF);
  EXPECT_EQ(cm->request_data[Q_CM_ITEM_EXEC_STATE], 0);
  from(0x3A, cat({tel4("4021"), Bytes{2, 0}}));
  EXPECT_EQ(e.state[0], 2);
}

}  // namespace
