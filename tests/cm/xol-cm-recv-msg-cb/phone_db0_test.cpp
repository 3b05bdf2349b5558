// The station record from the PBX in both families: its values in the
// settings, forwarding and executive/secretary sections, the icons and LEDs
// it sets, the field-by-field rules for values out of range, the record sent
// back whole; the handle dump of the shell and the DTMF switch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_icon.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_backup.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_db0.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "support/app_double.h"
#include "support/cm_world.h"
#include "support/platform_doubles.h"

namespace {

// Fixture on top of CmWorld: a test builds a record as bytes, send_record passes it through the
// receive path as a datagram, and the helpers then look at what came out. The members inds and the
// list of platform calls describe the last record sent, not the whole test.
class PhoneDb0 : public CmWorld {
 public:
  void SetUp() override {
    CmWorld::SetUp();
    phone_start_first_send = 1;
    cm->is_req_data_end = 1;  // registered: no data request follows
    app = std::make_unique<AppDouble>();
    ASSERT_TRUE(app->ok());
    // The language checks depend on which language was announced last, so each test begins from
    // the reset state.
    q_cm_db0_reset_language();
  }
  // The protocol family is set without a handle, so a test that chose IAP would pass it on to the
  // next one. KP is put back here.
  void TearDown() override {
    set_protocol_type(Q_CM_PROTOCOL_KP);
    CmWorld::TearDown();
  }
  // Platform calls are cleared before the record goes in, so led() cannot match a call from an
  // earlier record. The indications are collected afterwards and replace the previous list, which
  // is why a repeated record can be checked for a count of 0.
  void send_record(const std::vector<uint8_t>& rec) {
    platform_double::clear_calls();
    from_pbx(iap_datagram(_header, 0x11, 0x09, rec));
    inds = app->indications();
  }
  // The SET_ICON indications: icon -> last state.
  int icon(uint32_t which) {
    // Stays -1 when no indication named this icon, which lets a test tell "not touched" from
    // "switched off" (0). With several indications for one icon the last wins.
    int state = -1;
    for (auto& i : inds)
      if (AppDouble::id_of(i) == Q_KV_CM_IND_SET_ICON && AppDouble::ind(i, q_cm_decode_ind_icon).icon == which)
        state = (int)AppDouble::ind(i, q_cm_decode_ind_icon).state;
    return state;
  }
  int count(uint32_t id) {
    int n = 0;
    for (auto& i : inds) n += AppDouble::id_of(i) == id;
    return n;
  }
  // The platform double keeps calls as text, so the whole string must match, arguments and spacing
  // included.
  bool led(const std::string& call) {
    for (auto& c : platform_double::calls_starting("led_report_message"))
      if (c == call) return true;
    return false;
  }
  std::unique_ptr<AppDouble> app;
  std::vector<std::vector<uint8_t>> inds;
};

// Packs two digits into a byte, high half first, and fills unused halves with 0xF. In 4 bytes
// "4021" becomes 40 21 FF FF, "301" becomes 30 1F FF FF and an empty string gives FF throughout.
// Digits beyond the field are dropped, and characters other than digits are not checked.
void bcd(std::vector<uint8_t>& r, size_t at, const std::string& digits, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) {
    int hi = 2 * i < digits.size() ? digits[2 * i] - '0' : 0xF;
    int lo = 2 * i + 1 < digits.size() ? digits[2 * i + 1] - '0' : 0xF;
    r[at + i] = (uint8_t)(hi << 4 | lo);
  }
}
// Pads with spaces and writes no terminating zero: "DESK" in 11 bytes is four letters and seven
// spaces. Text longer than the field is cut.
void text(std::vector<uint8_t>& r, size_t at, const std::string& t, size_t size) {
  for (size_t i = 0; i < size; ++i) r[at + i] = i < t.size() ? (uint8_t)t[i] : ' ';
}

// An IAP record that mixes valid values with some out of range, so one delivery shows both
// outcomes. Fields not set here are zero.
std::vector<uint8_t> iap_record() {
  std::vector<uint8_t> r(Q_CM_DB0_IAP_SIZE, 0);
  bcd(r, DB0_STN_TEL, "4021", 4);
  r[DB0_DIAL_MODE] = 1;
  r[DB0_LANGUAGE] = 14;  // out of range: English
  // Password digits are stored as plain values, one to a byte, not as characters: 09 07 is
  // expected as "97". The 05 behind the 0xFF would show up if reading went on past the end mark.
  r[DB0_PSWD] = 0x09;
  r[DB0_PSWD + 1] = 0x07;
  r[DB0_PSWD + 2] = 0xFF;  // ends the password: two digits
  r[DB0_PSWD + 3] = 0x05;
  r[DB0_ANSWER_MODE] = 1;
  // Volumes arrive one lower than they are kept in the settings: 8 here becomes 9.
  r[DB0_RING_VOL] = 8;
  r[DB0_HANDSET_VOL] = 9;   // out of range: kept
  r[DB0_SPEAKER_VOL] = 16;  // the highest: 17
  text(r, DB0_STN_NAME, "DESK", 11);
  r[DB0_STN_LOCK] = 1;
  r[DB0_PGM_MSG] = 21;      // out of range: 0
  r[DB0_FWD_ALL_SET] = 0;
  r[DB0_FWD_BUSY_SET] = 1;
  bcd(r, DB0_FWD_BUSY_NUM, "5555", 11);
  // An empty number has to be written out as 0xF halves. The zeros the record starts with would
  // stand for the digit 0.
  bcd(r, DB0_FWD_NOA_NUM, "", 11);
  bcd(r, DB0_FWD_ALL_NUM, "", 11);
  return r;
}

// Sends three records in a row: the mixed one, the same with another language, and that one again.
// The second and third show that language and own number are announced on a change, not on every
// record.
TEST_F(PhoneDb0, IapRecordFillsTheSettingsAndForwarding) {
  set_protocol_type(Q_CM_PROTOCOL_IAP);
  q_cm_set_state(cm, Q_CM_STATE_IDLE);
  // The record does not decide the ring: the value expected in ring_color below is this 6.
  cm->bell_index = 6;
  // Empties the captured output, so the later search sees what this record caused.
  console();
  send_record(iap_record());
  const QCmPhoneSetup& s = cm->phone_setup;
  EXPECT_STREQ(cm->alias, "4021");
  EXPECT_EQ(count(Q_KV_CM_IND_CHANGE_ALIAS), 1);
  EXPECT_EQ(s.dial_mode, 1u);
  EXPECT_EQ(s.language, 0u);
  EXPECT_STREQ(s.passwd, "97");
  EXPECT_EQ(s.ring_color, 6u) << "the telephone keeps its own ring";
  EXPECT_STREQ(s.my_name, "DESK");
  EXPECT_EQ(s.lock, 1u);
  EXPECT_EQ(s.ring_vol, 9u);
  // 2 is what the handle held before the record came.
  EXPECT_EQ(s.handset_vol, 2u) << "9 is out of range";
  EXPECT_EQ(s.speaker_vol, 17u);
  EXPECT_EQ(s.prog_msg, 0u);
  EXPECT_EQ(cm->forward.on[Q_CM_FORWARD_ALL], 0);
  EXPECT_EQ(cm->forward.on[Q_CM_FORWARD_BUSY], 1);
  EXPECT_STREQ(cm->forward.dest[Q_CM_FORWARD_BUSY], "5555");
  EXPECT_EQ(icon(Q_CM_ICON_ANSER), 1);
  EXPECT_EQ(icon(Q_CM_ICON_LOCK), 1);
  EXPECT_EQ(icon(Q_CM_ICON_FORWARD), 1) << "one flag is enough";
  EXPECT_TRUE(led("led_report_message(3, 122, 0, 0)")) << "the forward LED off: forward-all is off";
  EXPECT_EQ(count(Q_KV_CM_IND_STATUS), 0) << "language 0 was the last one announced";
  std::string out = console();
  EXPECT_NE(out.find("Abnormal Language Index Received"), std::string::npos);
  // Looks for the two password bytes in the form a hex trace of the record would give them.
  EXPECT_EQ(out.find("09 07"), std::string::npos) << "the password is never traced";
  EXPECT_NE(out.find("stn_pswd: (not shown)"), std::string::npos);
  EXPECT_EQ(cm->request_data[0], 1);
  // a new language while idle is announced once
  auto r = iap_record();
  r[DB0_LANGUAGE] = 1;
  send_record(r);
  EXPECT_EQ(count(Q_KV_CM_IND_STATUS), 1);
  EXPECT_EQ(count(Q_KV_CM_IND_CHANGE_ALIAS), 0) << "the own number is unchanged";
  send_record(r);
  EXPECT_EQ(count(Q_KV_CM_IND_STATUS), 0);
}

// A plain KP record which each case then alters. It has five forwarding numbers, 700 to 704, in
// slots of 11 bytes, and four partner numbers, all empty, in slots of 4 bytes.
std::vector<uint8_t> kp_record() {
  std::vector<uint8_t> r(Q_CM_DB0_KP_SIZE, 0);
  bcd(r, DB0KP_STN_TEL, "4021", 4);
  r[DB0KP_PSWD] = 1;
  r[DB0KP_PSWD + 1] = 2;
  r[DB0KP_PSWD + 2] = 3;
  r[DB0KP_PSWD + 3] = 4;
  text(r, DB0KP_STN_NAME, "KP DESK", 11);
  // 0xFF marks the long name as absent, so the short name "KP DESK" is the one used unless a case
  // fills this field.
  std::memset(r.data() + DB0KP_LONG_NAME, 0xFF, 20);
  r[DB0KP_RING_VOL] = 3;
  r[DB0KP_PAGE_VOL] = 16;
  r[DB0KP_BGM_VOL] = 17;  // out of range: kept
  for (int i = 0; i < 5; ++i) bcd(r, DB0KP_FWD_DGT + 11 * (size_t)i, std::to_string(700 + i), 11);
  for (int i = 0; i < 4; ++i) bcd(r, DB0KP_SECR_TEL + 4 * (size_t)i, "", 4);
  return r;
}

// Each row alters a fresh record and checks the result. The lambdas capture nothing, since they
// are held as plain function pointers, so fixture and handle reach them as arguments.
TEST_F(PhoneDb0, KpRecordEdgeCases) {
  struct Case {
    const char* what;
    void (*change)(std::vector<uint8_t>&);
    void (*check)(PhoneDb0& t, QCm* cm);
  };
  const Case kCases[] = {
      {"forward type 1: all calls, LED on, icon on",
       [](std::vector<uint8_t>& r) { r[DB0KP_FWD_TYPE] = 1; },
       [](PhoneDb0& t, QCm* cm) {
         EXPECT_EQ(cm->forward.type, Q_CM_FORWARD_ALL);
         EXPECT_EQ(cm->forward.on[0], 1);
         EXPECT_TRUE(t.led("led_report_message(1, 122, 1, 7)"));
         EXPECT_EQ(t.icon(Q_CM_ICON_FORWARD), 1);
       }},
      {"forward type 0: none, icon off, the LED untouched",
       [](std::vector<uint8_t>& r) { r[DB0KP_FWD_TYPE] = 0; },
       [](PhoneDb0& t, QCm* cm) {
         EXPECT_EQ(cm->forward.type, Q_CM_FORWARD_NONE);
         for (int i = 0; i < 6; ++i) EXPECT_EQ(cm->forward.on[i], 0);
         EXPECT_EQ(t.icon(Q_CM_ICON_FORWARD), 0);
         // Both the "on" form (1) and the "off" form (3) of the call must be missing, as either
         // would mean the LED was touched.
         EXPECT_TRUE(platform_double::calls_starting("led_report_message(1, 122").empty());
         EXPECT_TRUE(platform_double::calls_starting("led_report_message(3, 122").empty());
       }},
      {"forward type 6: follow me, the LED off; destinations by type",
       [](std::vector<uint8_t>& r) { r[DB0KP_FWD_TYPE] = 6; },
       [](PhoneDb0& t, QCm* cm) {
         EXPECT_EQ(cm->forward.type, Q_CM_FORWARD_FOLLOW_ME);
         EXPECT_EQ(cm->forward.on[Q_CM_FORWARD_FOLLOW_ME], 1);
         EXPECT_TRUE(t.led("led_report_message(3, 122, 0, 0)"));
         // The record has five numbers but the handle has six places by type. Slots 0 to 2 go to
         // the same index, slots 3 and 4 move up to 4 and 5, and index 3 stays empty.
         EXPECT_STREQ(cm->forward.dest[0], "700");
         EXPECT_STREQ(cm->forward.dest[2], "702");
         EXPECT_STREQ(cm->forward.dest[3], "") << "busy-or-no-answer has no destination";
         EXPECT_STREQ(cm->forward.dest[4], "703");
         EXPECT_STREQ(cm->forward.dest[5], "704");
       }},
      {"forward type 9 changes no flag",
       [](std::vector<uint8_t>& r) { r[DB0KP_FWD_TYPE] = 9; },
       [](PhoneDb0& t, QCm* cm) {
         EXPECT_EQ(cm->forward.type, 0) << "as cleared at start-up";
         // -1 means that no forward icon indication was sent at all, unlike type 0, which sends
         // one with state 0.
         EXPECT_EQ(t.icon(Q_CM_ICON_FORWARD), -1);
         EXPECT_STREQ(cm->forward.dest[1], "701") << "the destinations still come";
       }},
      {"a long name of 16 characters",
       [](std::vector<uint8_t>& r) { text(r, DB0KP_LONG_NAME, "RECEPTION DESK A", 20); },
       [](PhoneDb0&, QCm* cm) { EXPECT_STREQ(cm->phone_setup.my_name, "RECEPTION DESK A"); }},
      {"a long name of 25 characters gives its first 19",
       [](std::vector<uint8_t>& r) {
         // Fills all 20 bytes with 'A' to 'T'. The expected name ends with 'S', the 19th.
         for (int i = 0; i < 20; ++i) r[DB0KP_LONG_NAME + (size_t)i] = (uint8_t)('A' + i);
       },
       [](PhoneDb0&, QCm* cm) { EXPECT_STREQ(cm->phone_setup.my_name, "ABCDEFGHIJKLMNOPQRS"); }},
      {"a long name of 11 characters keeps the short one",
       [](std::vector<uint8_t>& r) { text(r, DB0KP_LONG_NAME, "LONG ELEVEN", 20); },
       [](PhoneDb0&, QCm* cm) { EXPECT_STREQ(cm->phone_setup.my_name, "KP DESK"); }},
      {"language 14 is kept; volumes in and out of range",
       [](std::vector<uint8_t>& r) { r[DB0KP_LANGUAGE] = 14; },
       [](PhoneDb0&, QCm* cm) {
         // Unlike the IAP family, where 14 falls back to 0, KP keeps this language.
         EXPECT_EQ(cm->phone_setup.language, 14u);
         EXPECT_EQ(cm->phone_setup.ring_vol, 4u);
         EXPECT_EQ(cm->phone_setup.page_vol, 17u);
         // The record says 17, which is refused, so the 4 set in the loop before sending remains.
         EXPECT_EQ(cm->phone_setup.bgm_vol, 4u);
         EXPECT_STREQ(cm->phone_setup.passwd, "1234");
       }},
      {"the headset in use: the audio path goes to the headset",
       [](std::vector<uint8_t>& r) { r[DB0KP_SWITCHES + 2] = 1; },
       [](PhoneDb0& t, QCm* cm) {
         EXPECT_EQ(cm->phone_setup.headset_use, 1u);
         // The loop sets the path to 1 before sending, so 3 can come only from this record.
         EXPECT_EQ(cm->audio_path, 3u);
         EXPECT_EQ(t.icon(Q_CM_ICON_HEADSET), 1);
       }},
      {"executive telephone with two partners",
       [](std::vector<uint8_t>& r) {
         r[DB0KP_EXEC_SECR] = 1;
         bcd(r, DB0KP_SECR_TEL, "301", 4);
         // Offset 8 is the third slot of 4 bytes, index 2. The second number stays empty while the
         // second name is filled, which shows that the count follows the numbers (2) and that
         // numbers and names keep their positions instead of closing up.
         bcd(r, DB0KP_SECR_TEL + 8, "303", 4);
         text(r, DB0KP_SECR_NAME + 11, "BOSS", 11);
       },
       [](PhoneDb0& t, QCm* cm) {
         EXPECT_EQ(cm->exec_secr.mode, 1u);
         EXPECT_EQ(cm->exec_secr.partner_count, 2u);
         EXPECT_STREQ(cm->exec_secr.partner_tel[2], "303");
         EXPECT_STREQ(cm->exec_secr.partner_name[1], "BOSS");
         EXPECT_EQ(t.icon(Q_CM_ICON_EXEC_SEC), 1);
       }},
      {"no executive/secretary: icon off and the feature reported off",
       [](std::vector<uint8_t>&) {},
       [](PhoneDb0& t, QCm*) {
         EXPECT_EQ(t.icon(Q_CM_ICON_EXEC_SEC), 0);
         EXPECT_EQ(t.count(Q_KV_CM_IND_EXEC_STATUS), 1);
       }},
      {"the hotel idle screen while registered; invalid video values are kept",
       [](std::vector<uint8_t>& r) {
         r[DB0KP_IDLE_SCREEN] = 1;
         r[DB0KP_VIDEO_SIZE] = 2;
         r[DB0KP_VIDEO_CODEC] = 5;
         r[DB0KP_CONV_MENU] = 1;
       },
       [](PhoneDb0& t, QCm* cm) {
         EXPECT_EQ(t.count(Q_KV_CM_IND_HOTEL_SCREEN), 1);
         EXPECT_EQ(cm->phone_setup.video_size, 2u);
         // Codec 5 is refused and the earlier 0 stays.
         EXPECT_EQ(cm->phone_setup.video_codec, 0u);
         EXPECT_EQ(cm->phone_setup.aom_soft, 1u);
       }},
      {"locked for all calls: LED on",
       [](std::vector<uint8_t>& r) { r[DB0KP_STN_LOCK] = 2; },
       [](PhoneDb0& t, QCm* cm) {
         EXPECT_EQ(cm->phone_setup.lock, 2u);
         EXPECT_TRUE(t.led("led_report_message(1, 121, 1, 7)"));
         EXPECT_EQ(t.icon(Q_CM_ICON_LOCK), 1);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // One handle serves all the cases, so whatever a record may leave unchanged is first set to a
    // known value. Otherwise the result of a case would depend on the one before it.
    std::memset(&cm->forward, 0, sizeof cm->forward);
    cm->phone_setup.idle_screen = 0;
    cm->phone_setup.bgm_vol = 4;
    cm->audio_path = 1;
    q_cm_set_state(cm, Q_CM_STATE_IDLE);
    auto r = kp_record();
    c.change(r);
    send_record(r);
    c.check(*this, cm);
  }
}

TEST_F(PhoneDb0, AShortRecordReadsAsZeroBeyondItsEnd) {
  // as replayed from the cache: only the first 94 bytes of a KP record
  auto r = kp_record();
  r[DB0KP_FWD_TYPE] = 2;
  // The forward type 2 set just above lies beyond byte 30 and is cut off, while the own number
  // lies before it and still arrives.
  r.resize(30);
  send_record(r);
  EXPECT_STREQ(cm->alias, "4021");
  EXPECT_EQ(cm->forward.type, Q_CM_FORWARD_NONE) << "fwd_type read as 0";
  // The stored copy must be zero up to its full size, so that no bytes of an earlier, longer
  // record remain behind a short one.
  for (int i = 30; i < Q_CM_DB0_KP_SIZE; ++i) ASSERT_EQ(q_cm_db0_record(cm)[i], 0) << i;
}

// A record received and then sent must come out byte for byte the same behind a 12-byte header,
// whichever family is set.
TEST_F(PhoneDb0, TheRecordGoesBackWholeInBothFamilies) {
  for (int family : {Q_CM_PROTOCOL_KP, Q_CM_PROTOCOL_IAP}) {
    set_protocol_type(family);
    auto r = family == Q_CM_PROTOCOL_KP ? kp_record() : iap_record();
    send_record(r);
    // Throws away what the telephone sent in answer to the record, so that the wait below finds
    // just the one datagram.
    pbx_->drain();
    cm->v_port = 0x0101;
    cm->cm_ip = 0;
    ASSERT_EQ(q_cm_send_phonedb0(cm), 1);
    std::vector<TestUdp::Got> got = pbx_->wait(1000);
    ASSERT_EQ(got.size(), 1u);
    const auto& d = got[0].bytes;
    ASSERT_EQ(d.size(), 12 + r.size());
    // The sixth byte is the length of the whole datagram, header included, and the eighth differs
    // by family: 0x10 for KP, 0x8B for IAP. The length is cast to one byte, so this expectation
    // suits datagrams of up to 255 bytes.
    std::vector<uint8_t> head = {0x7E, 0x80, 0x01, 0x01, 0x00, (uint8_t)d.size(), 0x02,
                                 family == Q_CM_PROTOCOL_KP ? (uint8_t)0x10 : (uint8_t)0x8B, 0x10, 0x11, 0x27, 0x06};
    EXPECT_EQ(hex({d.begin(), d.begin() + 12}), hex(head));
    EXPECT_EQ(hex({d.begin() + 12, d.end()}), hex(r));
  }
}

TEST_F(PhoneDb0, WithoutTheMutexNothingIsStored) {
  QMutex m = cm->app_cm_mutex;
  cm->app_cm_mutex = 0;
  send_record(kp_record());
  // Put back before the checks, so that the rest of the test and the teardown work with the real
  // mutex again.
  cm->app_cm_mutex = m;
  EXPECT_EQ(q_cm_recv_stats().last_handler_result, 514);
  EXPECT_STREQ(cm->alias, "");
}

// ---------------------------------------------------------------- the handle dump

TEST_F(PhoneDb0, TheDumpRestoresTheDataAndNeverHoldsThePassword) {
  send_record(kp_record());
  // Six bytes, to take the terminating zero along.
  std::memcpy(cm->program_msg, "HELLO", 6);
  cm->soft_menu.count = 3;
  cm->soft_menu.data[2].id = 42;
  std::strcpy(cm->soft_menu.data[2].label, "MENU 42");
  cm->forward.type = Q_CM_FORWARD_DND;
  ASSERT_EQ(copy_cm_data(), 0);
  std::string file;
  {
    // Read as binary and appended by length, because the dump holds zero bytes that would end a C
    // string.
    FILE* f = std::fopen((dir_ + "/configs/cm-backup-file.dat").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char b[4096];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) file.append(b, n);
    std::fclose(f);
  }
  // The password exists in two forms, digit values in the raw record and text in the settings, and
  // each is searched for separately. The explicit length 4 keeps the search to exactly those
  // bytes.
  EXPECT_EQ(file.find(std::string("\x01\x02\x03\x04", 4)), std::string::npos) << "the record's password";
  EXPECT_EQ(file.find("1234"), std::string::npos) << "the settings' password";
  EXPECT_EQ(file.find("secret-pass"), std::string::npos);
  std::memset(cm->program_msg, 0, sizeof cm->program_msg);
  std::memset(&cm->soft_menu, 0, sizeof cm->soft_menu);
  cm->forward.type = 0;
  std::strcpy(cm->phone_setup.my_name, "CHANGED");
  ASSERT_EQ(load_cm_data(), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(cm->program_msg), "HELLO");
  EXPECT_EQ(cm->soft_menu.count, 3u);
  EXPECT_STREQ(cm->soft_menu.data[2].label, "MENU 42");
  EXPECT_EQ(cm->forward.type, Q_CM_FORWARD_DND);
  EXPECT_STREQ(cm->phone_setup.my_name, "KP DESK");
  EXPECT_STREQ(cm->phone_setup.passwd, "1234") << "the password the handle holds stays";
  // The raw record kept in the handle also holds on to its password bytes after loading: the first
  // digit is still 1.
  EXPECT_EQ(q_cm_db0_record(cm)[DB0KP_PSWD], 1);
  // A descriptor number means something only to the process that opened it, so loading must leave
  // the open socket alone.
  EXPECT_GT(cm->sock_fd, 0) << "descriptors are not part of the dump";
}

// Each row damages one thing and expects the message of the matching check. For the cut file, at
// and byte are not used.
TEST_F(PhoneDb0, ADamagedDumpChangesNothing) {
  send_record(kp_record());
  ASSERT_EQ(copy_cm_data(), 0);
  std::string path = dir_ + "/configs/cm-backup-file.dat";
  struct Case { const char* what; long at; int byte; bool truncate; const char* says; };
  const Case kCases[] = {
      {"another mark", 0, 'X', false, "it is not a dump of the call manager"},
      {"another format", 5, 9, false, "it is of another format"},
      {"cut short", 0, 0, true, "its size is not that of the dump"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new dump for every row, or the damage of the previous one would still be there and could
    // trigger the wrong message.
    ASSERT_EQ(copy_cm_data(), 0);
    if (c.truncate) {
      ASSERT_EQ(::truncate(path.c_str(), 500), 0);
    } else {
      // "r+b" overwrites one byte in place and leaves the size alone; "wb" would empty the file
      // and the size would be wrong too.
      FILE* f = std::fopen(path.c_str(), "r+b");
      ASSERT_NE(f, nullptr);
      std::fseek(f, c.at, SEEK_SET);
      std::fputc(c.byte, f);
      std::fclose(f);
    }
    // Set after the dump, which holds "KP DESK", so even a partly loaded file would show in the
    // name.
    std::strcpy(cm->phone_setup.my_name, "KEPT");
    console();
    EXPECT_EQ(load_cm_data(), -1);
    EXPECT_STREQ(cm->phone_setup.my_name, "KEPT");
    EXPECT_NE(console().find(c.says), std::string::npos);
  }
}

TEST_F(PhoneDb0, TheDtmfSwitch) {
  console();
  // 0x101 shows that the value is not stored as it is: the switch becomes 1.
  set_dtmf(0x101);
  EXPECT_EQ(cm->dtmf_send, 1);
  EXPECT_NE(console().find("DTMF send set !!!!"), std::string::npos);
  set_dtmf(0);
  EXPECT_EQ(cm->dtmf_send, 0);
  EXPECT_NE(console().find("DTMF send unset !!!!"), std::string::npos);
}

}  // namespace
