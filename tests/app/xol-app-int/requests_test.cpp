// Every request of the graphical side, ids 0 to 42, as one table: the
// sender's record as the call manager's reader receives it (its bytes up to
// the record's length, every byte after the fields zero), and for each
// request that reaches the PBX the message the PBX simulator logs, in both
// protocol families. The ids no screen sends have no sender; KEY sends
// nothing at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "support/app_double.h"
#include "support/cm_request_recorder.h"
#include "support/cm_world.h"
#include "support/hex_text.h"
#include "support/pbx_peer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The suite's parameter. The whole table runs once for each family, and the type also decides
// which of a row's two simulator names is looked for.
struct Family {
  int type;
};
// The test framework finds this by argument-dependent lookup and prints the parameter with it
// instead of its raw bytes. Whatever is not KP prints as IAP, so a third family would need its own
// branch.
void PrintTo(const Family& f, std::ostream* os) { *os << (f.type == Q_CM_PROTOCOL_KP ? "KP" : "IAP"); }

// A record: its leading bytes in hexadecimal and its length; every byte
// after the leading ones is zero.
struct Record {
  // Digit pairs, with spaces permitted between whole pairs.
  std::string head;
  // The full length, id included; it is also the value the sender has to return.
  size_t length;
  // It spares a row a long run of zeros: request 1 is 56 bytes long and has a 1 at offset 54. A
  // value of -1 means there is no such byte.
  int at = -1;          // one more byte further on: its place and value
  uint8_t value = 0;
};

struct Case {
  uint32_t id;
  // Senders that take the handle alone go in by name; the others are wrapped in a lambda that
  // fixes their arguments.
  std::function<int(_QApp*)> send;   // null: no sender
  Record record;                     // length 0: nothing reaches the reader
  const char* pbx_kp;                // the simulator's name, or null: nothing reaches the PBX
  const char* pbx_iap;
};

// A digit left without its partner at the end is dropped by the loop's bound, and an empty string
// gives an empty vector.
Bytes from_hex(const std::string& h) {
  Bytes b;
  for (size_t i = 0; i + 1 < h.size(); i += 2) {
    if (h[i] == ' ') {
      // Stepping back one makes the loop's advance of two a net advance of one. With "00 05" the
      // space is met at 2, i becomes 1 and then 3, where "05" starts. At index 0 the unsigned
      // value wraps and comes back to 1.
      --i;
      continue;
    }
    b.push_back((uint8_t)std::stoul(h.substr(i, 2), nullptr, 16));
  }
  return b;
}

// Builds the full record a row describes. Padding comes before the single byte, because that
// byte's place lies beyond the leading ones and exists only after the resize. The place must be
// below the length, since the index is not checked.
Bytes expected(const Record& r) {
  Bytes b = from_hex(r.head);
  b.resize(r.length, 0);
  if (r.at >= 0) b[(size_t)r.at] = r.value;
  return b;
}

// The caller's records in the target's layout.
uint8_t g_sms[108];
// As long as the record it becomes: the id takes the first four bytes, so the caller's data starts
// at 4. The SMS buffer differs: its 108 bytes follow the id whole, which makes 112.
uint8_t g_groups[552];
uint8_t g_conf_set[96];
uint8_t g_conf_add[28];
// Eight different non-zero bytes, so a shifted, swapped or shortened copy shows in the comparison.
const uint8_t kSpot[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// Refills the buffers from zero for each test. The rows pass the arrays' addresses when their
// lambdas run, so the table can be built once and still send what was written here.
void make_records() {
  std::memset(g_sms, 0, sizeof g_sms);
  // Offset 8 here is offset 12 in the record, behind the four id bytes; the text at 25 likewise
  // lands at 29.
  std::memcpy(g_sms + 8, "4021", 4);
  std::memcpy(g_sms + 25, "HELLO", 5);
  std::memset(g_groups, 0, sizeof g_groups);
  std::memcpy(g_groups + 4, "2001", 4);   // group 0, member 0
  std::memcpy(g_groups + 4 + 92, "SALES", 5);
  std::memset(g_conf_set, 0, sizeof g_conf_set);
  // Places are 23 bytes wide from offset 4. The expected record has "2002" at 4 and "2004" at 27,
  // so the sender closes the gaps: places 2 and 4 arrive as the first two.
  std::memcpy(g_conf_set + 4 + 23, "2002", 4);   // places 2 and 4 only
  std::memcpy(g_conf_set + 4 + 69, "2004", 4);
  std::memset(g_conf_add, 0, sizeof g_conf_add);
  g_conf_add[4] = 1;
  std::memcpy(g_conf_add + 5, "2003", 4);
}

const std::vector<Case>& cases() {
  // The order of the rows is the order of sending. Two rows show how text is treated: "  12 3"
  // with " 45" becomes "12 345", losing the leading blanks but keeping the inner one, and the
  // twelve digits of request 16 are cut to eight.
  static const std::vector<Case> kCases = {
      {0, [](_QApp* a) { return q_app_cm_req_key(a, '5'); }, {"", 0}, nullptr, nullptr},
      {1, [](_QApp* a) { return q_app_cm_req_call_start(a, (const uint8_t*)"  12 3", (const uint8_t*)" 45", 1); },
       {"00000001 313220333435", 56, 54, 1}, "WIDE_DIGIT_STR", "WIDE_DIGIT_STR"},
      {2, q_app_cm_req_program_msg, {"00000002", 4}, "WIDE_PROGRAM_MSG", "WIDE_PROGRAM_MSG"},
      {3, [](_QApp* a) { return q_app_cm_req_program_msg_select(a, 5); }, {"00000003 05", 8}, "WIDE_PHONE_DB0",
       "WIDE_PHONE_DB0"},
      {4, q_app_cm_req_text_msg, {"00000004", 4}, "WIDE_TEXT_MSG", "WIDE_TEXT_MSG"},
      {5, [](_QApp* a) { return q_app_cm_req_text_send(a, 3); }, {"00000005 00000003", 8}, nullptr, nullptr},
      {6, q_app_cm_req_text_stop, {"00000006", 4}, "WIDE_TEXT_STOP", "WIDE_TEXT_STOP"},
      {7, [](_QApp* a) { return q_app_cm_req_sms_send(a, g_sms); },
       {"00000007 00000000 00000000 34303231 0000000000000000 00000000 00 48454C4C4F", 112}, "WIDE_SMS_SEND",
       "WIDE_SMS_SEND"},
      {8, [](_QApp* a) { return q_app_cm_req_sms_open(a, g_sms); },
       {"00000008 00000000 00000000 34303231 0000000000000000 00000000 00 48454C4C4F", 112}, "WIDE_SMS_OPEN",
       "WIDE_SMS_OPEN"},
      {9, [](_QApp* a) { return q_app_cm_req_sms_clear(a, g_sms); },
       {"00000009 00000000 00000000 34303231 0000000000000000 00000000 00 48454C4C4F", 112}, nullptr, nullptr},
      {10, [](_QApp* a) { return q_app_cm_req_sms_cancel(a, g_sms); },
       {"0000000A 00000000 00000000 34303231 0000000000000000 00000000 00 48454C4C4F", 112}, "WIDE_SMS_CANCEL",
       "WIDE_SMS_CANCEL"},
      {11, [](_QApp* a) {
         // An empty box request, so the 24 bytes after the id are expected to be zero.
         QAppSmsBoxRequest none{};
         return q_app_cm_req_sms_allreq(a, &none);
       },
       {"0000000B", 28}, "WIDE_SMS_TEXT", "WIDE_SMS_TEXT"},
      {12, [](_QApp* a) { return q_app_cm_req_conf_group(a, g_groups); },
       {"0000000C 32303031" + std::string(176, '0') + "53414C4553", 552}, "WIDE_CONF_GROUP", "WIDE_CONF_GROUP"},
      {13, [](_QApp* a) { return q_app_cm_req_conf_set(a, g_conf_set); },
       {"0000000D 32303032 00000000000000000000000000000000000000 32303034", 96}, "WIDE_CONF_SET", "WIDE_CONF_SET"},
      {14, [](_QApp* a) { return q_app_cm_req_conf_delete(a, 2); }, {"0000000E 02", 8}, "WIDE_CONF_DELETE",
       "WIDE_CONF_DELETE"},
      {15, [](_QApp* a) { return q_app_cm_req_conf_add(a, g_conf_add); }, {"0000000F 01 32303033", 28}, "WIDE_CONF_ADD",
       "WIDE_CONF_ADD"},
      {16, [](_QApp* a) { return q_app_cm_req_conf_trans(a, "123456789012"); }, {"00000010 3132333435363738", 16},
       "WIDE_CONF_TRANS", "WIDE_CONF_TRANS"},
      {17, [](_QApp* a) { return q_app_cm_req_conf_state(a, 1); }, {"00000011 00000001", 8}, "WIDE_PROGRAM_BUSY", "WIDE_PROGRAM_BUSY"},
      {18, [](_QApp* a) { return q_app_cm_req_conf_mute(a, 1); }, {"00000012 00000001", 8}, nullptr, nullptr},
      {19, [](_QApp* a) { return q_app_cm_req_soft_key(a, 0x41, 9); }, {"00000013 4109", 8}, "WIDE_SOFT_KEY",
       "WIDE_SOFT_KEY"},
      {20, [](_QApp* a) { return q_app_cm_req_prog_key(a, 0, 61); }, {"00000014 003D", 8}, "WIDE_PROG_KEY", "WIDE_PROG_KEY"},
      {21, q_app_cm_req_phone_setup, {"00000015", 4}, "WIDE_PHONE_DB0", "WIDE_PHONE_DB0"},
      {22, nullptr, {"", 0}, nullptr, nullptr},
      {23, nullptr, {"", 0}, nullptr, nullptr},
      {24, nullptr, {"", 0}, nullptr, nullptr},
      {25, q_app_cm_req_set_forward, {"00000019", 4}, "WIDE_PHONE_DB0", "WIDE_PHONE_DB0"},
      {26, [](_QApp* a) { return q_app_cm_req_ring_type(a, 3); }, {"0000001A 00000003", 8}, nullptr, nullptr},
      {27, nullptr, {"", 0}, nullptr, nullptr},
      {28, [](_QApp* a) { return q_app_cm_req_spot_choice(a, kSpot); }, {"0000001C 0102030405060708", 12}, "WIDE_SPOT_CHOICE",
       "WIDE_SPOT_CHOICE"},
      {30, [](_QApp* a) { return q_app_cm_req_exec_status(a, 1, -1); }, {"0000001E 00000001 FFFFFFFF", 12}, "WIDE_EXEC_DATA",
       "WIDE_EXEC_DATA"},
      {31, [](_QApp* a) { return q_app_cm_req_vol_set(a, 1, 5, 0); }, {"0000001F 00000001 00000005 00000000", 16},
       "WIDE_PHONE_DB0", "WIDE_PHONE_DB0"},
      {32, q_app_cm_req_indup, {"00000020", 4}, nullptr, nullptr},
      {33, [](_QApp* a) {
         // The sender's result is not used here; the row supplies the 12 itself. For this request
         // the recorded bytes are the real check, and they also fix the window state's value at 2.
         q_app_cm_req_prog_busy(a, 1, Q_APP_STATE_MAINMENU);
         return 12;
       },
       {"00000021 00000001 00000002", 12}, "WIDE_PROGRAM_BUSY", "WIDE_PROGRAM_BUSY"},
      {34, q_app_cm_req_timeout, {"00000022", 4}, "WIDE_EVENT_DATA", "WIDE_EVENT_DATA"},
      {35, [](_QApp* a) { return q_app_cm_req_vol_open(a, 2); }, {"00000023 00000002", 8}, nullptr, nullptr},
      {36, q_app_cm_req_warning_open, {"00000024", 4}, nullptr, nullptr},
      {37, q_app_cm_req_warning_close, {"00000025", 4}, nullptr, nullptr},
      {38, q_app_cm_req_mirel_ok, {"00000026", 4}, "WIDE_PROGRAM_BUSY", "WIDE_PROGRAM_BUSY"},
      {39, q_app_cm_req_mirel_err, {"00000027", 4}, "WIDE_PROGRAM_BUSY", "WIDE_PROGRAM_BUSY"},
      {40, q_app_cm_req_spot_news_disp_info, {"00000028", 4}, nullptr, nullptr},
      // the registration's own requests come last: they start or end one
      {41, q_app_cm_req_logout_req, {"00000029", 4}, nullptr, nullptr},
      {42, q_app_cm_req_regist_forced, {"0000002A", 4}, nullptr, nullptr},
      {29, q_app_cm_req_regist, {"0000001D", 4}, nullptr, nullptr},
  };
  return kCases;
}

// Runs the senders against the call manager, with a simulated PBX on one side and a double of the
// application on the other. A registration is completed before the table starts.
class Requests : public CmWorld, public ::testing::WithParamInterface<Family> {
 protected:
  // Set in the constructor so that it already holds when the base class's SetUp runs.
  Requests() { test_pbx_sockets_ = false; }
  void provision() override { sys_setenv("HOTDESK_MODE", "0"); }
  // The protocol is chosen before the base brings up its world, and the PBX, the double and the
  // recorder are in place before registration, which needs a PBX to answer and a double to collect
  // the indication.
  void SetUp() override {
    set_protocol_type(GetParam().type);
    CmWorld::SetUp();
    pbx = std::make_unique<PbxPeer>("127.0.0.1");
    ASSERT_TRUE(pbx->started()) << pbx->error();
    double_ = std::make_unique<AppDouble>();
    ASSERT_TRUE(double_->ok());
    app = q_app_get_handle();
    // The handle is shared by the process and may hold values from an earlier test. Clearing must
    // precede the initialisation, or it would wipe the descriptor checked below.
    std::memset(app, 0, sizeof *app);
    q_app_handle_init(app);
    ASSERT_GT(app->req_fd, 0);
    cm_request_recorder::install();
    // A fatal failure in SetUp keeps the test body from running, so the table is not tried on an
    // unregistered phone.
    ASSERT_TRUE(register_phone()) << console();
    make_records();
  }
  void TearDown() override {
    cm_request_recorder::remove();
    pbx.reset();
    // The protocol type outlives the fixture, so it is put back to KP for whatever runs next in
    // this process.
    set_protocol_type(Q_CM_PROTOCOL_KP);
    CmWorld::TearDown();
  }
  // Waits up to 60 s of simulated time for a REGIST indication and returns at the first one,
  // whatever that record carries.
  bool register_phone() {
    q_app_cm_req_regist(app);
    for (int s = 0; s < 60; ++s) {
      advance_ms(1000);
      tick();
      // A registration takes several exchanges. Alternating the two calls lets an answer from the
      // PBX reach the tasks, and their next message reach the PBX, without moving the simulated
      // clock.
      for (int k = 0; k < 20; ++k) {
        pbx->sync();
        settle();
      }
      for (auto& i : double_->indications())
        if (AppDouble::id_of(i) == Q_KV_CM_IND_REGIST) return true;
    }
    return false;
  }
  // The datagram named `name` the simulator received after the request
  // (polled for at most 30 s of real time: the simulator is another program).
  bool at_pbx(const char* name, PbxPeer::Got* found) {
    // The steady clock is used because the simulated one does not move while this loop waits.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
      pbx->sync();
      for (auto& g : pbx->received())
        if (g.name == name) {
          *found = g;
          // The output is written on success alone; after a time-out the caller's object is
          // unchanged.
          return true;
        }
      ::usleep(2000);
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }
  std::unique_ptr<PbxPeer> pbx;
  std::unique_ptr<AppDouble> double_;
  _QApp* app = nullptr;
};

TEST_P(Requests, EveryIdIsOneRecordOfItsLengthAndReachesThePbxUnderItsName) {
  std::vector<bool> seen(Q_KV_CM_REQ_COUNT, false);
  for (const Case& c : cases()) {
    // Marked before the row is judged, so ids without a sender count as covered too. An id must be
    // below the request count, since the index is not checked.
    seen[c.id] = true;
    SCOPED_TRACE("request " + std::to_string(c.id));
    if (!c.send) {
      EXPECT_EQ(c.record.length, 0u) << "no screen sends it";
      continue;
    }
    // Both logs are emptied first, so the single record and the datagram found below belong to
    // this request and not to the registration or the row before.
    cm_request_recorder::clear();
    pbx->clear();
    int sent = c.send(app);
    settle();
    auto got = cm_request_recorder::records();
    if (c.record.length == 0) {
      EXPECT_EQ(sent, 0);
      EXPECT_TRUE(got.empty());
      continue;
    }
    EXPECT_EQ(sent, (int)c.record.length);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(hex_text::hex(got[0]), hex_text::hex(expected(c.record)));
    // With a null name the row ends at the record comparison; there is no wait for a datagram.
    const char* name = GetParam().type == Q_CM_PROTOCOL_KP ? c.pbx_kp : c.pbx_iap;
    PbxPeer::Got at;
    if (name) {
      ASSERT_TRUE(at_pbx(name, &at)) << name << " did not reach the PBX";
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix.
      EXPECT_EQ(at.hdr.rfind("header", 0), 0u) << at.hdr;
      EXPECT_EQ(at.from_ip, "127.0.0.2");
    }
    double_->indications();
  }
  // A request id added without a row fails here.
  for (int id = 0; id < Q_KV_CM_REQ_COUNT; ++id) EXPECT_TRUE(seen[id]) << "id " << id << " has a row";
}

INSTANTIATE_TEST_SUITE_P(Families, Requests,
                         ::testing::Values(Family{Q_CM_PROTOCOL_KP}, Family{Q_CM_PROTOCOL_IAP}));

// Refusal is -1, distinct from the 0 that KEY returns for sending nothing. The handle in the later
// calls is valid, so the null record or string alone causes the refusal.
TEST(RequestSenders, ANullHandleOrRecordSendsNothing) {
  EXPECT_EQ(q_app_cm_req_regist(nullptr), -1);
  _QApp a{};
  EXPECT_EQ(q_app_cm_req_sms_send(&a, nullptr), -1);
  EXPECT_EQ(q_app_cm_req_conf_trans(&a, nullptr), -1);
  EXPECT_EQ(q_app_cm_req_call_start(&a, nullptr, (const uint8_t*)"1", 0), -1);
}

}  // namespace
