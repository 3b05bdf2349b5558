// The initial-data sequence (one DATA_REQ per item, each answer asking for
// the next), its watch over an unanswered request, the cache of the initial
// messages with its file and its replay (self-registration), and the
// handlers of the items: station record, soft menus, soft list, program keys
// and messages, idle soft keys, display texts, text messages, conference
// groups, the virtual-dial data and the executive/secretary data.
#include "cm/xol-cm-recv-msg-cb/xol_cm_audio.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_initdata.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_aom.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_call_msg.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_conf.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_led.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_normal.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_db0.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_spot.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send.h"
#include "cm/xol-cm-base/xol_cm_conv.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_bytes.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "vx_io.h"

// Set to 1 while load_initial_data feeds the cached messages to the handlers. During that time the
// handlers fill the telephone as usual, but no DATA_REQ goes out and the cache is not written. It
// must be back at 0 before messages of the PBX are to be cached or answered.
volatile uint32_t load_initial_Data_Msg = 0;

namespace {
#define IAP_TRACE(level, ...) dbg_iapPrint(__FILE__, __LINE__, (level), __VA_ARGS__)
#define CM_TRACE(level, ...) dbg_cmPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

// A sid's position is both its turn in the sequence and its index in cm->request_data. The
// handlers use these positions as plain numbers, so moving an entry means changing its handler
// too. The first four entries are the same in both tables, which is why the soft menu can mark
// item 1 under either protocol.
const uint8_t _sid_table[Q_CM_ITEMS_IAP] = {0x09, 0x11, 0x13, 0x0E, 0x76};
// The idle soft keys (0x76) stand at 10 here and at 4 in the shorter table; their handler picks
// the number by protocol.
const uint8_t _sid_table_kp[Q_CM_ITEMS_KP] = {0x09, 0x11, 0x13, 0x0E, 0x1D, 0x12, 0x0D,
                                              0x22, 0x18, 0x0F, 0x76, 0x3A, 0x3B, 0x3C};
// The sids q_cm_msg_large_initial_end accepts: those of both tables and also 0x00, 0x0A, 0x0B and
// 0x0C, which have no item of their own.
const uint8_t kOffered[] = {0x00, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x11,
                            0x12, 0x13, 0x18, 0x1D, 0x22, 0x3A, 0x3B, 0x3C, 0x76};

// The image of the data sections, kept current as messages arrive and written out whole by
// save_initial_data. The Q_CM_IDC_ constants are offsets and sizes within it.
uint8_t g_cache[Q_CM_INIT_DATA_SIZE];

// the watch over the data request in flight
int g_pending_item = -1;
// Counts calls of q_cm_req_data_watch since the last request, not time itself.
int g_pending_ticks = 0;
// Repeats already sent for the pending item; it goes back to 0 when another item is requested.
int g_retries = 0;

bool iap() { return get_protocol_type() == Q_CM_PROTOCOL_IAP; }

bool replaying() { return load_initial_Data_Msg != 0; }

// Copies a blank-padded PBX text of `size` bytes into an entry of size + 1,
// ended after its last character that is not a blank.
void trimmed(char* dest, const uint8_t* src, int size) {
  // The length is held within 0 to size, so neither the copy nor the NUL can leave the entry.
  // "LINE" and 12 blanks give 4 and a NUL at place 4; a text of 16 characters without blanks puts
  // it at place 16.
  int n = q_cm_get_rear_space(src, size);
  if (n < 0) n = 0;
  if (n > size) n = size;
  std::memcpy(dest, src, (size_t)n);
  dest[n] = 0;
}

// Holds the applications' mutex for one block. The handlers close that block before they notify
// the applications or send the next request, so neither happens with the mutex held.
struct AppLock {
  explicit AppLock(QCm* c) : cm(c) { q_vxworks_mutex_lock(cm->app_cm_mutex); }
  ~AppLock() { q_vxworks_mutex_unlock(cm->app_cm_mutex); }
  QCm* cm;
};

// The result must be compared with Q_CM_OK, which is not zero; too_short below works the other way
// and gives 0 when all is well.
int check_args(QCm* cm, const uint8_t* body, int length) {
  if (!cm || !body || length < 1) {
    q_assert_failed("cm && body && length > 0", __FILE__, __LINE__);
    return Q_CM_ERR_ARGS;
  }
  return Q_CM_OK;
}

int too_short(int length, int minimum) {
  if (length >= minimum) return 0;
  q_assert_failed("length >= minimum", __FILE__, __LINE__);
  return Q_CM_ERR_LENGTH;
}

// ---- page collections of the soft menus and program keys ----
struct Collection {
  // Pages are gathered here and copied to the handle when the last one is in, so the applications
  // see the old list or the new one but no half-filled list.
  uint32_t count = 0;
  QCmMenuEntry data[256];
};
std::unique_ptr<Collection> g_soft_collect, g_prog_collect;
// Twenty messages of 16 characters and a NUL, sent as two halves of ten; seq holds 1 for a half
// that has come and -1 for one that has not.
struct MsgCollection {
  char pmsg[20][17];
  int seq[2];
};
std::unique_ptr<MsgCollection> g_msg_collect;

// These positions are also written into the cache image, because the load needs them to know how
// many pages to replay.
uint32_t g_soft_menu_last = 0;  // the cache's last soft-menu slot written
uint32_t g_prog_key_last = 0;
bool g_soft_menu_any = false, g_prog_key_any = false;

// The last page comes as 0xFF and so has no number; it takes the slot after the latest one. Pages
// 0, 1 and 0xFF land in slots 0, 1 and 2, and last becomes 2.
void cache_page(int base, int slots, int last_at, uint32_t* last, bool* any, uint8_t page, const uint8_t* body) {
  if (replaying()) return;
  uint32_t slot = page == 0xFF ? (*any ? *last + 1 : 0) : page;
  // A page beyond the section is left out of the cache, and the last slot stays as it was; the
  // handler still uses the page.
  if (slot >= (uint32_t)slots) return;
  std::memcpy(g_cache + base + Q_CM_IDC_PAGE_SIZE * slot, body + 2, Q_CM_IDC_PAGE_SIZE);
  *last = slot;
  *any = true;
  q_put_be32(g_cache + last_at, slot);
}

// Appends the non-empty entries of a 16-entry page.
bool append_page(Collection* c, const uint8_t* body, uint32_t max) {
  // An entry takes 18 bytes: id, second byte and 16 label characters. The sixteenth starts at 4 +
  // 18 * 15 = 274 and ends at 292, the length the callers demand beforehand.
  for (int k = 0; k < 16; ++k) {
    const uint8_t* e = body + 4 + 18 * k;
    if (e[0] == 0xFF) continue;
    // The limit is tested when another entry is about to be stored, so a list of exactly max
    // entries is accepted. On false the entries taken so far stay in the collection.
    if (c->count >= max) return false;
    QCmMenuEntry& d = c->data[c->count++];
    d.id = e[0];
    d.second = e[1];
    std::memcpy(d.label, e + 2, 16);
    d.label[16] = 0;
  }
  return true;
}
}  // namespace

// ---------------------------------------------------------------- tables

int q_cm_req_data_items() { return iap() ? Q_CM_ITEMS_IAP : Q_CM_ITEMS_KP; }

// An index outside the current protocol's table gives 255.
uint8_t _q_cm_get_req_data_sid(int index) {
  if (index < 0 || index >= q_cm_req_data_items()) return 255;
  return iap() ? _sid_table[index] : _sid_table_kp[index];
}

// The reverse lookup depends on the protocol: 0x3A is item 11 in the long table and -1 under IAP,
// where it is not part of the sequence.
int _q_cm_get_req_data_index(uint8_t sid) {
  for (int i = 0; i < q_cm_req_data_items(); ++i)
    if (_q_cm_get_req_data_sid(i) == sid) return i;
  return -1;
}

// ---------------------------------------------------------------- the sequence

int q_cm_send_recv_success(QCm* cm, int request, uint8_t sid, int) {
  // One message serves as request and as acknowledgement: byte 12 is 0 for a request and 1 for an
  // acknowledgement, and byte 13 names the item.
  if (!cm) return Q_CM_ERR_MISSING;
  uint8_t p[14] = {0};
  iap_header_from_template(p, _header, 14, cm->v_port, IAP_DTASK_REGIST);
  p[10] = IAP_MID_WIDE_29;
  p[11] = 0x1C;
  p[12] = (uint8_t)!request;
  p[13] = sid;
  uint32_t to = cm->server_ip;
  // Under IAP the message goes to cm_ip, unless that address is unset (zero or all ones); then
  // server_ip serves, as it does under the other protocol.
  if (iap() && cm->cm_ip != 0 && cm->cm_ip != 0xFFFFFFFFu) to = cm->cm_ip;
  if (IAP_netpacket_send(cm->send_fd, p, 14, to, cm->server_port) < 1) return 107;
  int item = _q_cm_get_req_data_index(sid);
  // 0 marks the item as asked for and not yet received. A failed send leaves the mark unchanged,
  // and a sid outside the table has no mark to set.
  if (item >= 0) cm->request_data[item] = 0;
  return Q_CM_OK;
}

// Tells the PBX that the sequence is through. It goes to server_ip under either protocol.
int q_cm_send_initial_end(QCm* cm) {
  if (!cm) return Q_CM_ERR_MISSING;
  uint8_t p[12] = {0};
  iap_header_from_template(p, _header, 12, cm->v_port, IAP_DTASK_CALL);
  p[10] = IAP_MID_WIDE_27;
  p[11] = 0x27;
  if (IAP_netpacket_send(cm->send_fd, p, 12, cm->server_ip, cm->server_port) < 1) return 127;
  return Q_CM_OK;
}

// The step that drives the sequence: it runs after each item and finds the next one from the marks
// alone. An item marked 0 or -1 is therefore asked for again, and one that came early is passed
// over.
int q_cm_send_req_data(QCm* cm) {
  if (!cm) return Q_CM_ERR_MISSING;
  if (replaying()) return Q_CM_OK;  // the cache answers, not the PBX
  IAP_TRACE(3, "____ q_cm_send_req_data ");
  int items = q_cm_req_data_items();
  // Once the data is complete, a further call requests nothing. It restarts the link test if that
  // was asked for, and clears the wish so that this happens once.
  if (cm->is_req_data_end == 1) {
    if (cm->restart_linktest == 1) {
      IAP_TRACE(3, "____ cm->is_req_data_end == Q_TRUE\n, so Restart linktest & AlarmRefresh and return SUCCESS\n");
      q_cm_linktest_start(cm);
      q_cm_ind_ca_change_date(cm);
      cm->restart_linktest = 0;
    }
    g_pending_item = -1;
    return Q_CM_OK;
  }
  IAP_TRACE(3, "____ cm->is_req_data_end == Q_FALSE");
  int first = 0;
  while (first < items && cm->request_data[first] == 1) ++first;
  IAP_TRACE(3, "0 ~ %d data received, so... request-> %d-th data )", first - 1, first);
  IAP_TRACE(3, "received datas = %d, remain datas = %d, req_data_max=%d", first, items - first, items);
  // With all marks at 1 the watch is put to rest. The registration is completed only from the
  // unregistered state, while the end message, the busy display and the link test are sent in
  // either case.
  if (first >= items) {
    g_pending_item = -1;
    g_retries = 0;
    if (cm->state == Q_CM_STATE_UNREGISTER) {
      q_cm_ind_ca_change_date(cm);
      q_cm_regist_stop(cm);
      IAP_TRACE(3, cm->get_time ? "cm->get_time == Q_TRUE" : "cm->get_time == Q_FALSE");
      q_cm_ind_ca_register(cm, 1);
      cm->is_req_data_end = 1;
      q_cm_linktest_start(cm);
    }
    q_cm_send_initial_end(cm);
    q_cm_send_prog_busy(cm, 0);
    q_cm_send_link_test(cm, 0, 1);
    if (!iap()) q_cm_send_link_test(cm, 0, 0);
    return Q_CM_OK;
  }
  IAP_TRACE(3, "cm->request_data, %d-th item will be requested", first);
  // Asking again for the same item keeps its count, so the tries stay limited even when a handler
  // restarts the request. With marks 1, 1, 0 the item is 2 and the sid 0x13.
  if (g_pending_item != first) g_retries = 0;
  g_pending_item = first;
  g_pending_ticks = 0;
  int r = q_cm_send_recv_success(cm, 1, _q_cm_get_req_data_sid(first), 0);
  if (r >= 10) q_assert_failed("q_cm_send_recv_success", __FILE__, __LINE__);
  return r;
}

// Meant to be called at a steady pace, as each call counts one tick towards Q_CM_REQ_DATA_WAIT_S.
// A silent PBX gets the request again, and after the last repeat the whole registration starts
// anew.
void q_cm_req_data_watch(QCm* cm) {
  if (g_pending_item < 0) return;
  // The watch also lets go when the item is no longer in the table, as item 10 is not once the
  // protocol has become IAP.
  if (cm->is_req_data_end == 1 || g_pending_item >= q_cm_req_data_items() ||
      cm->request_data[g_pending_item] == 1) {
    g_pending_item = -1;
    return;
  }
  if (++g_pending_ticks < Q_CM_REQ_DATA_WAIT_S) return;
  g_pending_ticks = 0;
  if (g_retries < Q_CM_REQ_DATA_RETRIES) {
    ++g_retries;
    uint8_t sid = _q_cm_get_req_data_sid(g_pending_item);
    vx::printf("DATA_REQ for sid 0x%02x unanswered: sent again (%d of %d)\n", sid, g_retries,
               Q_CM_REQ_DATA_RETRIES);
    // Sent directly, so that the pending item and its count stay as they are. The result is not
    // looked at: a failed send counts as a try.
    q_cm_send_recv_success(cm, 1, sid, 0);
    return;
  }
  // The first request and its repeats together make the number printed, hence the + 1.
  vx::printf("DATA_REQ for sid 0x%02x unanswered %d times: the registration starts over\n",
             _q_cm_get_req_data_sid(g_pending_item), Q_CM_REQ_DATA_RETRIES + 1);
  g_pending_item = -1;
  g_retries = 0;
  // -1 in each place makes the next sequence begin with item 0, including the items that had
  // already come.
  for (int32_t& f : cm->request_data) f = -1;
  q_cm_regist_start(cm);
}

// Common ending of the item handlers: mark first, then ask, or the same item would be requested
// again. An index outside the array marks nothing but still moves the sequence on.
int q_cm_item_received(QCm* cm, int item) {
  if (item >= 0 && item < Q_CM_REQUEST_ITEMS) cm->request_data[item] = 1;
  if (replaying()) return Q_CM_OK;
  int r = q_cm_send_req_data(cm);
  return r >= 10 ? r : Q_CM_OK;
}

int q_cm_msg_large_initial_end(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_initial_end");
  if (check_args(cm, body, length) != Q_CM_OK) return Q_CM_ERR_ARGS;
  if (too_short(length, 3)) return Q_CM_ERR_LENGTH;
  uint8_t sid = body[2];
  IAP_TRACE(3, "INITIAL IND id = %x SID = %x", body[1], sid);
  // An unknown sid is refused with 238 before anything is sent.
  if (!std::memchr(kOffered, sid, sizeof kOffered)) return 238;
  // A registered telephone fetches just the item named. It is not made the pending item, so the
  // watch does not repeat this request.
  if (cm->state != Q_CM_STATE_UNREGISTER) return q_cm_send_recv_success(cm, 1, sid, 0);
  // Not yet registered: the sid is not used, and the sequence runs from its first open item.
  q_cm_send_prog_busy(cm, 1);
  return q_cm_send_req_data(cm);
}

// ---------------------------------------------------------------- the cache

void q_cm_cache_store(int offset, const uint8_t* data, int size) {
  // Refused during a replay, and for a section that would not lie wholly within the image. The
  // caller gets no sign of a refusal.
  if (replaying() || !data || size <= 0 || offset < 0 || offset + size > Q_CM_INIT_DATA_SIZE) return;
  std::memcpy(g_cache + offset, data, (size_t)size);
}

// Kinds 0 to 4 have a slot each and 6 shares slot 4, so the later of kinds 4 and 6 is the one
// kept. Kind 5 and the rest give -1 and are not cached.
int q_cm_cache_volume_slot(int kind) {
  if (kind >= 0 && kind <= 4) return kind;
  if (kind == 6) return 4;
  return -1;
}

void q_cm_cache_store_volume(int kind, const uint8_t* data) {
  int slot = q_cm_cache_volume_slot(kind);
  if (slot < 0 || !data) return;
  q_cm_cache_store(Q_CM_IDC_DGP_VOL + Q_CM_IDC_DGP_VOL_SIZE * slot, data, Q_CM_IDC_DGP_VOL_SIZE);
}

const uint8_t* q_cm_cache_image() { return g_cache; }

// Makes the next 0xFF page without predecessors go to slot 0 instead of following an earlier list.
// The page contents stay in the image; just the positions are reset.
void initialize_Data_Msg_index() {
  g_soft_menu_last = g_prog_key_last = 0;
  g_soft_menu_any = g_prog_key_any = false;
  q_put_be32(g_cache + Q_CM_IDC_SOFT_MENU_LAST, 0);
  q_put_be32(g_cache + Q_CM_IDC_PROG_KEY_LAST, 0);
}

namespace {
// The file: "CMID", the format version (u16), the data size (u32), the data
// sections, then an FNV-1a sum of the data (u32), all high byte first.
constexpr char kMark[4] = {'C', 'M', 'I', 'D'};
// A change of the sections that leaves the total size alone needs a new number here, as the size
// tests would not notice it.
constexpr uint16_t kFormat = 1;
// 4 bytes of mark, 2 of version and 4 of size.
constexpr int kHead = 10;
constexpr int kFileSize = kHead + Q_CM_INIT_DATA_SIZE + 4;

// The multiplication is meant to wrap at 32 bits. Writer and reader share this function, so a
// change to it makes existing files count as damaged.
uint32_t fnv1a(const uint8_t* p, int n) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// Hands a section to its handler as a body 0x01 0x02 + data.
void replay(QCm* cm, int (*handler)(QCm*, const uint8_t*, int), const uint8_t* data, int size, int length) {
  // The buffer must hold the section and two bytes more. The length told to the handler is given
  // separately from the section's size, and bytes past the section read as zero. The handler's
  // result is dropped, so one refused section does not stop the load.
  uint8_t body[300] = {0};
  body[0] = 0x01;
  body[1] = 0x02;
  std::memcpy(body + 2, data, (size_t)size);
  handler(cm, body, length);
}
}  // namespace

int save_initial_data() {
  std::unique_ptr<uint8_t[]> f(new uint8_t[kFileSize]);
  std::memcpy(f.get(), kMark, 4);
  f[4] = (uint8_t)(kFormat >> 8);
  f[5] = (uint8_t)kFormat;
  q_put_be32(f.get() + 6, Q_CM_INIT_DATA_SIZE);
  std::memcpy(f.get() + kHead, g_cache, Q_CM_INIT_DATA_SIZE);
  // The sum covers the data alone; mark, version and size are compared directly when loading.
  q_put_be32(f.get() + kHead + Q_CM_INIT_DATA_SIZE, fnv1a(g_cache, Q_CM_INIT_DATA_SIZE));
  // a new file beside the old one, then the rename: a power cut keeps one whole
  char tmp[64];
  std::snprintf(tmp, sizeof tmp, "%s.new", Q_CM_INIT_DATA_FILE);
  int fd = q_io_fs_fopen(tmp, "w");
  if (fd <= 0) {
    q_assert_failed("fd > 0", __FILE__, __LINE__);
    return -1;
  }
  int n = q_io_fs_write(fd, f.get(), kFileSize);
  q_io_fs_close(fd);
  // A short write or a failed rename removes the new file and gives -1, and the earlier file is
  // left in its place.
  if (n != kFileSize || q_io_fs_rename(tmp, Q_CM_INIT_DATA_FILE) != 0) {
    q_assert_failed("write == size", __FILE__, __LINE__);
    q_io_fs_unlink(tmp);
    return -1;
  }
  vx::printf("save_initial_data: success!!!\n");
  return 0;
}

// Returns 1 when the telephone was set up from the file. Otherwise it starts the normal
// registration and returns 0, having changed nothing in the handle or the cache by itself.
int load_initial_data() {
  QCm* cm = q_cm_get_handle();
  // One byte more than a valid file: a longer file then reads as kFileSize + 1 and fails the size
  // test, where an exact buffer would hide the excess.
  std::unique_ptr<uint8_t[]> f(new uint8_t[kFileSize + 1]);
  int fd = q_io_fs_fopen(Q_CM_INIT_DATA_FILE, "r");
  if (fd <= 0) {
    vx::printf("load data....open fail!!!\n");
    q_cm_regist_start(cm);
    return 0;
  }
  int n = q_io_fs_read(fd, f.get(), kFileSize + 1);
  q_io_fs_close(fd);
  const char* why = nullptr;
  // The size is tested first, so the later tests look at bytes that were really read.
  if (n != kFileSize) why = "its size is not that of the cache";
  else if (std::memcmp(f.get(), kMark, 4) != 0) why = "it is not a cache file";
  else if ((f[4] << 8 | f[5]) != kFormat || q_be32(f.get() + 6) != (uint32_t)Q_CM_INIT_DATA_SIZE)
    why = "it is of another format";
  else if (q_be32(f.get() + kHead + Q_CM_INIT_DATA_SIZE) != fnv1a(f.get() + kHead, Q_CM_INIT_DATA_SIZE))
    why = "it is damaged";
  if (why) {
    vx::printf("load data....read fail!!! %s: %s, so the telephone registers with the PBX\n", Q_CM_INIT_DATA_FILE,
               why);
    q_cm_regist_start(cm);
    return 0;
  }
  const uint8_t* c = f.get() + kHead;
  // Raised before the first replay; otherwise the first handler that marks an item would send a
  // request to the PBX.
  load_initial_Data_Msg = 1;
  replay(cm, q_cm_msg_large_ver_check, c + Q_CM_IDC_VERS, Q_CM_IDC_VERS_SIZE, 70);
  replay(cm, q_cm_msg_large_phone_db0, c + Q_CM_IDC_DB0, Q_CM_IDC_DB0_SIZE, 96);
  uint32_t last = q_be32(c + Q_CM_IDC_SOFT_MENU_LAST);
  // The number comes from the file and is held to the slots there are, so the loop stays inside
  // the section.
  if (last > Q_CM_IDC_SOFT_MENU_SLOTS - 1) last = Q_CM_IDC_SOFT_MENU_SLOTS - 1;
  for (uint32_t s = 0; s <= last; ++s) {
    // the pages go in as 0, 1, ... and the last as 0xFF, as the PBX sent them
    const uint8_t* page = c + Q_CM_IDC_SOFT_MENU + Q_CM_IDC_PAGE_SIZE * s;
    uint8_t data[Q_CM_IDC_PAGE_SIZE];
    std::memcpy(data, page, sizeof data);
    // The cache may hold the number the PBX sent, so it is set anew from the slot. With last = 2
    // the handler sees 0, 1 and 0xFF: the first opens its collection, the last hands the list to
    // the handle.
    data[0] = s == last ? 0xFF : (uint8_t)s;
    replay(cm, q_cm_msg_large_soft_menu, data, Q_CM_IDC_PAGE_SIZE, 292);
  }
  replay(cm, q_cm_msg_large_soft_list, c + Q_CM_IDC_SOFT_LIST, Q_CM_IDC_LIST_SIZE, 22);
  last = q_be32(c + Q_CM_IDC_PROG_KEY_LAST);
  if (last > Q_CM_IDC_PROG_KEY_SLOTS - 1) last = Q_CM_IDC_PROG_KEY_SLOTS - 1;
  for (uint32_t s = 0; s <= last; ++s) {
    uint8_t data[Q_CM_IDC_PAGE_SIZE];
    std::memcpy(data, c + Q_CM_IDC_PROG_KEY + Q_CM_IDC_PAGE_SIZE * s, sizeof data);
    data[0] = s == last ? 0xFF : (uint8_t)s;
    replay(cm, q_cm_msg_large_prog_key, data, Q_CM_IDC_PAGE_SIZE, 292);
  }
  // The first half must go in before the second, since the handler opens its collection on the
  // first and refuses a second half without one.
  for (int h = 0; h < 2; ++h)
    replay(cm, q_cm_msg_large_prog_msg, c + Q_CM_IDC_PMSG + Q_CM_IDC_PMSG_SIZE * h, Q_CM_IDC_PMSG_SIZE, 164);
  replay(cm, q_cm_msg_large_idle_soft_list, c + Q_CM_IDC_SOFT_IDLE, Q_CM_IDC_LIST_SIZE, 22);
  // registered from the cache
  q_cm_regist_stop(cm);
  q_cm_ind_ca_register(cm, 1);
  // Tells q_cm_send_req_data that the data is complete, so that later calls do not start the
  // sequence.
  cm->is_req_data_end = 1;
  if (phone_start_first_send == 0) phone_start_first_send = 1;
  q_cm_send_link_test(cm, 0, 0);
  q_cm_linktest_start(cm);
  // then the display, LED, status, spot-display and audio-path sections
  // (the volume, tone and DSP sections stay in the cache for their handlers)
  replay(cm, q_cm_msg_normal_lcd, c + Q_CM_IDC_DGP_LCD, Q_CM_IDC_DGP_LCD_SIZE, 2 + Q_CM_IDC_DGP_LCD_SIZE);
  replay(cm, q_cm_msg_large_led_data, c + Q_CM_IDC_LED_DATA, Q_CM_IDC_LED_DATA_SIZE, 4);
  replay(cm, q_cm_msg_large_idle_status, c + Q_CM_IDC_IDLE_STATUS, Q_CM_IDC_IDLE_STATUS_SIZE, 8);
  for (int slot = 0; slot < 2; ++slot)
    replay(cm, q_cm_msg_normal_disp_info, c + Q_CM_IDC_DISP_INFO + Q_CM_IDC_DISP_INFO_SIZE * slot,
           Q_CM_IDC_DISP_INFO_SIZE, 7);
  replay(cm, q_cm_msg_normal_msg, c + Q_CM_IDC_DGP_MSG, Q_CM_IDC_DGP_MSG_SIZE, 12);
  // The whole image is copied at once, because q_cm_cache_store refuses during a replay. This also
  // brings in the sections that were not replayed and the last-slot numbers.
  std::memcpy(g_cache, c, Q_CM_INIT_DATA_SIZE);
  vx::printf("load_initial_data: success!!!\n");
  // Lowered after the copy, when the cache may take messages again.
  load_initial_Data_Msg = 0;
  return 1;
}

// ---------------------------------------------------------------- soft menus, program keys and messages

int q_cm_msg_large_soft_menu(QCm* cm, const uint8_t* body, int length) {
  // Page 0 opens the collection, further pages add to it, and 0xFF adds its own entries and then
  // publishes the list. An error or a page in between leaves the handle's menu untouched.
  iapPrint_recvfunction("q_cm_msg_large_soft_menu");
  if (check_args(cm, body, length) != Q_CM_OK) return Q_CM_ERR_ARGS;
  if (!cm->app_cm_mutex) return 514;
  if (too_short(length, 292)) return Q_CM_ERR_LENGTH;
  uint8_t page = body[2];
  // Stored before the entries are read, so a page that overfills the collection is in the cache
  // all the same.
  cache_page(Q_CM_IDC_SOFT_MENU, Q_CM_IDC_SOFT_MENU_SLOTS, Q_CM_IDC_SOFT_MENU_LAST, &g_soft_menu_last,
             &g_soft_menu_any, page, body);
  // A new page 0 throws away a list that was never finished, so its entries cannot mix with the
  // new ones.
  if (page == 0) g_soft_collect.reset(new Collection());
  if (!g_soft_collect) return Q_CM_OK;  // a later page without its first
  if (!append_page(g_soft_collect.get(), body, 256)) {
    q_assert_failed("count <= 256", __FILE__, __LINE__);
    return 219;
  }
  if (page != 0xFF) return Q_CM_OK;
  {
    // Count and entries change under one lock, so a reader holding the mutex does not see the new
    // count with old entries.
    AppLock lk(cm);
    cm->soft_menu.count = g_soft_collect->count;
    std::memcpy(cm->soft_menu.data, g_soft_collect->data, sizeof cm->soft_menu.data);
  }
  for (uint32_t i = 0; i < cm->soft_menu.count; ++i)
    CM_TRACE(2, "cm->soft_menu.data[%d].id = %s", (int)i, cm->soft_menu.data[i].label);
  cm->request_data[1] = 1;
  q_cm_ind_ca_soft_list(cm, 1);
  if (!replaying()) {
    // When the request fails the collection is left standing; the menu is already in the handle,
    // and the next page 0 replaces the collection.
    int r = q_cm_send_req_data(cm);
    if (r >= 10) return r;
  }
  g_soft_collect.reset();
  return Q_CM_OK;
}

int q_cm_msg_large_prog_key(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_prog_key");
  if (check_args(cm, body, length) != Q_CM_OK) return Q_CM_ERR_ARGS;
  if (!cm->app_cm_mutex) return 514;
  if (too_short(length, 292)) return Q_CM_ERR_LENGTH;
  uint8_t page = body[2];
  // Tested before cache_page, so a refused page number does not reach the cache. 0 to 9 are
  // allowed, and 0xFF for the last page.
  if (page >= 10 && page != 0xFF) {
    q_assert_failed("page < 10", __FILE__, __LINE__);
    return 221;
  }
  cache_page(Q_CM_IDC_PROG_KEY, Q_CM_IDC_PROG_KEY_SLOTS, Q_CM_IDC_PROG_KEY_LAST, &g_prog_key_last,
             &g_prog_key_any, page, body);
  if (page == 0) g_prog_collect.reset(new Collection());
  // Stricter than the soft menu: a page without its page 0 is an error here, not silently passed
  // over.
  if (!g_prog_collect) {
    q_assert_failed("_program_key", __FILE__, __LINE__);
    return 503;
  }
  // A hundred entries at most over all pages, against 256 for the soft menu. The handle keeps its
  // former keys when there are more.
  if (!append_page(g_prog_collect.get(), body, 100)) {
    q_assert_failed("count <= 100", __FILE__, __LINE__);
    return 221;
  }
  if (page != 0xFF) return Q_CM_OK;
  {
    AppLock lk(cm);
    cm->program_key.count = g_prog_collect->count;
    std::memcpy(cm->program_key.data, g_prog_collect->data, sizeof cm->program_key.data);
  }
  for (uint32_t i = 0; i < cm->program_key.count; ++i)
    CM_TRACE(2, "cm->program_key.data[%d].id = %s", (int)i, cm->program_key.data[i].label);
  q_cm_ind_ca_program_menu(cm);
  cm->request_data[2] = 1;
  if (!replaying()) {
    int r = q_cm_send_req_data(cm);
    if (r >= 10) return r;
  }
  g_prog_collect.reset();
  return Q_CM_OK;
}

int q_cm_msg_large_soft_list(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_soft_list");
  if (check_args(cm, body, length) != Q_CM_OK) return Q_CM_ERR_ARGS;
  if (!cm->app_cm_mutex) return 514;
  // A short body is accepted and filled with zeros; with fewer than 4 bytes the count reads 0 and
  // the list is emptied.
  uint8_t b[22] = {0};
  std::memcpy(b, body, (size_t)(length < 22 ? length : 22));
  q_cm_cache_store(Q_CM_IDC_SOFT_LIST, b + 2, Q_CM_IDC_LIST_SIZE);
  uint8_t count = b[3];
  if (count > 18) {
    q_assert_failed("list_count <= 18", __FILE__, __LINE__);
    return 220;
  }
  {
    AppLock lk(cm);
    cm->soft_menu.list_count = count;
    std::memset(cm->soft_menu.list, 0, sizeof cm->soft_menu.list);
    // All 18 places are copied for any count above 0, so readers must go by list_count and not by
    // the contents.
    if (count) std::memcpy(cm->soft_menu.list, b + 4, 18);
  }
  if (count == 0) CM_TRACE(2, " cm->soft_menu.list_count = %d", 0);
  for (int i = 0; i < count; ++i) CM_TRACE(2, " cm->soft_menu.list[%d] = ID(%x)", i, cm->soft_menu.list[i]);
  q_cm_ind_ca_soft_list(cm, 1);
  // This list has no place in the IAP table, so receiving it there must not move the sequence.
  if (iap()) return Q_CM_OK;
  // the list is an item of its own in the KP sequence: it counts as received
  cm->request_data[5] = 1;
  return q_cm_item_received(cm, 5);
}

int q_cm_msg_large_prog_msg(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_prog_msg");
  if (check_args(cm, body, length) != Q_CM_OK) return Q_CM_ERR_ARGS;
  if (!cm->app_cm_mutex) return 514;
  if (too_short(length, 164)) return Q_CM_ERR_LENGTH;
  uint8_t first = body[2];
  // The byte is the number of the first message in the half, counted from 1: 1 for messages 1-10
  // and 11 for 11-20.
  if (first != 1 && first != 11) {
    q_assert_failed("first == 1 || first == 11", __FILE__, __LINE__);
    return 222;
  }
  q_cm_cache_store(Q_CM_IDC_PMSG + (first == 1 ? 0 : Q_CM_IDC_PMSG_SIZE), body + 2, Q_CM_IDC_PMSG_SIZE);
  if (first == 1) {
    // A first half starts over, dropping whatever an earlier one had left.
    g_msg_collect.reset(new MsgCollection());
    std::memset(g_msg_collect.get(), 0, sizeof(MsgCollection));
    g_msg_collect->seq[0] = g_msg_collect->seq[1] = -1;
    g_msg_collect->seq[0] = 1;
  } else {
    if (!g_msg_collect) {
      q_assert_failed("_program_msg", __FILE__, __LINE__);
      return 503;
    }
    g_msg_collect->seq[1] = 1;
  }
  // With first = 11 and k = 0 the text goes to row 10, the eleventh message.
  for (int k = 0; k < 10; ++k) trimmed(g_msg_collect->pmsg[first - 1 + k], body + 4 + 16 * k, 16);
  if (first == 1) return Q_CM_OK;
  if (g_msg_collect->seq[0] == 1 && g_msg_collect->seq[1] == 1) {
    AppLock lk(cm);
    static_assert(sizeof(MsgCollection::pmsg) == Q_CM_PROGRAM_MSG_SIZE, "the program messages");
    // The rows are copied as one block, which is why the sizes are compared at compile time.
    std::memcpy(cm->program_msg, g_msg_collect->pmsg, Q_CM_PROGRAM_MSG_SIZE);
    cm->request_data[3] = 1;
  } else {
    cm->request_data[3] = -1;
  }
  for (int i = 0; i < 2; ++i) CM_TRACE(2, "_program_msg_seq[%d] = %d", i, g_msg_collect->seq[i]);
  g_msg_collect.reset();
  if (replaying()) return Q_CM_OK;
  int r = q_cm_send_req_data(cm);
  return r >= 10 ? r : Q_CM_OK;
}

int q_cm_msg_large_idle_soft_list(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_idle_soft_list");
  if (check_args(cm, body, length) != Q_CM_OK) return Q_CM_ERR_ARGS;
  uint8_t b[22] = {0};
  std::memcpy(b, body, (size_t)(length < 22 ? length : 22));
  q_cm_cache_store(Q_CM_IDC_SOFT_IDLE, b + 2, Q_CM_IDC_LIST_SIZE);
  // the PBX's count is kept, capped at the list's 18 places; the ids end
  // early at 0xFF, and the places after the last id read 0xFF
  uint32_t count = b[3] > 18 ? 18 : b[3];
  uint32_t i = 0;
  for (; i < count && b[4 + i] != 0xFF; ++i) {
    cm->soft_menu.idle_list[i] = b[4 + i];
    CM_TRACE(2, "Idle Soft List[%d] = %d", (int)i, b[4 + i]);
  }
  for (uint32_t j = i; j < 18; ++j) cm->soft_menu.idle_list[j] = 0xFF;
  cm->soft_menu.idle_count = count;
  q_cm_ind_ca_soft_list(cm, 1);
  return q_cm_item_received(cm, iap() ? 4 : 10);
}

// ---------------------------------------------------------------- display texts

namespace {
// Fills n entries of 17 bytes from texts of 16. The section must have room for 17 * n bytes; trace
// is a format taking the index and the text, or null for no trace.
int texts(QCm* cm, const uint8_t* body, int length, int n, uint8_t* section, int item, const char* trace) {
  if (check_args(cm, body, length) != Q_CM_OK) return Q_CM_ERR_ARGS;
  if (too_short(length, 2 + 16 * n)) return Q_CM_ERR_LENGTH;  // all n texts or none
  // Room for 12 texts, the most a caller asks for; a larger n needs a larger buffer. What a longer
  // body holds beyond that is ignored.
  uint8_t b[2 + 16 * 12] = {0};
  std::memcpy(b, body, (size_t)(length < (int)sizeof b ? length : (int)sizeof b));
  for (int i = 0; i < n; ++i) {
    char* e = reinterpret_cast<char*>(section + 17 * i);
    trimmed(e, b + 2 + 16 * i, 16);
    if (trace) CM_TRACE(2, trace, i, e);
  }
  if (iap()) return Q_CM_OK;
  return q_cm_item_received(cm, item);
}
}  // namespace

int q_cm_msg_large_onoff_disp(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_onoff_disp");
  // The argument is worked out before texts() tests cm, so a null handle must not be followed
  // here.
  return texts(cm, body, length, 10, cm ? cm->onoff_disp : nullptr, 6, "_onoff->onoff_disp[%d] : %s ");
}

int q_cm_msg_large_idle_screen(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_idle_screen");
  return texts(cm, body, length, 12, cm ? cm->idle_screen : nullptr, 4, nullptr);
}

// Nothing is kept from the body; its arrival just moves the longer sequence on.
int q_cm_msg_large_vdial_number(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_vdial_number");
  if (check_args(cm, body, length) != Q_CM_OK) return Q_CM_ERR_ARGS;
  if (too_short(length, 264)) return Q_CM_ERR_LENGTH;
  if (iap()) return Q_CM_OK;
  return q_cm_item_received(cm, 9);
}

int q_cm_msg_large_text_msg(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_text_msg");
  if (check_args(cm, body, length) != Q_CM_OK) return Q_CM_ERR_ARGS;
  if (!cm->app_cm_mutex) return 514;
  if (too_short(length, 162)) return Q_CM_ERR_LENGTH;
  {
    AppLock lk(cm);
    for (int i = 0; i < 10; ++i) trimmed(reinterpret_cast<char*>(cm->text_msg + 17 * i), body + 2 + 16 * i, 16);
  }
  if (iap()) return Q_CM_OK;
  return q_cm_item_received(cm, 7);
}

int q_cm_msg_large_conf_group(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_conf_group");
  if (check_args(cm, body, length) != Q_CM_OK) return Q_CM_ERR_ARGS;
  if (too_short(length, 302)) return Q_CM_ERR_LENGTH;
  // The groups are passed to the applications and not stored here, either in the handle or in the
  // cache.
  q_cm_ind_ca_conf_group(cm, body + 2);
  if (iap()) return Q_CM_OK;
  return q_cm_item_received(cm, 8);
}

// ---------------------------------------------------------------- executive and secretary

int q_cm_msg_large_exec_state(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_exec_state");
  if (check_args(cm, body, length) != Q_CM_OK) return Q_CM_ERR_ARGS;
  if (too_short(length, 8)) return Q_CM_ERR_LENGTH;
  char num[9] = {0};
  q_cm_bcd_to_string(num, body + 2, 8);
  // 1 means the states are complete, 0 that the item must be asked for again, and -1 that more
  // messages are expected and nothing is to be done yet.
  int result = 0;
  {
    AppLock lk(cm);
    QCmExecSecr& e = cm->exec_secr;
    if (e.mode == 1) {
      CM_TRACE(2, "EXEC STATE - Num = %s", num);
      if (!std::strcmp(num, cm->alias)) {
        e.state[0] = body[6];
        result = 1;
      }
    } else if (e.mode == 2) {
      CM_TRACE(2, "SECR STATE - Num = %s", num);
      // Counted before the number is looked up, so a message from an unknown number counts too.
      e.states_received += 1;
      int i = q_cm_get_exec_index_by_tel(cm, num);
      if (i >= 0) {
        e.state[i] = body[6];
        // With three partners the first two known messages end in waiting; from the third on,
        // q_cm_check_recv_all_exec_state decides between complete and asking again.
        if (e.states_received < e.partner_count) result = -1;
        else result = q_cm_check_recv_all_exec_state(cm) ? 1 : 0;
      }
    } else {
      CM_TRACE(4, "Not Expected");
      CM_TRACE(4, "====> ERROR CODE [%d]", 259);
    }
  }
  if (result == -1) return Q_CM_OK;
  cm->request_data[Q_CM_ITEM_EXEC_STATE] = result;
  // The result is held back so that the applications are told of the new state even when the
  // request fails.
  int r = replaying() ? Q_CM_OK : q_cm_send_req_data(cm);
  q_cm_ind_ca_exec_state(cm, 1);
  return r >= 10 ? r : Q_CM_OK;
}

int q_cm_msg_large_exec_fixed(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_exec_fixed");
  if (check_args(cm, body, length) != Q_CM_OK) return Q_CM_ERR_ARGS;
  // Eight texts of 16 characters after the two leading bytes: 2 + 128 = 130.
  if (too_short(length, 130)) return Q_CM_ERR_LENGTH;
  vx::printf("[%d]EXEC FIXED\n", (int)cm->state);
  {
    AppLock lk(cm);
    for (int k = 0; k < 8; ++k) trimmed(cm->exec_secr.fixed_msg[k], body + 2 + 16 * k, 16);
  }
  return q_cm_item_received(cm, Q_CM_ITEM_EXEC_FIXED);
}

int q_cm_msg_large_exec_data(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_exec_data");
  if (check_args(cm, body, length) != Q_CM_OK) return Q_CM_ERR_ARGS;
  if (too_short(length, 146)) return Q_CM_ERR_LENGTH;
  vx::printf("[%d]EXEC DATA\n", (int)cm->state);
  int result = 0;
  {
    AppLock lk(cm);
    QCmExecSecr& e = cm->exec_secr;
    if (e.mode == 1) {
      char num[9] = {0};
      q_cm_bcd_to_string(num, body + 2, 8);
      if (!std::strcmp(num, cm->alias)) {
        trimmed(e.status_text[0], body + 6, 16);
        trimmed(e.status_text[1], body + 22, 16);
        result = 1;
      }
    } else if (e.mode == 2) {
      uint32_t matches = 0;
      // Four records of 36 bytes: 4 of number and two texts of 16. The last one ends at 2 + 4 * 36
      // = 146, the minimum length.
      for (int r = 0; r < 4; ++r) {
        const uint8_t* rec = body + 2 + 36 * r;
        char num[9] = {0};
        q_cm_bcd_to_string(num, rec, 8);
        // An empty record is skipped and does not count as a match.
        if (!num[0]) continue;
        int i = q_cm_get_exec_index_by_tel(cm, num);
        if (i < 0) continue;
        // Each partner owns two neighbouring texts; partner 2 has texts 4 and 5.
        trimmed(e.status_text[2 * i], rec + 4, 16);
        trimmed(e.status_text[2 * i + 1], rec + 20, 16);
        ++matches;
      }
      // The data is complete when as many records matched as there are partners; otherwise the
      // item is marked -1 below and requested again.
      result = matches == e.partner_count ? 1 : 0;
    } else {
      CM_TRACE(4, "Not Expected");
    }
  }
  cm->request_data[Q_CM_ITEM_EXEC_DATA] = result == 1 ? 1 : -1;
  if (replaying()) return Q_CM_OK;
  int r = q_cm_send_req_data(cm);
  return r >= 10 ? r : Q_CM_OK;
}

// ---------------------------------------------------------------- the table

void q_cm_regist_handlers_install() {
  q_cm_aom_handlers_install();
  q_cm_spot_handlers_install();
  q_cm_conf_handlers_install();
  // For an item of the sequence the slot equals its sid: asking for 0x11 is answered through slot
  // 0x11. A new item needs its entry here, its place in the sid table and a handler that marks
  // that place.
  QCmMsgHandler* l = _cm_recv_large_func;
  l[0x00] = q_cm_msg_large_initial_end;
  l[0x01] = q_cm_msg_large_ver_check;
  l[0x09] = q_cm_msg_large_phone_db0;
  l[0x0D] = q_cm_msg_large_onoff_disp;
  l[0x0E] = q_cm_msg_large_prog_msg;
  l[0x0F] = q_cm_msg_large_vdial_number;
  l[0x11] = q_cm_msg_large_soft_menu;
  l[0x12] = q_cm_msg_large_soft_list;
  l[0x13] = q_cm_msg_large_prog_key;
  l[0x18] = q_cm_msg_large_conf_group;
  l[0x1D] = q_cm_msg_large_idle_screen;
  l[0x22] = q_cm_msg_large_text_msg;
  l[0x31] = q_cm_msg_large_sys_reset;
  l[0x33] = q_cm_msg_large_audio_ctrl;
  q_cm_audio_shell_init();
  l[0x36] = q_cm_msg_large_link_test;
  l[0x3A] = q_cm_msg_large_exec_state;
  l[0x3B] = q_cm_msg_large_exec_fixed;
  l[0x3C] = q_cm_msg_large_exec_data;
  l[0x76] = q_cm_msg_large_idle_soft_list;
  l[0x77] = q_cm_msg_GKIP_change;
}
