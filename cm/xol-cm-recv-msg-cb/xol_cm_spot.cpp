// The spot-news handlers. Every text is copied within its buffer and within
// the received body: a length field that runs past either is refused, and
// the choice list never takes more than its twenty entries.
#include "cm/xol-cm-recv-msg-cb/xol_cm_spot.h"

#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_msg_body.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_normal.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send_app.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "common/common-debug/q_assert.h"
#include "vx_io.h"
#include "vxworks.h"

namespace {
// Takes the PBX's spot texts and choice list, keeps them in buffers that outlive the handlers, and
// tells the applications. News arrives whole and is announced at once, while the call text is only
// stored. Spot information and the choice list are gathered over several messages: FC FC marks
// more to come, FE FE marks the end, and only the end sends the indication. g_info_count and
// g_continue carry that progress from one message to the next, so the parts must arrive in order.
// The chosen key travels the other way, as a WIDE message.
#define IAP_TRACE(level, ...) dbg_iapPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

// The extra byte holds the NUL when all 1056 bytes are used. The buffer is static because the
// indication carries its address, not the text.
char g_info[Q_CM_SPOT_INFO_SIZE + 1];
// Where the next part is written; it returns to 0 on sequence 0 and after the last part.
uint32_t g_info_count = 0;
// Nonzero while a choice list is unfinished, so that the next message appends to the entries
// instead of clearing them.
uint32_t g_continue = 0;

uint16_t be16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }
}  // namespace

QCmSpotChoice* q_cm_spot_choice(QCm* cm) { return reinterpret_cast<QCmSpotChoice*>(cm->spot_choice); }
const char* q_cm_spot_info_text() { return g_info; }

// ---------------------------------------------------------------- indications

namespace {
// Only the pointer goes into the record, so whatever p points at must stay valid after the caller
// returns; a local buffer would not do.
void send_address(QCm* cm, uint32_t id, const void* p) {
  if (!cm) return;
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_address({id, static_cast<const char*>(p)}, r, sizeof r));
}
}  // namespace

void q_cm_ind_ca_spot_info(QCm* cm, const char* text) { send_address(cm, Q_KV_CM_IND_SPOT_INFO, text); }
void q_cm_ind_ca_spot_choice(QCm* cm) {
  if (!cm) return;
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_bare(Q_KV_CM_IND_SPOT_CHOICE, r, sizeof r));
}

// ---------------------------------------------------------------- the PBX's messages

int q_cm_msg_large_spot_news(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_spot_news");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, 1000);
  IAP_TRACE(1, "RECV SPOT NEWS");
  bool iap = get_protocol_type() == Q_CM_PROTOCOL_IAP;
  // IAP: an alarm flag of 1 beeps twice first (key-tone sample 2 at volume
  // 15, each beep followed by 200 ticks), in this task
  if (iap && length > 2 && body[2] == 1) {
    // The two delays hold the handler for 400 ticks in all before the text is stored or announced.
    for (int i = 0; i < 2; ++i) {
      pm_music_play_stop();
      pm_music_keytone_play(2, 15, 1);
      taskDelay(200);
    }
  }
  // With IAP the length field is at bytes 4 and 5 and the text starts at 6; otherwise they are at
  // 2 and 4.
  int at = iap ? 4 : 2;
  if (length < at + 2) {
    q_assert_failed("length >= min", __FILE__, __LINE__);
    return Q_CM_ERR_LENGTH;
  }
  int n = be16(body + at);
  vx::printf("spot news length = %x, len = %d\n", n, n);
  // Both limits are needed: the first protects the buffer, the second the received body. With IAP,
  // n = 100 needs a body of at least 106 bytes.
  if (n > Q_CM_SPOT_NEWS_MAX || at + 2 + n > length) {
    q_assert_failed("len < 298 && within the message", __FILE__, __LINE__);
    return 252;
  }
  std::memcpy(_spot_news, body + at + 2, (size_t)n);
  _spot_news[n] = 0;
  q_cm_ind_ca_spot_news(cm, 2, _spot_news);
  return Q_CM_OK;
}

int q_cm_msg_large_spot_call(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_spot_call");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, 1000);
  Q_CM_REFUSE_SHORT(length, 302);
  int n = be16(body + 2);
  if (n > length - 4) n = length - 4;  // the text lies within the message
  int out = 0;
  bool in_separator = false;
  // Slashes become line breaks: a run gives one, and leading slashes give none, so "/A//B" is
  // stored as "A", a newline, "B". The bound on out leaves room for the NUL.
  for (int i = 0; i < n && out < Q_CM_SPOT_TEXT_SIZE - 1; ++i) {
    char c = (char)body[4 + i];
    if (c == '/') {
      if (!in_separator && out > 0) _spot_call[out++] = '\n';
      in_separator = true;
      continue;
    }
    in_separator = false;
    _spot_call[out++] = c;
  }
  _spot_call[out] = 0;
  IAP_TRACE(1, "Cm State = %x, SPOT CALL = %s", (unsigned)cm->state, _spot_call);
  return Q_CM_OK;
}

int q_cm_msg_large_spot_info(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_spot_info");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, 1000);
  Q_CM_REFUSE_SHORT(length, 266);
  IAP_TRACE(1, "RECV SPOT INFO");
  // The field counts six bytes more than the text: 262 means 256 bytes, the most that fits between
  // byte 8 and the marker at byte 264.
  int n = (int)be16(body + 2) - 6;
  uint32_t seq = (uint32_t)body[4] << 24 | body[5] << 16 | body[6] << 8 | body[7];
  if (n < 0 || n > 256) {
    q_assert_failed("0 <= len <= 256", __FILE__, __LINE__);
    return 254;
  }
  if (seq == 0) g_info_count = 0;
  // Four full parts make 1024 bytes, so a fifth may bring at most 32.
  if (g_info_count + (uint32_t)n > (uint32_t)Q_CM_SPOT_INFO_SIZE) {
    q_assert_failed("count + len <= 1056", __FILE__, __LINE__);
    return 254;
  }
  // The copy comes before the marker check, but the count moves on only with a known marker; after
  // a refused one the next part overwrites these bytes.
  std::memcpy(g_info + g_info_count, body + 8, (size_t)n);
  uint8_t m0 = body[264], m1 = body[265];
  if (m0 == 0xFC && m1 == 0xFC) {
    g_info_count += (uint32_t)n;
    IAP_TRACE(1, "Cm State = %x, SPOT INFO SEQ = %d, COUNT = %d", (unsigned)cm->state, (int)seq, (int)g_info_count);
    return Q_CM_OK;
  }
  if (m0 == 0xFE && m1 == 0xFE) {
    g_info_count += (uint32_t)n;
    // Terminate before the count is reset, as the count is the end of the text.
    g_info[g_info_count] = 0;
    g_info_count = 0;
    q_cm_ind_ca_spot_info(cm, g_info);
    return Q_CM_OK;
  }
  q_assert_failed("end marker", __FILE__, __LINE__);
  return 254;
}

int q_cm_msg_large_spot_choice(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_spot_choice");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, 1000);
  Q_CM_REFUSE_SHORT(length, 244);
  if (!cm->app_cm_mutex) return 514;
  IAP_TRACE(1, "RECV SPOT CHOICE");
  QCmSpotChoice* c = q_cm_spot_choice(cm);
  q_vxworks_mutex_lock(cm->app_cm_mutex);
  if (!g_continue) c->count = 0;
  // Six slots of 40 bytes from byte 4 end at 244, the minimum length checked above. The markers
  // stand where a key would begin, so no key can start with FE FE or FC FC.
  for (int k = 0; k < 6; ++k) {
    const uint8_t* slot = body + 4 + 40 * k;
    if (slot[0] == 0xFE && slot[1] == 0xFE) {
      g_continue = 0;
      // Blanks the entries beyond the count, which may still hold labels of a longer earlier list.
      for (uint32_t i = c->count; i < (uint32_t)Q_CM_SPOT_CHOICES; ++i) c->entry[i].label[0] = 0;
      // Released before the indication, so that the send does not run with the list locked.
      q_vxworks_mutex_unlock(cm->app_cm_mutex);
      q_cm_ind_ca_spot_choice(cm);
      return Q_CM_OK;
    }
    if (slot[0] == 0xFC && slot[1] == 0xFC) {
      g_continue = 1;
      q_vxworks_mutex_unlock(cm->app_cm_mutex);
      return 255;
    }
    // A full list skips the entry but goes on scanning, so that an end marker in a later slot is
    // still found.
    if (c->count >= (uint32_t)Q_CM_SPOT_CHOICES) {
      IAP_TRACE(4, "====> ERROR CODE [%d]", 255);
      continue;
    }
    QCmSpotChoice::Entry& e = c->entry[c->count++];
    std::memcpy(e.key, slot, 8);
    std::memcpy(e.label, slot + 8, 32);
    e.label[32] = 0;
  }
  q_vxworks_mutex_unlock(cm->app_cm_mutex);
  return 255;
}

int q_cm_send_spot_choice(QCm* cm, const uint8_t* key) {
  if (!cm || !key) return Q_CM_ERR_MISSING;
  uint8_t p[Q_CM_SPOT_CHOICE_WIDE_SIZE];
  q_cm_wide_begin(cm, p, sizeof p, IAP_MID_WIDE_27, 0x21);
  bool all_ff = true, cancel_fd = true;
  for (int i = 0; i < 8; ++i) all_ff = all_ff && key[i] == 0xFF;
  for (int i = 0; i < 4; ++i) cancel_fd = cancel_fd && key[i] == 0xFF && key[4 + i] == 0xFD;
  // The key selects the code: eight FF bytes give 0x4C, four FF followed by four FD give 0xDD, and
  // any other key gives 0x4E.
  p[12] = all_ff ? 0x4C : cancel_fd ? 0xDD : 0x4E;
  std::memcpy(p + 14, key, 8);
  IAP_TRACE(1, "SEND SPOT CHOICE[%x],[%x],[%x]", p[12], key[0], key[1]);
  return q_cm_wide_send(cm, p, sizeof p, 121);
}

// These ids index the LARGE table directly, with no first id subtracted.
void q_cm_spot_handlers_install() {
  QCmMsgHandler* l = _cm_recv_large_func;
  l[0x1F] = q_cm_msg_large_spot_news;
  l[0x20] = q_cm_msg_large_spot_call;
  l[0x37] = q_cm_msg_large_spot_choice;
  l[0x39] = q_cm_msg_large_spot_info;
}
