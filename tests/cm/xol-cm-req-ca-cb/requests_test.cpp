// The applications' requests as a table, in both protocol families: the
// request's payload goes in through the request pipe, the WIDE message's
// bytes come out at the PBX (or the request is refused and nothing goes
// out); the settings, forwarding and volume requests turned into the
// station record; a request shorter than its id needs is refused with a
// console line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_normal.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_db0.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "support/app_double.h"
#include "support/cm_world.h"
#include "request_world.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Adds nothing to its base. Each test calls registered() first, which sets the family and the idle
// state and empties the socket, the console and the indications.
class Requests : public RequestWorld {};

// A WIDE datagram as the telephone builds it: the template, port 0x0101,
// the length, dtask 2, then class, sub-id and the bytes from 12.
Bytes wide(uint8_t cls, uint8_t sid, Bytes from12, size_t length) {
  // Bytes 4 and 5 are left at zero and filled in at the end, because the length counts the whole
  // datagram. Data shorter than length is followed by zeros, so a row can ask for trailing bytes
  // without writing them out; data that is longer would be cut.
  Bytes d = {0x7E, 0x80, 0x01, 0x01, 0, 0, 0x02, 0x8B, 0x10, 0x11, cls, sid};
  d.insert(d.end(), from12.begin(), from12.end());
  d.resize(length, 0);
  d[4] = (uint8_t)(length >> 8);
  d[5] = (uint8_t)length;
  return d;
}
// An empty packed number is nothing but FF, so this serves both for the rest of a number and for
// members left out.
Bytes ff(size_t n) { return Bytes(n, 0xFF); }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes v;
  for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}
// Pads with zeros by default, which also ends the strings inside a request. Text fields in the
// expected datagrams pass a blank instead, as those have no terminator.
Bytes text(const std::string& t, size_t size, uint8_t pad = 0) {
  Bytes v(size, pad);
  std::memcpy(v.data(), t.data(), std::min(t.size(), size));
  return v;
}
Bytes u32(uint32_t v) { return {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v}; }  // big-endian
// Some messages change their class with the family. Rows that write 0x27 directly expect the same
// class in both.
uint8_t cls(int family) { return family == Q_CM_PROTOCOL_KP ? 0x29 : 0x27; }
// One data byte, but a length of 14, so a zero follows the busy byte.
Bytes prog_busy(int family, uint8_t busy) { return wide(cls(family), 0x04, {busy}, 14); }

// One row of the table. An empty list from out means that the request must send nothing at all.
struct Case {
  const char* what;
  uint32_t id;
  // Runs after registered() and before the request is sent, so what it writes into the handle is
  // what the request will find there.
  std::function<Bytes(QCm*)> payload;  // also prepares the handle
  std::function<std::vector<Bytes>(int family)> out;
};

const Case kCases[] = {
    {"program messages 16 to 20", Q_KV_CM_REQ_PROGRAM_MSG,
     [](QCm* cm) {
       // Each stored message takes 17 bytes, 16 characters and the terminator, so message 16
       // begins at 15 * 17 = 255. The payload stays empty because the texts are read from the
       // handle.
       for (int i = 15; i < 20; ++i) std::snprintf((char*)cm->program_msg + 17 * i, 17, "M%d", i + 1);
       return Bytes{};
     },
     [](int) {
       Bytes b;
       // On the wire the terminator goes and blanks fill the field: five times 16 is 80 bytes,
       // which with the 12 in front makes 92.
       for (int i = 16; i <= 20; ++i) b = cat({b, text("M" + std::to_string(i), 16, ' ')});
       return std::vector<Bytes>{wide(0x27, 0x0A, b, 92)};
     }},
    {"a program message above 20 is refused", Q_KV_CM_REQ_PROGRAM_MSG_SELECT, [](QCm*) { return Bytes{21, 0, 0, 0}; },
     [](int) { return std::vector<Bytes>{}; }},
    {"conference groups", Q_KV_CM_REQ_CONF_GROUP,
     [](QCm*) {
       // In a request each number is a string of 23 bytes. Four of them come before the group's
       // name, which puts it at 4 * 23 = 92.
       Bytes g(548, 0);
       std::memcpy(g.data(), "1234", 4);
       std::memcpy(g.data() + 23, "5678", 4);
       std::memcpy(g.data() + 92, "TEAM", 4);
       return g;
     },
     [](int) {
       // A group is sent as four packed numbers of 11 bytes and a name of 16, 60 in all. Five
       // groups with the 12 bytes in front give 312, and the four groups left empty are sent as
       // well.
       Bytes first = cat({Bytes{0x12, 0x34}, ff(9), Bytes{0x56, 0x78}, ff(9), ff(22), text("TEAM", 16, ' ')});
       Bytes rest;
       for (int g = 1; g < 5; ++g) rest = cat({rest, ff(44), text("", 16, ' ')});
       return std::vector<Bytes>{wide(0x27, 0x0F, cat({first, rest}), 312)};
     }},
    {"conference set with two members, then dial and busy", Q_KV_CM_REQ_CONF_SET,
     [](QCm*) {
       Bytes m(92, 0);
       std::memcpy(m.data(), "301", 3);
       std::memcpy(m.data() + 23, "302", 3);
       return m;
     },
     [](int f) {
       // Three datagrams in a fixed order: the members, then the dial message, then the busy
       // state. The comparison goes by position, so a change of order fails the row.
       Bytes set = cat({Bytes{0x30, 0x1F}, ff(9), Bytes{0x30, 0x2F}, ff(9), ff(22)});
       return std::vector<Bytes>{wide(0x27, 0x12, set, 56), wide(cls(f), 0x11, {}, 13), prog_busy(f, 1)};
     }},
    {"conference delete", Q_KV_CM_REQ_CONF_DELETE, [](QCm*) { return Bytes{2, 0, 0, 0}; },
     [](int f) { return std::vector<Bytes>{wide(cls(f), 0x13, {2}, 13)}; }},
    {"conference add", Q_KV_CM_REQ_CONF_ADD,
     [](QCm*) { return cat({Bytes{1}, text("4021", 23)}); },
     [](int f) { return std::vector<Bytes>{wide(cls(f), 0x14, cat({Bytes{1, 0x40, 0x21}, ff(9)}), 24)}; }},
    {"conference transfer", Q_KV_CM_REQ_CONF_TRANS, [](QCm*) { return text("4021", 12); },
     [](int f) { return std::vector<Bytes>{wide(cls(f), 0x15, {0x40, 0x21, 0xFF, 0xFF}, 17)}; }},
    {"conference screen opens", Q_KV_CM_REQ_CONF_STATE, [](QCm*) { return u32(1); },
     [](int f) { return std::vector<Bytes>{prog_busy(f, 1)}; }},
    {"soft key", Q_KV_CM_REQ_SOFT_KEY, [](QCm*) { return Bytes{3, 7, 0, 0}; },
     [](int) { return std::vector<Bytes>{wide(0x27, 0x0D, {7}, 13)}; }},
    {"program key", Q_KV_CM_REQ_PROG_KEY, [](QCm*) { return Bytes{3, 9, 0, 0}; },
     [](int f) { return std::vector<Bytes>{prog_busy(f, 0), wide(0x27, 0x0E, {9}, 13)}; }},
    {"spot choice: the cancel key", Q_KV_CM_REQ_SPOT_CHOICE, [](QCm*) { return ff(8); },
     [](int) { return std::vector<Bytes>{wide(0x27, 0x21, cat({Bytes{0x4C, 0}, ff(8)}), 22)}; }},
    {"spot choice: a key", Q_KV_CM_REQ_SPOT_CHOICE, [](QCm*) { return Bytes{1, 2, 3, 4, 5, 6, 7, 8}; },
     [](int) { return std::vector<Bytes>{wide(0x27, 0x21, {0x4E, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 22)}; }},
    {"executive state", Q_KV_CM_REQ_EXEC_STATUS,
     [](QCm* cm) {
       // Mode 1 is the executive, whose number comes from the alias. The request names index 0 and
       // state 3, and both the packed number and the state are expected in the datagram.
       cm->exec_secr.mode = 1;
       std::strcpy(cm->alias, "4021");
       return cat({u32(0), u32(3)});
     },
     [](int) { return std::vector<Bytes>{wide(0x27, 0x22, {0x40, 0x21, 0xFF, 0xFF, 3}, 18)}; }},
    {"secretary status texts of partner 1", Q_KV_CM_REQ_EXEC_STATUS,
     [](QCm* cm) {
       cm->exec_secr.mode = 2;
       std::strcpy(cm->exec_secr.partner_tel[1], "302");
       std::strcpy(cm->exec_secr.status_text[2], "OUT");
       std::strcpy(cm->exec_secr.status_text[3], "BACK AT 3");
       // The state 0xFFFFFFFF asks for the texts to be sent instead of a state. For partner 1
       // these are status texts 2 and 3, the pair that starts at twice the index.
       return cat({u32(1), u32(0xFFFFFFFFu)});
     },
     [](int) {
       return std::vector<Bytes>{
           wide(0x27, 0x23, cat({Bytes{0x30, 0x2F, 0xFF, 0xFF}, text("OUT", 16, ' '), text("BACK AT 3", 16, ' ')}), 48)};
     }},
    {"applications busy in the add-on module's call window", Q_KV_CM_REQ_PROG_BUSY,
     [](QCm*) { return cat({u32(1), u32(Q_APP_STATE_CALL_AOM)}); },
     [](int f) { return std::vector<Bytes>{prog_busy(f, f == Q_CM_PROTOCOL_KP ? 0 : 1)}; }},
    {"ring type: nothing goes out", Q_KV_CM_REQ_RING_TYPE, [](QCm*) { return u32(2); },
     [](int) { return std::vector<Bytes>{}; }},
    {"a conference add shorter than its id needs", Q_KV_CM_REQ_CONF_ADD, [](QCm*) { return Bytes{1, '4', '0'}; },
     [](int) { return std::vector<Bytes>{}; }},
    {"an executive status shorter than its id needs", Q_KV_CM_REQ_EXEC_STATUS, [](QCm*) { return u32(0); },
     [](int) { return std::vector<Bytes>{}; }},
};

TEST_F(Requests, EachRequestGivesItsWideMessageInBothFamilies) {
  for (int family : {Q_CM_PROTOCOL_KP, Q_CM_PROTOCOL_IAP}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.what) + (family == Q_CM_PROTOCOL_KP ? " (KP)" : " (IAP)"));
      // Done again for every row, so that datagrams or a state left by one row cannot count for
      // the next. It does not undo what a row wrote elsewhere in the handle, such as the executive
      // mode, so a row must set up all it relies on.
      registered(family);
      Bytes payload = c.payload(cm);
      auto got = ask(c.id, payload);
      auto want = c.out(family);
      // Has to be an assertion that ends the test, because the loop below indexes got by the size
      // of want.
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(hex(got[i]), hex(want[i])) << "datagram " << i;
    }
  }
}

TEST_F(Requests, CallStartDialsTheNumberAsOneDigitString) {
  for (int family : {Q_CM_PROTOCOL_KP, Q_CM_PROTOCOL_IAP}) {
    registered(family);
    // The number is a zero-filled string of 50 bytes, with two more bytes behind it left at zero.
    Bytes m = text("40215", 50);
    m.resize(52, 0);
    auto got = ask(Q_KV_CM_REQ_CALL_START, m);
    ASSERT_EQ(got.size(), 1u) << family;
    EXPECT_EQ(got[0][11], 0x05) << "DIGIT_STR";
    // Five digits leave half a byte over, which is filled with F.
    EXPECT_EQ(hex({got[0].begin() + 12, got[0].begin() + 15}), "40 21 5F");
    EXPECT_EQ(cm->own_call_flag, 1u);
  }
}

TEST_F(Requests, ConferenceChangesWithTheHandsetUpSendTheHookEvents) {
  registered(Q_CM_PROTOCOL_KP);
  // With the handset up and the loudspeaker on, closing the conference screen gives the busy
  // message and then one event for each of the two.
  cm->hook = 1;
  cm->speaker = 1;
  auto got = ask(Q_KV_CM_REQ_CONF_STATE, u32(0));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(hex({got[0].begin() + 10, got[0].begin() + 13}), "29 04 00");
  EXPECT_EQ(got[1][11], 0x00) << "EVENT_DATA: the hook";
  EXPECT_EQ(got[2][11], 0x00) << "EVENT_DATA: the loudspeaker";
  // a program key during en-bloc dialling with the handset up: off-hook first
  q_cm_set_state(cm, Q_CM_STATE_ENBLOC_DIAL);
  // With the loudspeaker off there is only one event, the hook's. It must come before the key, so
  // that the PBX sees the telephone off-hook when the key arrives.
  cm->speaker = 0;
  got = ask(Q_KV_CM_REQ_PROG_KEY, {0, 5, 0, 0});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1][11], 0x00);
  EXPECT_EQ(hex({got[2].begin() + 10, got[2].end()}), "27 0E 05");
}

TEST_F(Requests, RequestsThatOnlyTellTheApplications) {
  registered(Q_CM_PROTOCOL_KP);
  app->indications();
  struct Case {
    const char* what;
    uint32_t id;
    // Copied into _spot_info before the request. The spot display request takes its input from
    // there, which is why every row can be sent with an empty payload.
    QCmSpotInfo spot;
    uint32_t ind;       // 0: none
    // Compared only for spot news, as its mode. Rows with another indication leave it at 0.
    uint32_t value;     // at +4
  };
  const Case kCases[] = {
      {"the spot choice on display", Q_KV_CM_REQ_SPOT_DISP_INFO, {0, 0, 1, 1, 0, 0}, Q_KV_CM_IND_SPOT_CALL, 0},
      {"a new spot text on display", Q_KV_CM_REQ_SPOT_DISP_INFO, {1, 0, 0, 1, 0, 0}, Q_KV_CM_IND_SPOT_NEWS, 1},
      {"the spot display off", Q_KV_CM_REQ_SPOT_DISP_INFO, {1, 0, 0, 0, 0, 0}, Q_KV_CM_IND_SPOT_NEWS, 0},
      {"the display on without a text", Q_KV_CM_REQ_SPOT_DISP_INFO, {0, 0, 0, 1, 0, 0}, 0, 0},
      {"the PC link's transfer done", Q_KV_CM_REQ_MIREL_OK, {}, 56, 0},
      {"the PC link's transfer failed", Q_KV_CM_REQ_MIREL_ERR, {}, 56, 0},
      {"an address conflict seen by the applications", Q_KV_CM_REQ_IPDUP, {}, 0, 0},
      {"a warning window", Q_KV_CM_REQ_WARNING_OPEN, {}, 0, 0},
  };
  for (const Case& c : kCases) {
    _spot_info = c.spot;
    auto sent = ask(c.id, {});
    // These two rows are the only ones that also send to the PBX. For them just the id of the
    // indication is checked further down.
    if (c.ind == 56) {
      // the PC link's end also tells the PBX the telephone is free again
      ASSERT_EQ(sent.size(), 1u) << c.what;
      EXPECT_EQ(hex({sent[0].begin() + 10, sent[0].end()}), "29 04 00 00") << c.what << ": PROGRAM_BUSY 0";
    } else {
      EXPECT_TRUE(sent.empty()) << c.what << ": nothing to the PBX";
    }
    auto inds = app->indications();
    if (!c.ind) {
      EXPECT_TRUE(inds.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(inds.size(), 1u) << c.what;
    EXPECT_EQ(AppDouble::id_of(inds[0]), c.ind) << c.what;
    if (c.ind == Q_KV_CM_IND_SPOT_CALL)
      EXPECT_EQ(AppDouble::ind(inds[0], q_cm_decode_ind_address).text, _spot_call) << c.what;
    else if (c.ind == Q_KV_CM_IND_SPOT_NEWS)
      EXPECT_EQ(AppDouble::ind(inds[0], q_cm_decode_ind_spot_news).mode, c.value) << c.what;
  }
  // under the IAP family the spot display request does nothing
  registered(Q_CM_PROTOCOL_IAP);
  // The IAP case looks at the indications only; the datagrams returned by ask() are dropped here.
  _spot_info = QCmSpotInfo{0, 0, 0, 0, 0, 0};
  ask(Q_KV_CM_REQ_SPOT_DISP_INFO, {});
  EXPECT_TRUE(app->indications().empty());
}

TEST_F(Requests, AShortRequestIsRefusedWithAConsoleLine) {
  registered(Q_CM_PROTOCOL_KP);
  // The sizes in the console line include the four bytes of the id: 10 + 4 = 14 were sent, and 92
  // + 4 = 96 are needed for four members of 23 bytes.
  app->request(Q_KV_CM_REQ_CONF_SET, Bytes(10, 0));
  settle();
  EXPECT_NE(console().find("request 13 refused: 14 bytes, it needs 96"), std::string::npos);
}

TEST_F(Requests, IapMessagesGoToTheCallServerNode) {
  registered(Q_CM_PROTOCOL_IAP);
  // registered() leaves this address at 0. Once set, it decides where IAP messages go, so the
  // first request still reaches the PBX and the same request after the change must not.
  cm->cm_ip = 0x7F000001;  // the PBX's own address, as the version check may name it
  auto got = ask(Q_KV_CM_REQ_SOFT_KEY, {0, 4, 0, 0});
  ASSERT_EQ(got.size(), 1u);
  cm->cm_ip = 0x7F000063;  // elsewhere: the PBX's socket hears nothing
  got = ask(Q_KV_CM_REQ_SOFT_KEY, {0, 4, 0, 0});
  EXPECT_TRUE(got.empty());
}

// ---------------------------------------------------------------- the station record

TEST_F(Requests, SettingsForwardingAndVolumesGoIntoTheStationRecord) {
  for (int family : {Q_CM_PROTOCOL_KP, Q_CM_PROTOCOL_IAP}) {
    SCOPED_TRACE(family == Q_CM_PROTOCOL_KP ? "KP" : "IAP");
    bool kp = family == Q_CM_PROTOCOL_KP;
    registered(family);
    // The settings request has no payload: the record is built from this section of the handle,
    // which therefore has to be filled before asking.
    QCmPhoneSetup& s = cm->phone_setup;
    std::strcpy(s.passwd, "4709");
    std::strcpy(s.my_name, "FRONT DESK OFFICE");
    s.language = 1;
    s.dial_mode = 1;
    s.ring_vol = 5;
    s.speaker_vol = 12;
    s.bgm_vol = 9;
    s.headset_use = 1;
    s.add_onoff[9] = 1;
    s.ring_color = 3;
    auto got = ask(Q_KV_CM_REQ_PHONE_SETUP, {});
    ASSERT_EQ(got.size(), 1u);
    const Bytes& d = got[0];
    // The 12 bytes in front are included, so the record itself is 202 bytes in KP and 94 in IAP.
    // Its fields lie at different offsets in each, hence the choice of constant in every check.
    ASSERT_EQ(d.size(), kp ? 214u : 106u);
    EXPECT_EQ(d[11], 0x06);
    const uint8_t* r = d.data() + 12;
    int pswd = kp ? DB0KP_PSWD : DB0_PSWD;
    // The password is sent as one digit value to a byte, neither packed nor as characters.
    EXPECT_EQ(hex({r + pswd, r + pswd + 4}), "04 07 00 09");
    EXPECT_EQ(r[kp ? DB0KP_LANGUAGE : DB0_LANGUAGE], 1);
    EXPECT_EQ(r[kp ? DB0KP_DIAL_MODE : DB0_DIAL_MODE], 1);
    // Volumes are one lower in the record than in the settings: 5 becomes 4 here, 12 becomes 11
    // for the loudspeaker and 9 becomes 8 for the background music.
    EXPECT_EQ(r[kp ? DB0KP_RING_VOL : DB0_RING_VOL], 4) << "less one";
    EXPECT_EQ(r[kp ? DB0KP_SPEAKER_VOL : DB0_SPEAKER_VOL], 11);
    // The name field takes 11 characters, so the name is cut after the blank. Only the KP record
    // has the long field that keeps all 17.
    EXPECT_EQ(std::string(r + (kp ? DB0KP_STN_NAME : DB0_STN_NAME), r + (kp ? DB0KP_STN_NAME : DB0_STN_NAME) + 11),
              "FRONT DESK ");
    if (kp) {
      EXPECT_EQ(r[DB0KP_BGM_VOL], 8);
      EXPECT_EQ(r[DB0KP_SWITCHES + 2], 1);
      EXPECT_EQ(r[DB0KP_ADD_ONOFF + 9], 1);
      EXPECT_EQ(std::string(r + DB0KP_LONG_NAME, r + DB0KP_LONG_NAME + 17), "FRONT DESK OFFICE");
    } else {
      EXPECT_EQ(r[DB0_RING_COLOR], 3);
      EXPECT_EQ(cm->bell_index, 3) << "the IAP ring colour is also the telephone's own";
    }
    // forwarding
    cm->forward.type = Q_CM_FORWARD_NOANSWER;
    // Every destination gets its own number, "11" to "66", so a number found in the wrong slot
    // shows which index it came from.
    for (int t = 0; t < 6; ++t) std::snprintf(cm->forward.dest[t], 23, "%d%d", t + 1, t + 1);
    cm->forward.on[0] = 1;
    got = ask(Q_KV_CM_REQ_SET_FORWARD, {});
    ASSERT_EQ(got.size(), 1u);
    // got now holds the new answer, so the pointer must be taken again; the old one led into a
    // datagram that no longer exists.
    r = got[0].data() + 12;
    if (kp) {
      EXPECT_EQ(r[DB0KP_FWD_TYPE], 2);
      const char* slots[5] = {"11 FF", "22 FF", "33 FF", "55 FF", "66 FF"};  // type 3 is skipped
      for (int i = 0; i < 5; ++i)
        EXPECT_EQ(hex({r + DB0KP_FWD_DGT + 11 * i, r + DB0KP_FWD_DGT + 11 * i + 2}), slots[i]) << i;
    } else {
      EXPECT_EQ(r[DB0_FWD_ALL_SET], 1);
      EXPECT_EQ(r[DB0_FWD_BUSY_SET], 0);
      // In IAP the no-answer number is the third destination, index 2, and is sent although only
      // the switch for index 0 is on.
      EXPECT_EQ(hex({r + DB0_FWD_NOA_NUM, r + DB0_FWD_NOA_NUM + 2}), "33 FF");
    }
    // volumes: background music only in KP
    s.bgm_vol = 3;
    // The payload is the volume's type, its value and a third word left at 0. The section was
    // given the same value just before, so the record is expected to hold 3 less one in KP.
    got = ask(Q_KV_CM_REQ_VOL_SET, cat({u32(4), u32(3), u32(0)}));
    if (kp) {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0][12 + DB0KP_BGM_VOL], 2);
    } else {
      EXPECT_TRUE(got.empty()) << "type 4 has no place in the IAP record";
    }
    s.handset_vol = 7;
    got = ask(Q_KV_CM_REQ_VOL_SET, cat({u32(2), u32(7), u32(0)}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][12 + (kp ? DB0KP_HANDSET_VOL : DB0_HANDSET_VOL)], 6);
    // a program message choice
    got = ask(AppDouble::req(QCmReqByte{Q_KV_CM_REQ_PROGRAM_MSG_SELECT, 5}, q_cm_encode_req_byte));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][12 + (kp ? DB0KP_PGM_MSG : DB0_PGM_MSG)], 5);
  }
}

TEST_F(Requests, SettingsWhileUnregisteredStayInTheSection) {
  registered(Q_CM_PROTOCOL_KP);
  // Must follow registered(), which makes the call manager idle. Without a registration there is
  // no PBX to tell, so none of the three requests may send anything.
  q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
  // Set beforehand so that the check at the end can see the volume request clear it even though
  // nothing is sent.
  cm->is_vol_state = 1;
  for (uint32_t id : {Q_KV_CM_REQ_PHONE_SETUP, Q_KV_CM_REQ_SET_FORWARD}) EXPECT_TRUE(ask(id, {}).empty()) << id;
  EXPECT_TRUE(ask(Q_KV_CM_REQ_VOL_SET, cat({u32(1), u32(3), u32(0)})).empty());
  EXPECT_EQ(cm->is_vol_state, 0u) << "the volume window counts as closed";
}

TEST_F(Requests, WindowAndConferenceStates) {
  registered(Q_CM_PROTOCOL_KP);
  // The add-on module's call window is kept as the plain call window. In KP the busy flag of 1 is
  // also turned into 0, where IAP would pass it on.
  ask(Q_KV_CM_REQ_PROG_BUSY, cat({u32(1), u32(Q_APP_STATE_CALL_AOM)}));
  EXPECT_EQ(cm->WinState, Q_APP_STATE_CALL);
  EXPECT_EQ(cm->prog_busy, 0u) << "KP reports 0 to the PBX";
  ask(Q_KV_CM_REQ_VOL_OPEN, u32(1));
  EXPECT_EQ(cm->is_vol_state, 1u);
  // Opening the screen moves the idle telephone into the conference state, and closing it leads
  // back to idle.
  ask(Q_KV_CM_REQ_CONF_STATE, u32(1));
  EXPECT_EQ(cm->state, Q_CM_STATE_CONFERENCE);
  ask(Q_KV_CM_REQ_CONF_STATE, u32(0));
  EXPECT_EQ(cm->state, Q_CM_STATE_IDLE);
  q_cm_set_state(cm, Q_CM_STATE_CONNECTED);
  // The connected state is neither a conference nor dialling, so the time-out must neither send a
  // datagram nor drop the call.
  EXPECT_TRUE(ask(Q_KV_CM_REQ_TIMEOUT, {}).empty());
  EXPECT_EQ(cm->state, Q_CM_STATE_CONNECTED) << "a time-out outside a conference or dialling does nothing";
}

}  // namespace
