// The records of the application interface, each through its encoder and
// its decoder: one table row per indication and per request id, with the
// record's bytes written out (big-endian words, texts ended in their
// fields), a round trip back to the same bytes, a record one byte short
// refused, and every id of the catalogue in the table.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cm/xol-cm-base/xol_cm_if_msg.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The golden bytes: a record of `length` zero bytes with these patches.
struct Patch {
  // Counted from the start of the record, so the id's four bytes are included and the first field
  // is at 4.
  size_t at;
  Bytes bytes;
};
// Bytes without a patch are expected to be zero, which also checks padding, text ends and unset
// fields. A patch must end within `length`, since the copy does not check it; where patches
// overlap, the later one wins.
Bytes golden(size_t length, std::initializer_list<Patch> patches) {
  Bytes b(length, 0);
  for (const Patch& p : patches) std::copy(p.bytes.begin(), p.bytes.end(), b.begin() + p.at);
  return b;
}
Bytes str(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes be(uint32_t v) { return {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v}; }
// An address takes eight bytes on the wire whatever the pointer size, most significant byte first:
// i = 0 shifts by 56 and i = 7 by 0.
Bytes address(const void* p) {
  uint64_t v = (uint64_t)reinterpret_cast<uintptr_t>(p);
  Bytes b(8);
  for (int i = 0; i < 8; ++i) b[i] = (uint8_t)(v >> (56 - 8 * i));
  return b;
}
// Comparing text instead of vectors makes a failure show both records as readable bytes. The
// buffer holds two digits, the space and the NUL.
std::string hex(const Bytes& b) {
  std::string s;
  char t[4];
  for (uint8_t c : b) {
    std::snprintf(t, sizeof t, "%02X ", c);
    s += t;
  }
  return s;
}

// One row of the table. The record's own type is hidden behind the two functions, so records of
// different structs can share one vector and one test body. `want` is written by hand and does not
// come from the encoder.
struct Case {
  std::string name;
  bool request;
  uint32_t id;
  Bytes want;
  std::function<Bytes()> encode;
  std::function<bool(const Bytes&, Bytes*)> reencode;  // decode, then encode what came out
};

template <class R>
Case row(const char* name, bool request, uint32_t id, R r, size_t (*enc)(const R&, uint8_t*, size_t),
         bool (*dec)(const uint8_t*, size_t, R*), Bytes want) {
  // The record is captured by value, because the function runs long after the builder's local has
  // gone. The encoder gets the largest buffer and the vector is cut to the length it returns; a
  // refusal returns 0 and so gives an empty vector.
  auto encode = [r, enc]() {
    Bytes b(Q_CM_IF_MSG_MAX);
    b.resize(enc(r, b.data(), b.size()));
    return b;
  };
  // Returns false as soon as the decoder refuses, leaving `out` as it was. Otherwise `out` is
  // cleared and filled from the decoded record alone, so a field lost in decoding shows as a
  // difference in bytes.
  auto reencode = [enc, dec](const Bytes& in, Bytes* out) {
    R back{};
    if (!dec(in.data(), in.size(), &back)) return false;
    out->assign(Q_CM_IF_MSG_MAX, 0);
    out->resize(enc(back, out->data(), out->size()));
    return true;
  };
  return {name, request, id, std::move(want), encode, reencode};
}
// For records that are nothing but their id. Direction picks the encoder and decoder pair, and the
// decoder's result is the id itself, which is enough to encode again.
Case bare(const char* name, bool request, uint32_t id) {
  auto enc = request ? q_cm_encode_req_bare : q_cm_encode_ind_bare;
  auto dec = request ? q_cm_decode_req_bare : q_cm_decode_ind_bare;
  auto encode = [id, enc]() {
    Bytes b(Q_CM_IF_MSG_MAX);
    b.resize(enc(id, b.data(), b.size()));
    return b;
  };
  auto reencode = [enc, dec](const Bytes& in, Bytes* out) {
    uint32_t back = 0;
    if (!dec(in.data(), in.size(), &back)) return false;
    out->assign(Q_CM_IF_MSG_MAX, 0);
    out->resize(enc(back, out->data(), out->size()));
    return true;
  };
  return {name, request, id, be(id), encode, reencode};
}
// The word fills bytes 4 to 7, so this record has no padding. The expected id comes from the same
// constant as the record, so these helper rows check the layout and not the numeric value of the
// id.
Case ind_word(const char* name, uint32_t id, uint32_t v) {
  return row(name, false, id, QCmIndWord{id, v}, q_cm_encode_ind_word, q_cm_decode_ind_word,
             golden(8, {{0, be(id)}, {4, be(v)}}));
}
// The record is eight bytes long like the word's, but the value is at byte 4 alone and bytes 5 to
// 7 must be zero. A value written as a big-endian word would land at byte 7 and fail.
Case ind_byte(const char* name, uint32_t id, uint8_t v) {
  return row(name, false, id, QCmIndByte{id, v}, q_cm_encode_ind_byte, q_cm_decode_ind_byte,
             golden(8, {{0, be(id)}, {4, {v}}}));
}
Case req_word(const char* name, uint32_t id, uint32_t v) {
  return row(name, true, id, QCmReqWord{id, v}, q_cm_encode_req_word, q_cm_decode_req_word,
             golden(8, {{0, be(id)}, {4, be(v)}}));
}
// Same layout as the indication with a byte: value at 4, three zero bytes after it.
Case req_byte(const char* name, uint32_t id, uint8_t v) {
  return row(name, true, id, QCmReqByte{id, v}, q_cm_encode_req_byte, q_cm_decode_req_byte,
             golden(8, {{0, be(id)}, {4, {v}}}));
}

template <size_t N>
void set(char (&field)[N], const char* text) {
  // Writes at most N - 1 characters and the NUL, so a sample text longer than its field would be
  // cut here, before the encoder sees it.
  std::snprintf(field, N, "%s", text);
}

// Addresses the pointer records carry (never read through).
char g_alias[9] = "4021";
char g_spot[16] = "SPOT";
// Offsets into this block give distinct pointer values, so two swapped address fields cannot pass
// unnoticed.
uint8_t g_section[64];

// Shared by the short message indications and requests, which carry the same body. Each field has
// a different value, so an exchange of two fields changes the bytes.
QCmSmsRx sample_rx() {
  QCmSmsRx r;
  r.state = 1;
  r.number = 0x01020304;
  set(r.tel, "4021");
  r.time = 0x5F000000;
  r.id = 9;
  set(r.text, "HELLO");
  return r;
}
// The state takes one byte at 4 and the number starts at the next word, 8. The text follows the
// message id at 29 with no alignment. The id is a parameter because it is the one thing that
// differs between these records.
Bytes sms_golden(uint32_t id) {
  return golden(112, {{0, be(id)}, {4, {1}}, {8, be(0x01020304)}, {12, str("4021")}, {24, be(0x5F000000)},
                      {28, {9}}, {29, str("HELLO")}});
}

// Fills the first and the last group and leaves those between empty, so a wrong distance between
// groups or members moves a text to a visible place.
QCmConfGroups sample_groups() {
  QCmConfGroups g;
  set(g.group[0].member[0], "301");
  set(g.group[0].member[3], "304");
  set(g.group[0].name, "TEAM");
  set(g.group[4].member[1], "5012345678901234567890");  // 22 digits, the longest
  set(g.group[4].name, "LAST GROUP NAME!");               // 16 bytes, the longest
  return g;
}
// A group takes 109 bytes: four members of 23, then a name of 17. Group 4 starts at 4 + 4 * 109 =
// 440, its second member at 463 and its name at 532. The five groups end at 549, and the record is
// filled up to 552.
Bytes groups_golden(uint32_t id) {
  return golden(552, {{0, be(id)}, {4, str("301")}, {4 + 69, str("304")}, {4 + 92, str("TEAM")},
                      {4 + 4 * 109 + 23, str("5012345678901234567890")}, {4 + 4 * 109 + 92, str("LAST GROUP NAME!")}});
}

// Where a row writes its bytes out, the id is a plain number, so renumbering the constants fails
// the test. Rows made by the helpers or in a loop take the id from the constant and do not notice
// that.
std::vector<Case> indications() {
  std::vector<Case> c;
  QCmIndBigLcd big;
  set(big.digits, "4021-55");
  big.done = 1;
  c.push_back(row("BIG_LCD", false, Q_KV_CM_IND_BIG_LCD, big, q_cm_encode_ind_big_lcd, q_cm_decode_ind_big_lcd,
                  golden(76, {{0, be(0)}, {4, str("4021-55")}, {72, be(1)}})));
  // The second line starts at 55, so the first has 51 bytes: 50 characters and the NUL. The second
  // ends at 105 and two zero bytes fill the record up to 108.
  QCmIndLcd lcd;
  set(lcd.line1, "LINE ONE");
  set(lcd.line2, std::string(50, 'x').c_str());  // 50 bytes, the longest
  c.push_back(row("LCD", false, Q_KV_CM_IND_LCD, lcd, q_cm_encode_ind_lcd, q_cm_decode_ind_lcd,
                  golden(108, {{0, be(1)}, {4, str("LINE ONE")}, {55, str(std::string(50, 'x'))}})));
  // Only some of the pointers are set. The slots between them, such as bytes 32 to 39, must come
  // out as zero. The mutex is a made-up value, which is enough because encoding copies the address
  // and the test does not use what it points to.
  QCmIndRegist reg;
  reg.registered = 1;
  reg.alias = g_alias;
  reg.app_cm_mutex = (QMutex)0x1234;
  reg.soft_menu = reinterpret_cast<QCmSoftMenu*>(g_section);
  reg.phone_setup = reinterpret_cast<QCmPhoneSetup*>(g_section + 8);
  reg.msg_mode = reinterpret_cast<uint32_t*>(g_section + 16);
  c.push_back(row("REGIST (addresses for this process only)", false, Q_KV_CM_IND_REGIST, reg,
                  q_cm_encode_ind_regist, q_cm_decode_ind_regist,
                  golden(120, {{0, be(2)},
                               {4, be(1)},
                               {8, address(g_alias)},
                               {16, address(reinterpret_cast<void*>(0x1234))},
                               {24, address(g_section)},
                               {40, address(g_section + 8)},
                               {112, address(g_section + 16)}})));
  c.push_back(ind_byte("RESPONSE", Q_KV_CM_IND_RESPONSE, 0x21));
  c.push_back(bare("IDLE_SCREEN", false, Q_KV_CM_IND_IDLE_SCREEN));
  c.push_back(ind_word("ENBLOC_START", Q_KV_CM_IND_ENBLOC_START, 1));
  c.push_back(ind_byte("STATUS", Q_KV_CM_IND_STATUS, 6));
  c.push_back(ind_word("SOFT_LIST (-1)", Q_KV_CM_IND_SOFT_LIST, 0xFFFFFFFFu));
  c.push_back(bare("PROGRAM_MENU", false, Q_KV_CM_IND_PROGRAM_MENU));
  // The blanks at the end of the text belong to it and must survive both directions. The number
  // has nine bytes, 4 to 12, so the text starts at 13, unaligned.
  QCmIndTextRecv tr;
  set(tr.number, "4021");
  set(tr.text, "HELLO           ");
  c.push_back(row("TEXT_RECV", false, Q_KV_CM_IND_TEXT_RECV, tr, q_cm_encode_ind_text_recv,
                  q_cm_decode_ind_text_recv,
                  golden(32, {{0, be(9)}, {4, str("4021")}, {13, str("HELLO           ")}})));
  c.push_back(ind_byte("TEXT_START", Q_KV_CM_IND_TEXT_START, 1));
  // These ids share one record layout. Each needs its own row because encoder and decoder accept
  // or refuse by id.
  for (uint32_t id : {Q_KV_CM_IND_SMS_RECV, Q_KV_CM_IND_SMS_OPEN, Q_KV_CM_IND_SMS_SEND, Q_KV_CM_IND_SMS_CLEAR,
                      Q_KV_CM_IND_SMS_CANCEL, Q_KV_CM_IND_SMS_SENDED, Q_KV_CM_IND_SMS_CANCELED})
    c.push_back(row("short message", false, id, QCmIndSms{id, sample_rx()}, q_cm_encode_ind_sms,
                    q_cm_decode_ind_sms, sms_golden(id)));
  // The text starts right after the index byte. Its 80 characters end at 84, the NUL is at 85, and
  // two bytes of padding make 88.
  QCmSmsKeep keep;
  keep.index = 3;
  set(keep.text, std::string(80, 'k').c_str());
  c.push_back(row("SMS_TEXT", false, Q_KV_CM_IND_SMS_TEXT, keep, q_cm_encode_ind_sms_text,
                  q_cm_decode_ind_sms_text, golden(88, {{0, be(12)}, {4, {3}}, {5, str(std::string(80, 'k'))}})));
  c.push_back(ind_byte("SMS_ALLREQ", Q_KV_CM_IND_SMS_ALLREQ, 20));
  c.push_back(bare("CONF_INIT", false, Q_KV_CM_IND_CONF_INIT));
  // Members are 23 bytes apart from 5 on, so the fourth is at 5 + 3 * 23 = 74 and the status bytes
  // start at 97. Setting the first and fourth of each shows that a status keeps the position of
  // its member.
  for (uint32_t id : {Q_KV_CM_IND_CONF_START, Q_KV_CM_IND_CONF_STATUS}) {
    QCmIndConfBlock b;
    b.id = id;
    b.value = 7;
    set(b.member[0], "301");
    set(b.member[3], "304");
    b.status[0] = 1;
    b.status[3] = 4;
    c.push_back(row("conference block", false, id, b, q_cm_encode_ind_conf_block, q_cm_decode_ind_conf_block,
                    golden(104, {{0, be(id)}, {4, {7}}, {5, str("301")}, {74, str("304")}, {97, {1, 0, 0, 4}}})));
  }
  // One mode byte and a number field of 23 bytes end exactly at 28, so there is no padding after
  // the text.
  QCmIndConfEnd end;
  end.mode = 1;
  set(end.number, "301");
  c.push_back(row("CONF_END", false, Q_KV_CM_IND_CONF_END, end, q_cm_encode_ind_conf_end, q_cm_decode_ind_conf_end,
                  golden(28, {{0, be(20)}, {4, {1}}, {5, str("301")}})));
  c.push_back(row("CONF_GROUP", false, Q_KV_CM_IND_CONF_GROUP, sample_groups(), q_cm_encode_ind_conf_group,
                  q_cm_decode_ind_conf_group, groups_golden(21)));
  c.push_back(ind_byte("CONF_TRANS", Q_KV_CM_IND_CONF_TRANS, 1));
  // The name field is 20 bytes, so 19 characters leave room for the NUL and the number starts at
  // 32. The last field is a single byte at 56, followed by three zero bytes.
  QCmIndCallLog log;
  log.direction = 1;
  log.call_id = 0x1234;
  set(log.name, "ABCDEFGHIJKLMNOPQRS");  // 19 bytes, the longest
  set(log.number, "2041234567890123");   // 16 digits
  log.time = 0x5F000001;
  log.last = 0xFF;
  c.push_back(row("CALL_LOG", false, Q_KV_CM_IND_CALL_LOG, log, q_cm_encode_ind_call_log, q_cm_decode_ind_call_log,
                  golden(60, {{0, be(24)},
                              {4, be(1)},
                              {8, be(0x1234)},
                              {12, str("ABCDEFGHIJKLMNOPQRS")},
                              {32, str("2041234567890123")},
                              {52, be(0x5F000001)},
                              {56, {0xFF}}})));
  c.push_back(bare("CALL_WINDOW", false, Q_KV_CM_IND_CALL_WINDOW));
  c.push_back(row("SET_ICON", false, Q_KV_CM_IND_SET_ICON, QCmIndIcon{11, 1}, q_cm_encode_ind_icon,
                  q_cm_decode_ind_icon, golden(12, {{0, be(26)}, {4, be(11)}, {8, be(1)}})));
  // The keys are 100 single bytes from 8, the states 100 words from 108. With the first and last
  // entries set, the ends of both arrays are fixed: key 99 at 107, and state 99 at 108 + 4 * 99 =
  // 504.
  QCmIndLedData led;
  led.count = 100;
  led.key[0] = 12;
  led.key[99] = 99;
  led.state[0] = 2;
  led.state[99] = 1;
  c.push_back(row("LED_DATA", false, Q_KV_CM_IND_LED_DATA, led, q_cm_encode_ind_led_data, q_cm_decode_ind_led_data,
                  golden(508, {{0, be(27)}, {4, be(100)}, {8, {12}}, {107, {99}}, {108, be(2)}, {504, be(1)}})));
  c.push_back(row("CALL_DISCONNECT", false, Q_KV_CM_IND_CALL_DISCONNECT, QCmIndCallDisconnect{7, 1, 0x5F000002},
                  q_cm_encode_ind_call_disconnect, q_cm_decode_ind_call_disconnect,
                  golden(16, {{0, be(28)}, {4, be(7)}, {8, be(1)}, {12, be(0x5F000002)}})));
  // 299 characters and the NUL fill the 300 bytes from 8, up to the record's end at 308.
  QCmIndSpotNews news;
  news.mode = 2;
  set(news.text, std::string(299, 'n').c_str());
  c.push_back(row("SPOT_NEWS", false, Q_KV_CM_IND_SPOT_NEWS, news, q_cm_encode_ind_spot_news,
                  q_cm_decode_ind_spot_news, golden(308, {{0, be(29)}, {4, be(2)}, {8, str(std::string(299, 'n'))}})));
  // The address follows the id directly at 4, not on a boundary of eight bytes as in the
  // registration record, so the whole record is 12 bytes.
  for (uint32_t id : {Q_KV_CM_IND_SPOT_CALL, Q_KV_CM_IND_SPOT_INFO})
    c.push_back(row("spot text address (this process only)", false, id, QCmIndAddress{id, g_spot},
                    q_cm_encode_ind_address, q_cm_decode_ind_address, golden(12, {{0, be(id)}, {4, address(g_spot)}})));
  c.push_back(bare("SPOT_CHOICE", false, Q_KV_CM_IND_SPOT_CHOICE));
  // The first value is negative to show that the sign survives: -1 travels as four 0xFF bytes.
  c.push_back(row("DURATION", false, Q_KV_CM_IND_DURATION, QCmIndDuration{-1, 2, 3, 4, 1}, q_cm_encode_ind_duration,
                  q_cm_decode_ind_duration,
                  golden(24, {{0, be(33)}, {4, be(0xFFFFFFFFu)}, {8, be(2)}, {12, be(3)}, {16, be(4)}, {20, be(1)}})));
  c.push_back(ind_word("PC_LINK", Q_KV_CM_IND_PC_LINK, 1));
  // The second word is zero and has no patch; the zero fill of the expected record covers it.
  c.push_back(row("REGIST_COUNT", false, Q_KV_CM_IND_REGIST_COUNT, QCmIndRegistCount{0x162E, 0},
                  q_cm_encode_ind_regist_count, q_cm_decode_ind_regist_count,
                  golden(12, {{0, be(35)}, {4, be(0x162E)}})));
  c.push_back(bare("HOTEL_SCREEN", false, Q_KV_CM_IND_HOTEL_SCREEN));
  // Both texts have room up to the next multiple of four: the first from 4 to 23, the second from
  // 24 to 43. The 17 characters of the first leave three zero bytes.
  QCmIndIpDup dup;
  set(dup.mac, "00:11:22:33:44:55");
  set(dup.ip, "127.0.0.2");
  c.push_back(row("IP_DUP", false, Q_KV_CM_IND_IP_DUP, dup, q_cm_encode_ind_ip_dup, q_cm_decode_ind_ip_dup,
                  golden(44, {{0, be(37)}, {4, str("00:11:22:33:44:55")}, {24, str("127.0.0.2")}})));
  c.push_back(bare("CHANGE_ALIAS", false, Q_KV_CM_IND_CHANGE_ALIAS));
  c.push_back(ind_word("EXEC_STATUS", Q_KV_CM_IND_EXEC_STATUS, 1));
  c.push_back(row("VOL_SET", false, Q_KV_CM_IND_VOL_SET, QCmIndVolume{255, 0}, q_cm_encode_ind_volume,
                  q_cm_decode_ind_volume, golden(12, {{0, be(42)}, {4, be(255)}})));
  c.push_back(ind_word("NET_BIND", Q_KV_CM_IND_NET_BIND, 2));
  // The line break inside the text is an ordinary byte and must not end or change it.
  QCmIndUpgrade up;
  up.kind = 3;
  set(up.text, "Upgrade Started\n- Version Mismatch -");
  c.push_back(row("UPGRADE", false, Q_KV_CM_IND_UPGRADE, up, q_cm_encode_ind_upgrade, q_cm_decode_ind_upgrade,
                  golden(108, {{0, be(45)}, {4, be(3)}, {8, str("Upgrade Started\n- Version Mismatch -")}})));
  c.push_back(bare("CHANGE_DATE", false, Q_KV_CM_IND_CHANGE_DATE));
  c.push_back(ind_byte("KEY_MODE", Q_KV_CM_IND_KEY_MODE, 4));
  c.push_back(row("KEY_EVENT", false, Q_KV_CM_IND_KEY_EVENT, QCmIndKeyEvent{3, 0xF821}, q_cm_encode_ind_key_event,
                  q_cm_decode_ind_key_event, golden(12, {{0, be(48)}, {4, be(3)}, {8, be(0xF821)}})));
  c.push_back(ind_word("ANIMATION", Q_KV_CM_IND_ANIMATION, 15));
  QCmIndSpeedDial sd;
  set(sd.digits, "12");
  c.push_back(row("SPEED_DIAL", false, Q_KV_CM_IND_SPEED_DIAL, sd, q_cm_encode_ind_speed_dial,
                  q_cm_decode_ind_speed_dial, golden(68, {{0, be(50)}, {4, str("12")}})));
  c.push_back(bare("REDIAL", false, Q_KV_CM_IND_REDIAL));
  // Eight different levels, so a changed order shows in the bytes.
  QCmIndRingVolume rv;
  for (int i = 0; i < 8; ++i) rv.level[i] = (uint8_t)(10 + i);
  c.push_back(row("RING_VOLUME", false, Q_KV_CM_IND_RING_VOLUME, rv, q_cm_encode_ind_ring_volume,
                  q_cm_decode_ind_ring_volume, golden(12, {{0, be(52)}, {4, {10, 11, 12, 13, 14, 15, 16, 17}}})));
  c.push_back(ind_word("VIDEO_WINDOW", Q_KV_CM_IND_VIDEO_WINDOW, 1));
  c.push_back(ind_word("ERROR_MESSAGE", Q_KV_CM_IND_ERROR_MESSAGE, 176));
  for (uint32_t id : {Q_KV_CM_IND_MIREL_OPEN, Q_KV_CM_IND_MIREL_CLOSE, Q_KV_CM_IND_MIREL_PBOOK,
                      Q_KV_CM_IND_MIREL_BG_UPDATE, Q_KV_CM_IND_MIREL_BELL_UPDATE})
    c.push_back(bare("PC link", false, id));
  c.push_back(ind_word("HOTDESK_LOGOUT", Q_KV_CM_IND_HOTDESK_LOGOUT, 0));
  c.push_back(ind_byte("HOTDESK_IND", Q_KV_CM_IND_HOTDESK_IND, 15));
  c.push_back(ind_byte("CHAR_PER_LINE", Q_KV_CM_IND_CHAR_PER_LINE, 24));
  return c;
}

// Request ids are counted apart from indication ids, and the same number can mean a record in each
// direction. That is why a row carries its direction as well as its id.
std::vector<Case> requests() {
  std::vector<Case> c;
  // The 49 characters end at 52 and the NUL is at 53, so the source byte is at 54, straight after
  // a field of 50 bytes.
  QCmReqCallStart call;
  set(call.number, std::string(49, '5').c_str());  // 49 characters, the longest
  call.source = 2;
  c.push_back(row("CALL_START", true, Q_KV_CM_REQ_CALL_START, call, q_cm_encode_req_call_start,
                  q_cm_decode_req_call_start, golden(56, {{0, be(1)}, {4, str(std::string(49, '5'))}, {54, {2}}})));
  c.push_back(bare("PROGRAM_MSG", true, Q_KV_CM_REQ_PROGRAM_MSG));
  c.push_back(req_byte("PROGRAM_MSG_SELECT", Q_KV_CM_REQ_PROGRAM_MSG_SELECT, 20));
  c.push_back(bare("TEXT_MSG", true, Q_KV_CM_REQ_TEXT_MSG));
  c.push_back(req_word("TEXT_SEND", Q_KV_CM_REQ_TEXT_SEND, 2));
  c.push_back(bare("TEXT_STOP", true, Q_KV_CM_REQ_TEXT_STOP));
  for (uint32_t id : {Q_KV_CM_REQ_SMS_SEND, Q_KV_CM_REQ_SMS_OPEN, Q_KV_CM_REQ_SMS_CLEAR, Q_KV_CM_REQ_SMS_CANCEL})
    c.push_back(row("short message", true, id, QCmReqSms{id, sample_rx()}, q_cm_encode_req_sms, q_cm_decode_req_sms,
                    sms_golden(id)));
  // The middle address is left null and must be eight zero bytes from 12 to 19. It keeps its
  // place, so the third stays at 20.
  tagQDlist* const received = reinterpret_cast<tagQDlist*>(g_section);
  tagQDlist* const saved = reinterpret_cast<tagQDlist*>(g_section + 32);
  QCmReqSmsBox box{received, nullptr, saved};
  c.push_back(row("SMS_ALLREQ (addresses for this process only)", true, Q_KV_CM_REQ_SMS_ALLREQ, box,
                  q_cm_encode_req_sms_box, q_cm_decode_req_sms_box,
                  golden(28, {{0, be(11)}, {4, address(received)}, {20, address(saved)}})));
  c.push_back(row("CONF_GROUP", true, Q_KV_CM_REQ_CONF_GROUP, sample_groups(), q_cm_encode_req_conf_group,
                  q_cm_decode_req_conf_group, groups_golden(12)));
  // Members are 23 bytes apart, at 4 and 27. The record ends at 96 = 4 + 4 * 23, and the members
  // not set must be zero.
  QCmReqConfSet cs;
  set(cs.member[0], "301");
  set(cs.member[1], "302");
  c.push_back(row("CONF_SET", true, Q_KV_CM_REQ_CONF_SET, cs, q_cm_encode_req_conf_set, q_cm_decode_req_conf_set,
                  golden(96, {{0, be(13)}, {4, str("301")}, {27, str("302")}})));
  c.push_back(req_byte("CONF_DELETE", Q_KV_CM_REQ_CONF_DELETE, 2));
  QCmReqConfAdd add;
  add.index = 1;
  set(add.number, "4021");
  c.push_back(row("CONF_ADD", true, Q_KV_CM_REQ_CONF_ADD, add, q_cm_encode_req_conf_add, q_cm_decode_req_conf_add,
                  golden(28, {{0, be(15)}, {4, {1}}, {5, str("4021")}})));
  QCmReqConfTrans tr;
  set(tr.number, "12345678");
  c.push_back(row("CONF_TRANS", true, Q_KV_CM_REQ_CONF_TRANS, tr, q_cm_encode_req_conf_trans,
                  q_cm_decode_req_conf_trans, golden(16, {{0, be(16)}, {4, str("12345678")}})));
  c.push_back(req_word("CONF_STATE", Q_KV_CM_REQ_CONF_STATE, 1));
  c.push_back(req_word("CONF_MUTE", Q_KV_CM_REQ_CONF_MUTE, 0));
  // The two codes are neighbouring single bytes at 4 and 5, not words.
  for (uint32_t id : {Q_KV_CM_REQ_SOFT_KEY, Q_KV_CM_REQ_PROG_KEY})
    c.push_back(row("soft or program key", true, id, QCmReqKeyCode{id, 3, 9}, q_cm_encode_req_key_code,
                    q_cm_decode_req_key_code, golden(8, {{0, be(id)}, {4, {3, 9}}})));
  c.push_back(bare("PHONE_SETUP", true, Q_KV_CM_REQ_PHONE_SETUP));
  c.push_back(bare("SET_FORWARD", true, Q_KV_CM_REQ_SET_FORWARD));
  c.push_back(req_word("RING_TYPE", Q_KV_CM_REQ_RING_TYPE, 2));
  c.push_back(bare("PC_LINK", true, Q_KV_CM_REQ_PC_LINK));
  // The keys run from 1 to 8, so a missing or moved one is visible.
  QCmReqSpotChoice spot;
  for (int i = 0; i < 8; ++i) spot.key[i] = (uint8_t)(i + 1);
  c.push_back(row("SPOT_CHOICE", true, Q_KV_CM_REQ_SPOT_CHOICE, spot, q_cm_encode_req_spot_choice,
                  q_cm_decode_req_spot_choice, golden(12, {{0, be(28)}, {4, {1, 2, 3, 4, 5, 6, 7, 8}}})));
  c.push_back(bare("REGIST", true, Q_KV_CM_REQ_REGIST));
  // The second value is -1 and must pass through as four 0xFF bytes.
  c.push_back(row("EXEC_STATUS (the texts)", true, Q_KV_CM_REQ_EXEC_STATUS, QCmReqExecStatus{1, -1},
                  q_cm_encode_req_exec_status, q_cm_decode_req_exec_status,
                  golden(12, {{0, be(30)}, {4, be(1)}, {8, be(0xFFFFFFFFu)}})));
  c.push_back(row("VOL_SET", true, Q_KV_CM_REQ_VOL_SET, QCmReqVolSet{4, 3, 1}, q_cm_encode_req_vol_set,
                  q_cm_decode_req_vol_set, golden(16, {{0, be(31)}, {4, be(4)}, {8, be(3)}, {12, be(1)}})));
  c.push_back(bare("IPDUP", true, Q_KV_CM_REQ_IPDUP));
  c.push_back(row("PROG_BUSY", true, Q_KV_CM_REQ_PROG_BUSY, QCmReqProgBusy{1, 5}, q_cm_encode_req_prog_busy,
                  q_cm_decode_req_prog_busy, golden(12, {{0, be(33)}, {4, be(1)}, {8, be(5)}})));
  c.push_back(bare("TIMEOUT", true, Q_KV_CM_REQ_TIMEOUT));
  c.push_back(req_word("VOL_OPEN", Q_KV_CM_REQ_VOL_OPEN, 1));
  for (uint32_t id : {Q_KV_CM_REQ_WARNING_OPEN, Q_KV_CM_REQ_WARNING_CLOSE, Q_KV_CM_REQ_MIREL_OK,
                      Q_KV_CM_REQ_MIREL_ERR, Q_KV_CM_REQ_SPOT_DISP_INFO, Q_KV_CM_REQ_LOGOUT_REQ,
                      Q_KV_CM_REQ_REGIST_FORCED})
    c.push_back(bare("without payload", true, id));
  return c;
}

// Builds the table anew on each call. The rows hold copies and addresses of globals, so they stay
// valid after the builders return.
std::vector<Case> all_cases() {
  auto c = indications();
  auto r = requests();
  c.insert(c.end(), r.begin(), r.end());
  return c;
}

// GoogleTest finds this by argument lookup and uses it to name the row in a failure; without it
// the parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << (c.request ? "request " : "indication ") << c.id << " " << c.name; }

// Has no state of its own; each row of the table becomes a separate test, so one bad record does
// not hide the others.
class Records : public ::testing::TestWithParam<Case> {};

TEST_P(Records, EncodeToTheGoldenBytesAndBack) {
  const Case& c = GetParam();
  Bytes got = c.encode();
  // Stops here on a difference, since the steps below need a real record: a refused encoding is
  // empty, and taking one byte off its end would be invalid.
  ASSERT_EQ(hex(got), hex(c.want));
  // The catalogue states the length separately from the encoder, so the two are held against each
  // other here.
  int length = c.request ? q_cm_req_length(c.id) : q_cm_ind_length(c.id);
  EXPECT_EQ((int)got.size(), length) << "the catalogue's length";
  Bytes again;
  ASSERT_TRUE(c.reencode(got, &again));
  EXPECT_EQ(hex(again), hex(got)) << "decoded and encoded again";
  // a record shorter than its length is refused; a longer one is read as far as its own
  Bytes shorter(got.begin(), got.end() - 1);
  EXPECT_FALSE(c.reencode(shorter, &again));
  Bytes longer = got;
  // Only the added bytes are 0xAA. If the decoder took anything from beyond its record, these
  // would turn up in the bytes encoded again.
  longer.resize(Q_CM_IF_MSG_MAX, 0xAA);
  ASSERT_TRUE(c.reencode(longer, &again));
  EXPECT_EQ(hex(again), hex(got));
}

// Test names must be unique and may hold only letters, digits and underscores here, so they are
// made from direction and id and not from the row's name, which can contain blanks and brackets. A
// second row with the same direction and id would clash.
INSTANTIATE_TEST_SUITE_P(Catalogue, Records, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return (info.param.request ? "request_" : "indication_") + std::to_string(info.param.id);
                         });

TEST(RecordCatalogue, EveryIdHasItsRowInTheTable) {
  // Kept as two sets because the same number occurs in both directions.
  std::set<uint32_t> ind, req;
  for (const Case& c : all_cases()) (c.request ? req : ind).insert(c.id);
  for (uint32_t id = 0; id < (uint32_t)Q_KV_CM_IND_COUNT; ++id) {
    // An id whose kind is none has no record to test, so it needs no row. Any other id added to
    // the catalogue fails here until it gets one.
    if (q_cm_ind_kind(id) == QCmIfKind::none) continue;
    EXPECT_TRUE(ind.count(id)) << "indication " << id;
  }
  for (uint32_t id = 0; id < (uint32_t)Q_KV_CM_REQ_COUNT; ++id) {
    if (q_cm_req_kind(id) == QCmIfKind::none) continue;
    EXPECT_TRUE(req.count(id)) << "request " << id;
  }
  EXPECT_EQ(q_cm_ind_kind(Q_KV_CM_IND_DHCP_EXPIRE), QCmIfKind::none) << "never sent";
  // An id within the range but without a handler still has a length of 4, unlike an id past the
  // end, whose length is 0.
  for (uint32_t id : {0u, 22u, 23u, 24u}) {
    EXPECT_EQ(q_cm_req_kind(id), QCmIfKind::none) << id << ": no handler";
    EXPECT_EQ(q_cm_req_length(id), 4) << id << ": the id alone is read";
  }
  // The count is one past the last id, so it is the first value the range check must refuse.
  EXPECT_EQ(q_cm_ind_length(Q_KV_CM_IND_COUNT), 0);
  EXPECT_EQ(q_cm_req_length(Q_KV_CM_REQ_COUNT), 0);
}

TEST(RecordCatalogue, EncodersAndDecodersKeepToTheirIdsAndFields) {
  uint8_t b[Q_CM_IF_MSG_MAX];
  // an id of another record, or of the other direction, is refused both ways
  EXPECT_EQ(q_cm_encode_ind_word({Q_KV_CM_IND_STATUS, 1}, b, sizeof b), 0u) << "STATUS carries a byte";
  EXPECT_EQ(q_cm_encode_ind_bare(Q_KV_CM_IND_LCD, b, sizeof b), 0u);
  EXPECT_EQ(q_cm_encode_req_bare(Q_KV_CM_REQ_KEY, b, sizeof b), 0u) << "no handler, no record";
  EXPECT_EQ(q_cm_encode_ind_sms({Q_KV_CM_IND_SMS_TEXT, {}}, b, sizeof b), 0u);
  // A word record and a byte record are both eight bytes long, so the length cannot tell them
  // apart. The decoders below have only the id to refuse it by.
  size_t n = q_cm_encode_ind_word({Q_KV_CM_IND_ANIMATION, 15}, b, sizeof b);
  ASSERT_EQ(n, 8u);
  QCmIndByte by;
  EXPECT_FALSE(q_cm_decode_ind_byte(b, n, &by));
  QCmReqWord rw;
  EXPECT_FALSE(q_cm_decode_req_word(b, n, &rw)) << "49 is no request";
  // too small a buffer: nothing written
  std::memset(b, 0x55, sizeof b);
  // The record needs 108 bytes and is offered 107. The first byte still being 0x55 shows that the
  // size is checked before even the id is written.
  EXPECT_EQ(q_cm_encode_ind_lcd(QCmIndLcd{}, b, 107), 0u);
  EXPECT_EQ(b[0], 0x55);
  // a text longer than its field is cut and ended; a decoder ends what it reads
  QCmIndUpgrade up;
  // With no NUL in the field, the encoder has to stop by the field's size. The last of the 100
  // bytes becomes the NUL: index 98 keeps its letter and 99 is zero.
  std::memset(up.text, 'u', sizeof up.text);  // no NUL at all
  n = q_cm_encode_ind_upgrade(up, b, sizeof b);
  ASSERT_EQ(n, 108u);
  EXPECT_EQ(b[8 + 98], 'u');
  EXPECT_EQ(b[8 + 99], 0);
  // Overwrites the NUL the encoder had put there. The decoder must then give up the last character
  // to end the text, leaving 99.
  std::memset(b + 8, 'v', 100);  // a sender that filled the whole field
  QCmIndUpgrade back;
  ASSERT_TRUE(q_cm_decode_ind_upgrade(b, n, &back));
  EXPECT_EQ(std::strlen(back.text), 99u);
  // the id of any record, and no id from fewer than four bytes
  uint32_t id = 0;
  // Reads the id without looking at the rest, so four bytes are enough even though this id's full
  // record is 108.
  EXPECT_TRUE(q_cm_decode_id(b, 4, &id));
  EXPECT_EQ(id, Q_KV_CM_IND_UPGRADE);
  EXPECT_FALSE(q_cm_decode_id(b, 3, &id));
}

}  // namespace
