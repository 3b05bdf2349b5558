// The encoders and decoders of the application interface's records, field
// by field, big-endian. The catalogue below is the one place that says which
// record each id carries and how long it is.
#include "cm/xol-cm-base/xol_cm_if_msg.h"

#include <cstring>

namespace {
using K = QCmIfKind;

// Ties an id to the record's form and its full length in bytes, the 4-byte id and any trailing
// padding included. The encoders and decoders take both from here, so a wrong entry makes them
// refuse or misjudge the record.
struct Entry {
  K kind;
  int length;
};
// The id alone.
constexpr Entry kBare{K::bare, 4};
// The id and one 32-bit value at offset 4.
constexpr Entry kWord{K::word, 8};
// As long as a word record, but only the byte at offset 4 carries the value; the other three stay
// 0.
constexpr Entry kByte{K::byte, 8};

// The position in the table is the id, so an entry put in the middle would renumber all that
// follow. The numbers in the trailing comments are the indexes and must stay in step.
const Entry kInd[Q_KV_CM_IND_COUNT] = {
    {K::big_lcd, 76},          // 0 BIG_LCD
    {K::lcd, 108},             // 1 LCD
    {K::regist, Q_CM_IND_REGIST_SIZE},  // 2 REGIST
    kByte,                     // 3 RESPONSE
    kBare,                     // 4 IDLE_SCREEN
    kWord,                     // 5 ENBLOC_START
    kByte,                     // 6 STATUS
    kWord,                     // 7 SOFT_LIST
    kBare,                     // 8 PROGRAM_MENU
    {K::text_recv, 32},        // 9 TEXT_RECV
    kByte,                     // 10 TEXT_START
    {K::sms, Q_CM_IND_SMS_SIZE},  // 11 SMS_RECV
    {K::sms_text, 88},         // 12 SMS_TEXT
    kByte,                     // 13 SMS_ALLREQ
    {K::sms, Q_CM_IND_SMS_SIZE},  // 14 SMS_OPEN
    {K::sms, Q_CM_IND_SMS_SIZE},  // 15 SMS_SEND
    {K::sms, Q_CM_IND_SMS_SIZE},  // 16 SMS_CLEAR
    {K::sms, Q_CM_IND_SMS_SIZE},  // 17 SMS_CANCEL
    kBare,                     // 18 CONF_INIT
    {K::conf_block, 104},      // 19 CONF_START
    {K::conf_end, 28},         // 20 CONF_END
    {K::conf_group, Q_CM_IF_MSG_MAX},  // 21 CONF_GROUP
    {K::conf_block, 104},      // 22 CONF_STATUS
    kByte,                     // 23 CONF_TRANS
    {K::call_log, 60},         // 24 CALL_LOG
    kBare,                     // 25 CALL_WINDOW
    {K::icon, 12},             // 26 SET_ICON
    {K::led_data, 508},        // 27 LED_DATA
    {K::call_disconnect, 16},  // 28 CALL_DISCONNECT
    {K::spot_news, 308},       // 29 SPOT_NEWS
    {K::address, 4 + Q_CM_IF_ADDRESS_SIZE},  // 30 SPOT_CALL
    {K::address, 4 + Q_CM_IF_ADDRESS_SIZE},  // 31 SPOT_INFO
    kBare,                     // 32 SPOT_CHOICE
    {K::duration, 24},         // 33 DURATION
    kWord,                     // 34 PC_LINK
    {K::regist_count, 12},     // 35 REGIST_COUNT
    kBare,                     // 36 HOTEL_SCREEN
    {K::ip_dup, 44},           // 37 IP_DUP
    kBare,                     // 38 CHANGE_ALIAS
    kWord,                     // 39 EXEC_STATUS
    {K::sms, Q_CM_IND_SMS_SIZE},  // 40 SMS_SENDED
    {K::none, 0},              // 41 DHCP_EXPIRE: never sent
    {K::volume, 12},           // 42 VOL_SET
    {K::sms, Q_CM_IND_SMS_SIZE},  // 43 SMS_CANCELED
    kWord,                     // 44 NET_BIND
    {K::upgrade, 108},         // 45 UPGRADE
    kBare,                     // 46 CHANGE_DATE
    kByte,                     // 47 KEY_MODE
    {K::key_event, Q_CM_IF_KEY_EVENT_SIZE},  // 48 KEY_EVENT
    kWord,                     // 49 ANIMATION
    {K::speed_dial, 68},       // 50 SPEED_DIAL
    kBare,                     // 51 REDIAL
    {K::ring_volume, 12},      // 52 RING_VOLUME
    kWord,                     // 53 VIDEO_WINDOW
    kWord,                     // 54 ERROR_MESSAGE
    kBare,                     // 55 MIREL_OPEN
    kBare,                     // 56 MIREL_CLOSE
    kBare,                     // 57 MIREL_PBOOK
    kBare,                     // 58 MIREL_BG_UPDATE
    kBare,                     // 59 MIREL_BELL_UPDATE
    kWord,                     // 60 HOTDESK_LOGOUT: +4 carries nothing
    kByte,                     // 61 HOTDESK_IND
    kByte,                     // 62 CHAR_PER_LINE
};

// Ids 0, 22, 23 and 24 have no handler: the id alone is read, and refused.
constexpr Entry kRefused{K::none, 4};
// Requests have an id range of their own: 1 is CALL_START here but LCD among the indications. A
// receiver must therefore know the direction of a message before looking up its id.
const Entry kReq[Q_KV_CM_REQ_COUNT] = {
    kRefused,                  // 0 KEY
    {K::call_start, 56},       // 1 CALL_START
    kBare,                     // 2 PROGRAM_MSG
    kByte,                     // 3 PROGRAM_MSG_SELECT
    kBare,                     // 4 TEXT_MSG
    kWord,                     // 5 TEXT_SEND
    kBare,                     // 6 TEXT_STOP
    {K::sms, Q_CM_IND_SMS_SIZE},  // 7 SMS_SEND
    {K::sms, Q_CM_IND_SMS_SIZE},  // 8 SMS_OPEN
    {K::sms, Q_CM_IND_SMS_SIZE},  // 9 SMS_CLEAR
    {K::sms, Q_CM_IND_SMS_SIZE},  // 10 SMS_CANCEL
    {K::sms_box, 4 + 3 * Q_CM_IF_ADDRESS_SIZE},  // 11 SMS_ALLREQ
    {K::conf_group, Q_CM_IF_MSG_MAX},  // 12 CONF_GROUP
    {K::conf_set, 96},         // 13 CONF_SET
    kByte,                     // 14 CONF_DELETE
    {K::conf_add, 28},         // 15 CONF_ADD
    {K::conf_trans, 16},       // 16 CONF_TRANS
    kWord,                     // 17 CONF_STATE
    kWord,                     // 18 CONF_MUTE
    {K::key_code, 8},          // 19 SOFT_KEY
    {K::key_code, 8},          // 20 PROG_KEY
    kBare,                     // 21 PHONE_SETUP
    kRefused,                  // 22 APPSETUP
    kRefused,                  // 23 LOCKPHONE
    kRefused,                  // 24 RESPONSE
    kBare,                     // 25 SET_FORWARD
    kWord,                     // 26 RING_TYPE
    kBare,                     // 27 PC_LINK
    {K::spot_choice, 12},      // 28 SPOT_CHOICE
    kBare,                     // 29 REGIST
    {K::exec_status, 12},      // 30 EXEC_STATUS
    {K::vol_set, 16},          // 31 VOL_SET
    kBare,                     // 32 IPDUP
    {K::prog_busy, 12},        // 33 PROG_BUSY
    kBare,                     // 34 TIMEOUT
    kWord,                     // 35 VOL_OPEN
    kBare,                     // 36 WARNING_OPEN
    kBare,                     // 37 WARNING_CLOSE
    kBare,                     // 38 MIREL_OK
    kBare,                     // 39 MIREL_ERR
    kBare,                     // 40 SPOT_DISP_INFO
    kBare,                     // 41 LOGOUT_REQ
    kBare,                     // 42 REGIST_FORCED
};

// An id beyond the table gives kind none and length 0, so an id read from a message can be looked
// up without a check beforehand.
Entry ind_entry(uint32_t id) { return id < (uint32_t)Q_KV_CM_IND_COUNT ? kInd[id] : Entry{K::none, 0}; }
// The same bound for requests, against their own count.
Entry req_entry(uint32_t id) { return id < (uint32_t)Q_KV_CM_REQ_COUNT ? kReq[id] : Entry{K::none, 0}; }

// ---- field helpers, big-endian ----
void put32(uint8_t* at, uint32_t v) {
  // Written byte by byte, so the field needs no alignment and looks the same on any host:
  // 0x01020304 becomes 01 02 03 04.
  at[0] = (uint8_t)(v >> 24);
  at[1] = (uint8_t)(v >> 16);
  at[2] = (uint8_t)(v >> 8);
  at[3] = (uint8_t)v;
}
uint32_t get32(const uint8_t* at) {
  // Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more would be
  // shifted into the sign bit.
  return (uint32_t)at[0] << 24 | (uint32_t)at[1] << 16 | (uint32_t)at[2] << 8 | (uint32_t)at[3];
}
// Writes the pointer's value itself, which means something only to a receiver in the same address
// space. The record does not own or copy what it points to.
void put_address(uint8_t* at, const void* p) {
  uint64_t v = (uint64_t)reinterpret_cast<uintptr_t>(p);
  // The highest byte goes first: with a size of 4 the shifts are 24, 16, 8 and 0. Widening to 64
  // bits beforehand keeps the shifts valid for a size of 8 as well.
  for (int i = 0; i < Q_CM_IF_ADDRESS_SIZE; ++i) at[i] = (uint8_t)(v >> (8 * (Q_CM_IF_ADDRESS_SIZE - 1 - i)));
}
// Rebuilds the value put_address wrote; eight zero bytes, or however many the size says, come back
// as a null pointer.
uintptr_t get_address(const uint8_t* at) {
  uint64_t v = 0;
  for (int i = 0; i < Q_CM_IF_ADDRESS_SIZE; ++i) v = v << 8 | at[i];
  return (uintptr_t)v;
}
// A text into a field of `size` bytes: at most size - 1 bytes, then NUL.
void put_text(uint8_t* at, const char* text, size_t size) {
  // A null text is written as an empty one. A text that is too long is cut: a field of 9 bytes
  // keeps 8 characters.
  size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) std::memcpy(at, text, n);
  // Only this one NUL is written; the rest of the field is 0 because the record was cleared
  // before.
  at[n] = 0;
}
// A field of `size` bytes into a text of `size` bytes, always ended.
void get_text(char* out, const uint8_t* at, size_t size) {
  // Copies the whole field, bytes behind the NUL included, then forces an end in the last byte in
  // case the sender's text had none.
  std::memcpy(out, at, size);
  out[size - 1] = 0;
}
// Takes the field's size from the member array, so the wire field and the member are equally long.
// The offsets in the encoders are plain numbers: resizing a member means moving the offsets after
// it and adjusting the catalogue length.
template <size_t N>
void put_text(uint8_t* at, const char (&text)[N]) {
  put_text(at, text, N);
}
// Deduces the size the same way, so an encoder and its decoder agree on a field's length when both
// name the same member.
template <size_t N>
void get_text(char (&out)[N], const uint8_t* at) {
  get_text(out, at, N);
}

// Starts a record of `e`'s length with `id` when it fits and the id is of
// `kind`: the record zeroed, the id written; nullptr otherwise.
uint8_t* begin(Entry e, K kind, uint32_t id, uint8_t* out, size_t cap) {
  // The test comes before any write, so a refused record leaves out as it was. cap may exceed the
  // length.
  if (e.kind != kind || !out || cap < (size_t)e.length) return nullptr;
  // Clearing the whole length gives gaps and text tails a fixed value, and keeps old buffer
  // contents out of the message.
  std::memset(out, 0, (size_t)e.length);
  put32(out, id);
  return out;
}
// Looks the id up among the indications; begin_req does so among the requests. An id of another
// kind yields nullptr.
uint8_t* begin_ind(K kind, uint32_t id, uint8_t* out, size_t cap) { return begin(ind_entry(id), kind, id, out, cap); }
uint8_t* begin_req(K kind, uint32_t id, uint8_t* out, size_t cap) { return begin(req_entry(id), kind, id, out, cap); }

// The id of a record of `kind` that came whole; false otherwise.
bool accept(Entry (*entry)(uint32_t), K kind, const uint8_t* in, size_t length, uint32_t* id) {
  // Four bytes must be present before the id can be read at all.
  if (!in || length < 4) return false;
  uint32_t v = get32(in);
  Entry e = entry(v);
  // A longer message is accepted and its extra bytes ignored; a shorter one is refused, so the
  // decoders can read their fixed offsets without further checks.
  if (e.kind != kind || length < (size_t)e.length) return false;
  // Stored only once every check has passed, so a refused message leaves the caller's id alone.
  // Decoders for a record with one fixed id pass no pointer.
  if (id) *id = v;
  return true;
}
bool accept_ind(K kind, const uint8_t* in, size_t length, uint32_t* id = nullptr) {
  return accept(ind_entry, kind, in, length, id);
}
bool accept_req(K kind, const uint8_t* in, size_t length, uint32_t* id = nullptr) {
  return accept(req_entry, kind, in, length, id);
}

// A record of a single id: starts it or checks it, by the one id.
size_t done(uint32_t id) { return (size_t)ind_entry(id).length; }
// The encoders return this catalogue length, not a count of the bytes written, so trailing padding
// is sent too.
size_t done_req(uint32_t id) { return (size_t)req_entry(id).length; }

// Offsets are relative to the SMS block: 0 when it stands alone, 4 into a message behind the id.
// Bytes 1 to 3 are a gap that is not written here, so the caller must have cleared the block.
void put_sms_rx(uint8_t* at, const QCmSmsRx& r) {
  at[0] = r.state;
  put32(at + 4, r.number);
  put_text(at + 8, r.tel);
  put32(at + 20, r.time);
  at[24] = r.id;
  put_text(at + 25, r.text);
}
// Mirrors put_sms_rx offset for offset; the two must change together. The caller has checked the
// length.
void get_sms_rx(const uint8_t* at, QCmSmsRx* r) {
  r->state = at[0];
  r->number = get32(at + 4);
  get_text(r->tel, at + 8);
  r->time = get32(at + 20);
  r->id = at[24];
  get_text(r->text, at + 25);
}
// The text starts at offset 1, directly after the index, with no alignment gap.
void put_sms_keep(uint8_t* at, const QCmSmsKeep& k) {
  at[0] = k.index;
  put_text(at + 1, k.text);
}
void get_sms_keep(const uint8_t* at, QCmSmsKeep* k) {
  k->index = at[0];
  get_text(k->text, at + 1);
}

// One group is 92 bytes of member numbers and then 17 bytes of name. Group 1 starts at 109, with
// its name at 201.
constexpr int kGroupSize = 109;
void put_groups(uint8_t* at, const QCmConfGroups& r) {
  for (int g = 0; g < Q_CM_CONF_GROUPS; ++g) {
    uint8_t* d = at + kGroupSize * g;
    // Each member has a slot of fixed size, so an unused one still takes its place and the later
    // offsets do not move.
    for (int m = 0; m < Q_CM_CONF_MEMBERS; ++m) put_text(d + Q_CM_CONF_NUMBER_SIZE * m, r.group[g].member[m]);
    put_text(d + 92, r.group[g].name);
  }
}
// Fills every group and member slot; an empty slot comes back as an empty text.
void get_groups(const uint8_t* at, QCmConfGroups* r) {
  for (int g = 0; g < Q_CM_CONF_GROUPS; ++g) {
    const uint8_t* s = at + kGroupSize * g;
    for (int m = 0; m < Q_CM_CONF_MEMBERS; ++m) get_text(r->group[g].member[m], s + Q_CM_CONF_NUMBER_SIZE * m);
    get_text(r->group[g].name, s + 92);
  }
}
// Taking the array by reference with both dimensions makes a table of any other shape fail to
// compile.
void put_members(uint8_t* at, const char (&member)[Q_CM_CONF_MEMBERS][Q_CM_CONF_NUMBER_SIZE]) {
  for (int m = 0; m < Q_CM_CONF_MEMBERS; ++m) put_text(at + Q_CM_CONF_NUMBER_SIZE * m, member[m]);
}
void get_members(const uint8_t* at, char (&member)[Q_CM_CONF_MEMBERS][Q_CM_CONF_NUMBER_SIZE]) {
  for (int m = 0; m < Q_CM_CONF_MEMBERS; ++m) get_text(member[m], at + Q_CM_CONF_NUMBER_SIZE * m);
}
}  // namespace

// Lets a receiver pick the decoder for an id; K::none means there is no record to decode.
QCmIfKind q_cm_ind_kind(uint32_t id) { return ind_entry(id).kind; }
int q_cm_ind_length(uint32_t id) { return ind_entry(id).length; }
QCmIfKind q_cm_req_kind(uint32_t id) { return req_entry(id).kind; }
// A refused request id, such as 22, has length 4 although its kind is none, so the kind and not
// the length tells whether it can be decoded.
int q_cm_req_length(uint32_t id) { return req_entry(id).length; }

// Reads the id without consulting either catalogue, so true says nothing about the id being known;
// the caller goes on with the kind lookup for its direction.
bool q_cm_decode_id(const uint8_t* msg, size_t length, uint32_t* id) {
  if (!msg || length < 4 || !id) return false;
  *id = get32(msg);
  return true;
}

// ---------------------------------------------------------------- shared records

size_t q_cm_encode_sms_rx(const QCmSmsRx& r, uint8_t* out, size_t cap) {
  // This form carries no id and has no catalogue entry, so its size is checked against the
  // constant and the block is cleared here.
  if (!out || cap < (size_t)Q_CM_SMS_RX_SIZE) return 0;
  std::memset(out, 0, Q_CM_SMS_RX_SIZE);
  put_sms_rx(out, r);
  return Q_CM_SMS_RX_SIZE;
}
bool q_cm_decode_sms_rx(const uint8_t* in, size_t length, QCmSmsRx* r) {
  // With no id to check, the caller must already know that the bytes are an SMS block.
  if (!in || !r || length < (size_t)Q_CM_SMS_RX_SIZE) return false;
  get_sms_rx(in, r);
  return true;
}
size_t q_cm_encode_sms_keep(const QCmSmsKeep& k, uint8_t* out, size_t cap) {
  if (!out || cap < (size_t)Q_CM_SMS_KEEP_SIZE) return 0;
  // Clears the tail of the text field, of which put_sms_keep writes only the used part and its
  // NUL.
  std::memset(out, 0, Q_CM_SMS_KEEP_SIZE);
  put_sms_keep(out, k);
  return Q_CM_SMS_KEEP_SIZE;
}
bool q_cm_decode_sms_keep(const uint8_t* in, size_t length, QCmSmsKeep* k) {
  if (!in || !k || length < (size_t)Q_CM_SMS_KEEP_SIZE) return false;
  get_sms_keep(in, k);
  return true;
}

// ---------------------------------------------------------------- indications

size_t q_cm_encode_ind_bare(uint32_t id, uint8_t* out, size_t cap) {
  // Nothing follows the id, so starting the record already completes it; the result is 4, or 0
  // when refused.
  return begin_ind(K::bare, id, out, cap) ? done(id) : 0;
}
bool q_cm_decode_ind_bare(const uint8_t* in, size_t length, uint32_t* id) {
  return accept_ind(K::bare, in, length, id);
}

// The id comes from the caller and must be one of the word indications: id 5 yields 8 bytes, while
// id 1, a two-line record, yields 0.
size_t q_cm_encode_ind_word(const QCmIndWord& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::word, r.id, out, cap);
  if (!p) return 0;
  put32(p + 4, r.value);
  return done(r.id);
}
bool q_cm_decode_ind_word(const uint8_t* in, size_t length, QCmIndWord* r) {
  // r is tested first because the address of its id is formed in the second test. On refusal
  // neither member is changed.
  if (!r || !accept_ind(K::word, in, length, &r->id)) return false;
  r->value = get32(in + 4);
  return true;
}

size_t q_cm_encode_ind_byte(const QCmIndByte& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::byte, r.id, out, cap);
  if (!p) return 0;
  // The value sits in the first byte of the field, not the last: 5 is sent as 05 00 00 00. Reading
  // the field with get32 would give 0x05000000.
  p[4] = r.value;
  return done(r.id);
}
bool q_cm_decode_ind_byte(const uint8_t* in, size_t length, QCmIndByte* r) {
  if (!r || !accept_ind(K::byte, in, length, &r->id)) return false;
  r->value = in[4];
  return true;
}

// The digits may take the 68 bytes from 4 to 71, with done right behind them at 72.
size_t q_cm_encode_ind_big_lcd(const QCmIndBigLcd& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::big_lcd, Q_KV_CM_IND_BIG_LCD, out, cap);
  if (!p) return 0;
  put_text(p + 4, r.digits);
  put32(p + 72, r.done);
  return done(Q_KV_CM_IND_BIG_LCD);
}
bool q_cm_decode_ind_big_lcd(const uint8_t* in, size_t length, QCmIndBigLcd* r) {
  if (!r || !accept_ind(K::big_lcd, in, length)) return false;
  get_text(r->digits, in + 4);
  r->done = get32(in + 72);
  return true;
}

// The second line starts at 55, which leaves 51 bytes for the first. The odd offset does no harm,
// as fields are copied bytewise.
size_t q_cm_encode_ind_lcd(const QCmIndLcd& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::lcd, Q_KV_CM_IND_LCD, out, cap);
  if (!p) return 0;
  put_text(p + 4, r.line1);
  put_text(p + 55, r.line2);
  return done(Q_KV_CM_IND_LCD);
}
bool q_cm_decode_ind_lcd(const uint8_t* in, size_t length, QCmIndLcd* r) {
  if (!r || !accept_ind(K::lcd, in, length)) return false;
  get_text(r->line1, in + 4);
  get_text(r->line2, in + 55);
  return true;
}

size_t q_cm_encode_ind_regist(const QCmIndRegist& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::regist, Q_KV_CM_IND_REGIST, out, cap);
  if (!p) return 0;
  put32(p + 4, r.registered);
  // The order of this array is the wire order. q_cm_decode_ind_regist takes the addresses by
  // index, so an address added or moved here needs the same change there.
  const void* a[14] = {r.alias,       reinterpret_cast<const void*>(r.app_cm_mutex),
                       r.soft_menu,   r.program_key,
                       r.phone_setup, r.forward,
                       r.program_msg, r.text_msg,
                       r.exec_secr,   r.spot_choice,
                       r.idle_screen, r.onoff_disp,
                       r.phone_start, r.msg_mode};
  // Address i stands at 8 plus i address sizes, behind the id and the registered word; the
  // record's length constant must cover all 14.
  for (int i = 0; i < 14; ++i) put_address(p + 8 + Q_CM_IF_ADDRESS_SIZE * i, a[i]);
  return done(Q_KV_CM_IND_REGIST);
}
bool q_cm_decode_ind_regist(const uint8_t* in, size_t length, QCmIndRegist* r) {
  if (!r || !accept_ind(K::regist, in, length)) return false;
  r->registered = get32(in + 4);
  // The same offset rule as in the encoder. The pointers lead to the sender's own tables, not to
  // copies, so those must outlive the receiver's use of them.
  auto at = [in](int i) { return get_address(in + 8 + Q_CM_IF_ADDRESS_SIZE * i); };
  r->alias = reinterpret_cast<char*>(at(0));
  r->app_cm_mutex = (QMutex)at(1);
  r->soft_menu = reinterpret_cast<QCmSoftMenu*>(at(2));
  r->program_key = reinterpret_cast<QCmProgramKey*>(at(3));
  r->phone_setup = reinterpret_cast<QCmPhoneSetup*>(at(4));
  r->forward = reinterpret_cast<QCmForward*>(at(5));
  r->program_msg = reinterpret_cast<uint8_t*>(at(6));
  r->text_msg = reinterpret_cast<uint8_t*>(at(7));
  r->exec_secr = reinterpret_cast<QCmExecSecr*>(at(8));
  r->spot_choice = reinterpret_cast<uint8_t*>(at(9));
  r->idle_screen = reinterpret_cast<uint8_t*>(at(10));
  r->onoff_disp = reinterpret_cast<uint8_t*>(at(11));
  r->phone_start = reinterpret_cast<uint8_t*>(at(12));
  r->msg_mode = reinterpret_cast<uint32_t*>(at(13));
  return true;
}

// The number's field ends where the text begins, at 13, so it has 9 bytes: 8 characters and the
// NUL.
size_t q_cm_encode_ind_text_recv(const QCmIndTextRecv& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::text_recv, Q_KV_CM_IND_TEXT_RECV, out, cap);
  if (!p) return 0;
  put_text(p + 4, r.number);
  put_text(p + 13, r.text);
  return done(Q_KV_CM_IND_TEXT_RECV);
}
bool q_cm_decode_ind_text_recv(const uint8_t* in, size_t length, QCmIndTextRecv* r) {
  if (!r || !accept_ind(K::text_recv, in, length)) return false;
  get_text(r->number, in + 4);
  get_text(r->text, in + 13);
  return true;
}

// One form serves all the SMS indications, and the id tells them apart. Behind the id the block's
// offsets shift by 4, so its time stands at 24 of the message.
size_t q_cm_encode_ind_sms(const QCmIndSms& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::sms, r.id, out, cap);
  if (!p) return 0;
  put_sms_rx(p + 4, r.rx);
  return done(r.id);
}
bool q_cm_decode_ind_sms(const uint8_t* in, size_t length, QCmIndSms* r) {
  if (!r || !accept_ind(K::sms, in, length, &r->id)) return false;
  // accept_ind compared the length with the whole message, so the block inside it is complete.
  get_sms_rx(in + 4, &r->rx);
  return true;
}

size_t q_cm_encode_ind_sms_text(const QCmSmsKeep& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::sms_text, Q_KV_CM_IND_SMS_TEXT, out, cap);
  if (!p) return 0;
  // The block leaves the id to begin_ind, which lets the same helper serve the stand-alone form.
  put_sms_keep(p + 4, r);
  return done(Q_KV_CM_IND_SMS_TEXT);
}
bool q_cm_decode_ind_sms_text(const uint8_t* in, size_t length, QCmSmsKeep* r) {
  if (!r || !accept_ind(K::sms_text, in, length)) return false;
  get_sms_keep(in + 4, r);
  return true;
}

// CONF_START and CONF_STATUS share this form. The members fill bytes 5 to 96, directly after the
// single value byte.
size_t q_cm_encode_ind_conf_block(const QCmIndConfBlock& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::conf_block, r.id, out, cap);
  if (!p) return 0;
  p[4] = r.value;
  put_members(p + 5, r.member);
  // Copied as raw bytes, not as text: all of them count, and 0 does not end them. Up to 7 fit
  // before the record ends at 104.
  std::memcpy(p + 97, r.status, sizeof r.status);
  return done(r.id);
}
bool q_cm_decode_ind_conf_block(const uint8_t* in, size_t length, QCmIndConfBlock* r) {
  if (!r || !accept_ind(K::conf_block, in, length, &r->id)) return false;
  r->value = in[4];
  get_members(in + 5, r->member);
  std::memcpy(r->status, in + 97, sizeof r->status);
  return true;
}

// The mode is a single byte, so the number starts at 5; 23 bytes are left for it.
size_t q_cm_encode_ind_conf_end(const QCmIndConfEnd& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::conf_end, Q_KV_CM_IND_CONF_END, out, cap);
  if (!p) return 0;
  p[4] = r.mode;
  put_text(p + 5, r.number);
  return done(Q_KV_CM_IND_CONF_END);
}
bool q_cm_decode_ind_conf_end(const uint8_t* in, size_t length, QCmIndConfEnd* r) {
  if (!r || !accept_ind(K::conf_end, in, length)) return false;
  r->mode = in[4];
  get_text(r->number, in + 5);
  return true;
}

// Shares its layout with the request of the same name through put_groups, but the ids differ (21
// here, 12 there), so neither decoder takes the other's message.
size_t q_cm_encode_ind_conf_group(const QCmConfGroups& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::conf_group, Q_KV_CM_IND_CONF_GROUP, out, cap);
  if (!p) return 0;
  put_groups(p + 4, r);
  return done(Q_KV_CM_IND_CONF_GROUP);
}
bool q_cm_decode_ind_conf_group(const uint8_t* in, size_t length, QCmConfGroups* r) {
  if (!r || !accept_ind(K::conf_group, in, length)) return false;
  get_groups(in + 4, r);
  return true;
}

// Name and number have 20 bytes each, at 12 and 32. The last byte used is 56; the three after it
// pad the record to 60.
size_t q_cm_encode_ind_call_log(const QCmIndCallLog& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::call_log, Q_KV_CM_IND_CALL_LOG, out, cap);
  if (!p) return 0;
  put32(p + 4, r.direction);
  put32(p + 8, r.call_id);
  put_text(p + 12, r.name);
  put_text(p + 32, r.number);
  put32(p + 52, r.time);
  p[56] = r.last;
  return done(Q_KV_CM_IND_CALL_LOG);
}
bool q_cm_decode_ind_call_log(const uint8_t* in, size_t length, QCmIndCallLog* r) {
  if (!r || !accept_ind(K::call_log, in, length)) return false;
  r->direction = get32(in + 4);
  r->call_id = get32(in + 8);
  get_text(r->name, in + 12);
  get_text(r->number, in + 32);
  r->time = get32(in + 52);
  // The remaining three bytes of the record are padding and are not looked at.
  r->last = in[56];
  return true;
}

// Both values go as full words even if they are small; the receiver gets them back unchecked.
size_t q_cm_encode_ind_icon(const QCmIndIcon& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::icon, Q_KV_CM_IND_SET_ICON, out, cap);
  if (!p) return 0;
  put32(p + 4, r.icon);
  put32(p + 8, r.state);
  return done(Q_KV_CM_IND_SET_ICON);
}
bool q_cm_decode_ind_icon(const uint8_t* in, size_t length, QCmIndIcon* r) {
  if (!r || !accept_ind(K::icon, in, length)) return false;
  r->icon = get32(in + 4);
  r->state = get32(in + 8);
  return true;
}

size_t q_cm_encode_ind_led_data(const QCmIndLedData& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::led_data, Q_KV_CM_IND_LED_DATA, out, cap);
  if (!p) return 0;
  // The count is only information: all keys and states are sent whatever it says, so the record's
  // length never varies.
  put32(p + 4, r.count);
  std::memcpy(p + 8, r.key, sizeof r.key);
  // State i stands at 108 + 4 * i, for example 116 for i 2; the states fill the 400 bytes up to
  // the end at 508.
  for (int i = 0; i < Q_CM_IND_LED_KEYS; ++i) put32(p + 108 + 4 * i, r.state[i]);
  return done(Q_KV_CM_IND_LED_DATA);
}
bool q_cm_decode_ind_led_data(const uint8_t* in, size_t length, QCmIndLedData* r) {
  if (!r || !accept_ind(K::led_data, in, length)) return false;
  // Passed on as it came and not compared with Q_CM_IND_LED_KEYS; code that loops by it has to
  // keep to the arrays' size.
  r->count = get32(in + 4);
  std::memcpy(r->key, in + 8, sizeof r->key);
  for (int i = 0; i < Q_CM_IND_LED_KEYS; ++i) r->state[i] = get32(in + 108 + 4 * i);
  return true;
}

// Three words after the id make up the 16 bytes exactly, without padding.
size_t q_cm_encode_ind_call_disconnect(const QCmIndCallDisconnect& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::call_disconnect, Q_KV_CM_IND_CALL_DISCONNECT, out, cap);
  if (!p) return 0;
  put32(p + 4, r.call_id);
  put32(p + 8, r.missed);
  put32(p + 12, r.time);
  return done(Q_KV_CM_IND_CALL_DISCONNECT);
}
bool q_cm_decode_ind_call_disconnect(const uint8_t* in, size_t length, QCmIndCallDisconnect* r) {
  if (!r || !accept_ind(K::call_disconnect, in, length)) return false;
  r->call_id = get32(in + 4);
  r->missed = get32(in + 8);
  r->time = get32(in + 12);
  return true;
}

size_t q_cm_encode_ind_spot_news(const QCmIndSpotNews& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::spot_news, Q_KV_CM_IND_SPOT_NEWS, out, cap);
  if (!p) return 0;
  put32(p + 4, r.mode);
  // The text has the 300 bytes from 8 to 307; a longer one loses its end but stays terminated.
  put_text(p + 8, r.text);
  return done(Q_KV_CM_IND_SPOT_NEWS);
}
bool q_cm_decode_ind_spot_news(const uint8_t* in, size_t length, QCmIndSpotNews* r) {
  if (!r || !accept_ind(K::spot_news, in, length)) return false;
  r->mode = get32(in + 4);
  get_text(r->text, in + 8);
  return true;
}

// Sends where the text is, not the text: it must stay in place and unchanged until the receiver
// has read it.
size_t q_cm_encode_ind_address(const QCmIndAddress& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::address, r.id, out, cap);
  if (!p) return 0;
  put_address(p + 4, r.text);
  return done(r.id);
}
bool q_cm_decode_ind_address(const uint8_t* in, size_t length, QCmIndAddress* r) {
  if (!r || !accept_ind(K::address, in, length, &r->id)) return false;
  // The pointer is rebuilt without being followed, so a null sent comes back as null and the
  // reader has to test for it.
  r->text = reinterpret_cast<const char*>(get_address(in + 4));
  return true;
}

size_t q_cm_encode_ind_duration(const QCmIndDuration& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::duration, Q_KV_CM_IND_DURATION, out, cap);
  if (!p) return 0;
  // A signed mode travels as its 32-bit pattern: -1 is sent as FF FF FF FF, and the decoder's cast
  // turns it back into -1.
  put32(p + 4, (uint32_t)r.mode);
  put32(p + 8, r.minutes);
  put32(p + 12, r.seconds);
  put32(p + 16, r.column);
  put32(p + 20, r.flag);
  return done(Q_KV_CM_IND_DURATION);
}
bool q_cm_decode_ind_duration(const uint8_t* in, size_t length, QCmIndDuration* r) {
  if (!r || !accept_ind(K::duration, in, length)) return false;
  r->mode = (int32_t)get32(in + 4);
  r->minutes = get32(in + 8);
  r->seconds = get32(in + 12);
  r->column = get32(in + 16);
  r->flag = get32(in + 20);
  return true;
}

size_t q_cm_encode_ind_regist_count(const QCmIndRegistCount& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::regist_count, Q_KV_CM_IND_REGIST_COUNT, out, cap);
  if (!p) return 0;
  // Sent through the unsigned cast so that a negative code keeps its bits.
  put32(p + 4, (uint32_t)r.code);
  put32(p + 8, r.peer);
  return done(Q_KV_CM_IND_REGIST_COUNT);
}
bool q_cm_decode_ind_regist_count(const uint8_t* in, size_t length, QCmIndRegistCount* r) {
  if (!r || !accept_ind(K::regist_count, in, length)) return false;
  r->code = (int32_t)get32(in + 4);
  r->peer = get32(in + 8);
  return true;
}

// Both addresses are carried as printable texts, each with 20 bytes of room, and not as binary
// values.
size_t q_cm_encode_ind_ip_dup(const QCmIndIpDup& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::ip_dup, Q_KV_CM_IND_IP_DUP, out, cap);
  if (!p) return 0;
  put_text(p + 4, r.mac);
  put_text(p + 24, r.ip);
  return done(Q_KV_CM_IND_IP_DUP);
}
bool q_cm_decode_ind_ip_dup(const uint8_t* in, size_t length, QCmIndIpDup* r) {
  if (!r || !accept_ind(K::ip_dup, in, length)) return false;
  get_text(r->mac, in + 4);
  get_text(r->ip, in + 24);
  return true;
}

// The indication holds a type and a level; the request with the similar name has a third word, so
// the two records differ in length.
size_t q_cm_encode_ind_volume(const QCmIndVolume& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::volume, Q_KV_CM_IND_VOL_SET, out, cap);
  if (!p) return 0;
  put32(p + 4, r.type);
  put32(p + 8, r.level);
  return done(Q_KV_CM_IND_VOL_SET);
}
bool q_cm_decode_ind_volume(const uint8_t* in, size_t length, QCmIndVolume* r) {
  if (!r || !accept_ind(K::volume, in, length)) return false;
  r->type = get32(in + 4);
  r->level = get32(in + 8);
  return true;
}

// The word kind here is a field of the message, unrelated to the QCmIfKind the record is checked
// by.
size_t q_cm_encode_ind_upgrade(const QCmIndUpgrade& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::upgrade, Q_KV_CM_IND_UPGRADE, out, cap);
  if (!p) return 0;
  put32(p + 4, r.kind);
  put_text(p + 8, r.text);
  return done(Q_KV_CM_IND_UPGRADE);
}
bool q_cm_decode_ind_upgrade(const uint8_t* in, size_t length, QCmIndUpgrade* r) {
  if (!r || !accept_ind(K::upgrade, in, length)) return false;
  r->kind = get32(in + 4);
  get_text(r->text, in + 8);
  return true;
}

// Writes up to byte 11, so Q_CM_IF_KEY_EVENT_SIZE must be at least 12.
size_t q_cm_encode_ind_key_event(const QCmIndKeyEvent& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::key_event, Q_KV_CM_IND_KEY_EVENT, out, cap);
  if (!p) return 0;
  put32(p + 4, r.state);
  put32(p + 8, r.code);
  return done(Q_KV_CM_IND_KEY_EVENT);
}
bool q_cm_decode_ind_key_event(const uint8_t* in, size_t length, QCmIndKeyEvent* r) {
  if (!r || !accept_ind(K::key_event, in, length)) return false;
  r->state = get32(in + 4);
  r->code = get32(in + 8);
  return true;
}

size_t q_cm_encode_ind_speed_dial(const QCmIndSpeedDial& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::speed_dial, Q_KV_CM_IND_SPEED_DIAL, out, cap);
  if (!p) return 0;
  // The digits have 64 bytes, so 63 characters at most arrive.
  put_text(p + 4, r.digits);
  return done(Q_KV_CM_IND_SPEED_DIAL);
}
bool q_cm_decode_ind_speed_dial(const uint8_t* in, size_t length, QCmIndSpeedDial* r) {
  if (!r || !accept_ind(K::speed_dial, in, length)) return false;
  get_text(r->digits, in + 4);
  return true;
}

size_t q_cm_encode_ind_ring_volume(const QCmIndRingVolume& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_ind(K::ring_volume, Q_KV_CM_IND_RING_VOLUME, out, cap);
  if (!p) return 0;
  // The levels are copied as they lie in memory and no byte order is applied; at most 8 bytes fit
  // behind the id.
  std::memcpy(p + 4, r.level, sizeof r.level);
  return done(Q_KV_CM_IND_RING_VOLUME);
}
bool q_cm_decode_ind_ring_volume(const uint8_t* in, size_t length, QCmIndRingVolume* r) {
  if (!r || !accept_ind(K::ring_volume, in, length)) return false;
  std::memcpy(r->level, in + 4, sizeof r->level);
  return true;
}

// ---------------------------------------------------------------- requests

size_t q_cm_encode_req_bare(uint32_t id, uint8_t* out, size_t cap) {
  // Checked against the request table, where ids 0, 22, 23 and 24 are of kind none, so none of
  // them can be sent this way.
  return begin_req(K::bare, id, out, cap) ? done_req(id) : 0;
}
bool q_cm_decode_req_bare(const uint8_t* in, size_t length, uint32_t* id) {
  return accept_req(K::bare, in, length, id);
}

// Same bytes as a word indication; only the table consulted differs. Id 5 is valid in both
// directions, with a different meaning in each.
size_t q_cm_encode_req_word(const QCmReqWord& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_req(K::word, r.id, out, cap);
  if (!p) return 0;
  put32(p + 4, r.value);
  return done_req(r.id);
}
bool q_cm_decode_req_word(const uint8_t* in, size_t length, QCmReqWord* r) {
  if (!r || !accept_req(K::word, in, length, &r->id)) return false;
  r->value = get32(in + 4);
  return true;
}

size_t q_cm_encode_req_byte(const QCmReqByte& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_req(K::byte, r.id, out, cap);
  if (!p) return 0;
  p[4] = r.value;
  return done_req(r.id);
}
// Takes only the byte at offset 4 and does not require the padding after it to be 0.
bool q_cm_decode_req_byte(const uint8_t* in, size_t length, QCmReqByte* r) {
  if (!r || !accept_req(K::byte, in, length, &r->id)) return false;
  r->value = in[4];
  return true;
}

size_t q_cm_encode_req_call_start(const QCmReqCallStart& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_req(K::call_start, Q_KV_CM_REQ_CALL_START, out, cap);
  if (!p) return 0;
  put_text(p + 4, r.number);
  // Stands right after the 50 bytes of the number; byte 55 is padding.
  p[54] = r.source;
  return done_req(Q_KV_CM_REQ_CALL_START);
}
bool q_cm_decode_req_call_start(const uint8_t* in, size_t length, QCmReqCallStart* r) {
  if (!r || !accept_req(K::call_start, in, length)) return false;
  get_text(r->number, in + 4);
  r->source = in[54];
  return true;
}

// Requests 7 to 10 share the form and carry the whole SMS block, whichever of its fields the
// request needs.
size_t q_cm_encode_req_sms(const QCmReqSms& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_req(K::sms, r.id, out, cap);
  if (!p) return 0;
  put_sms_rx(p + 4, r.rx);
  return done_req(r.id);
}
bool q_cm_decode_req_sms(const uint8_t* in, size_t length, QCmReqSms* r) {
  if (!r || !accept_req(K::sms, in, length, &r->id)) return false;
  get_sms_rx(in + 4, &r->rx);
  return true;
}

// Sends the addresses of three lists, in the order received, sent, saved. The lists stay with
// their owner and must exist until the request has been handled.
size_t q_cm_encode_req_sms_box(const QCmReqSmsBox& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_req(K::sms_box, Q_KV_CM_REQ_SMS_ALLREQ, out, cap);
  if (!p) return 0;
  put_address(p + 4, r.received);
  put_address(p + 4 + Q_CM_IF_ADDRESS_SIZE, r.sent);
  put_address(p + 4 + 2 * Q_CM_IF_ADDRESS_SIZE, r.saved);
  return done_req(Q_KV_CM_REQ_SMS_ALLREQ);
}
bool q_cm_decode_req_sms_box(const uint8_t* in, size_t length, QCmReqSmsBox* r) {
  if (!r || !accept_req(K::sms_box, in, length)) return false;
  // The bytes say nothing about the type: these casts are right only because the encoder put
  // tagQDlist pointers at the same three places.
  r->received = reinterpret_cast<tagQDlist*>(get_address(in + 4));
  r->sent = reinterpret_cast<tagQDlist*>(get_address(in + 4 + Q_CM_IF_ADDRESS_SIZE));
  r->saved = reinterpret_cast<tagQDlist*>(get_address(in + 4 + 2 * Q_CM_IF_ADDRESS_SIZE));
  return true;
}

size_t q_cm_encode_req_conf_group(const QCmConfGroups& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_req(K::conf_group, Q_KV_CM_REQ_CONF_GROUP, out, cap);
  if (!p) return 0;
  put_groups(p + 4, r);
  return done_req(Q_KV_CM_REQ_CONF_GROUP);
}
bool q_cm_decode_req_conf_group(const uint8_t* in, size_t length, QCmConfGroups* r) {
  if (!r || !accept_req(K::conf_group, in, length)) return false;
  // Writes into the caller's record only after acceptance, so a refused message leaves its groups
  // as they were.
  get_groups(in + 4, r);
  return true;
}

size_t q_cm_encode_req_conf_set(const QCmReqConfSet& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_req(K::conf_set, Q_KV_CM_REQ_CONF_SET, out, cap);
  if (!p) return 0;
  // The members start at 4 here, not at 5 as in the conference indications, because no value byte
  // comes before them.
  put_members(p + 4, r.member);
  return done_req(Q_KV_CM_REQ_CONF_SET);
}
bool q_cm_decode_req_conf_set(const uint8_t* in, size_t length, QCmReqConfSet* r) {
  if (!r || !accept_req(K::conf_set, in, length)) return false;
  get_members(in + 4, r->member);
  return true;
}

size_t q_cm_encode_req_conf_add(const QCmReqConfAdd& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_req(K::conf_add, Q_KV_CM_REQ_CONF_ADD, out, cap);
  if (!p) return 0;
  // The index is passed on unchecked on both sides; whoever uses it must test its range.
  p[4] = r.index;
  put_text(p + 5, r.number);
  return done_req(Q_KV_CM_REQ_CONF_ADD);
}
bool q_cm_decode_req_conf_add(const uint8_t* in, size_t length, QCmReqConfAdd* r) {
  if (!r || !accept_req(K::conf_add, in, length)) return false;
  r->index = in[4];
  get_text(r->number, in + 5);
  return true;
}

size_t q_cm_encode_req_conf_trans(const QCmReqConfTrans& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_req(K::conf_trans, Q_KV_CM_REQ_CONF_TRANS, out, cap);
  if (!p) return 0;
  // The record leaves 12 bytes for this number, fewer than the 23 in CONF_ADD, so it holds at most
  // 11 characters.
  put_text(p + 4, r.number);
  return done_req(Q_KV_CM_REQ_CONF_TRANS);
}
bool q_cm_decode_req_conf_trans(const uint8_t* in, size_t length, QCmReqConfTrans* r) {
  if (!r || !accept_req(K::conf_trans, in, length)) return false;
  get_text(r->number, in + 4);
  return true;
}

// Soft key and program key requests share the form. The entry and code are two single bytes at 4
// and 5, followed by two of padding.
size_t q_cm_encode_req_key_code(const QCmReqKeyCode& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_req(K::key_code, r.id, out, cap);
  if (!p) return 0;
  p[4] = r.entry;
  p[5] = r.code;
  return done_req(r.id);
}
bool q_cm_decode_req_key_code(const uint8_t* in, size_t length, QCmReqKeyCode* r) {
  if (!r || !accept_req(K::key_code, in, length, &r->id)) return false;
  r->entry = in[4];
  r->code = in[5];
  return true;
}

size_t q_cm_encode_req_spot_choice(const QCmReqSpotChoice& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_req(K::spot_choice, Q_KV_CM_REQ_SPOT_CHOICE, out, cap);
  if (!p) return 0;
  // A plain byte copy without a terminator; at most 8 bytes fit behind the id.
  std::memcpy(p + 4, r.key, sizeof r.key);
  return done_req(Q_KV_CM_REQ_SPOT_CHOICE);
}
bool q_cm_decode_req_spot_choice(const uint8_t* in, size_t length, QCmReqSpotChoice* r) {
  if (!r || !accept_req(K::spot_choice, in, length)) return false;
  std::memcpy(r->key, in + 4, sizeof r->key);
  return true;
}

size_t q_cm_encode_req_exec_status(const QCmReqExecStatus& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_req(K::exec_status, Q_KV_CM_REQ_EXEC_STATUS, out, cap);
  if (!p) return 0;
  put32(p + 4, r.index);
  // The state is signed, so it is cast to the unsigned pattern here and back in the decoder,
  // keeping negative values.
  put32(p + 8, (uint32_t)r.state);
  return done_req(Q_KV_CM_REQ_EXEC_STATUS);
}
bool q_cm_decode_req_exec_status(const uint8_t* in, size_t length, QCmReqExecStatus* r) {
  if (!r || !accept_req(K::exec_status, in, length)) return false;
  r->index = get32(in + 4);
  r->state = (int32_t)get32(in + 8);
  return true;
}

size_t q_cm_encode_req_vol_set(const QCmReqVolSet& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_req(K::vol_set, Q_KV_CM_REQ_VOL_SET, out, cap);
  if (!p) return 0;
  put32(p + 4, r.type);
  put32(p + 8, r.level);
  // This third word makes the record 16 bytes long, against 12 for the volume indication.
  put32(p + 12, r.close);
  return done_req(Q_KV_CM_REQ_VOL_SET);
}
bool q_cm_decode_req_vol_set(const uint8_t* in, size_t length, QCmReqVolSet* r) {
  if (!r || !accept_req(K::vol_set, in, length)) return false;
  r->type = get32(in + 4);
  r->level = get32(in + 8);
  r->close = get32(in + 12);
  return true;
}

// Two full words after the id; busy is sent as given and not reduced to 0 or 1.
size_t q_cm_encode_req_prog_busy(const QCmReqProgBusy& r, uint8_t* out, size_t cap) {
  uint8_t* p = begin_req(K::prog_busy, Q_KV_CM_REQ_PROG_BUSY, out, cap);
  if (!p) return 0;
  put32(p + 4, r.busy);
  put32(p + 8, r.window);
  return done_req(Q_KV_CM_REQ_PROG_BUSY);
}
bool q_cm_decode_req_prog_busy(const uint8_t* in, size_t length, QCmReqProgBusy* r) {
  // As in the other decoders for one fixed id, the kind alone identifies the message: PROG_BUSY is
  // the only request entry with this kind.
  if (!r || !accept_req(K::prog_busy, in, length)) return false;
  r->busy = get32(in + 4);
  r->window = get32(in + 8);
  return true;
}
