// The call-log recording and the call-log shortcuts.
#include "app_lib/xol-app-pbook/q_app_clog_ind.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app_lib/xol-app-pbook/q_app_pbook_doc.h"
#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "vx_io.h"

namespace {
// Turns the start and end messages of calls into call-log records and answers the redial, one-key
// dial and show-log commands. After q_app_pbook_clog_ind_init has registered the callbacks, a
// start message fills a slot found by call ID, and the matching end message completes it and
// passes it through _q_app_pbook_clog_save_ex to the log store. An incoming call is also marked as
// pending, so that an outgoing call started meanwhile can have it stored early. The shortcuts read
// the log or the phone book and send their dial requests through q_app_pbook_dial.
tagQPbookClogBase* gvar_clog[Q_CLOG_SLOTS] = {};
// Next slot to hand out; slots are reused in rotation.
uint8_t gvar_cur_id = 0;
// Set together with save_log_index while the end of an incoming call is awaited. clear_pending
// resets the pair, and the two must stay in step.
int recv_log_but_not_save = 0;
int save_log_index = -1;
int gvar_init = 0;
QAppClogShowFunc g_show = nullptr;
QSimpleMsgId g_idle_id = Q_SIMPLEMSG_NO_ID;
QSimpleMsgId g_call_id = Q_SIMPLEMSG_NO_ID;

constexpr uint32_t kCmdClog = Q_SIMPLEMSG_CMD('c', 'l', 'o', 'g');
constexpr uint32_t kCmdBook = Q_SIMPLEMSG_CMD('b', 'o', 'o', 'k');
constexpr uint32_t kCmdLong = Q_SIMPLEMSG_CMD('l', 'o', 'n', 'g');
constexpr uint32_t kCmdShor = Q_SIMPLEMSG_CMD('s', 'h', 'o', 'r');
constexpr uint8_t kPhonebookCallType = 0xFF;

// Message fields stay in the processor's own byte order, unlike the big-endian file records.
// memcpy also copes with unaligned offsets.
void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Sends a dial request: the number (at most 31 characters, NUL-terminated,
// the rest zero) and the call type; a null number sends no payload.
void dial(uint32_t command, const char* number, uint8_t call_type) { q_app_pbook_dial(command, number, call_type); }

void clog_redial() {
  int count = 0;
  tagQDlist* list = q_app_clog_doc_get_data(Q_APP_CLOG_SEND, Q_CLOG_MAX, &count);
  if (!list) {
    dial(kCmdClog, nullptr, 0);
    return;
  }
  // The list comes newest first, so its head is the last call dialled.
  auto* r = static_cast<tagQPbookClogBase*>(list->data);
  // One byte longer than the field, so a number that fills all 32 bytes still ends in a NUL.
  char number[sizeof r->num + 1] = {};
  std::memcpy(number, r->num, sizeof r->num);
  vx::printf("%s calltype[%d]\n", "_q_app_clog_redial", r->call_type);
  dial(kCmdClog, number, r->call_type);
  q_app_pbook_doc_free_data(list);
}

void clog_call(const void* payload, int32_t length) {
  char key[16] = {};
  // Copies at most 15 characters, so the last zero byte ends the text even when the payload has no
  // NUL.
  if (payload && length > 0) std::memcpy(key, payload, std::min<size_t>((size_t)length, sizeof key - 1));
  tagQDlist* list = q_app_pbook_doc_read(Q_APP_PB_FIND_CALL_KEY, Q_APP_PBOOK_DB_BASE, key, nullptr);
  if (!list) {
    dial(kCmdBook, nullptr, 0);
    return;
  }
  auto* e = static_cast<tagQPbookDbBase*>(list->data);
  long v = std::strtol(key, nullptr, 10);
  const char* number = "";
  char buf[sizeof e->num[0] + 1] = {};
  int slot = -1;
  for (int i = 0; i < Q_PBOOK_KEYS; ++i) {
    // The stored key is compared as a signed 16-bit value: the bits 0xFFFF read as -1 and do not
    // match a typed 65535.
    if ((int16_t)e->short_key[i] == v) {
      slot = i;
      break;
    }
  }
  // Without a matching key an empty number is sent. That request still carries a payload, unlike
  // the one sent when no entry was found.
  if (slot < 0) {
    q_assert_text("slot");
  } else {
    std::memcpy(buf, e->num[slot], sizeof e->num[slot]);
    number = buf;
  }
  dial(kCmdBook, number, kPhonebookCallType);
  q_app_pbook_doc_free_data(list);
}

void clog_show() {
  // With all three classes empty no window is opened; a request without payload goes out instead,
  // as for a redial with nothing to dial.
  if (!q_app_clog_doc_query(Q_APP_CLOG_SEND, 0) && !q_app_clog_doc_query(Q_APP_CLOG_RECV, 0) &&
      !q_app_clog_doc_query(Q_APP_CLOG_MISSED, 0)) {
    dial(kCmdClog, nullptr, 0);
    return;
  }
  if (!g_show || g_show() != 0) q_assert_text("window");
}

void clear_pending() {
  recv_log_but_not_save = 0;
  save_log_index = -1;
}
}  // namespace

void q_app_clog_msg_encode(const QAppClogMsg* m, uint8_t out[Q_CLOG_MSG_SIZE]) {
  put32(out + 0, m->dir);
  put32(out + 4, m->is_start);
  put32(out + 8, m->time);
  // The record follows the 12-byte head with the same field offsets as in the file, so 12 + 76 =
  // 88 bytes are written.
  uint8_t* r = out + 12;
  std::memcpy(r + 0, m->rec.name, 20);
  std::memcpy(r + 20, m->rec.num, 32);
  put32(r + 52, m->rec.call_id);
  put32(r + 56, m->rec.missed);
  put32(r + 60, m->rec.dir);
  put32(r + 64, m->rec.start);
  put32(r + 68, m->rec.duration);
  r[72] = m->rec.call_type;
  std::memcpy(r + 73, m->rec.pad73, 3);
}

void q_app_clog_msg_decode(const uint8_t in[Q_CLOG_MSG_SIZE], QAppClogMsg* m) {
  m->dir = get32(in + 0);
  m->is_start = get32(in + 4);
  m->time = get32(in + 8);
  const uint8_t* r = in + 12;
  std::memcpy(m->rec.name, r + 0, 20);
  std::memcpy(m->rec.num, r + 20, 32);
  m->rec.call_id = get32(r + 52);
  m->rec.missed = get32(r + 56);
  m->rec.dir = get32(r + 60);
  m->rec.start = get32(r + 64);
  m->rec.duration = get32(r + 68);
  m->rec.call_type = r[72];
  std::memcpy(m->rec.pad73, r + 73, 3);
}

int q_app_pbook_clog_ind_init() {
  if (gvar_init) return 1;
  g_idle_id = q_simplemsg_register("idle-pb", _q_app_pbook_clog_show_cb, 0);
  // A failed registration is reported, but the set-up goes on and the slots are still prepared.
  if (g_idle_id == Q_SIMPLEMSG_NO_ID) q_assert_text("id != Q_ERROR");
  g_call_id = q_simplemsg_register("call-pb", _q_app_pbook_clog_cb, 0);
  if (g_call_id == Q_SIMPLEMSG_NO_ID) q_assert_text("id != Q_ERROR");
  for (int i = 0; i < Q_CLOG_SLOTS; ++i) {
    if (!gvar_clog[i]) gvar_clog[i] = static_cast<tagQPbookClogBase*>(q_malloc_bzero(sizeof(tagQPbookClogBase)));
    if (!gvar_clog[i]) {
      q_assert_text("gvar_clog[i]");
      continue;
    }
    std::memset(gvar_clog[i], 0, sizeof *gvar_clog[i]);
    // The slot lookup compares the call ID alone, so an empty slot needs this marker instead of
    // the zero left by the clearing.
    gvar_clog[i]->call_id = Q_CLOG_NO_CALL;
  }
  gvar_init = 1;
  return 0;
}

int32_t _q_app_pbook_clog_cb(intptr_t, intptr_t, uint32_t, void* payload, int32_t) {
  if (!payload) {
    q_assert_text("payload");
    return -1;
  }
  QAppClogMsg m;
  q_app_clog_msg_decode(static_cast<const uint8_t*>(payload), &m);
  int slot = -1;
  for (int i = 0; i < Q_CLOG_SLOTS; ++i) {
    if (gvar_clog[i] && gvar_clog[i]->call_id == m.rec.call_id) {
      slot = i;
      break;
    }
  }
  bool found = slot >= 0;
  if (!found) {
    // A call without a slot takes the next one in rotation, whatever that slot held before.
    if (gvar_cur_id >= Q_CLOG_SLOTS) gvar_cur_id = 0;
    slot = gvar_cur_id++;
    // the slot's earlier call is forgotten, and with it a pending mark on it
    if (slot == save_log_index) clear_pending();
  }
  tagQPbookClogBase* r = gvar_clog[slot];
  if (!r) return -1;
  char number[sizeof m.rec.num + 1] = {};
  std::memcpy(number, m.rec.num, sizeof m.rec.num);
  vx::printf("___[clog_cb] is_start:%d, found:%d, num:%s, whe:%d, id:%d\n", (int)m.is_start, found ? 1 : 0, number,
             (int)m.dir, (int)m.rec.call_id);
  if (m.is_start) {
    if (m.dir == 0) {
      recv_log_but_not_save = 1;
      save_log_index = slot;
    } else if (m.dir == 1 && recv_log_but_not_save && save_log_index >= 0 && save_log_index != slot) {
      // An outgoing call begins while an incoming one is pending, so the incoming one is stored
      // now as received. If it later ends as not missed, the same call ID and class make
      // q_app_new_clog_doc_save replace this early record, now with the duration.
      tagQPbookClogBase* p = gvar_clog[save_log_index];
      if (p && p->num[0]) {
        char pn[sizeof p->num + 1] = {};
        std::memcpy(pn, p->num, sizeof p->num);
        vx::printf("___[clog_cb] Save privious recv_call_log !!(num:%s)\n", pn);
        p->missed = 0;
        _q_app_pbook_clog_save_ex(p, (int)p->dir);
      }
    }
    *r = m.rec;
    // Direction and start time come from the message head and replace the values inside the
    // record.
    r->dir = m.dir;
    r->start = m.time;
    r->missed = 0;
    r->duration = 0;   // an early save of a pending incoming call stores no stale duration
    return 0;
  }
  // An end message for an unknown call has no start to measure from, so nothing is stored.
  if (!found) return 0;
  if (r->dir != 0 && r->dir != 1) {
    q_assert_text("dir");
    return -1;
  }
  // the end of the pending call clears the mark, whatever direction the
  // call screen last reported
  if (slot == save_log_index) clear_pending();
  // Name and number stay as the start message gave them; the end message adds just the outcome. An
  // outgoing call cannot count as missed.
  r->missed = r->dir == 1 ? 0 : m.rec.missed;
  // Unsigned difference: a start of 1000 and an end of 1065 give 65, and the result stays right if
  // the counter wraps once in between.
  r->duration = m.time - r->start;
  // An empty number must not reach the store, because in the file it marks the end of the used
  // records.
  if (r->num[0]) _q_app_pbook_clog_save_ex(r, (int)r->dir);
  return 0;
}

int32_t _q_app_pbook_clog_show_cb(intptr_t, intptr_t, uint32_t command, void* payload, int32_t length) {
  switch (command) {
    case kCmdLong: clog_redial(); break;
    case kCmdShor: clog_show(); break;
    case kCmdBook: clog_call(payload, length); break;
    default: q_assert_text("command"); break;
  }
  return 0;
}

// Looks the number up in the phone book and, if an entry is found, puts its name into the caller's
// record before storing it. Without an entry the name that came with the call remains.
int _q_app_pbook_clog_save_ex(tagQPbookClogBase* record, int dir) {
  if (!record) {
    q_assert_text("clog_data");
    return -1;
  }
  char number[sizeof record->num + 1] = {};
  std::memcpy(number, record->num, sizeof record->num);
  tagQDlist* found = q_app_pbook_doc_read(Q_APP_PB_FIND_NUMBER, Q_APP_PBOOK_DB_BASE, number, nullptr);
  if (found) {
    auto* e = static_cast<tagQPbookDbBase*>(found->data);
    // Clearing first keeps the tail of a longer old name from showing behind a shorter new one.
    std::memset(record->name, 0, sizeof record->name);
    std::memcpy(record->name, e->name, strnlen(e->name, sizeof e->name));
  }
  int r = q_app_new_clog_doc_save(record, dir);
  q_app_pbook_doc_free_data(found);
  return r;
}

void q_app_pbook_clog_set_show(QAppClogShowFunc show) { g_show = show; }

const tagQPbookClogBase* q_app_clog_slot(int i) { return i >= 0 && i < Q_CLOG_SLOTS ? gvar_clog[i] : nullptr; }
int q_app_clog_pending_slot() { return recv_log_but_not_save ? save_log_index : -1; }

void q_app_clog_ind_power_on_reset() {
  // The reference lets the loop null the slot itself, so the next q_app_pbook_clog_ind_init
  // allocates it again.
  for (auto*& s : gvar_clog) {
    if (s) q_free(s);
    s = nullptr;
  }
  gvar_cur_id = 0;
  clear_pending();
  gvar_init = 0;
  g_show = nullptr;
  if (g_idle_id != Q_SIMPLEMSG_NO_ID) q_simplemsg_unreigster(g_idle_id, _q_app_pbook_clog_show_cb, 0);
  if (g_call_id != Q_SIMPLEMSG_NO_ID) q_simplemsg_unreigster(g_call_id, _q_app_pbook_clog_cb, 0);
  g_idle_id = g_call_id = Q_SIMPLEMSG_NO_ID;
}

void q_app_pbook_dial(uint32_t command, const char* number, uint8_t call_type) {
  if (!number) {
    q_simplemsg_send_with_name(0, "pb-call", command, nullptr, 0);
    return;
  }
  // The zeroed buffer pads the number, and the call type goes into the last byte. A null number
  // has already left above without a payload.
  uint8_t p[Q_PB_CALL_SIZE] = {};
  std::memcpy(p, number, strnlen(number, Q_PB_CALL_NUMBER_MAX));
  p[Q_PB_CALL_SIZE - 1] = call_type;
  q_simplemsg_send_with_name(0, "pb-call", command, p, sizeof p);
}

int q_app_pbook_stores_init() {
  pbIndexDb_initialize();
  pbGroupDb_initialize();
  pbAddressDb_initialize();
  q_app_pbook_fs_open();
  // Registered last, because the callbacks read the phone book and write to the call log as soon
  // as a message arrives.
  q_app_pbook_clog_ind_init();
  return 0;
}
